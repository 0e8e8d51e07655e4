// The processes of one command. Started by mpirun or srun, vornfit runs as
// one MPI rank of several: every rank runs the same command on the same
// files, so every rank builds the same jobs, and fit_all shares them out.
// Rank 0, the gathering rank, hands out job indices in small chunks as
// ranks ask for work, fits its own share beside, and gathers every result;
// each rank fits its chunks on its own pool of threads. At the end every
// rank gets the whole run, so that all go on alike (the BLRT's replicates
// are drawn from the grid's winners). Only the gathering rank writes files
// and prints.
//
// Built without MPI (single_rank.cpp), or started without a launcher, the
// process is the only rank and fit_all fits on its threads alone.
#pragma once

#include <string>
#include <vector>

#include "parallel/parallel_fit.h"

namespace vornfit {

// Joins the launcher's ranks for the life of a command, when a launcher
// started the process.
class RankSession {
 public:
  RankSession(int& argc, char**& argv);
  ~RankSession();
  RankSession(const RankSession&) = delete;
  RankSession& operator=(const RankSession&) = delete;

  // Ends the command on this rank, with its exit status and the message of
  // its failure ("" for none, or one already printed). Every rank calls it
  // once, last; a rank that has not failed may be in fit_all then, and
  // learns there of the failure. Returns the command's exit status, that of
  // the first rank that failed, and what this rank is to print: on the
  // gathering rank the message of its own failure, or else of the first
  // rank that failed, naming it; nothing on the others.
  struct Ending {
    int status = 0;
    std::string message;
  };
  Ending end(int status, const std::string& error);
};

// Whether this process writes the files and prints: rank 0, or the only one.
bool gathering_rank();

// fit_all over the ranks (parallel_fit.h).
StartsRun fit_on_ranks(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
                    const FitAllOptions& options, const Progress& progress);

}  // namespace vornfit
