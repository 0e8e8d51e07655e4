#' Parametric bootstrap of a fit
#'
#' Draws `replicates` data sets of the fit's cases from the fitted model
#' (same design, same raters rating each case, so missing ratings stay
#' missing) and fits each from `starts` starts: the fitted estimate, then
#' random restarts of it. From the replicates' best fits come the
#' bootstrap p-values of G2 and X2, (1 + #{replicate >= observed}) / (B +
#' 1), and the bootstrap SD and 2.5% and 97.5% percentiles of every
#' canonical estimate (Efron and Tibshirani, 1993). Every replicate counts,
#' flagged, unconverged and degenerate ones included.
#'
#' @param fit A fit from [vorn()].
#' @param replicates The number of bootstrap data sets, B.
#' @param starts Fits per replicate.
#' @param seed The seed of the draws and restarts.
#' @param threads Threads; `NULL` for one per core. The result does not
#'   depend on it.
#' @return A list of class `vorn_bootstrap`: `p_G2` and `p_X2`, `counts` of
#'   proper, flagged, unconverged and degenerate replicates, `estimates`, a
#'   data frame of every estimate with its information SE and its bootstrap
#'   SD and percentiles, and `replicates`, one row per replicate.
#' @references
#' Efron, B. and Tibshirani, R. J. (1993). *An Introduction to the
#' Bootstrap*. Chapman and Hall.
#' @examples
#' fit <- vorn(carcinoma, classes = 2, thresholds = "identical", columns = LETTERS[1:7],
#'             starts = 3, threads = 2)
#' vorn_bootstrap(fit, replicates = 10, starts = 2, threads = 2)
#' @export
vorn_bootstrap <- function(fit, replicates = 100, starts = 5, seed = 1, threads = NULL) {
  if (!inherits(fit, "vorn")) stop_vorn("fit must be a fit from vorn()")
  options <- run_options(starts, seed, threads, fit$options$method)
  options$replicates <- whole_number(replicates, "replicates", 1)
  r <- engine(vorn_bootstrap_cpp(case_codes(fit$ratings), fit$ratings$raters, fit$ratings$levels,
                                 list(design = fit$design, parm = fit$parm, G2 = fit$G2, X2 = fit$X2), options,
                                 progress_reporter()))
  e <- fit$estimates
  estimates <- data.frame(quantity = e$quantity, estimate = e$estimate, se = e$se, boot_sd = r$sd,
                          lower = r$lower, upper = r$upper, stringsAsFactors = FALSE)
  replicate_rows <- data.frame(r$replicates, r$estimates, stringsAsFactors = FALSE)
  names(replicate_rows) <- c("LL", "G2", "X2", "flags", e$quantity)
  structure(list(p_G2 = r$p_G2, p_X2 = r$p_X2, counts = r$counts, estimates = estimates,
                 replicates = replicate_rows), class = "vorn_bootstrap")
}

#' @rdname vorn_bootstrap
#' @param x A `vorn_bootstrap` result.
#' @param ... Unused.
#' @export
print.vorn_bootstrap <- function(x, ...) {
  B <- nrow(x$replicates)
  cat(sprintf("%d replicates: G2 bootstrap %s, X2 bootstrap %s\n", B, p_phrase(x$p_G2, B), p_phrase(x$p_X2, B)))
  cat(sprintf("replicates: %d proper, %d flagged, %d not converged, %d degenerate\n", x$counts[["proper"]],
              x$counts[["flagged"]], x$counts[["not_converged"]], x$counts[["degenerate"]]))
  print(x$estimates, digits = 4, row.names = FALSE)
  invisible(x)
}

# "p = 0.0400", or at the floor 1 / (B + 1), where no replicate reached the
# observed statistic, "p <= 0.02": the floor rounded up to 2 significant
# digits, all that the test can say.
p_phrase <- function(p, B) {
  least <- 1 / (B + 1)
  if (p > least * (1 + 1e-12)) return(sprintf("p = %.4f", p))
  digits <- 1 - floor(log10(least))
  sprintf("p <= %s", format(ceiling(least * 10^digits * (1 - 1e-12)) / 10^digits, scientific = FALSE))
}
