test_that("logLik carries the parameters and cases, so AIC() and BIC() give the reported criteria", {
  fit <- quick_fit(3, thresholds = "bias")
  ll <- logLik(fit)
  expect_equal(as.numeric(ll), fit$LL)
  expect_equal(attr(ll, "df"), fit$parameters)
  expect_equal(nobs(fit), 118)
  expect_equal(AIC(fit), -2 * fit$LL + 2 * fit$parameters)
  expect_equal(AIC(fit), fit$AIC)
  expect_equal(BIC(fit), fit$BIC)
  expect_equal(fit$CAIC, -2 * fit$LL + fit$parameters * (log(118) + 1))
  expect_equal(fit$aBIC, -2 * fit$LL + fit$parameters * log((118 + 2) / 24))
})

test_that("vcov is the covariance the standard errors come from", {
  fit <- quick_fit(2, thresholds = "identical")
  v <- vcov(fit)
  expect_equal(dimnames(v), list(names(coef(fit)), names(coef(fit))))
  expect_equal(sqrt(diag(v)), stats::setNames(fit$estimates$se, names(coef(fit))))
  has_se <- !is.na(fit$estimates$se)
  expect_true(isSymmetric(v[has_se, has_se]))
  expect_gt(min(eigen(v[has_se, has_se], only.values = TRUE)$values), -1e-8)
})

test_that("coef and as.data.frame give the canonical estimates, classes by rising location", {
  fit <- quick_fit(3, thresholds = "identical")
  e <- as.data.frame(fit)
  expect_equal(coef(fit), stats::setNames(e$estimate, e$quantity))
  locations <- coef(fit)[c("location_1", "location_2", "location_3")]
  expect_true(all(diff(locations) > 0))
  p <- coef(fit)[paste0("class_probability_", 1:3)]
  expect_equal(sum(p), 1)
  expect_equal(sum(p * locations), 0, tolerance = 1e-8)
  expect_equal(sum(p * locations^2), 1, tolerance = 1e-8)
})

test_that("print and summary show the design, the fit, the estimates and the classification", {
  fit <- quick_fit(2, thresholds = "identical")
  shown <- capture.output(print(fit))
  expect_identical(shown[1], "Located latent class model: identical, 2 classes, normal ogive")
  expect_identical(shown[2], sprintf("118 cases, 7 raters, 5 categories; best of 3 starts (start %d)", fit$best_start))
  expect_identical(shown[4], sprintf("AIC %.2f, BIC %.2f, adjusted BIC %.2f, CAIC %.2f", fit$AIC, fit$BIC, fit$aBIC,
                                     fit$CAIC))
  summarised <- capture.output(print(summary(fit)))
  expect_true(any(startsWith(summarised, "location_2")))
  expect_true(any(startsWith(summarised, "Classification: entropy R2")))
})

test_that("a fit's criteria, the classes of the slides and its class probabilities agree", {
  fit <- vorn(carcinoma, classes = 3, thresholds = "bias", columns = LETTERS[1:7], seed = 1, threads = 2)
  expect_equal(AIC(fit), -2 * fit$LL + 2 * fit$parameters)
  expect_identical(predict(fit), max.col(predict(fit, type = "posterior"), ties.method = "first"))
  expect_equal(sum(coef(fit)[c("class_probability_1", "class_probability_2", "class_probability_3")]), 1)
})

test_that("coef(fit, \"responses\") is every rater's category probabilities by class, with SEs", {
  fit <- quick_fit(2, thresholds = "identical")
  r <- coef(fit, "responses")
  expect_identical(names(r), c("rater", "class", "level", "probability", "se", "se_note"))
  expect_equal(nrow(r), 7 * 2 * 5)
  sums <- tapply(r$probability, paste(r$rater, r$class), sum)
  expect_equal(as.vector(sums), rep(1, 14))
  expect_true(all(is.na(r$se) | r$se >= 0))
  expect_true(any(!is.na(r$se)))
})
