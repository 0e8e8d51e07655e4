test_that("vorn_compare fits each model of the grid as vorn() does and ranks them by BIC", {
  table <- vorn_compare(raters, classes = 1:3, thresholds = c("identical", "bias"), starts = 3, threads = 2)
  expect_identical(nrow(table), 6L)
  expect_identical(table$tier, sort(table$tier))
  proper <- table[table$tier == 0, ]
  expect_identical(proper$BIC, sort(proper$BIC))
  row <- table[table$classes == 2 & table$thresholds == "bias", ]
  fit <- quick_fit(2, thresholds = "bias")
  expect_equal(row$LL, fit$LL)
  expect_equal(row$BIC, fit$BIC)
  expect_equal(row$entropy_R2, fit$quality$entropy_R2)
  expect_true(all(is.na(table$BLRT_p)))
})

test_that("vorn_compare says which models it shows once and tests every model it shows", {
  expect_message(
    table <- vorn_compare(raters, classes = 1:2, equal_error = c(FALSE, TRUE), starts = 2, threads = 2, blrt = 3,
                          blrt_starts = 1),
    "same model: per-rater+equal-error with 1 class is per-rater with 1 class for these data, shown once",
    fixed = TRUE)
  expect_identical(nrow(table), 3L)
  p <- stats::setNames(table$BLRT_p, paste(table$model, table$classes))
  B <- stats::setNames(table$BLRT_replicates, paste(table$model, table$classes))
  # The 1-class model of equal error is shown as the per-rater one, and its
  # 2-class model is tested against it all the same.
  for (model in c("per-rater 2", "per-rater+equal-error 2")) {
    expect_true(p[[model]] >= 1 / 4 && p[[model]] <= 1)
    expect_identical(B[[model]], 3L)
  }
  expect_true(is.na(p[["per-rater 1"]]))
  expect_true(is.na(B[["per-rater 1"]]))
})

test_that("vorn_compare gives the reason of a BLRT step that could not be made on its row", {
  # Ten binary raters, 999 of their 1024 patterns 10 times each: the engine's
  # search holds the data, but not a replicate drawn from a fit, which meets
  # more than its 1000 patterns.
  patterns <- rep(0:998, each = 10)
  many <- as.data.frame(sapply(9:0, function(i) (patterns %/% 2^i) %% 2 + 1))
  table <- vorn_compare(many, classes = 1:2, starts = 1, threads = 2, method = "stepit", blrt = 2, blrt_starts = 1)
  row <- table[table$classes == 2, ]
  expect_true(is.na(row$BLRT_p))
  expect_identical(row$BLRT_failure,
                   paste("the data: the engine's search cannot fit these patterns (a rating is missing, or its tables",
                         "do not hold them); fit with --method lbfgs"))
  expect_identical(table$BLRT_failure[table$classes == 1], "")
  expect_match(paste(utils::capture.output(print(table)), collapse = "\n"), "the engine's search cannot fit", fixed = TRUE)
})

test_that("vorn_compare passes the engine's refusal of a grid on", {
  err <- tryCatch(vorn_compare(raters, classes = c(0, 2), starts = 1, threads = 1), error = function(e) e)
  expect_s3_class(err, "vorn_error")
  expect_identical(conditionMessage(err), "--classes: 0 is not within 1 to 50")
})

test_that("vorn_compare ranks the trait model beside the classes; for two raters it is the polychoric model", {
  pair <- raters[c("A", "B")]
  table <- vorn_compare(pair, classes = 2, equal_error = TRUE, latent = c("classes", "trait"), starts = 3, threads = 2)
  expect_identical(sort(table$latent), c("classes", "trait"))
  trait <- table[table$latent == "trait", ]
  expect_true(is.na(trait$classes))
  # The polychoric correlation model by direct maximisation, Phi2 by
  # Sheppard's integral: thresholds as a first one and log increments.
  phi2 <- function(h, k, rho) {
    if (h == -Inf || k == -Inf) return(0)
    if (h == Inf) return(pnorm(k))
    if (k == Inf) return(pnorm(h))
    f <- function(t) exp(-(h^2 + k^2 - 2 * h * k * sin(t)) / (2 * cos(t)^2)) / (2 * pi)
    pnorm(h) * pnorm(k) + integrate(f, 0, asin(rho), rel.tol = 1e-12, abs.tol = 0)$value
  }
  n <- table(factor(pair$A, 1:5), factor(pair$B, 1:5))
  cuts <- function(y) c(-Inf, cumsum(c(y[1], exp(y[-1]))), Inf)
  ll <- function(y) {
    a <- cuts(y[1:4]); b <- cuts(y[5:8]); rho <- tanh(y[9]); s <- 0
    for (i in 1:5) for (j in 1:5) if (n[i, j] > 0) {
      p <- phi2(a[i + 1], b[j + 1], rho) - phi2(a[i], b[j + 1], rho) - phi2(a[i + 1], b[j], rho) + phi2(a[i], b[j], rho)
      if (!(p > 0)) return(-1e10)  # a step of the search to a correlation that rounds to 1
      s <- s + n[i, j] * log(p)
    }
    s
  }
  start <- function(x) { q <- qnorm(cumsum(table(factor(x, 1:5)))[1:4] / length(x)); c(q[1], log(diff(q))) }
  best <- optim(c(start(pair$A), start(pair$B), atanh(0.5)), ll, method = "BFGS",
                control = list(fnscale = -1, reltol = 1e-14, maxit = 1000))
  expect_lt(abs(trait$LL - best$value), 1e-4)
  expect_identical(trait$parameters, 9L)
})
