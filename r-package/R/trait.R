# The latent trait model of vorn(latent = "trait"), and its methods.
vorn_trait <- function(data, thresholds, equal_error, ogive, columns, starts, seed, threads, levels, weights, id,
                       call) {
  design <- list(classes = 1L, thresholds = thresholds, equal_error = isTRUE(equal_error),
                 logistic = ogive == "logistic")
  options <- run_options(starts, seed, threads, "lbfgs")
  ratings <- rating_codes(data, columns, levels, weights, id)
  ratings$id_column <- id
  fit <- engine(vorn_trait_cpp(case_codes(ratings), ratings$raters, ratings$levels, design, options,
                               progress_reporter()))
  for (table in c("estimates", "accuracy", "agreement", "panel")) fit[[table]] <- as.data.frame(fit[[table]], stringsAsFactors = FALSE)
  colnames(fit$patterns$patterns) <- ratings$raters
  structure(c(fit, list(design = design, ratings = ratings, options = options, call = call)), class = "vorn_trait")
}

#' The latent trait model's fit
#'
#' `vorn(data, latent = "trait")` fits the latent trait model of rater
#' agreement (Uebersax, 1993): each case has a standard normal trait, and a
#' rater gives category j or below with probability F(alpha (tau_j + b -
#' trait)). `coef()` gives the rater parameters (measurement errors, biases,
#' thresholds) with standard errors from the observed information, `NA`
#' where a parameter is not identified or on a search limit; `summary()`
#' the fit statistics with them; `predict()` each case's trait score, the
#' posterior mean (EAP) and standard deviation of the trait given its
#' ratings.
#'
#' As a class fit has them (see [vorn_panel()]), the fit has `accuracy`,
#' `agreement`, `fleiss` and `panel`. A rater's accuracy (measure
#' `"trait_correlation"`) is the correlation of its latent impression, the
#' trait plus its error, with the trait: \eqn{\alpha / \sqrt{\alpha^2 + c}},
#' \eqn{c = 1} for the normal ogive and \eqn{c = \pi^2 / (3 \cdot 1.7^2)} for
#' the logistic (a logistic error of scale \eqn{1 / (1.7 \alpha)}), with its
#' standard error by the delta method. The implied agreement is over the
#' quadrature nodes of the trait. The panel design gives the reliability of
#' the EAP score of k raters, its variance over the trait's (1 less the mean
#' posterior variance), exact or simulated as a class fit's accuracy is;
#' the trait has no classes, so no classification accuracy.
#'
#' @param object,x A fit of `vorn(..., latent = "trait")`.
#' @param type `"eap"`: the posterior means; `"sd"`: the posterior standard
#'   deviations; `"both"`: a data frame of the two.
#' @param ... Not used.
#' @references
#' Bock, R. D. and Aitkin, M. (1981). Marginal maximum likelihood estimation
#' of item parameters: application of an EM algorithm. *Psychometrika*, 46,
#' 443-459.
#'
#' Uebersax, J. S. (1993). Statistical modeling of expert ratings on
#' medical treatment appropriateness. *Journal of the American Statistical
#' Association*, 88, 421-427.
#' @name vorn_trait
NULL

#' @rdname vorn_trait
#' @export
coef.vorn_trait <- function(object, ...) object$estimates

#' @rdname vorn_trait
#' @export
summary.vorn_trait <- function(object, ...) structure(list(fit = object), class = "summary.vorn_trait")

#' @rdname vorn_trait
#' @export
print.summary.vorn_trait <- function(x, ...) {
  print(x$fit)
  e <- x$fit$estimates
  print(data.frame(quantity = e$quantity, estimate = e$estimate, se = e$se, note = e$se_note), row.names = FALSE)
  invisible(x)
}

#' @rdname vorn_trait
#' @export
print.vorn_trait <- function(x, ...) {
  cat(sprintf("latent trait model, %s thresholds%s%s: LL %.2f, %d parameters, BIC %.2f, %d cases\n",
              x$design$thresholds, if (x$design$equal_error) ", equal error" else "",
              if (x$design$logistic) ", logistic ogive" else "", x$LL, x$parameters, x$BIC, as.integer(x$N)))
  if (nzchar(x$flags)) cat("flags:", x$flags, "\n")
  invisible(x)
}

#' @rdname vorn_trait
#' @export
predict.vorn_trait <- function(object, type = c("eap", "sd", "both"), ...) {
  type <- match.arg(type)
  key <- function(m) apply(ifelse(is.na(m) | m == 0, 0L, m), 1, paste, collapse = ",")
  at <- match(key(object$ratings$codes), key(object$patterns$patterns))
  scores <- data.frame(eap = object$patterns$eap[at], sd = object$patterns$sd[at])
  switch(type, eap = scores$eap, sd = scores$sd, both = scores)
}
