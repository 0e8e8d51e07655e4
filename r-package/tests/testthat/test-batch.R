read_bytes <- function(path) readChar(path, file.size(path), useBytes = TRUE)

test_that("vorn_batch runs the program on a directory's files and writes its OUTPUT and START", {
  dir <- file.path(tempdir(), "batch")
  dir.create(dir, showWarnings = FALSE)
  file.copy(system.file("extdata", "carcinoma", c("INPUT", "DATA"), package = "vorn"), dir, overwrite = TRUE)
  run <- vorn_batch(dir)
  expect_identical(read_bytes(file.path(dir, "OUTPUT")), run$OUTPUT)
  expect_identical(read_bytes(file.path(dir, "START")), run$START)
})

test_that("vorn_batch writes what the program writes, byte for byte", {
  e2e <- Sys.getenv("VORN_E2E")
  skip_if(e2e == "", "VORN_E2E names no directory of reference runs")
  case <- file.path(e2e, "carc2_kt2_logit")
  dir <- file.path(tempdir(), "reference")
  dir.create(dir, showWarnings = FALSE)
  file.copy(file.path(case, c("INPUT", "DATA")), dir, overwrite = TRUE)
  run <- vorn_batch(dir)
  for (name in c("OUTPUT", "START", "console"))
    expect_identical(run[[name]], read_bytes(file.path(case, "expected", name)), label = name)
})

test_that("vorn_batch passes the program's error on", {
  dir <- file.path(tempdir(), "bad")
  dir.create(dir, showWarnings = FALSE)
  writeLines("not a control file", file.path(dir, "INPUT"))
  writeLines("", file.path(dir, "DATA"))
  expect_error(vorn_batch(dir), class = "vorn_error")
})
