// The build without MPI: the process is the only rank.
#include "parallel/fit_pool.h"
#include "parallel/ranks.h"

namespace vornfit {

RankSession::RankSession(int&, char**&) {}
RankSession::~RankSession() = default;

RankSession::Ending RankSession::end(int status, const std::string& error) { return {status, error}; }

bool gathering_rank() { return true; }

StartsRun fit_on_ranks(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
                    const FitAllOptions& options, const Progress& progress) {
  return fit_here(jobs, data, groups, options, progress);
}

}  // namespace vornfit
