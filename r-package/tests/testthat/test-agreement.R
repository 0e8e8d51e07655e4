# The raters' agreement, accuracy and panel design of a fit against
# computations written here and psych's cohen.kappa.

# Fleiss' kappa of a data frame of ratings, each case with the raters it
# has (cases of fewer than 2 ratings left out).
fleiss <- function(data, levels) {
  n <- t(apply(data, 1, function(x) table(factor(x[!is.na(x)], levels = levels))))
  given <- rowSums(n)
  n <- n[given >= 2, , drop = FALSE]
  given <- given[given >= 2]
  agreement <- mean(rowSums(n * (n - 1)) / (given * (given - 1)))
  p <- colSums(n) / sum(n)
  (agreement - sum(p^2)) / (1 - sum(p^2))
}

test_that("each pair's kappa and weighted kappa are cohen.kappa's of the cases both rated", {
  skip_if_not_installed("psych")
  gaps <- raters
  gaps$A[seq(1, 118, by = 7)] <- NA
  gaps$C[seq(3, 118, by = 5)] <- NA
  fit <- quick_fit(2, data = gaps, thresholds = "bias")
  expect_equal(nrow(fit$agreement), 21)
  for (k in seq_len(nrow(fit$agreement))) {
    row <- fit$agreement[k, ]
    both <- stats::na.omit(gaps[c(row$rater_a, row$rater_b)])
    expected <- suppressWarnings(psych::cohen.kappa(both, levels = 1:5))
    expect_equal(row$cases, nrow(both))
    expect_equal(row$observed_kappa, expected$kappa, tolerance = 1e-12)
    expect_equal(row$observed_weighted_kappa, expected$weighted.kappa, tolerance = 1e-12)
    expect_equal(row$observed_agreement, mean(both[[1]] == both[[2]]), tolerance = 1e-14)
  }
  expect_equal(fit$fleiss$observed, fleiss(gaps, 1:5), tolerance = 1e-12)
  expect_equal(fit$fleiss$cases, sum(rowSums(!is.na(gaps)) >= 2))
})

test_that("the implied agreement is that of cases simulated from the fitted model", {
  fit <- quick_fit(3, thresholds = "bias")
  # 200000 cases of the fit's classes and rating probabilities.
  r <- fit$responses
  set.seed(4)
  cls <- sample(seq_len(3), 200000, replace = TRUE, prob = fit$estimates$estimate[fit$estimates$block == "class_probabilities"])
  draw <- function(rater) {
    p <- matrix(r$probability[r$rater == rater], nrow = 3, byrow = TRUE)
    u <- stats::runif(length(cls))
    rowSums(u > t(apply(p, 1, cumsum))[cls, ]) + 1
  }
  a <- draw("A"); g <- draw("G")
  both <- table(factor(a, levels = 1:5), factor(g, levels = 1:5)) / length(a)
  Po <- sum(diag(both)); Pe <- sum(rowSums(both) * colSums(both))
  row <- fit$agreement[fit$agreement$rater_a == "A" & fit$agreement$rater_b == "G", ]
  # The proportions of 200000 cases are within 0.003 of the model's.
  expect_equal(row$implied_agreement, Po, tolerance = 0.01)
  expect_equal(row$implied_kappa, (Po - Pe) / (1 - Pe), tolerance = 0.02)
})

test_that("one rater's panel accuracy is the mean accuracy, more raters do better and a chosen list is taken in order", {
  fit <- quick_fit(3, thresholds = "bias")
  expect_equal(fit$accuracy$rater, LETTERS[1:7])
  expect_true(all(fit$accuracy$se > 0))
  expect_equal(fit$panel$raters, 1:7)
  expect_equal(fit$panel$average[1], mean(fit$accuracy$value), tolerance = 1e-14)
  expect_equal(fit$panel$best[1], max(fit$accuracy$value), tolerance = 1e-14)
  expect_true(all(diff(fit$panel$average) > 0))
  expect_true(all(diff(fit$panel$best) >= 0))
  chosen <- vorn_panel(fit, c("F", "A"))
  expect_equal(chosen$chosen[1], fit$accuracy$value[6], tolerance = 1e-14)
  expect_true(chosen$chosen[2] > chosen$chosen[1])
  expect_true(all(is.na(chosen$chosen[3:7])))
  expect_equal(chosen$best, fit$panel$best)
  expect_error(vorn_panel(fit, c("A", "Z")), "not a rater of the fit: Z")
  expect_error(vorn_panel(fit, c("A", "A")), "a rater named twice: A")
})

test_that("every kind of fit draws its panel design, and only that where it has no other figure", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  d <- cbind(raters, site = rep(c("a", "b"), length.out = nrow(raters)), x = seq_len(nrow(raters)) / nrow(raters))
  fits <- list(quick_fit(2), vorn(raters, latent = "trait", starts = 1, threads = 2),
               vorn(d, classes = 2, group = "site", columns = LETTERS[1:7], starts = 1, threads = 2),
               vorn(cbind(A, B, C, D, E, F, G) ~ x, data = d, classes = 2, starts = 1, threads = 2))
  for (fit in fits) {
    expect_identical(plot(fit, "panel"), fit)
    expect_identical(plot(fit, "panel", chosen = vorn_panel(fit, c("G", "A"))), fit)
  }
  expect_error(plot(fits[[2]], "curves"), "should be")
})

test_that("compare tests the biases against identical thresholds by their LR", {
  grid <- vorn_compare(raters, classes = 2, thresholds = c("bias", "identical"), starts = 2, threads = 2)
  tests <- attr(grid, "bias_tests")
  expect_equal(nrow(tests), 1)
  LL <- stats::setNames(grid$LL, grid$thresholds)
  expect_equal(tests$LR, 2 * (LL[["bias"]] - LL[["identical"]]))
  expect_equal(tests$df, grid$parameters[grid$thresholds == "bias"] - grid$parameters[grid$thresholds == "identical"])
  expect_equal(tests$p, stats::pchisq(tests$LR, tests$df, lower.tail = FALSE), tolerance = 1e-10)
})

test_that("a trait fit's accuracy, agreement and panel are those of its normal trait, integrated here", {
  skip_if_not_installed("psych")
  three <- raters[c("A", "C", "G")]
  fit <- vorn(three, latent = "trait", thresholds = "bias", starts = 2, threads = 2)
  e <- coef(fit)
  alpha <- setNames(e$estimate[e$block == "measurement_error"], e$rater[e$block == "measurement_error"])
  bias <- setNames(e$estimate[e$block == "biases"], e$rater[e$block == "biases"])
  tau <- e$estimate[e$block == "thresholds"]
  # p(rater i in category j | theta) for the normal ogive, j = 1..5.
  p <- function(i, theta) {
    below <- c(0, stats::pnorm(alpha[[i]] * (tau + bias[[i]] - theta)), 1)
    diff(below)
  }
  implied <- function(a, b) {
    cell <- function(j, k) stats::integrate(function(t) sapply(t, function(x) p(a, x)[j] * p(b, x)[k]) * stats::dnorm(t),
                                             -Inf, Inf, rel.tol = 1e-10)$value
    outer(1:5, 1:5, Vectorize(cell))
  }
  kappa_of <- function(table) {
    po <- sum(diag(table))
    pe <- sum(rowSums(table) * colSums(table))
    (po - pe) / (1 - pe)
  }
  expect_identical(fit$accuracy$measure, rep("trait_correlation", 3))
  expect_equal(fit$accuracy$value, unname(alpha / sqrt(1 + alpha^2)), tolerance = 1e-12)
  expect_equal(fit$accuracy$se, unname(e$se[e$block == "measurement_error"] / (1 + alpha^2)^1.5), tolerance = 1e-10)
  expect_identical(nrow(fit$agreement), 3L)
  for (k in seq_len(nrow(fit$agreement))) {
    row <- fit$agreement[k, ]
    expect_equal(row$implied_kappa, kappa_of(implied(row$rater_a, row$rater_b)), tolerance = 1e-6)
    observed <- suppressWarnings(psych::cohen.kappa(three[c(row$rater_a, row$rater_b)], levels = 1:5))
    expect_equal(row$observed_kappa, observed$kappa, tolerance = 1e-12)
  }
  # One rater's reliability: the variance of E(theta | rating) over the cases.
  moments <- sapply(1:5, function(j) {
    sapply(0:1, function(power) stats::integrate(function(t) sapply(t, function(x) p("G", x)[j]) * t^power * stats::dnorm(t),
                                                 -Inf, Inf, rel.tol = 1e-10)$value)
  })
  reliability <- sum(moments[2, ]^2 / moments[1, ])
  chosen <- vorn_panel(fit, c("G", "A"))
  expect_equal(chosen$chosen[1], reliability, tolerance = 1e-6)
  expect_true(all(diff(fit$panel$best) > 0) && all(diff(fit$panel$average) > 0))
  expect_gt(chosen$chosen[2], chosen$chosen[1])
  expect_equal(fit$panel$best, chosen$best, tolerance = 1e-14)
})

test_that("the panel of 14 raters, beyond the exact sizes, is the same on one thread as on several", {
  set.seed(3)
  truth <- rbinom(400, 1, 0.5)
  data <- as.data.frame(lapply(1:14, function(i) 1 + abs(truth - rbinom(400, 1, 0.1 + 0.01 * i))))
  names(data) <- paste0("R", 1:14)
  one <- vorn(data, 2, starts = 2, seed = 1, threads = 1)
  several <- vorn(data, 2, starts = 2, seed = 1, threads = 4)
  expect_false(all(one$panel$exact))
  expect_identical(several$panel, one$panel)
})
