#' Fit a located latent class model to ratings
#'
#' Fits a latent class model whose classes are located on one latent
#' continuum (Lazarsfeld and Henry, 1968; Heinen, 1996) to the ratings of
#' several raters. Within a class a rater's category comes from cutting an
#' ogive centred on the class location and scaled by the rater's
#' measurement error at the rater's thresholds. The model is fitted from
#' `starts` starts: the start values computed from the data, then random
#' restarts of them; the best proper fit (converged, with no flag) is kept.
#'
#' Estimates are reported on a canonical scale: classes are numbered by
#' rising location and, with 2 classes or more, the locations have weighted
#' mean 0 and weighted SD 1 (the weights are the class probabilities).
#' Standard errors come from the observed information of the identified
#' parameters, carried to each canonical quantity by the delta method.
#'
#' @param data A data frame or matrix, one row per case (or per pattern,
#'   with `weights`), one column per rater; or a `table` or `xtabs` object
#'   of the raters' cross-classification, one dimension per rater, whose
#'   counts are the frequencies and whose dimension names the raters.
#'   Ratings are integer codes 1, 2, ..., ordered factors whose levels (the
#'   same in every column) give the categories in order, or any labels
#'   that `levels` puts in order. An unordered factor is refused: its
#'   levels are alphabetical, which is seldom the scale's order. `NA` is a
#'   missing rating.
#' @param classes The number of latent classes, 1 to 50.
#' @param ... A formula `cbind(A, B, C) ~ x1 + x2` (unnamed): the raters on
#'   the left, the covariates of class membership on the right, as
#'   [stats::model.matrix()] codes them (factors as dummies against their
#'   first level). The class probabilities then follow the covariates
#'   (latent class regression, Dayton and Macready, 1988), fitted in one
#'   step with the rater part; the result is a `vorn_membership` object
#'   (see [summary.vorn_membership()]). A case with a missing covariate is
#'   left out, with a message that counts them.
#' @param group A column of `data` by name: the cases' groups (a
#'   hospital, a cohort). Each group then has its own class probabilities
#'   and, by default, every rater parameter is shared (measurement
#'   invariance): the multiple-group latent class model (Clogg and Goodman,
#'   1985), a `vorn_groups` object (see [summary.vorn_groups()]). A case
#'   with a missing group is left out, with a message that counts them.
#' @param free With `group`: the rater blocks each group has its own of,
#'   any of `"thresholds"` (with the biases), `"errors"`, `"locations"`.
#' @param membership With a formula: `"multinomial"`, a multinomial logit of
#'   the class probabilities with class 1 as reference, or `"ordinal"`, a
#'   cumulative logit with one slope per covariate, a positive slope moving
#'   cases to higher classes.
#' @param thresholds `"per-rater"`: every rater has thresholds of their
#'   own; `"bias"`: one set of thresholds shifted by a bias per rater;
#'   `"identical"`: one set for all raters.
#' @param equal_error One measurement error for all raters.
#' @param ogive The normal or the logistic ogive.
#' @param columns The rater columns of `data` by name; `NULL` for every
#'   column but `id` and `weights`. Without it, a column that looks like an
#'   identifier (no name or an id-like one, every value distinct over 10
#'   rows or more, or more distinct values than vornfit's categories) is
#'   refused, naming it.
#' @param levels The category labels in order, as the ratings give them
#'   (factor levels, strings or numbers); `NULL` to take them from the
#'   ordered factors or the integer codes.
#' @param weights The frequencies of the rows, whole numbers 0, 1, 2, ...:
#'   a column of `data` by name, or a vector with one per row. A row of
#'   frequency n counts as n cases with its ratings, so a table of distinct
#'   patterns and their counts fits as the cases it counts; a row of 0 adds
#'   nothing to the fit but is classified by [predict.vorn()]. With a
#'   formula of covariates, each row's cases share its covariates. Fractional
#'   case weights are not taken.
#' @param id A column of `data` by name that identifies the rows: not
#'   rated, and the names of what [predict.vorn()] gives for them.
#' @param latent `"classes"`: the located latent class model; `"trait"`:
#'   the latent trait model, a standard normal continuum in place of the
#'   classes (`classes` is then not given), with the same threshold models,
#'   measurement error and ogives, integrated by the trapezoid rule on 601
#'   nodes; an object of class `vorn_trait` (see [coef.vorn_trait()]).
#' @param starts The number of starts.
#' @param seed The seed of the random restarts.
#' @param threads The threads that fit the starts side by side; `NULL` for
#'   one per core. The result is the same for every number of threads.
#' @param method `"lbfgs"`: the gradient fitter (it handles missing
#'   ratings), whose best fit is finished by the engine's own search when
#'   the engine can read the data; `"stepit"`: the engine's direct search
#'   (complete ratings only).
#' @return An object of class `vorn`: the design, the fit statistics, the
#'   canonical estimates with their standard errors and covariance, the
#'   flags and the classification quality; see [summary.vorn()] and the
#'   other methods. What the model says about the raters (see
#'   [vorn_panel()] for the methods and their literature):
#'   `accuracy`, per rater the probability that its rating falls in the
#'   category of the case's class, with its standard error by the delta
#'   method; `agreement`, per pair of raters the observed agreement, Cohen's
#'   kappa and the quadratic weighted kappa of the cases both rated beside
#'   the same implied by the model, and the Stuart-Maxwell test of marginal
#'   homogeneity; `fleiss`, Fleiss' kappa of the panel, observed and
#'   implied; `panel`, the expected accuracy of classifying a case by the
#'   best, the average and (with [vorn_panel()]) a chosen set of k raters.
#' @references
#' Lazarsfeld, P. F. and Henry, N. W. (1968). *Latent Structure Analysis*.
#' Houghton Mifflin.
#'
#' Heinen, T. (1996). *Latent Class and Discrete Latent Trait Models:
#' Similarities and Differences*. Sage.
#' @seealso [vorn_compare()] to choose the number of classes.
#' @examples
#' fit <- vorn(carcinoma, classes = 2, thresholds = "identical", columns = LETTERS[1:7],
#'             starts = 3, threads = 2)
#' fit
#' AIC(fit)
#' table(predict(fit))
#' # The same cases as a table of their patterns with a count each
#' patterns <- aggregate(list(n = rep(1, nrow(carcinoma))), carcinoma[LETTERS[1:7]], length)
#' logLik(vorn(patterns, classes = 2, thresholds = "identical", weights = "n", starts = 3, threads = 2))
#' @export
vorn <- function(data, classes, ..., thresholds = c("per-rater", "bias", "identical"), equal_error = FALSE,
                 ogive = c("normal", "logistic"), columns = NULL, starts = 10, seed = 1, threads = NULL,
                 method = c("lbfgs", "stepit"), levels = NULL, weights = NULL, id = NULL,
                 membership = c("multinomial", "ordinal"), latent = c("classes", "trait"), group = NULL,
                 free = character()) {
  thresholds <- match.arg(thresholds)
  ogive <- match.arg(ogive)
  method <- match.arg(method)
  membership <- match.arg(membership)
  latent <- match.arg(latent)
  if (latent == "trait") {
    if (!missing(classes)) stop_vorn("the trait model has no classes")
    return(vorn_trait(data, thresholds, equal_error, ogive, columns, starts, seed, threads, levels, weights, id,
                      match.call()))
  }
  formula <- Filter(function(a) inherits(a, "formula"), list(...))
  if (length(formula) != length(list(...))) stop_vorn("vorn() takes one formula besides its named arguments")
  if (length(formula) > 1) stop_vorn("vorn() takes one formula")
  if (!is.null(group)) {
    if (length(formula) == 1) stop_vorn("group and a formula of covariates do not combine: give the group as a covariate")
    if (length(free) > 0) free <- match.arg(free, c("thresholds", "errors", "locations"), several.ok = TRUE)
    return(vorn_groups(data, group, free, classes, thresholds, equal_error, ogive, columns, starts, seed, threads,
                       method, levels, weights, id, match.call()))
  }
  if (length(formula) == 1)
    return(vorn_membership(formula[[1]], data, classes, thresholds, equal_error, ogive, starts, seed, threads,
                           method, levels, weights, membership, match.call()))
  if (!is.numeric(classes) || length(classes) != 1 || is.na(classes) || classes != round(classes))
    stop_vorn("classes must be a whole number")
  design <- list(classes = as.integer(classes), thresholds = thresholds, equal_error = isTRUE(equal_error),
                 logistic = ogive == "logistic")
  options <- run_options(starts, seed, threads, method)
  ratings <- rating_codes(data, columns, levels, weights, id)
  ratings$id_column <- id
  fit <- engine(vorn_fit_cpp(case_codes(ratings), ratings$raters, ratings$levels, design, options, progress_reporter()))
  new_vorn(fit, design, ratings, options, match.call())
}

new_vorn <- function(fit, design, ratings, options, call) {
  fit$estimates <- as.data.frame(fit$estimates, stringsAsFactors = FALSE)
  fit$responses <- as.data.frame(fit$responses, stringsAsFactors = FALSE)
  dimnames(fit$vcov) <- list(fit$estimates$quantity, fit$estimates$quantity)
  fit$pair_residuals <- as.data.frame(fit$pair_residuals, stringsAsFactors = FALSE)
  fit$starts <- as.data.frame(fit$starts, stringsAsFactors = FALSE)
  for (table in c("accuracy", "agreement", "panel")) fit[[table]] <- as.data.frame(fit[[table]], stringsAsFactors = FALSE)
  colnames(fit$patterns$patterns) <- ratings$raters
  structure(c(fit, list(design = design, ratings = ratings, options = options, call = call)), class = "vorn")
}
