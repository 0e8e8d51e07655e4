test_that("predict on the training data is the fit's classification", {
  fit <- quick_fit(3, thresholds = "bias")
  classes <- predict(fit)
  posterior <- predict(fit, type = "posterior")
  expect_equal(as.vector(table(factor(classes, levels = 1:3))) / 118, fit$quality$assigned)
  expect_equal(unname(rowSums(posterior)), rep(1, 118))
  expect_identical(unname(max.col(posterior, ties.method = "first")), classes)
  expect_equal(1 - mean(apply(posterior, 1, max)), fit$quality$misclassified)
  locations <- coef(fit)[paste0("location_", 1:3)]
  expect_equal(predict(fit, type = "score"), as.vector(posterior %*% locations))
})

test_that("predict on new data classifies each case as in the training data", {
  fit <- quick_fit(2, thresholds = "identical")
  rows <- c(5, 17, 90)
  expect_identical(predict(fit, newdata = carcinoma[rows, ]), predict(fit)[rows])
  expect_equal(predict(fit, newdata = raters[rows, ], type = "posterior"),
               predict(fit, type = "posterior")[rows, ])
  # A missing rating adds no factor: the posterior of the other ratings.
  partial <- raters[rows, ]
  partial$A <- NA
  expect_true(all(is.finite(predict(fit, newdata = partial, type = "score"))))
  err <- tryCatch(predict(fit, newdata = data.frame(A = 6, B = 1, C = 1, D = 1, E = 1, F = 1, G = 1)),
                  error = function(e) e)
  expect_identical(conditionMessage(err), "row 1: column A: rating \"6\" is not one of the categories 1,2,3,4,5")
})

test_that("fitted gives the expected frequency of every observed pattern and residuals their Pearson residual", {
  fit <- quick_fit(2, thresholds = "bias")
  e <- fitted(fit)
  expect_length(e, 77)  # the distinct patterns of the slides
  expect_identical(names(e)[1], "4342333")  # slide 1's ratings, the first pattern seen
  expect_equal(sum(fit$patterns$observed), 118)
  expect_equal(2 * sum(fit$patterns$observed * log(fit$patterns$observed / e)), fit$G2, tolerance = 1e-8)
  # Pearson's X2 over every possible pattern: the unobserved ones expect
  # N - sum E cases together and contribute just that.
  expect_equal(sum(residuals(fit)^2) + 118 - sum(e), fit$X2, tolerance = 1e-8)
  expect_equal(residuals(fit, type = "response"), fit$patterns$observed - e)
})
