// The build without MPI: the process is the only rank.
#include <cstdio>
#include <iostream>

#include "fit_pool.h"
#include "ranks.h"

namespace vornfit {

// The arguments are left as they are, with no launcher's options to take out.
RankSession::RankSession(int&, char**&) {}
RankSession::~RankSession() = default;

// Standard output is flushed first, so that what was already printed comes before the error. The
// status is returned unchanged, with or without a message.
int RankSession::end(int status, const std::string& error) {
  if (!error.empty()) {
    std::cout.flush();
    std::fprintf(stderr, "vornfit: %s\n", error.c_str());
  }
  return status;
}

bool gathering_rank() { return true; }

FitRun fit_on_ranks(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
                    const FitAllOptions& options, const Progress& progress) {
  return fit_here(jobs, data, groups, options, progress);
}

}  // namespace vornfit
