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
#' @param data A data frame or matrix, one row per case, one column per
#'   rater. Ratings are integer codes 1, 2, ... or factors (ordered or not),
#'   whose levels, the same in every column, give the categories in order.
#'   `NA` is a missing rating.
#' @param classes The number of latent classes, 1 to 50.
#' @param thresholds `"per-rater"`: every rater has thresholds of their
#'   own; `"bias"`: one set of thresholds shifted by a bias per rater;
#'   `"identical"`: one set for all raters.
#' @param equal_error One measurement error for all raters.
#' @param ogive The normal or the logistic ogive.
#' @param columns The rater columns of `data` by name; `NULL` for every
#'   column.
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
#'   other methods.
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
#' @export
vorn <- function(data, classes, thresholds = c("per-rater", "bias", "identical"), equal_error = FALSE,
                 ogive = c("normal", "logistic"), columns = NULL, starts = 10, seed = 1, threads = NULL,
                 method = c("lbfgs", "stepit")) {
  thresholds <- match.arg(thresholds)
  ogive <- match.arg(ogive)
  method <- match.arg(method)
  if (!is.numeric(classes) || length(classes) != 1 || is.na(classes) || classes != round(classes))
    stop_vorn("classes must be a whole number")
  design <- list(classes = as.integer(classes), thresholds = thresholds, equal_error = isTRUE(equal_error),
                 logistic = ogive == "logistic")
  options <- run_options(starts, seed, threads, method)
  ratings <- rating_codes(data, columns)
  fit <- engine(vorn_fit_cpp(ratings$codes, ratings$raters, ratings$levels, design, options, progress_reporter()))
  new_vorn(fit, design, ratings, options, match.call())
}

new_vorn <- function(fit, design, ratings, options, call) {
  fit$estimates <- as.data.frame(fit$estimates, stringsAsFactors = FALSE)
  dimnames(fit$vcov) <- list(fit$estimates$quantity, fit$estimates$quantity)
  fit$pair_residuals <- as.data.frame(fit$pair_residuals, stringsAsFactors = FALSE)
  fit$starts <- as.data.frame(fit$starts, stringsAsFactors = FALSE)
  colnames(fit$patterns$patterns) <- ratings$raters
  structure(c(fit, list(design = design, ratings = ratings, options = options, call = call)), class = "vorn")
}
