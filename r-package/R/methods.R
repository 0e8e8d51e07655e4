#' Methods for located latent class fits
#'
#' `print` shows the design and the fit statistics; `summary` adds the
#' canonical estimates with their standard errors, the flags, the
#' classification quality and the largest bivariate residuals.
#' `coef` gives the canonical estimates, or with `"responses"` the table of
#' response probabilities that latent class analysis reports: for every
#' rater, class (canonical order) and category the probability that the
#' rater gives that category to a case of the class, with its standard
#' error by the delta method from the same information (`NA`, with the
#' reason in `se_note`, where there is none). `vcov` gives their covariance, from
#' the observed information of the identified parameters by the delta
#' method (`NA` for a quantity without a standard error: one the canonical
#' scale fixes, or one the data do not identify). `logLik` carries the
#' identified parameter count as `df` and the cases as `nobs`, so that
#' `AIC()` (Akaike, 1974) and `BIC()` (Schwarz, 1978) give the criteria the
#' fit reports. `as.data.frame` gives the estimates as a table: the
#' canonical value, its standard error and the engine's raw value.
#'
#' @param x,object A fit from [vorn()].
#' @param which `"estimates"`, the canonical estimates by name, or
#'   `"responses"`, the response probabilities as a data frame (rater,
#'   class, level, probability, se, se_note).
#' @param ... Unused.
#' @return `coef`: a named vector, or a data frame of the response
#'   probabilities; `vcov`: a matrix; `logLik`: a `logLik`
#'   object; `nobs`: the number of cases; `summary`: an object of class
#'   `summary.vorn`; `as.data.frame`: a data frame, one row per estimate.
#' @references
#' Akaike, H. (1974). A new look at the statistical model identification.
#' *IEEE Transactions on Automatic Control*, 19, 716-723.
#'
#' Schwarz, G. (1978). Estimating the dimension of a model. *The Annals of
#' Statistics*, 6, 461-464.
#' @examples
#' fit <- vorn(carcinoma, classes = 2, thresholds = "identical", columns = LETTERS[1:7],
#'             starts = 3, threads = 2)
#' summary(fit)
#' coef(fit)[1:4]
#' head(coef(fit, "responses"))
#' sqrt(diag(vcov(fit)))[1:4]
#' c(AIC(fit), BIC(fit))
#' head(as.data.frame(fit))
#' @name vorn-methods
NULL

#' @rdname vorn-methods
#' @export
print.vorn <- function(x, ...) {
  cat(sprintf("Located latent class model: %s, %d %s, %s ogive\n", x$model, x$design$classes,
              if (x$design$classes == 1) "class" else "classes", if (x$design$logistic) "logistic" else "normal"))
  cat(sprintf("%d cases, %d raters, %d categories; best of %d starts (start %d)\n", as.integer(x$N),
              length(x$ratings$raters), length(x$ratings$levels), nrow(x$starts), x$best_start))
  cat(sprintf("LL %.4f, %d parameters, df %.0f, G2 %.4f, X2 %.4f\n", x$LL, x$parameters, x$df, x$G2, x$X2))
  cat(sprintf("AIC %.2f, BIC %.2f, adjusted BIC %.2f, CAIC %.2f\n", x$AIC, x$BIC, x$aBIC, x$CAIC))
  cat(flags_line(x))
  invisible(x)
}

flags_line <- function(x) {
  if (length(x$flags) == 0) return("flags: none\n")
  sprintf("flags: %s\n", paste(x$flags, collapse = ", "))
}

#' @rdname vorn-methods
#' @export
summary.vorn <- function(object, ...) structure(list(fit = object), class = "summary.vorn")

#' @rdname vorn-methods
#' @export
print.summary.vorn <- function(x, ...) {
  fit <- x$fit
  print(fit)
  cat("\nCanonical estimates (SE from the observed information):\n")
  e <- fit$estimates
  table <- data.frame(estimate = e$estimate, se = e$se, engine = e$engine_estimate, row.names = e$quantity)
  print(table, digits = 4)
  if (nzchar(fit$boundary_note)) cat(fit$boundary_note)
  q <- fit$quality
  cat(sprintf("\nClassification: entropy R2 %.4f, expected misclassified %.4f\n", q$entropy_R2, q$misclassified))
  classes <- data.frame(location = e$estimate[e$block == "locations"],
                        probability = e$estimate[e$block == "class_probabilities"],
                        assigned = q$assigned, average_posterior = q$average_posterior,
                        row.names = paste("class", seq_len(fit$design$classes)))
  print(classes, digits = 4)
  if (nrow(fit$pair_residuals) > 0) {
    cat("\nLargest bivariate residuals (X2 / df):\n")
    print(utils::head(fit$pair_residuals, 5), digits = 4, row.names = FALSE)
  }
  print_agreement(fit)
  invisible(x)
}

# The raters' accuracy, Fleiss' kappa and the panel design of a fit.
print_agreement <- function(fit) {
  cat("\nRater accuracy (SE by the delta method):\n")
  print(data.frame(accuracy = fit$accuracy$value, se = fit$accuracy$se, row.names = fit$accuracy$rater), digits = 4)
  cat(sprintf("\nFleiss' kappa %.4f observed, %.4f implied by the model\n", fit$fleiss$observed, fit$fleiss$implied))
  cat("\nExpected accuracy by raters per case:\n")
  print(fit$panel[c("raters", "best", "average")], digits = 4, row.names = FALSE)
}

#' @rdname vorn-methods
#' @export
coef.vorn <- function(object, which = c("estimates", "responses"), ...) {
  which <- match.arg(which)
  if (which == "responses") return(object$responses)
  stats::setNames(object$estimates$estimate, object$estimates$quantity)
}

#' @rdname vorn-methods
#' @export
vcov.vorn <- function(object, ...) object$vcov

#' @rdname vorn-methods
#' @export
logLik.vorn <- function(object, ...) structure(object$LL, df = object$parameters, nobs = object$N, class = "logLik")

#' @rdname vorn-methods
#' @export
nobs.vorn <- function(object, ...) object$N

#' @rdname vorn-methods
#' @param row.names,optional Unused; for the generic.
#' @export
as.data.frame.vorn <- function(x, row.names = NULL, optional = FALSE, ...) x$estimates
