# vorn(..., group =): the model of several groups of cases.

vorn_groups <- function(data, group, free, classes, thresholds, equal_error, ogive, columns, starts, seed, threads, method,
                        levels, weights, id, call) {
  if (!is.data.frame(data)) stop_vorn("data must be a data frame with the raters' and the group's columns")
  if (!is.character(group) || length(group) != 1 || !group %in% names(data))
    stop_vorn("group must name a column of data")
  if (!is.numeric(classes) || length(classes) != 1 || is.na(classes) || classes != round(classes))
    stop_vorn("classes must be a whole number")
  groups <- group_codes(data, group)
  design <- list(classes = as.integer(classes), thresholds = thresholds, equal_error = isTRUE(equal_error),
                 logistic = ogive == "logistic")
  options <- run_options(starts, seed, threads, method)
  keep <- groups$keep
  ratings <- rating_codes(data[keep, setdiff(names(data), group), drop = FALSE], columns, levels,
                          if (is.character(weights) || is.null(weights)) weights else weights[keep], id)
  rows <- if (is.null(ratings$weights)) seq_len(nrow(ratings$codes)) else rep.int(seq_len(nrow(ratings$codes)), ratings$weights)
  fit <- engine(vorn_group_fit_cpp(ratings$codes[rows, , drop = FALSE], ratings$raters, ratings$levels, groups$code[rows],
                                   groups$levels, group, paste(free, collapse = ","), design, options, progress_reporter()))
  for (table in c("probabilities", "parameter_values", "accuracy", "agreement", "panel"))
    fit[[table]] <- as.data.frame(fit[[table]], stringsAsFactors = FALSE)
  names_of_rows <- if (is.null(ratings$id)) rownames(data)[keep] else ratings$id
  dimnames(fit$cases$posterior) <- list(names_of_rows[rows], paste0("class", seq_len(classes)))
  fit$cases$group <- groups$levels[groups$code[rows]]
  structure(c(fit, list(group = group, levels = groups$levels, design = design, ratings = ratings, options = options,
                        call = call)),
            class = "vorn_groups")
}

# The group of each row (from 1, levels sorted as text, as prepare --group
# sorts them) and the rows kept: a missing group leaves its row out, with a
# message that counts them.
group_codes <- function(data, group) {
  g <- as.character(data[[group]])
  keep <- !is.na(g) & g != "" & g != "."
  if (any(!keep)) message(sprintf("left out %d cases with a missing group", sum(!keep)))
  levels <- sort(unique(g[keep]), method = "radix")
  if (length(levels) < 2) stop_vorn(sprintf("group: column \"%s\" has one value in every case kept: there are no groups to compare", group))
  if (length(levels) > 50)
    stop_vorn(sprintf("group: column \"%s\" has %d values, more than the 50 groups a model may have", group, length(levels)))
  list(code = match(g[keep], levels), levels = levels, keep = keep)
}

#' A fit of several groups of cases
#'
#' What [vorn()] gives with `group`: the multiple-group latent class model
#' (Clogg and Goodman, 1985). Each group has its own class probabilities;
#' the rater blocks (thresholds with the biases, measurement errors,
#' locations) are shared by all the groups (measurement invariance) unless
#' `free` names them. The parameter count is the grouped model's dimension;
#' the class probabilities come with standard errors from the observed
#' information of the whole model. [vorn_compare()] with `groups` tests the
#' invariance ladder.
#'
#' As a class fit has them (see [vorn_panel()]), the fit has `accuracy`,
#' `agreement`, `fleiss` and `panel`, each case classified by its own
#' group's model: a rater's accuracy and the panel's are the means over
#' the cases of what their group's model gives (the groups weighted by
#' their shares of the cases), the accuracy's standard errors by the delta
#' method from the observed information of the whole model; the implied
#' agreement is of the tables the model implies over all the cases, each
#' group's own weighted by its share. [vorn_panel()] takes a chosen list
#' of raters.
#'
#' @param object,x A `vorn_groups` fit.
#' @param type `"class"`: each case's modal class; `"posterior"`: its
#'   posterior class probabilities, by its own group's model.
#' @param ... Not used.
#' @return `coef`: the class probabilities, named by group and class;
#'   `summary`: their table with standard errors, the values of the
#'   blocks each group has its own of, the raters' accuracy, Fleiss' kappa
#'   and the panel design; `predict`: as `type` says.
#' @examples
#' \donttest{
#' d <- carcinoma
#' d$sex <- rep(c("F", "M"), length.out = nrow(d))
#' fit <- vorn(d, classes = 2, group = "sex", starts = 2)
#' summary(fit)
#' vorn_panel(fit, c("G", "A"))
#' }
#' @name vorn_groups
NULL

#' @rdname vorn_groups
#' @export
coef.vorn_groups <- function(object, ...) {
  p <- object$probabilities
  stats::setNames(p$probability, paste0(p$group, ":class", p$class))
}

#' @rdname vorn_groups
#' @export
logLik.vorn_groups <- function(object, ...) structure(object$LL, df = object$parameters, nobs = object$N, class = "logLik")

#' @rdname vorn_groups
#' @export
nobs.vorn_groups <- function(object, ...) object$N

#' @rdname vorn_groups
#' @export
predict.vorn_groups <- function(object, type = c("class", "posterior"), ...) {
  type <- match.arg(type)
  switch(type,
         class = stats::setNames(object$cases$class, rownames(object$cases$posterior)),
         posterior = object$cases$posterior)
}

#' @rdname vorn_groups
#' @export
summary.vorn_groups <- function(object, ...) {
  own <- object$parameter_values[object$parameter_values$own & !(object$parameter_values$parameter %in% weight_numbers(object)), ]
  structure(list(fit = object, probabilities = object$probabilities, own = own), class = "summary.vorn_groups")
}

# The parameter numbers of the class weights in the engine's vector.
weight_numbers <- function(object) object$design$classes + seq_len(object$design$classes)

#' @rdname vorn_groups
#' @export
print.vorn_groups <- function(x, ...) {
  cat(sprintf("vorn fit: %s, %d classes, %d groups by %s; each group's own: class probabilities%s\n", x$model,
              x$design$classes, length(x$levels), x$group, if (nzchar(x$own)) paste0(", ", gsub(",", ", ", x$own)) else ""))
  cat(sprintf("LL %.2f, %d parameters, BIC %.2f, %g cases%s\n", x$LL, x$parameters, x$BIC, x$N,
              if (x$edge) "; an estimate at the edge of the parameter space" else ""))
  print(coef(x))
  invisible(x)
}

#' @rdname vorn_groups
#' @export
print.summary.vorn_groups <- function(x, ...) {
  print(x$fit)
  cat("\nclass probabilities (classes by rising location)\n")
  print(x$probabilities, digits = 4, row.names = FALSE)
  if (nrow(x$own) > 0) {
    cat("\neach group's own rater parameters (engine's numbers, on the canonical scale of group 1)\n")
    print(x$own[, c("group", "parameter", "value", "se", "se_note")], digits = 4, row.names = FALSE)
  }
  if (nzchar(x$fit$no_standard_errors)) cat("no standard errors:", x$fit$no_standard_errors, "\n")
  print_agreement(x$fit)
  invisible(x)
}
