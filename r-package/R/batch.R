#' Run the batch program on the files of a directory
#'
#' Runs the VORN batch program, in process, on the control file `INPUT`,
#' the ratings `DATA` and, when the control file asks for them, the start
#' values `START` of `dir`, and writes the report `OUTPUT` and the final
#' parameters `START` there, as the program does. So a published run can be
#' reproduced from R byte for byte.
#'
#' @param dir A directory with `INPUT` and `DATA`.
#' @return Invisibly, a named list of the run's files as text: `INPUT`,
#'   `DATA`, `OUTPUT`, `START` and `console`, the console trace the program
#'   writes on standard output.
#' @examples
#' dir <- file.path(tempdir(), "carcinoma")
#' dir.create(dir, showWarnings = FALSE)
#' file.copy(system.file("extdata", "carcinoma", c("INPUT", "DATA"), package = "vorn"), dir)
#' run <- vorn_batch(dir)
#' cat(head(strsplit(run$OUTPUT, "\r?\n")[[1]], 20), sep = "\n")
#' @export
vorn_batch <- function(dir) {
  if (!dir.exists(dir)) stop_vorn(sprintf("%s: no such directory", dir))
  names <- c("INPUT", "DATA", "START")
  present <- names[file.exists(file.path(dir, names))]
  files <- lapply(file.path(dir, present), function(p) readChar(p, file.size(p), useBytes = TRUE))
  names(files) <- present
  run <- engine(vorn_batch_cpp(files))
  for (name in intersect(c("OUTPUT", "START"), names(run)))
    writeChar(run[[name]], file.path(dir, name), eos = NULL, useBytes = TRUE)
  invisible(run)
}
