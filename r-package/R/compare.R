#' Compare models with different numbers of classes and restrictions
#'
#' Fits every model of a grid (classes x threshold models x measurement
#' error x ogive) to the same ratings, each from the same starts [vorn()]
#' would use, and ranks them: models whose best fit is proper first, then
#' flagged ones, each by BIC. Information criteria: AIC (Akaike, 1974), BIC
#' (Schwarz, 1978), the sample-size adjusted BIC (Sclove, 1987) and CAIC
#' (Bozdogan, 1987), all from the identified parameter count. With `blrt`
#' replicates, each model is tested against the model of one class fewer
#' by the bootstrap likelihood-ratio test (McLachlan, 1987; Nylund,
#' Asparouhov and Muthen, 2007).
#'
#' Models that are the same for the data (with 2 categories the bias model
#' is thresholds per rater; one class with thresholds per rater is the
#' independence model whatever the error and ogive) are shown once, and
#' models beyond the program's limits are left out; both are said in a
#' message. Every model shown is tested against its own model of one class
#' fewer, whether or not that one is shown as another.
#'
#' @inheritParams vorn
#' @param classes The numbers of classes.
#' @param thresholds The threshold models: any of `"per-rater"`, `"bias"`,
#'   `"identical"`.
#' @param equal_error `FALSE`, `TRUE` or both.
#' @param ogive Any of `"normal"` and `"logistic"`.
#' @param groups A column of `data` by name: the cases' groups. Each model
#'   of the grid of 2 classes or more is then also fitted as the invariance
#'   ladder of the multiple-group model (see [vorn_groups]): all parameters
#'   shared, the class probabilities each group's own, then thresholds,
#'   errors and locations freed in turn, each step tested against the one
#'   before by the likelihood ratio (chi-square on the difference of the
#'   dimensions) and, with `blrt`, a step whose fit is at the edge by a
#'   parametric bootstrap; the table is the attribute `"invariance"`.
#' @param latent The latent structures: any of `"classes"` and `"trait"`.
#'   With `"trait"` the latent trait model (a standard normal continuum,
#'   integrated by the trapezoid rule on 601 nodes) of each threshold model,
#'   measurement error and ogive of the grid is fitted beside the classes
#'   and ranked with them; for two raters with equal error it is the
#'   polychoric correlation model (Olsson, 1979).
#' @param blrt Bootstrap replicates of the BLRT; 0 for none.
#' @param blrt_starts Fits per hypothesis and replicate of the BLRT.
#' @param levels,weights As for [vorn()]: the category labels in order, and
#'   the frequencies of the rows (or a `table` as `data`).
#' @return A data frame, one row per model, ranked, with the columns:
#'   \describe{
#'   \item{model}{the threshold model with the measurement error and ogive
#'     where they are not the default, as the engine's title names it;}
#'   \item{thresholds}{`"per-rater"`, `"bias"` or `"identical"`;}
#'   \item{equal_error}{one measurement error for all raters;}
#'   \item{ogive}{`"normal"` or `"logistic"`;}
#'   \item{classes}{the number of classes, `NA` for a trait model;}
#'   \item{LL}{the loglikelihood of the best fit;}
#'   \item{parameters}{the identified parameters, the model's dimension;}
#'   \item{df}{the degrees of freedom of G2;}
#'   \item{G2, X2}{the likelihood-ratio and Pearson statistics against the
#'     saturated model;}
#'   \item{AIC, BIC, aBIC, CAIC}{the information criteria;}
#'   \item{entropy_R2}{the entropy R2 of the classification (1 for one
#'     class, `NA` for a trait model);}
#'   \item{BLRT_p}{the BLRT p-value against one class fewer, `NA` when not
#'     tested;}
#'   \item{BLRT_replicates}{the replicates B of that test, `NA` when not
#'     tested: a `BLRT_p` of 1 / (B + 1) is the least the test can give, no
#'     replicate having reached the observed statistic, and says only that
#'     p is at most that;}
#'   \item{BLRT_failure}{why that test could not be made (its `BLRT_p` is
#'     `NA`), `""` when it was made or not asked for;}
#'   \item{flags}{the flags of the best fit, separated by commas, `""` when
#'     proper;}
#'   \item{converged}{whether the best fit converged;}
#'   \item{best_start}{the start whose fit was kept;}
#'   \item{tier}{the rank of the best fit's kind, by which rows are ranked
#'     before BIC: 0 proper, 1 flagged, 2 not converged, 3 degenerate;}
#'   \item{latent}{`"classes"` or `"trait"`.}
#'   }
#'   Its attribute `bias_tests` is the likelihood-ratio test of rater bias
#'   for each bias model of the grid whose model with identical thresholds
#'   (the same classes, error and ogive) is in the grid too: `model`,
#'   `classes`, `LR` (twice the difference of their LLs), `df` (the
#'   difference of their dimensions), `p` (chi-square) and `flagged` (either
#'   fit has a flag).
#' @references
#' Akaike, H. (1974). A new look at the statistical model identification.
#' *IEEE Transactions on Automatic Control*, 19, 716-723.
#'
#' Bozdogan, H. (1987). Model selection and Akaike's information criterion
#' (AIC): the general theory and its analytical extensions.
#' *Psychometrika*, 52, 345-370.
#'
#' McLachlan, G. J. (1987). On bootstrapping the likelihood ratio test
#' statistic for the number of components in a normal mixture. *Applied
#' Statistics*, 36, 318-324.
#'
#' Nylund, K. L., Asparouhov, T. and Muthen, B. O. (2007). Deciding on the
#' number of classes in latent class analysis and growth mixture modeling:
#' a Monte Carlo simulation study. *Structural Equation Modeling*, 14,
#' 535-569.
#'
#' Olsson, U. (1979). Maximum likelihood estimation of the polychoric
#' correlation coefficient. *Psychometrika*, 44, 443-460.
#'
#' Schwarz, G. (1978). Estimating the dimension of a model. *The Annals of
#' Statistics*, 6, 461-464.
#'
#' Sclove, S. L. (1987). Application of model-selection criteria to some
#' problems in multivariate analysis. *Psychometrika*, 52, 333-343.
#' @examples
#' vorn_compare(carcinoma, classes = 1:3, thresholds = "identical", columns = LETTERS[1:7],
#'              starts = 3, threads = 2)
#' @export
vorn_compare <- function(data, classes = 1:4, thresholds = "per-rater", equal_error = FALSE, ogive = "normal",
                         columns = NULL, starts = 10, seed = 1, threads = NULL, method = c("lbfgs", "stepit"),
                         blrt = 0, blrt_starts = 3, levels = NULL, weights = NULL, latent = "classes", groups = NULL) {
  method <- match.arg(method)
  latent <- match.arg(latent, c("classes", "trait"), several.ok = TRUE)
  thresholds <- match.arg(thresholds, c("per-rater", "bias", "identical"), several.ok = TRUE)
  ogive <- match.arg(ogive, c("normal", "logistic"), several.ok = TRUE)
  if (!is.logical(equal_error) || anyNA(equal_error)) stop_vorn("equal_error must be TRUE, FALSE or both")
  if (!is.numeric(classes) || anyNA(classes)) stop_vorn("classes must be numbers of classes")
  options <- run_options(starts, seed, threads, method)
  tests <- list(replicates = whole_number(blrt, "blrt", 0), starts = whole_number(blrt_starts, "blrt_starts", 1))
  grid <- c(paste(classes, collapse = ","), paste(thresholds, collapse = ","),
            paste(ifelse(equal_error, "equal", "free"), collapse = ","), paste(ogive, collapse = ","),
            paste(latent, collapse = ","))
  if (!is.null(groups)) return(compare_groups(data, groups, columns, levels, weights, grid, options, tests))
  ratings <- rating_codes(data, columns, levels, weights)
  r <- engine(vorn_compare_cpp(case_codes(ratings), ratings$raters, ratings$levels, grid, options, tests,
                               progress_reporter()))
  comparison_of(r)
}

comparison_of <- function(r) {
  if (nzchar(r$notes)) message(sub("\n$", "", r$notes))
  structure(as.data.frame(r$rows, stringsAsFactors = FALSE),
            bias_tests = as.data.frame(r$bias_tests, stringsAsFactors = FALSE))
}

# The grid and, as its attribute "invariance", the invariance ladder of each
# of its models of 2 classes or more fitted to the cases split by `groups`.
compare_groups <- function(data, groups, columns, levels, weights, grid, options, tests) {
  if (!is.data.frame(data)) stop_vorn("data must be a data frame with the raters' and the group's columns")
  if (!is.character(groups) || length(groups) != 1 || !groups %in% names(data))
    stop_vorn("groups must name a column of data")
  g <- group_codes(data, groups)
  ratings <- rating_codes(data[g$keep, setdiff(names(data), groups), drop = FALSE], columns, levels,
                          if (is.character(weights) || is.null(weights)) weights else weights[g$keep])
  rows <- if (is.null(ratings$weights)) seq_len(nrow(ratings$codes)) else rep.int(seq_len(nrow(ratings$codes)), ratings$weights)
  r <- engine(vorn_group_compare_cpp(ratings$codes[rows, , drop = FALSE], ratings$raters, ratings$levels, g$code[rows],
                                     g$levels, groups, grid, options, tests, progress_reporter()))
  structure(comparison_of(r), invariance = as.data.frame(r$ladder, stringsAsFactors = FALSE))
}
