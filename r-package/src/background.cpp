#include "background.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <thread>

namespace vornr {
namespace {

// How often the main thread looks at the interrupt and the count.
constexpr std::chrono::milliseconds kPoll{50};

// Thrown by the progress callback on a worker thread once R asked to stop;
// fit_all then starts no more fits.
struct Stopped {};

void check_interrupt(void*) { R_CheckUserInterrupt(); }

// R_CheckUserInterrupt jumps out when the user pressed Ctrl-C; inside
// R_ToplevelExec that jump ends only the check.
bool interrupted() { return R_ToplevelExec(check_interrupt, nullptr) == FALSE; }

// Asks the work to stop and waits for its thread however the caller's scope
// ends, so that no thread outlives the call.
class Joined {
 public:
  Joined(std::thread& t, std::atomic<bool>& stop) : t_(t), stop_(stop) {}
  ~Joined() {
    stop_ = true;
    if (t_.joinable()) t_.join();
  }
  Joined(const Joined&) = delete;
  Joined& operator=(const Joined&) = delete;

 private:
  std::thread& t_;
  std::atomic<bool>& stop_;
};

}  // namespace

void run_in_background(const std::function<void(const vornfit::Progress&)>& work, SEXP report) {
  std::atomic<int> done{0}, total{0};
  std::atomic<bool> stop{false};
  const vornfit::Progress progress = [&](int d, int t) {
    done = d;
    total = t;
    if (stop) throw Stopped{};
  };
  std::promise<void> finished;
  std::future<void> end = finished.get_future();
  std::thread t([&] {
    try {
      work(progress);
      finished.set_value();
    } catch (...) {
      finished.set_exception(std::current_exception());
    }
  });
  const Joined joined(t, stop);
  const bool reporting = !Rf_isNull(report);
  const auto show = [&](int d) {
    if (!reporting) return;
    const Rcpp::Function f(report);
    f(d, static_cast<int>(total));
  };
  int shown = 0;
  while (end.wait_for(kPoll) != std::future_status::ready) {
    if (interrupted()) {
      stop = true;
      end.wait();
      throw Rcpp::internal::InterruptedException();
    }
    if (done != shown) show(shown = done);
  }
  if (total > shown) show(total);
  end.get();
}

}  // namespace vornr
