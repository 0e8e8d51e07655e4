#include "inference/bootstrap_journal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>

#include <signal.h>

#include <fcntl.h>
#include <unistd.h>

#include "base/files.h"
#include "base/tool_error.h"
#include "store/directory_files.h"

namespace vornfit {
namespace {

// What a signal that ends the process while a journal is open says: Ctrl-C
// sends SIGINT, a batch system SIGTERM at its time limit, and mpirun SIGTERM
// to every rank when one has died. Set before the handler is installed.
std::string stop_note;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void say_what_is_kept(int signal) {
  [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, stop_note.data(), stop_note.size());
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The dispositions the journal's handler replaced, given back when it
// closes. A signal the process was started ignoring (nohup ignores SIGHUP)
// stays ignored: the user asked for the run to outlive it.
struct sigaction replaced[std::size(kStopSignals)];
bool replacing[std::size(kStopSignals)] = {};

void on_stop_signals(void (*handler)(int)) {
  for (size_t k = 0; k < std::size(kStopSignals); ++k) {
    const int s = kStopSignals[k];
    if (handler == SIG_DFL) {
      if (replacing[k]) ::sigaction(s, &replaced[k], nullptr);
      replacing[k] = false;
      continue;
    }
    struct sigaction now {};
    now.sa_handler = handler;
    sigemptyset(&now.sa_mask);
    struct sigaction before {};
    ::sigaction(s, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;
    if (!replacing[k]) replaced[k] = before;
    ::sigaction(s, &now, nullptr);
    replacing[k] = true;
  }
}

// The "key: value" of an identity line, for messages.
std::string entry(const std::string& line) { return line.substr(line.find(' ') + 1); }

// The first identity line of `earlier` that differs from `now`'s, or "".
std::string first_difference(const std::string& earlier, const std::string& now) {
  size_t a = 0, b = 0;
  while (a < earlier.size() || b < now.size()) {
    const size_t ea = earlier.find('\n', a), eb = now.find('\n', b);
    const std::string la = earlier.substr(a, ea - a), lb = now.substr(b, eb - b);
    if (la != lb) return "its " + entry(la) + ", this one's " + entry(lb);
    a = ea == std::string::npos ? earlier.size() : ea + 1;
    b = eb == std::string::npos ? now.size() : eb + 1;
  }
  return "";
}

}  // namespace

BootstrapJournal::BootstrapJournal(const std::string& dir, int replicates, std::string identity,
                                   std::vector<std::string> names, bool resume)
    : path_(path_in(dir, kBootstrapJournal)), identity_(std::move(identity)), names_(std::move(names)) {
  check_writable(path_);  // never read or written through a link
  const std::optional<std::string> earlier = read_file_if_present(path_);
  if (!earlier) return;
  if (!resume)
    throw ToolError(path_ + ": holds the replicates of an unfinished bootstrap; --resume goes on from them, or "
                            "remove the file to start afresh");
  const std::string whole = earlier->substr(0, earlier->rfind('\n') + 1);  // a kill may have cut the last line short
  size_t head = 0;
  while (head < whole.size() && whole[head] == '#') head = whole.find('\n', head) + 1;
  if (whole.compare(0, head, identity_) != 0) {
    const std::string differs = first_difference(whole.substr(0, head), identity_);
    throw ToolError(path_ + ": the unfinished bootstrap there is another one (" +
                    (differs.empty() ? std::string("its header differs") : differs) +
                    "); give its options to resume it, or remove the file to start this one");
  }
  // The identity lines made blank, which the CSV reader skips, so that its
  // messages give the file's own line numbers.
  const std::string table = std::string(static_cast<size_t>(std::count(whole.begin(), whole.begin() + head, '\n')), '\n') +
                            whole.substr(head);
  finished_ = read_bootstrap_csv(path_, table, names_);
  std::vector<bool> seen(static_cast<size_t>(replicates), false);
  for (const ReplicateRow& r : finished_) {
    if (r.replicate < 1 || r.replicate > replicates || seen[static_cast<size_t>(r.replicate - 1)])
      throw ToolError(path_ + ": replicate " + std::to_string(r.replicate) + " is not one of 1 to " +
                      std::to_string(replicates) + " or is there twice; remove the file to start afresh");
    seen[static_cast<size_t>(r.replicate - 1)] = true;
  }
  kept_ = whole.size();
}

BootstrapJournal::~BootstrapJournal() { close(); }

void BootstrapJournal::close() {
  if (!file_) return;
  on_stop_signals(SIG_DFL);
  std::fclose(file_);
  file_ = nullptr;
}

// The journal is opened without following a link, and a new one is made
// new, so that a link planted at its name is never written through.
void BootstrapJournal::open() {
  const int fd = kept_ > 0 ? ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC)
                           : ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 || (kept_ > 0 && ::ftruncate(fd, static_cast<off_t>(kept_)) != 0) ||
      (file_ = ::fdopen(fd, "ab")) == nullptr) {
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw ToolError(path_ + ": cannot be written: " + reason);
  }
  // A journal that cannot even hold its header (a full disk) keeps nothing
  // to resume from, and goes.
  if (kept_ == 0 && (std::fputs((identity_ + bootstrap_csv({}, names_)).c_str(), file_) < 0 || std::fflush(file_) != 0)) {
    const std::string reason = std::strerror(errno);
    std::fclose(std::exchange(file_, nullptr));
    std::remove(path_.c_str());
    throw ToolError(path_ + ": cannot be written: " + reason);
  }
  stop_note = "vornfit: stopped; " + path_ +
              " keeps every replicate that ended: the same command with --resume goes on from them\n";
  on_stop_signals(say_what_is_kept);
}

void BootstrapJournal::append(const ReplicateRow& row) {
  if (!file_) open();
  if (std::fputs(bootstrap_row(row).c_str(), file_) < 0 || std::fflush(file_) != 0)
    throw ToolError(path_ + ": cannot be written: " + std::strerror(errno) + resume_note());
}

std::string BootstrapJournal::resume_note() const {
  return "; " + path_ + " keeps the replicates that ended: the same command with --resume goes on from them";
}

void BootstrapJournal::remove() {
  close();
  remove_file(path_);
}

}  // namespace vornfit
