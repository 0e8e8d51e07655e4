// The build with MPI. Only each rank's main thread calls MPI; the fits run
// on a pool beside it.
#include <mpi.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "base/tool_error.h"
#include "parallel/fit_pool.h"
#include "parallel/mpi/mpi_messages.h"
#include "parallel/mpi/mpi_transport.h"
#include "parallel/ranks.h"
#include "parallel/worker_threads.h"

namespace vornfit {
namespace {

enum Tag : int { kAsk = 1, kChunk, kFit, kFailure };

// The first rank that failed and its exit status, once the ranks agreed.
struct Failure {
  int rank = -1;
  int status = 0;
};

struct World {
  bool joined = false;
  int rank = 0, size = 1;
  std::optional<Failure> agreed;  // set where the ranks agreed on how the command ends
  // Whether MPI allows a rank's other threads beside the one that calls it
  // (MPI_THREAD_FUNNELED), which every rank's pool needs.
  bool threads_allowed = true;
};

World& world() {
  static World w;
  return w;
}

// Open MPI's mpirun, and Slurm's srun through PMI-2 or PMIx, say so in the
// environment; a vornfit started by hand runs alone.
bool started_by_launcher() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK"})
    if (std::getenv(name)) return true;
  return false;
}

// Where each rank stands when the ranks meet: at the start of fit_all, or
// at the end of the command.
struct Standing {
  long long status = 0;  // the exit status of a rank that failed, else 0
  long long jobs = -1;   // the jobs of fit_all; -1 at the end
  long long threads = 0;
};

std::vector<Standing> standings(const Standing& mine) {
  std::vector<Standing> all(static_cast<size_t>(world().size));
  MPI_Request request;
  MPI_Iallgather(&mine, 3, MPI_LONG_LONG, all.data(), 3, MPI_LONG_LONG, MPI_COMM_WORLD, &request);
  wait(request);
  return all;
}

Failure first_failure(const std::vector<Standing>& all) {
  for (size_t r = 0; r < all.size(); ++r)
    if (all[r].status != 0) return {static_cast<int>(r), static_cast<int>(all[r].status)};
  return {};
}

// Thrown in fit_all on the ranks that learn there that another has failed.
struct OtherRankFailed : std::runtime_error {
  OtherRankFailed() : std::runtime_error("") {}
};

// A message as rank 0 says it of `rank`.
std::string from_rank(int rank, const std::string& message) {
  return rank == 0 ? message : "rank " + std::to_string(rank) + ": " + message;
}

// A failure while the ranks share work, when no rank can go on alone.
[[noreturn]] void abort_ranks(const std::string& message) {
  std::cout.flush();
  std::fprintf(stderr, "vornfit: %s\n", from_rank(world().rank, message).c_str());
  MPI_Abort(MPI_COMM_WORLD, 1);
  std::abort();
}

// The pool of a rank's threads, beside its main thread.
class Pool {
 public:
  explicit Pool(std::function<void()> work)
      : thread_([this, work = std::move(work), budget = thread_budget()] {
          const ThreadBudget own(budget);  // the command's, as on the thread that made the pool
          try {
            work();
          } catch (...) {
            failure_ = std::current_exception();
          }
          finished_ = true;
        }) {}
  ~Pool() {
    if (thread_.joinable()) thread_.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Whether the pool has ended; rethrows what ended it.
  bool finished() {
    if (!finished_) return false;
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return true;
  }

 private:
  std::exception_ptr failure_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// The job indices not yet handed out, on the gathering rank.
class Dispenser {
 public:
  explicit Dispenser(size_t jobs) : end_(jobs) {}
  // The first of at most `n` jobs and their count; 0 when none are left.
  // No more jobs are handed out.
  void close() {
    std::lock_guard<std::mutex> lock(mu_);
    next_ = end_;
  }
  std::pair<size_t, size_t> take(size_t n) {
    std::lock_guard<std::mutex> lock(mu_);
    const size_t first = next_, count = std::min(n, end_ - next_);
    next_ += count;
    return {first, count};
  }

 private:
  std::mutex mu_;
  size_t next_ = 0;
  size_t end_;
};

// The chunk a working rank fits: its threads take jobs from it, and wait
// while the main thread asks for the next one.
class Chunk {
 public:
  void fill(size_t first, size_t count) {
    std::lock_guard<std::mutex> lock(mu_);
    next_ = first;
    end_ = first + count;
    closed_ = count == 0;
    ready_.notify_all();
  }
  std::optional<size_t> take() {
    std::unique_lock<std::mutex> lock(mu_);
    ready_.wait(lock, [&] { return next_ < end_ || closed_; });
    if (next_ < end_) return next_++;
    return std::nullopt;
  }
  bool used_up() {
    std::lock_guard<std::mutex> lock(mu_);
    return next_ >= end_;
  }
  bool closed() {
    std::lock_guard<std::mutex> lock(mu_);
    return closed_;
  }

 private:
  std::mutex mu_;
  std::condition_variable ready_;
  size_t next_ = 0, end_ = 0;
  bool closed_ = false;
};

// The fits a working rank has made and not yet sent. A fit carries its
// files and model only when it improves on the rank's best of its group:
// the rank sends in the order it judged, and MPI keeps that order, so the
// group's winner always reaches the gathering rank with them.
class Outbox {
 public:
  explicit Outbox(int groups) : best_(static_cast<size_t>(groups)) {}
  void add(size_t k, StartOutput f) {
    std::lock_guard<std::mutex> lock(mu_);
    std::optional<StartFit>& best = best_[static_cast<size_t>(f.result.group)];
    if (improves(f.result, best ? &*best : nullptr)) {
      best = f.result;
    } else {
      f.files = {};
      f.model = {};
    }
    waiting_.push_back(packed_fit(k, f));
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(waiting_, {});
  }

 private:
  std::mutex mu_;
  std::vector<std::optional<StartFit>> best_;
  std::vector<std::string> waiting_;
};

std::string chunk_text(std::pair<size_t, size_t> chunk) {
  const unsigned long long v[2] = {chunk.first, chunk.second};
  return std::string(reinterpret_cast<const char*>(v), sizeof v);
}

std::pair<size_t, size_t> chunk_of(const std::string& bytes) {
  unsigned long long v[2] = {0, 0};
  bytes.copy(reinterpret_cast<char*>(v), sizeof v);
  return {static_cast<size_t>(v[0]), static_cast<size_t>(v[1])};
}

// Rank 0: hands out chunks as ranks ask, fits its own share, one job at a
// time, and gathers every fit. When the gathering fails (a callback throws:
// a journal that cannot be written), no more jobs are handed out, the fits
// on their way are taken in, so that every rank ends its work, and the
// failure is thrown here; MPI failing itself ends the job at once.
StartsRun gather(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
              const FitAllOptions& options, const Progress& progress, int threads) {
  Gathering gathering(jobs, groups, options, progress);
  Dispenser dispenser(jobs.size());
  Pool pool([&] {
    fit_on_threads(
        jobs, data, options, threads,
        [&]() -> std::optional<size_t> {
          const auto [first, count] = dispenser.take(1);
          return count ? std::optional<size_t>(first) : std::nullopt;
        },
        [&](size_t k, StartOutput f) { gathering.add(k, std::move(f)); });
  });
  std::exception_ptr failure;
  const auto fail = [&] {
    if (!failure) failure = std::current_exception();
    dispenser.close();
  };
  // Per rank: the jobs handed to it and the fits that came back.
  std::vector<size_t> handed(static_cast<size_t>(world().size), 0), back(handed);
  try {
    Sends replies;
    int told = 0;  // ranks told that no work is left
    bool pool_done = false;
    while (!(pool_done && told == world().size - 1 && (failure ? handed == back : gathering.complete()))) {
      if (!pool_done) {
        try {
          pool_done = pool.finished();
        } catch (...) {
          pool_done = true;
          fail();
        }
      }
      int has = 0;
      MPI_Status probed;
      MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &has, &probed);
      if (!has) {
        replies.sent();
        idle();
        continue;
      }
      const std::string bytes = receive(probed);
      const size_t from = static_cast<size_t>(probed.MPI_SOURCE);
      if (probed.MPI_TAG == kAsk) {
        const auto chunk = dispenser.take(std::stoul(bytes));
        handed[from] += chunk.second;
        told += chunk.second == 0 ? 1 : 0;
        replies.send(chunk_text(chunk), probed.MPI_SOURCE, kChunk);
      } else if (probed.MPI_TAG == kFit) {
        ++back[from];
        if (failure) continue;
        try {
          auto [k, f] = unpacked_fit(bytes);
          gathering.add(k, std::move(f));
        } catch (...) {
          fail();
        }
      }
    }
    replies.finish();
  } catch (const std::exception& e) {
    abort_ranks(e.what());
  }
  if (failure) std::rethrow_exception(failure);
  return gathering.take(0);
}

// Every other rank: asks for a chunk of as many jobs as it has threads
// whenever the last one is all started, fits it and sends each fit as it
// ends.
void work(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
          const FitAllOptions& options, int threads) {
  Chunk chunk;
  Outbox outbox(groups);
  Pool pool([&] {
    fit_on_threads(
        jobs, data, options, threads, [&] { return chunk.take(); },
        [&](size_t k, StartOutput f) { outbox.add(k, std::move(f)); });
  });
  try {
    Sends sends;
    bool asked = false;
    for (;;) {
      const bool pool_done = pool.finished();  // before the outbox is emptied, so that it holds every fit
      for (std::string& fit : outbox.take()) sends.send(std::move(fit), 0, kFit);
      if (!asked && chunk.used_up() && !chunk.closed()) {
        sends.send(std::to_string(threads), 0, kAsk);
        asked = true;
      }
      if (asked) {
        if (const std::optional<std::string> reply = arrived(0, kChunk)) {
          const auto [first, count] = chunk_of(*reply);
          chunk.fill(first, count);
          asked = false;
        }
      }
      if (sends.sent() && pool_done) break;
      idle();
    }
  } catch (const std::exception& e) {
    abort_ranks(e.what());
  }
}

// The size that tells the other ranks that the gathering failed.
constexpr unsigned long long kGatheringFailed = ~0ull;

// The gathering rank's run, on every rank, in pieces of at most kPiece
// bytes; or, when the gathering failed there, OtherRankFailed on the others.
StartsRun shared(StartsRun run, bool failed) {
  std::string bytes = world().rank == 0 && !failed ? packed_run(run) : std::string();
  unsigned long long size = failed ? kGatheringFailed : bytes.size();
  MPI_Request request;
  MPI_Ibcast(&size, 1, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD, &request);
  wait(request);
  if (size == kGatheringFailed) {
    world().agreed = Failure{0, 1};
    if (world().rank != 0) throw OtherRankFailed();
    return run;
  }
  bytes.resize(static_cast<size_t>(size));
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    MPI_Ibcast(bytes.data() + at, static_cast<int>(std::min(kPiece, bytes.size() - at)), MPI_BYTE, 0, MPI_COMM_WORLD,
               &request);
    wait(request);
  }
  return world().rank == 0 ? std::move(run) : unpacked_run(bytes);
}

}  // namespace

RankSession::RankSession(int& argc, char**& argv) {
  if (!started_by_launcher()) return;
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  World& w = world();
  w.joined = true;
  w.threads_allowed = provided >= MPI_THREAD_FUNNELED;
  MPI_Comm_rank(MPI_COMM_WORLD, &w.rank);
  MPI_Comm_size(MPI_COMM_WORLD, &w.size);
}

RankSession::~RankSession() {
  if (world().joined) MPI_Finalize();
}

RankSession::Ending RankSession::end(int status, const std::string& error) {
  World& w = world();
  if (!w.joined) return {status, error};
  if (!w.agreed) w.agreed = first_failure(standings({status, -1, 0}));
  const Failure f = *w.agreed;
  if (f.rank < 0) return {0, ""};
  if (w.rank == f.rank && f.rank != 0) {
    Sends message;
    message.send(error, 0, kFailure);
    message.finish();
  }
  if (w.rank != 0) return {f.status, ""};
  return {f.status, from_rank(f.rank, f.rank == 0 ? error : awaited(f.rank, kFailure))};
}

bool gathering_rank() { return world().rank == 0; }

StartsRun fit_on_ranks(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
                    const FitAllOptions& options, const Progress& progress) {
  World& w = world();
  if (w.size == 1) return fit_here(jobs, data, groups, options, progress);
  // Every rank alike: each fails here, and the ranks agree at the end.
  if (!w.threads_allowed)
    throw ToolError("the MPI library does not allow threads beside the one that calls it (MPI_THREAD_FUNNELED), "
                    "which each rank's fits need; use an MPI built with threads, or run vornfit without mpirun");
  const int threads = thread_count(options.threads, jobs.size());
  const std::vector<Standing> all = standings({0, static_cast<long long>(jobs.size()), threads});
  if (const Failure f = first_failure(all); f.rank >= 0) {
    w.agreed = f;
    throw OtherRankFailed();
  }
  long long total = 0;
  for (const Standing& s : all) {
    if (s.jobs != static_cast<long long>(jobs.size()))
      throw ToolError("the ranks made different work (" + std::to_string(jobs.size()) + " and " +
                      std::to_string(s.jobs) + " fits): does every rank see the same files?");
    total += s.threads;
  }
  StartsRun run;
  std::exception_ptr failure;  // of the gathering: the command ends with its message and status 1
  if (w.rank == 0) {
    try {
      run = gather(jobs, data, groups, options, progress, threads);
    } catch (...) {
      failure = std::current_exception();
    }
  } else {
    work(jobs, data, groups, options, threads);
  }
  run = shared(std::move(run), failure != nullptr);
  if (failure) std::rethrow_exception(failure);
  run.threads = static_cast<int>(total);
  return run;
}

}  // namespace vornfit
