#' vorn: located latent class models of rater agreement
#'
#' Fits latent class models whose classes are located on one latent
#' continuum (Lazarsfeld and Henry, 1968; Heinen, 1996) to the ratings of
#' several raters who put the same cases into ordered categories. Within a
#' class a rater's category comes from cutting a normal or logistic ogive,
#' centred on the class location and scaled by the rater's measurement
#' error, at the rater's thresholds. The fits are those of the VORN engine
#' and its `vornfit` tool, run in process.
#'
#' Start with [vorn()] for one model, [vorn_compare()] to choose the number
#' of classes, [vorn_bootstrap()] for bootstrap p-values and SDs and
#' [vorn_batch()] to rerun the batch program on its own files.
#'
#' @references
#' Lazarsfeld, P. F. and Henry, N. W. (1968). *Latent Structure Analysis*.
#' Houghton Mifflin.
#'
#' Heinen, T. (1996). *Latent Class and Discrete Latent Trait Models:
#' Similarities and Differences*. Sage.
#' @keywords internal
#' @docType package
#' @name vorn-package
#' @useDynLib vorn, .registration = TRUE
#' @importFrom Rcpp sourceCpp
#' @importFrom stats AIC BIC anova coef fitted logLik nobs predict residuals vcov
NULL
