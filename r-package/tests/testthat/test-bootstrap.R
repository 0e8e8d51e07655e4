test_that("vorn_bootstrap gives p-values and SDs reproducible for a seed whatever the threads", {
  fit <- quick_fit(2, thresholds = "identical")
  one <- vorn_bootstrap(fit, replicates = 8, starts = 2, seed = 3, threads = 1)
  three <- vorn_bootstrap(fit, replicates = 8, starts = 2, seed = 3, threads = 3)
  expect_identical(three$replicates, one$replicates)
  expect_identical(one$p_G2, (1 + sum(!(one$replicates$G2 < fit$G2))) / 9)
  expect_identical(sum(one$counts), 8L)
  expect_equal(one$estimates$boot_sd[1], sd(one$replicates$location_1))
  expect_identical(one$estimates$se, fit$estimates$se)
})

test_that("a p-value at its floor 1 / (B + 1) prints as a bound", {
  cases <- list(list(1 / 50, 49, "p <= 0.02"), list(1 / 9, 8, "p <= 0.12"), list(0.04, 49, "p = 0.0400"),
                list(1 / 1001, 1000, "p <= 0.001"))
  for (k in cases) expect_identical(vorn:::p_phrase(k[[1]], k[[2]]), k[[3]])
})

test_that("vorn_bootstrap refuses a count below 1 with its message", {
  fit <- quick_fit(2, thresholds = "identical")
  err <- tryCatch(vorn_bootstrap(fit, replicates = 0), error = function(e) e)
  expect_identical(conditionMessage(err), "replicates must be a whole number of at least 1")
})
