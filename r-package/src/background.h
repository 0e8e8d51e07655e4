// Long core runs from R: the work runs on a thread of its own while R's
// main thread waits for it, checking R's interrupt and showing progress.
// No R API call happens on any thread but the caller's.
#pragma once

#include <Rcpp.h>

#include <functional>

#include "parallel/parallel_fit.h"

namespace vornr {

// Runs `work` with a progress callback that only records the count (the
// core calls it on its worker threads). Meanwhile the calling thread calls
// `report(done, total)` when the count has moved, unless `report` is NULL,
// and checks R's interrupt. On an interrupt the work is stopped at its next
// finished fit, joined, and the interrupt passed on to R; an exception of
// the work, or of `report`, is rethrown here after the work has ended.
void run_in_background(const std::function<void(const vornfit::Progress&)>& work, SEXP report);

}  // namespace vornr
