test_that("a design table fits through vorn() with the switches, missing ratings and factors", {
  with_missing <- raters
  with_missing$A[c(3, 10, 50)] <- NA
  with_missing$D[c(10, 70)] <- NA
  as_factors <- as.data.frame(lapply(raters, factor, levels = 1:5, labels = c("neg", "ash", "cis", "sce", "inv")))
  ordered <- as.data.frame(lapply(raters, function(x) factor(x, levels = 1:5, ordered = TRUE)))
  # Identified parameters: the free ones (class weights summing to 1) less
  # the origin and unit of the continuum.
  designs <- list(
    list(classes = 2, thresholds = "per-rater", data = raters, parameters = 2 + 1 + 7 + 7 * 4 - 2),
    list(classes = 2, thresholds = "bias", data = raters, parameters = 2 + 1 + 7 + 6 + 4 - 2),
    list(classes = 3, thresholds = "identical", equal_error = TRUE, ogive = "logistic", data = raters,
         parameters = 3 + 2 + 1 + 4 - 2),
    list(classes = 2, thresholds = "identical", data = with_missing, parameters = 2 + 1 + 7 + 4 - 2),
    list(classes = 2, thresholds = "identical", data = as_factors, levels = c("neg", "ash", "cis", "sce", "inv"),
         parameters = 2 + 1 + 7 + 4 - 2),
    list(classes = 2, thresholds = "identical", data = ordered, parameters = 2 + 1 + 7 + 4 - 2)
  )
  for (d in designs) {
    fit <- quick_fit(d$classes, thresholds = d$thresholds, equal_error = isTRUE(d$equal_error),
                     ogive = if (is.null(d$ogive)) "normal" else d$ogive, data = d$data, levels = d$levels)
    label <- paste(d$classes, d$thresholds, isTRUE(d$equal_error), nrow(d$data))
    expect_s3_class(fit, "vorn")
    expect_equal(fit$parameters, d$parameters, label = label)
    expect_equal(fit$N, nrow(d$data), label = label)
    expect_true(is.finite(fit$LL), label = label)
    expect_length(coef(fit), nrow(fit$estimates))
  }
})

test_that("ordered factor levels or levels = give the categories: relabelled ratings fit as the codes do", {
  labels <- c("neg", "ash", "cis", "sce", "inv")
  ordered <- as.data.frame(lapply(raters, factor, levels = 1:5, labels = labels, ordered = TRUE))
  words <- as.data.frame(lapply(raters, function(x) labels[x]), stringsAsFactors = FALSE)
  unordered <- as.data.frame(lapply(words, factor))  # levels alphabetical: ash, cis, inv, neg, sce
  a <- quick_fit(2, thresholds = "identical")
  for (b in list(quick_fit(2, thresholds = "identical", data = ordered),
                 quick_fit(2, thresholds = "identical", data = words, levels = labels),
                 quick_fit(2, thresholds = "identical", data = unordered, levels = labels))) {
    expect_equal(b$LL, a$LL)
    expect_equal(coef(b), coef(a))
    expect_equal(b$ratings$levels, labels)
  }
})

test_that("one class with thresholds per rater is the independence model, missing ratings or not", {
  with_missing <- raters
  with_missing$B[c(2, 5, 8, 40)] <- NA
  for (data in list(raters, with_missing)) {
    fit <- quick_fit(1, data = data)
    expect_equal(fit$LL, independence_LL(data), tolerance = 1e-6)
  }
})

test_that("the fit for a seed is the same whatever the number of threads", {
  one <- vorn(raters, 2, thresholds = "bias", starts = 6, seed = 7, threads = 1)
  four <- vorn(raters, 2, thresholds = "bias", starts = 6, seed = 7, threads = 4)
  expect_identical(four$LL, one$LL)
  expect_identical(coef(four), coef(one))
  expect_identical(four$starts$LL, one$starts$LL)
})

test_that("columns chooses the raters and a matrix serves as data", {
  by_name <- vorn(carcinoma, 2, thresholds = "identical", columns = LETTERS[1:7], starts = 3, threads = 2)
  as_matrix <- quick_fit(2, thresholds = "identical", data = as.matrix(raters))
  expect_equal(by_name$LL, as_matrix$LL)
  expect_equal(by_name$ratings$raters, LETTERS[1:7])
})

test_that("bad data and arguments are errors with their whole message", {
  words <- raters
  words$C <- as.character(words$C)
  one_level <- raters
  one_level$B <- factor(rep("x", nrow(raters)), ordered = TRUE)
  unordered <- raters
  unordered$D <- factor(c("Probable", "Certain", "Possible")[raters$D %% 3 + 1])
  zero <- raters
  zero$E[4] <- 0L
  twice <- raters
  names(twice)[3] <- "A"
  cases <- list(
    list(data = words, message = "column C: ratings must be integer codes 1, 2, ... or an ordered factor, not character (levels = gives labels in order)"),
    list(data = unordered, message = "column D: a factor whose levels (Certain,Possible,Probable) are in no order of a scale; give their order with ordered() or levels ="),
    list(data = twice, message = "the data name \"A\" twice; each column needs a name of its own"),
    list(data = as.matrix(twice), message = "the data name \"A\" twice; each column needs a name of its own"),
    list(data = twice, columns = c("B", "A"),
         message = "the data name \"A\" twice; each column needs a name of its own"),
    list(data = raters, columns = c("B", "D", "B"), message = "column \"B\" is chosen twice"),
    list(data = one_level, message = "column B: a factor with one level; the model needs at least 2 categories"),
    list(data = raters["A"], message = "1 rater; the model needs the ratings of at least 2"),
    list(data = zero, message = "row 4: column E: rating \"0\" is not one of the categories 1,2,3,4,5"),
    list(data = raters, columns = c("A", "Q"),
         message = "no column is named \"Q\" (the columns are A,B,C,D,E,F,G)"),
    list(data = raters, classes = 51,
         message = "--classes: 51 classes; vornfit fits 1 to 50"),
    list(data = list(1, 2), message = "data must be a data frame, a matrix or a table, one row per case")
  )
  for (case in cases) {
    classes <- if (is.null(case$classes)) 2 else case$classes
    err <- tryCatch(vorn(case$data, classes, columns = case$columns, starts = 1, threads = 1),
                    error = function(e) e)
    expect_s3_class(err, "vorn_error")
    expect_identical(conditionMessage(err), case$message)
    expect_null(conditionCall(err))  # no internal call such as check_column_types(ratings)
  }
})

test_that("the stepit method refuses missing ratings with the engine's message", {
  with_missing <- raters
  with_missing$A[1] <- NA
  expect_error(quick_fit(2, data = with_missing, method = "stepit"), class = "vorn_error")
})

test_that("vorn(latent = \"trait\") fits the trait model with its estimates and each case's trait score", {
  fit <- vorn(raters, latent = "trait", thresholds = "bias", starts = 2, threads = 2)
  expect_s3_class(fit, "vorn_trait")
  table <- vorn_compare(raters, classes = 2, thresholds = "bias", latent = "trait", starts = 2, threads = 2)
  expect_equal(fit$LL, table$LL)
  expect_identical(fit$parameters, table$parameters)
  e <- coef(fit)
  expect_identical(nrow(e), 7L + 7L + 4L)  # alphas, biases (the last their negative sum), thresholds
  expect_equal(sum(e$estimate[e$block == "biases"]), 0, tolerance = 1e-12)
  expect_true(all(e$se[e$block == "measurement_error"] > 0))
  score <- predict(fit, type = "both")
  expect_identical(nrow(score), nrow(raters))
  # The case of the lowest ratings scores below the case of the highest.
  low <- which.min(rowSums(raters))
  high <- which.max(rowSums(raters))
  expect_lt(score$eap[low], score$eap[high])
  expect_true(all(score$sd > 0 & score$sd < 1))
  expect_output(print(summary(fit)), "latent trait model, bias thresholds")
  expect_error(vorn(raters, 2, latent = "trait"), "the trait model has no classes")
})
