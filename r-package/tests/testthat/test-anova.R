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
})

test_that("anova refuses fits of different ratings", {
  a <- quick_fit(1, thresholds = "identical")
  b <- quick_fit(1, thresholds = "identical", data = raters[1:100, ])
  expect_error(anova(a, b), "the fits are not of the same ratings", class = "vorn_error")
})
