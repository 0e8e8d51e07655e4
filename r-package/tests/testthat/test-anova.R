test_that("anova orders nested fits and tests each against the one before", {
  one <- quick_fit(1, thresholds = "identical")
  two <- quick_fit(2, thresholds = "identical")
  per_rater <- quick_fit(2)
  table <- anova(per_rater, one, two, blrt = 3, blrt_starts = 1, threads = 2)
  expect_s3_class(table, "anova")
  expect_identical(table$parameters, c(one$parameters, two$parameters, per_rater$parameters))
  expect_equal(table$LR[2], 2 * (two$LL - one$LL))
  expect_true(is.na(table$p_chisq[2]))  # a class more: no chi-square reference
  expect_true(table$p_BLRT[2] >= 1 / 4 && table$p_BLRT[2] <= 1)
  expect_equal(table$p_chisq[3], pchisq(2 * (per_rater$LL - two$LL), per_rater$parameters - two$parameters,
                                        lower.tail = FALSE))
  expect_true(is.na(table$p_BLRT[3]))
  expect_identical(rownames(table), c("one: identical, 1 class", "two: identical, 2 classes", "per_rater: per-rater, 2 classes"))
})

test_that("anova gives a chi-square p only where the row before is nested in it, and no column without one", {
  bias_equal <- quick_fit(2, thresholds = "bias", equal_error = TRUE)
  identical_free <- quick_fit(2, thresholds = "identical")
  per_rater <- quick_fit(2)
  # bias with one error and identical thresholds with one error per rater:
  # neither within the other.
  apart <- anova(bias_equal, identical_free)
  expect_identical(sub(":.*", "", rownames(apart)),
                   c("bias_equal", "identical_free")[order(c(bias_equal$parameters, identical_free$parameters))])
  expect_false("p_chisq" %in% names(apart))
  nested <- anova(identical_free, per_rater)
  expect_equal(nested$p_chisq[2], pchisq(2 * (per_rater$LL - identical_free$LL),
                                         per_rater$parameters - identical_free$parameters, lower.tail = FALSE))
})

test_that("anova refuses fits of different ratings", {
  a <- quick_fit(1, thresholds = "identical")
  b <- quick_fit(1, thresholds = "identical", data = raters[1:100, ])
  expect_error(anova(a, b), "the fits are not of the same ratings", class = "vorn_error")
})
