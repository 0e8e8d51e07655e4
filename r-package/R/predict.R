#' Classes, posteriors and scores of cases; fitted frequencies of patterns
#'
#' `predict` classifies cases by the fitted model: the modal class (classes
#' numbered by rising location), the posterior probability of every class,
#' or the latent trait score, the posterior mean of the class locations on
#' the canonical scale. Missing ratings add nothing to a case's likelihood.
#' `fitted` gives the expected frequency of every observed rating pattern
#' and `residuals` its Pearson residual, (observed - expected) /
#' sqrt(expected), or the raw difference. With missing ratings, the
#' expected frequency of a pattern is its probability times the cases that
#' share its missing raters.
#'
#' @param object A fit from [vorn()].
#' @param newdata Cases to classify, with the fit's rater columns and
#'   categories (and its `id` column, if it had one); `NULL` for the rows
#'   fitted, one result per row of the data, a row of a frequency table
#'   once whatever its count.
#' @param type `"class"`, `"posterior"` or `"score"`.
#' @param ... Unused.
#' @return `predict`: an integer vector of classes (`NA` for a pattern the
#'   model rules out), a matrix of posteriors with one column per class, or
#'   a numeric vector of scores, one per case. With an `id` column, the
#'   vectors are named and the matrix's rows are named by its values. `fitted` and `residuals`: a
#'   vector named by the patterns (one digit per rater, `.` for a missing
#'   rating).
#' @examples
#' fit <- vorn(carcinoma, classes = 2, thresholds = "identical", columns = LETTERS[1:7],
#'             starts = 3, threads = 2)
#' head(predict(fit, type = "posterior"))
#' predict(fit, newdata = carcinoma[1:3, ], type = "score")
#' head(sort(residuals(fit), decreasing = TRUE))
#' @export
predict.vorn <- function(object, newdata = NULL, type = c("class", "posterior", "score"), ...) {
  type <- match.arg(type)
  id_column <- object$ratings$id_column
  ratings <- if (is.null(newdata)) object$ratings
             else rating_codes(newdata, object$ratings$raters, object$ratings$levels,
                               id = if (!is.null(id_column) && id_column %in% names(newdata)) id_column)
  codes <- ratings$codes
  e <- object$estimates
  r <- engine(vorn_classify_cpp(codes, length(object$ratings$levels), object$design, object$parm, object$order,
                                e$estimate[e$block == "locations"]))
  named <- function(v) if (is.null(ratings$id)) v else stats::setNames(v, ratings$id)
  switch(type,
         class = named(r$class),
         posterior = {
           dimnames(r$posterior) <- list(ratings$id, paste0("class_", seq_len(ncol(r$posterior))))
           r$posterior
         },
         score = named(r$score))
}

pattern_names <- function(object) {
  p <- object$patterns$patterns
  apply(p, 1, function(x) paste(ifelse(is.na(x), ".", x), collapse = ""))
}

#' @rdname predict.vorn
#' @export
fitted.vorn <- function(object, ...) stats::setNames(object$patterns$expected, pattern_names(object))

#' @rdname predict.vorn
#' @export
residuals.vorn <- function(object, type = c("pearson", "response"), ...) {
  type <- match.arg(type)
  o <- object$patterns$observed
  e <- object$patterns$expected
  stats::setNames(if (type == "pearson") (o - e) / sqrt(e) else o - e, pattern_names(object))
}
