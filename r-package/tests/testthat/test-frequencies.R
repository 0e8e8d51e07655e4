# The carcinoma cases as a table of their distinct patterns, in the order
# they first occur, with the count of each.
pattern_table <- function(data) {
  key <- do.call(paste, data)
  first <- !duplicated(key)
  cbind(data[first, , drop = FALSE], n = as.vector(table(key)[key[first]]), row.names = NULL)
}

test_that("a frequency table fits as the cases it counts: LL, estimates, SEs and every row's posterior", {
  patterns <- pattern_table(raters)
  patterns <- rbind(patterns[1:3, ], data.frame(A = 5, B = 5, C = 5, D = 5, E = 5, F = 5, G = 1, n = 0),
                    patterns[-(1:3), ])
  cases <- quick_fit(2, thresholds = "identical")
  for (weights in list("n", patterns$n)) {
    counted <- quick_fit(2, thresholds = "identical", data = if (is.character(weights)) patterns else patterns[1:7],
                         weights = weights)
    expect_equal(counted$N, nrow(raters))
    expect_equal(counted$LL, cases$LL)
    expect_equal(counted$parameters, cases$parameters)
    expect_equal(counted$estimates[c("quantity", "estimate", "se")], cases$estimates[c("quantity", "estimate", "se")])
    posterior <- predict(counted, type = "posterior")
    expect_equal(nrow(posterior), nrow(patterns))  # a row per row of the table, the one of no case too
    at <- match(do.call(paste, patterns[-4, 1:7]), do.call(paste, raters))
    expect_equal(posterior[-4, ], predict(cases, type = "posterior")[at, ])
  }
})

test_that("a table or xtabs object is its raters' cells with their counts", {
  three <- raters[c("A", "B", "C")]
  cells <- table(lapply(three, factor, levels = 1:5))
  cases <- quick_fit(2, thresholds = "identical", data = three)
  for (x in list(cells, xtabs(~ A + B + C, lapply(three, factor, levels = 1:5)))) {
    counted <- quick_fit(2, thresholds = "identical", data = x)
    expect_equal(counted$ratings$raters, c("A", "B", "C"))
    expect_equal(counted$N, nrow(three))
    expect_equal(counted$LL, cases$LL)
    expect_equal(coef(counted), coef(cases))
    expect_equal(length(predict(counted)), 125)
  }
})

test_that("an id column names predict's results and is no rater", {
  with_id <- cbind(case = sprintf("c%03d", seq_len(nrow(raters))), raters, stringsAsFactors = FALSE)
  fit <- quick_fit(2, thresholds = "identical", data = with_id, id = "case")
  expect_equal(fit$ratings$raters, LETTERS[1:7])
  expect_equal(fit$LL, quick_fit(2, thresholds = "identical")$LL)
  expect_equal(names(predict(fit)), with_id$case)
  expect_equal(rownames(predict(fit, type = "posterior")), with_id$case)
  expect_equal(names(predict(fit, newdata = with_id[c(5, 2), ], type = "score")), c("c005", "c002"))
})

test_that("identifiers, frequencies and tables are refused with their whole message", {
  wine <- data.frame(bottle = sprintf("B%02d", 1:12), J1 = rep(1:3, 4), J2 = rep(1:2, 6), J3 = rep(c(2, 1, 3), 4))
  counts <- data.frame(A = c(1, 2, 2), B = c(1, 1, 2), n = c(20, 2.5, 14))
  cases <- list(
    list(data = wine, message = "column \"bottle\" looks like an identifier (its 12 values all differ), not a rater; id = \"bottle\" carries it into predict(), columns = lists the raters"),
    list(data = cbind(ID = 1:3, counts[1:2]), message = "column \"ID\" looks like an identifier (by its name), not a rater; id = \"ID\" carries it into predict(), columns = lists the raters"),
    list(data = counts, weights = "n", message = "weights must be 3 whole numbers of cases 0, 1, 2, ..., one per row"),
    list(data = counts[1:2], weights = c(1, -1, 2), message = "weights must be 3 whole numbers of cases 0, 1, 2, ..., one per row"),
    list(data = counts, weights = "m", message = "weights must name a column of data (the columns are A,B,n)"),
    list(data = counts, weights = "n", id = "n", message = "column \"n\" is given to both id and weights"),
    list(data = table(counts$A, counts$B), weights = "n", message = "a table holds its frequencies; weights are for a data frame"),
    list(data = table(counts$A), message = "a table of ratings needs a dimension per rater, at least 2")
  )
  for (case in cases) {
    err <- tryCatch(vorn(case$data, 2, weights = case$weights, id = case$id, starts = 1, threads = 1),
                    error = function(e) e)
    expect_s3_class(err, "vorn_error")
    expect_identical(conditionMessage(err), case$message)
  }
  # Listed, a column that looks like an identifier is a rater.
  expect_equal(vorn(wine, 1, columns = c("J1", "J2", "J3"), starts = 1, threads = 1)$ratings$raters, c("J1", "J2", "J3"))
})
