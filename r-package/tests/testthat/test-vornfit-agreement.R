# The same fit from R and from the vornfit command line (the VORNFIT
# environment variable names the built binary): same seed, same starts,
# same threads do not matter.
vornfit_fit <- function(csv, classes, thresholds, starts, seed) {
  dir <- tempfile("vornfit")
  run <- function(...) {
    status <- system2(Sys.getenv("VORNFIT"), c(...), stdout = FALSE, stderr = FALSE)
    if (status != 0) stop("vornfit ", ..1, " failed")
  }
  run("prepare", csv, "-o", dir, "--columns", "A,B,C,D,E,F,G", "--classes", classes, "--thresholds", thresholds)
  run("fit", dir, "--starts", starts, "--seed", seed, "--jobs", 2)
  json <- file.path(dir, "fit.json")
  run("export", dir, "--json", "-o", json)
  jsonlite::fromJSON(json, simplifyVector = TRUE)
}

test_that("a fit of the carcinoma ratings from R agrees with vornfit's for the same seed", {
  skip_if(Sys.getenv("VORNFIT") == "", "VORNFIT names no vornfit binary")
  skip_if_not_installed("jsonlite")
  csv <- tempfile(fileext = ".csv")
  utils::write.csv(carcinoma, csv, row.names = FALSE, quote = FALSE)
  cli <- vornfit_fit(csv, 3, "bias", 4, 5)
  fit <- vorn(carcinoma, 3, thresholds = "bias", columns = LETTERS[1:7], starts = 4, seed = 5, threads = 3)

  expect_identical(fit$LL, cli$fit$loglikelihood)
  expect_identical(fit$parameters, as.integer(cli$fit$parameters))
  expect_identical(fit$BIC, cli$fit$BIC)
  cli_estimates <- do.call(rbind, lapply(cli$estimates, function(b) b[c("estimate", "engine_estimate")]))
  expect_identical(fit$estimates$estimate, cli_estimates$estimate)
  expect_identical(fit$estimates$engine_estimate, cli_estimates$engine_estimate)

  classified <- cli$classification
  # The export shows each pattern by the category labels, here "1" to "5".
  cells <- do.call(rbind, classified$pattern)
  storage.mode(cells) <- "integer"
  colnames(cells) <- LETTERS[1:7]
  expect_identical(predict(fit, newdata = as.data.frame(cells)), as.integer(classified$class))
  expect_equal(predict(fit, newdata = as.data.frame(cells), type = "score"), classified$score, tolerance = 1e-12)
})
