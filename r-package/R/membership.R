# vorn() with a formula: class membership that follows covariates.

vorn_membership <- function(formula, data, classes, thresholds, equal_error, ogive, starts, seed, threads, method,
                            levels, weights, membership, call) {
  if (!is.data.frame(data)) stop_vorn("data must be a data frame with the raters' and the covariates' columns")
  if (!is.numeric(classes) || length(classes) != 1 || is.na(classes) || classes != round(classes))
    stop_vorn("classes must be a whole number")
  left <- formula[[2]]
  raters <- if (is.call(left) && identical(left[[1]], as.name("cbind"))) vapply(as.list(left)[-1], deparse, "") else deparse(left)
  missing_columns <- setdiff(raters, names(data))
  if (length(missing_columns) > 0) stop_vorn(sprintf("no column of data is named \"%s\"", missing_columns[1]))
  right <- stats::delete.response(stats::terms(formula, data = data))
  frame <- stats::model.frame(right, data, na.action = stats::na.pass)
  x <- stats::model.matrix(right, frame)
  # The formula's term of each column: a factor's dummies share one, and
  # have a joint Wald test.
  terms <- attr(right, "term.labels")[attr(x, "assign")[colnames(x) != "(Intercept)"]]
  x <- x[, colnames(x) != "(Intercept)", drop = FALSE]
  if (ncol(x) == 0) stop_vorn("the formula names no covariate")
  # The frequency of each row, as for a fit without covariates: a column's
  # name or a vector.
  w <- if (is.null(weights)) NULL
       else frequencies(if (is.character(weights)) data[[named_column(data, weights, "weights")]] else weights, nrow(data))
  keep <- stats::complete.cases(x)
  if (any(!keep)) message(sprintf("left out %d cases with a missing covariate", sum(!keep)))
  design <- list(classes = as.integer(classes), thresholds = thresholds, equal_error = isTRUE(equal_error),
                 logistic = ogive == "logistic")
  options <- run_options(starts, seed, threads, method)
  ratings <- rating_codes(data[keep, raters, drop = FALSE], NULL, levels, NULL, NULL)
  # The cases as the likelihood took them, which vorn_panel() takes again.
  rows <- list(covariates = x[keep, , drop = FALSE], terms = terms, weights = if (is.null(w)) integer(0) else w[keep])
  fit <- engine(vorn_membership_fit_cpp(ratings$codes, ratings$raters, ratings$levels, rows$covariates,
                                        colnames(x), terms, rows$weights, membership, design, options,
                                        progress_reporter()))
  for (table in c("terms", "wald", "accuracy", "agreement", "panel"))
    fit[[table]] <- as.data.frame(fit[[table]], stringsAsFactors = FALSE)
  fit$rows <- rows
  slopes <- fit$terms[!is.na(fit$terms$covariate), ]
  dimnames(fit$vcov) <- list(slopes$term, slopes$term)
  cases <- rownames(data)[keep]
  classes_names <- paste0("class", seq_len(classes))
  dimnames(fit$cases$prior) <- list(cases, classes_names)
  dimnames(fit$cases$posterior) <- list(cases, classes_names)
  # What predict needs to code new cases as these were: the formula's
  # right side and the levels of its factors.
  fit$formula_terms <- right
  fit$xlevels <- stats::.getXlevels(right, frame)
  structure(c(fit, list(design = design, ratings = ratings, options = options, call = call)), class = "vorn_membership")
}

#' A fit with covariates of class membership
#'
#' What [vorn()] gives for a formula of covariates: the coefficients of
#' class membership with their standard errors and odds ratios from the
#' observed information of the whole model, a Wald test per covariate
#' column and one joint over all the dummies of each factor (on (levels -
#' 1) x (classes - 1) df, or levels - 1 in the ordinal form), and each case's class probabilities and posterior by its own
#' covariates. The intercepts are at the covariates' means.
#'
#' As a class fit has them (see [vorn_panel()]), the fit has `accuracy`,
#' `agreement`, `fleiss` and `panel`, each case classified by its own class
#' probabilities: a rater's accuracy is the mean over the cases of
#' \eqn{\sum_j \max_c \pi_n(c) p_{icj}}, \eqn{\pi_n} the class
#' probabilities of case n by its covariates, with its standard error by the
#' delta method from the observed information of the whole model; the
#' panel's accuracy is the mean over the cases of the accuracy of
#' classifying each by its ratings and its own class probabilities; the
#' implied agreement is of the two-way tables the model implies over all the
#' cases. `summary` prints them as a class fit's does.
#'
#' @param object,x A `vorn_membership` fit.
#' @param newdata For `predict`: new cases, a data frame with the
#'   covariates' columns, and the raters' for posteriors by their ratings
#'   (without them each case's posterior is its class probabilities); a
#'   factor's level that the fit did not see is refused. `NULL`: the cases
#'   fitted.
#' @param type For `predict`: `"class"`, the modal class of each case;
#'   `"posterior"`, its posterior probabilities; `"prior"`, its class
#'   probabilities by its covariates alone.
#' @param ... Not used.
#' @return `coef`: the slopes, named by class and covariate; `vcov`: their
#'   covariance; `summary`: the table of every intercept and slope with its
#'   standard error, odds ratio and z, and the Wald tests.
#' @references
#' Dayton, C. M. and Macready, G. B. (1988). Concomitant-variable
#' latent-class models. *Journal of the American Statistical Association*,
#' 83, 173-178.
#'
#' Bolck, A., Croon, M. and Hagenaars, J. (2004). Estimating latent
#' structure models with categorical variables: one-step versus three-step
#' estimators. *Political Analysis*, 12, 3-27.
#' @examples
#' d <- carcinoma
#' set.seed(1)
#' d$age <- round(40 + 1.2 * (rowSums(d[LETTERS[1:7]]) - 7) + rnorm(nrow(d), 0, 8))
#' fit <- vorn(cbind(A, B, C, D, E, F, G) ~ age, data = d, classes = 2, starts = 3, threads = 2)
#' summary(fit)
#' head(predict(fit, type = "posterior"))
#' @name vorn_membership
NULL

#' @rdname vorn_membership
#' @export
coef.vorn_membership <- function(object, ...) {
  slopes <- object$terms[!is.na(object$terms$covariate), ]
  stats::setNames(slopes$estimate, slopes$term)
}

#' @rdname vorn_membership
#' @export
vcov.vorn_membership <- function(object, ...) object$vcov

#' @rdname vorn_membership
#' @export
logLik.vorn_membership <- function(object, ...) structure(object$LL, df = object$parameters, nobs = object$N, class = "logLik")

#' @rdname vorn_membership
#' @export
nobs.vorn_membership <- function(object, ...) object$N

#' @rdname vorn_membership
#' @export
predict.vorn_membership <- function(object, newdata = NULL, type = c("class", "posterior", "prior"), ...) {
  type <- match.arg(type)
  cases <- if (is.null(newdata)) object$cases else classify_new_cases(object, newdata)
  switch(type,
         class = stats::setNames(cases$class, rownames(cases$posterior)),
         posterior = cases$posterior,
         prior = cases$prior)
}

# New cases coded by the fit's formula: a factor's level that the fit did
# not see is refused, since it has no coefficient; without the raters'
# columns, each case's posterior is its class probabilities.
classify_new_cases <- function(object, newdata) {
  if (!is.data.frame(newdata)) stop_vorn("newdata must be a data frame with the covariates' columns")
  for (v in names(object$xlevels)) {
    if (!v %in% names(newdata)) stop_vorn(sprintf("newdata has no column \"%s\"", v))
    unseen <- setdiff(unique(as.character(newdata[[v]][!is.na(newdata[[v]])])), object$xlevels[[v]])
    if (length(unseen) > 0)
      stop_vorn(sprintf("newdata: column \"%s\" has the level \"%s\", which the fit did not see (its levels: %s)", v,
                        unseen[1], paste(object$xlevels[[v]], collapse = ", ")))
  }
  frame <- stats::model.frame(object$formula_terms, newdata, na.action = stats::na.pass, xlev = object$xlevels)
  x <- stats::model.matrix(object$formula_terms, frame)
  x <- x[, colnames(x) != "(Intercept)", drop = FALSE]
  if (anyNA(x)) stop_vorn("newdata: a covariate is missing in some case")
  raters <- object$ratings$raters
  codes <- if (any(raters %in% names(newdata))) rating_codes(newdata[raters], raters, object$ratings$levels)$codes
           else matrix(0L, nrow(x), length(raters))
  cases <- engine(vorn_membership_classify_cpp(codes, length(object$ratings$levels), object$design, object$parm,
                                               object$membership, object$covariates, object$centre, x))
  classes <- paste0("class", seq_len(object$design$classes))
  dimnames(cases$prior) <- list(rownames(newdata), classes)
  dimnames(cases$posterior) <- list(rownames(newdata), classes)
  cases
}

#' @rdname vorn_membership
#' @export
summary.vorn_membership <- function(object, ...) {
  t <- object$terms
  table <- data.frame(estimate = t$estimate, se = t$se, z = t$estimate / t$se,
                      p = 2 * stats::pnorm(-abs(t$estimate / t$se)), odds_ratio = t$odds_ratio,
                      odds_ratio_se = t$odds_ratio_se, row.names = t$term)
  structure(list(fit = object, coefficients = table, wald = object$wald), class = "summary.vorn_membership")
}

#' @rdname vorn_membership
#' @export
print.vorn_membership <- function(x, ...) {
  cat(sprintf("vorn fit: %s, %d classes, %s class membership on %s\n", x$model, x$design$classes, x$membership,
              paste(x$covariates, collapse = ", ")))
  cat(sprintf("LL %.2f, %d parameters, BIC %.2f, %g cases\n", x$LL, x$parameters, x$BIC, x$N))
  print(coef(x))
  invisible(x)
}

#' @rdname vorn_membership
#' @export
print.summary.vorn_membership <- function(x, ...) {
  print(x$fit)
  cat(sprintf("\nintercepts at the covariates' means (%s)\n",
              paste(sprintf("%s %.4g", x$fit$covariates, x$fit$centre), collapse = ", ")))
  print(x$coefficients, digits = 4)
  cat("\nWald tests\n")
  print(x$wald, digits = 4, row.names = FALSE)
  if (nzchar(x$fit$no_standard_errors)) cat("no standard errors:", x$fit$no_standard_errors, "\n")
  print_agreement(x$fit)
  invisible(x)
}
