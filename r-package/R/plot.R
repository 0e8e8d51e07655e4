#' Plot a fit
#'
#' Base graphics of a fit, on the canonical scale of the latent continuum:
#' * `"curves"`: every rater's category probability curves, with the class
#'   locations marked;
#' * `"thresholds"`: the threshold map, each rater's category boundaries
#'   (shifted by the rater's bias) on the continuum beside the class
#'   locations, so that raters who are stricter or more lenient stand out;
#' * `"classes"`: the class locations with their probabilities;
#' * `"residuals"`: the bivariate residual (X2 / df) of every pair of
#'   raters; values well above 1 point to pairs that agree more or less
#'   than the model says;
#' * `"panel"`: the panel design, the expected accuracy of classifying a
#'   case against the number of raters who rate it, for the best raters,
#'   the average ones and the chosen list of [vorn_panel()], with the line
#'   at 95%. The latent trait's (the reliability of the EAP score, the line
#'   at 0.9), a model of groups' and one with covariates' (each case
#'   classified by its own class probabilities) have this figure too.
#'
#' @param x A fit from [vorn()].
#' @param which The figure.
#' @param chosen For `"panel"`: the table of [vorn_panel()] whose chosen
#'   list to draw; none by default.
#' @param ... Passed to the plotting function.
#' @return `x`, invisibly.
#' @examples
#' fit <- vorn(carcinoma, classes = 3, thresholds = "identical", columns = LETTERS[1:7],
#'             starts = 3, threads = 2)
#' plot(fit, "curves")
#' plot(fit, "thresholds")
#' plot(fit, "classes")
#' plot(fit, "residuals")
#' plot(fit, "panel", chosen = vorn_panel(fit, c("G", "B", "A")))
#' @export
plot.vorn <- function(x, which = c("curves", "thresholds", "classes", "residuals", "panel"), chosen = NULL, ...) {
  which <- match.arg(which)
  switch(which, curves = plot_curves(x, ...), thresholds = plot_thresholds(x, ...),
         classes = plot_classes(x, ...), residuals = plot_residuals(x, ...), panel = plot_panel(x, chosen, ...))
  invisible(x)
}

#' @rdname plot.vorn
#' @export
plot.vorn_trait <- function(x, which = "panel", chosen = NULL, ...) {
  match.arg(which, "panel")
  plot_panel(x, chosen, ...)
  invisible(x)
}

#' @rdname plot.vorn
#' @export
plot.vorn_groups <- plot.vorn_trait

#' @rdname plot.vorn
#' @export
plot.vorn_membership <- plot.vorn_trait

# The panel design against the raters per case: the best raters, the
# average ones and, from `chosen` (vorn_panel's table), the chosen list.
plot_panel <- function(x, chosen, ...) {
  p <- if (is.null(chosen)) as.data.frame(x$panel) else chosen
  trait <- inherits(x, "vorn_trait")
  target <- if (trait) 0.9 else 0.95
  values <- cbind(p$best, p$average, p$chosen)
  drawn <- colSums(!is.na(values)) > 0
  graphics::matplot(p$raters, values[, drawn, drop = FALSE], type = "b", pch = 19, lty = 1, col = which(drawn),
                    ylim = range(c(values, target), na.rm = TRUE), xlab = "raters per case",
                    ylab = if (trait) "reliability of the EAP score" else "expected accuracy", main = "Panel design", ...)
  graphics::abline(h = target, lty = 2, col = "grey40")
  graphics::legend("bottomright", legend = c("best raters", "average raters", "chosen raters")[drawn], col = which(drawn),
                   lty = 1, pch = 19, bty = "n")
}

block <- function(x, name) x$estimates[x$estimates$block == name, , drop = FALSE]

# The engine's continuum is the canonical one stretched and shifted:
# engine = shift + unit * canonical (locations and thresholds).
canonical_frame <- function(x) {
  a <- block(x, "measurement_error")
  unit <- a$engine_estimate[1] / a$estimate[1]
  l <- block(x, "locations")
  list(unit = 1 / unit, shift = l$engine_estimate[1] - l$estimate[1] / unit)
}

plot_curves <- function(x, ...) {
  frame <- canonical_frame(x)
  theta <- seq(-3, 3, length.out = 121)
  raters <- x$ratings$raters
  levels <- x$ratings$levels
  p <- engine(vorn_curves_cpp(length(raters), length(levels), x$design, x$parm, frame$shift + frame$unit * theta))
  locations <- block(x, "locations")$estimate
  old <- graphics::par(mfrow = grDevices::n2mfrow(length(raters)), mar = c(4, 4, 2, 1))
  on.exit(graphics::par(old))
  for (i in seq_along(raters)) {
    graphics::matplot(theta, p[, i, ], type = "l", lty = 1, col = seq_along(levels), ylim = c(0, 1),
                      xlab = "latent continuum", ylab = "P(category)", main = raters[i], ...)
    graphics::abline(v = locations, lty = 3, col = "grey40")
  }
  graphics::legend("right", legend = levels, col = seq_along(levels), lty = 1, bty = "n", cex = 0.8)
}

# Where each rater's category boundaries sit on the continuum: the
# thresholds of the rater's set, shifted by the rater's bias.
threshold_positions <- function(x) {
  t <- block(x, "thresholds")
  raters <- x$ratings$raters
  bias <- block(x, "biases")
  at <- sapply(raters, function(r) {
    own <- if (all(is.na(t$rater))) t else t[t$rater %in% r, ]
    shift <- if (nrow(bias) > 0) bias$estimate[bias$rater == r] else 0
    own$estimate + shift
  })
  matrix(at, ncol = length(raters), dimnames = list(paste0("boundary_", unique(t$category)), raters))
}

plot_thresholds <- function(x, ...) {
  at <- threshold_positions(x)
  raters <- colnames(at)
  locations <- block(x, "locations")$estimate
  graphics::plot(range(at, locations), c(0.5, length(raters) + 0.5), type = "n", yaxt = "n",
                 xlab = "latent continuum", ylab = "", main = "Threshold map", ...)
  graphics::axis(2, at = seq_along(raters), labels = raters, las = 1)
  graphics::abline(v = locations, lty = 3, col = "grey40")
  for (i in seq_along(raters)) {
    graphics::segments(min(at[, i]), i, max(at[, i]), i, col = "grey70")
    graphics::points(at[, i], rep(i, nrow(at)), pch = 19)
    graphics::text(at[, i], rep(i, nrow(at)), labels = sub("boundary_", "", rownames(at)), pos = 3, cex = 0.7)
  }
}

plot_classes <- function(x, ...) {
  l <- block(x, "locations")$estimate
  p <- block(x, "class_probabilities")$estimate
  graphics::plot(l, p, type = "h", lwd = 8, ylim = c(0, max(p) * 1.1), xlab = "class location",
                 ylab = "class probability", main = "Latent classes", ...)
  graphics::text(l, p, labels = paste("class", seq_along(l)), pos = 3, cex = 0.8)
}

plot_residuals <- function(x, ...) {
  r <- x$pair_residuals
  if (nrow(r) == 0) stop_vorn("the fit has no bivariate residuals")
  r <- r[order(r$ratio), ]
  graphics::dotchart(r$ratio, labels = paste(r$rater_a, r$rater_b, sep = "-"), xlab = "X2 / df",
                     main = "Bivariate residuals", ...)
  graphics::abline(v = 1, lty = 2)
}
