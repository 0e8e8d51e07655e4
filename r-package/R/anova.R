#' Compare nested fits of the same ratings
#'
#' One row per fit, named by the argument that gave it with its model and
#' classes ("f3: per-rater, 3 classes"), in the order of increasing
#' parameters: LL, identified
#' parameters, AIC, BIC, and against the row before it the likelihood-ratio
#' statistic 2 (LL - LL before) with its difference in parameters. Where
#' the row before is nested in it (the same classes and ogive, thresholds
#' identical within bias within per-rater, one measurement error within
#' one per rater) the chi-square p-value is given in `p_chisq`; a table
#' without any nested pair has no such column. Between fits of C - 1 and C
#' classes of the same kind the chi-square reference does not hold (the
#' smaller model lies on the boundary of the larger one); with `blrt`
#' replicates the bootstrap likelihood-ratio test is run instead
#' (McLachlan, 1987; Nylund, Asparouhov and Muthen, 2007).
#'
#' @param object,... Fits from [vorn()] of the same ratings.
#' @param blrt Bootstrap replicates of the BLRT; 0 for none.
#' @param blrt_starts Fits per hypothesis and replicate.
#' @param seed,threads As for [vorn()].
#' @return A data frame of class `anova`.
#' @references
#' McLachlan, G. J. (1987). On bootstrapping the likelihood ratio test
#' statistic for the number of components in a normal mixture. *Applied
#' Statistics*, 36, 318-324.
#'
#' Nylund, K. L., Asparouhov, T. and Muthen, B. O. (2007). Deciding on the
#' number of classes in latent class analysis and growth mixture modeling:
#' a Monte Carlo simulation study. *Structural Equation Modeling*, 14,
#' 535-569.
#' @examples
#' two <- vorn(carcinoma, classes = 2, thresholds = "identical", columns = LETTERS[1:7],
#'             starts = 3, threads = 2)
#' three <- vorn(carcinoma, classes = 3, thresholds = "identical", columns = LETTERS[1:7],
#'               starts = 3, threads = 2)
#' anova(two, three)
#' @export
anova.vorn <- function(object, ..., blrt = 0, blrt_starts = 3, seed = 1, threads = NULL) {
  fits <- c(list(object), list(...))
  # Rows are named by the arguments as written: anova(f3, f4) gives f3, f4.
  given <- as.list(substitute(list(object, ...)))[-1]
  names(fits) <- vapply(seq_along(fits), function(k) {
    if (!is.null(names(given)) && nzchar(names(given)[k])) names(given)[k] else paste(deparse(given[[k]]), collapse = "")
  }, character(1))
  if (!all(vapply(fits, inherits, logical(1), "vorn"))) stop_vorn("anova compares fits from vorn()")
  if (length(fits) < 2) stop_vorn("anova needs at least 2 fits")
  for (f in fits[-1])
    if (!identical(f$ratings, object$ratings)) stop_vorn("the fits are not of the same ratings")
  fits <- fits[order(vapply(fits, function(f) f$parameters, numeric(1)))]
  tests <- list(replicates = whole_number(blrt, "blrt", 0), starts = whole_number(blrt_starts, "blrt_starts", 1))
  rows <- lapply(seq_along(fits), function(k) anova_row(fits, k, tests, seed, threads))
  table <- do.call(rbind, rows)
  # print.anova shows a character column by its codes: the model goes into the row's name.
  rownames(table) <- paste0(names(fits), ": ", table$model)
  table$model <- NULL
  if (all(is.na(table$p_chisq))) table$p_chisq <- NULL  # no pair of rows is nested
  structure(table, heading = "Located latent class models of the same ratings\n", class = c("anova", "data.frame"))
}

anova_row <- function(fits, k, tests, seed, threads) {
  f <- fits[[k]]
  row <- data.frame(model = sprintf("%s, %d %s", f$model, f$design$classes, if (f$design$classes == 1) "class" else "classes"), LL = f$LL, parameters = f$parameters,
                    AIC = f$AIC, BIC = f$BIC, LR = NA_real_, df = NA_real_, p_chisq = NA_real_, p_BLRT = NA_real_)
  if (k == 1) return(row)
  g <- fits[[k - 1]]
  row$LR <- 2 * (f$LL - g$LL)
  row$df <- f$parameters - g$parameters
  if (nested(g, f) && row$df > 0)
    row$p_chisq <- stats::pchisq(row$LR, row$df, lower.tail = FALSE)
  if (tests$replicates > 0 && one_class_more(g, f))
    row$p_BLRT <- blrt_p(g, f, tests, seed, threads)
  row
}

# Whether the smaller model is the larger one restricted: the same classes
# and ogive, thresholds identical within bias within per-rater, and one
# measurement error within one per rater.
nested <- function(smaller, larger) {
  a <- smaller$design
  b <- larger$design
  rank <- c(identical = 1, bias = 2, `per-rater` = 3)
  a$classes == b$classes && a$logistic == b$logistic && rank[[a$thresholds]] <= rank[[b$thresholds]] &&
    (a$equal_error || !b$equal_error)
}

one_class_more <- function(null, alternative) {
  same <- c("thresholds", "equal_error", "logistic")
  alternative$design$classes == null$design$classes + 1 && identical(null$design[same], alternative$design[same])
}

blrt_p <- function(null, alternative, tests, seed, threads) {
  options <- run_options(1, seed, threads, alternative$options$method)
  fit <- function(f) list(design = f$design, parm = f$parm, LL = f$LL)
  r <- engine(vorn_blrt_cpp(case_codes(null$ratings), null$ratings$raters, null$ratings$levels, fit(null),
                            fit(alternative), options, tests, progress_reporter()))
  r$p
}
