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
