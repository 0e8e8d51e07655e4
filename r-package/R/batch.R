#' Run the batch program on the files of a directory
#'
#' Runs the VORN batch program, in process, on the control file `INPUT`,
#' the ratings `DATA` and, when the control file asks for them, the start
#' values `START` of `dir`, and writes the report `OUTPUT` and the final
#' parameters `START` there, as the program does. So a published run can be
#' reproduced from R byte for byte. The files are read and written as the
#' program reads and writes them: every byte is read, and `OUTPUT` and
#' `START` are replaced whole (or, when they cannot be written, left as they
#' were, with an error that gives the system's reason); one that is a
#' symbolic link is refused.
#'
#' @param dir A directory with `INPUT` and `DATA`.
#' @return Invisibly, a named list of the run's files as text: `INPUT`,
#'   `DATA`, `OUTPUT`, `START` and `console`, the console trace the program
#'   writes on standard output; a file that holds a NUL byte is a raw vector.
#' @examples
#' dir <- file.path(tempdir(), "carcinoma")
#' dir.create(dir, showWarnings = FALSE)
#' file.copy(system.file("extdata", "carcinoma", c("INPUT", "DATA"), package = "vorn"), dir)
#' run <- vorn_batch(dir)
#' cat(head(strsplit(run$OUTPUT, "\r?\n")[[1]], 20), sep = "\n")
#' @export
vorn_batch <- function(dir) {
  if (!dir.exists(dir)) stop_vorn(sprintf("%s: no such directory", dir))
  run <- engine(vorn_batch_cpp(normalizePath(dir)))
  invisible(run)
}
