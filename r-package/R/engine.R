# Calls into the engine: its errors become R conditions of class
# "vorn_error" with the engine's message, and its progress is shown with
# a text progress bar in interactive sessions only.

vorn_error <- function(message, call = NULL) {
  structure(class = c("vorn_error", "error", "condition"), list(message = message, call = call))
}

# Without a call: the user's own call is theirs to see, and the internal
# function that found the fault (check_column_types(ratings)) means nothing
# to them.
stop_vorn <- function(message) stop(vorn_error(message))

# Evaluates a call into the engine, re-signalling its errors as vorn_error.
engine <- function(expr) {
  tryCatch(expr, error = function(e) {
    if (inherits(e, "vorn_error")) stop(e)
    stop(vorn_error(conditionMessage(e)))
  })
}

# A function(done, total) that draws a utils::txtProgressBar, or NULL when
# the session is not interactive.
progress_reporter <- function() {
  if (!interactive()) return(NULL)
  bar <- NULL
  function(done, total) {
    if (is.null(bar) || done < utils::getTxtProgressBar(bar)) {
      if (!is.null(bar)) close(bar)
      bar <<- utils::txtProgressBar(min = 0, max = total, style = 3)
    }
    utils::setTxtProgressBar(bar, done)
    if (done >= total) {
      close(bar)
      bar <<- NULL
    }
  }
}

whole_number <- function(x, what, least) {
  if (!is.numeric(x) || length(x) != 1 || is.na(x) || x != round(x) || x < least)
    stop_vorn(sprintf("%s must be a whole number of at least %d", what, least))
  as.integer(x)
}

# The options every fitting function shares, checked as R values; the
# engine checks what they mean.
run_options <- function(starts, seed, threads, method) {
  list(starts = whole_number(starts, "starts", 1), seed = as.numeric(whole_number(seed, "seed", 0)),
       threads = if (is.null(threads)) 0L else whole_number(threads, "threads", 1), method = method)
}
