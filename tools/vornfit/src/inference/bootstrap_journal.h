// The journal of a bootstrap while it runs, DIR/bootstrap.partial.csv: the
// gathering process appends the row of each replicate as the replicate
// ends, so that a bootstrap stopped or killed keeps every replicate it
// finished, and --resume goes on from them to the same bootstrap.csv. Its
// first lines, each "# key: value", say which bootstrap it is (the fit and
// its data by their SHA-256, the model, the seed, the replicates, starts
// and method); bootstrap.csv's header and the rows follow, in the order the
// replicates ended.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "inference/bootstrap.h"

namespace vornfit {

class BootstrapJournal {
 public:
  // The journal in `dir` of the bootstrap of `replicates` replicates whose
  // "# key: value" lines are `identity`, with estimate columns `names`. With `resume` the rows of an
  // earlier run's journal of the same bootstrap are kept (a last line that
  // a kill cut short is dropped); without it an earlier journal is refused,
  // so that no finished replicate is lost. Throws ToolError naming the file.
  BootstrapJournal(const std::string& dir, int replicates, std::string identity, std::vector<std::string> names,
                   bool resume);
  ~BootstrapJournal();
  BootstrapJournal(const BootstrapJournal&) = delete;
  BootstrapJournal& operator=(const BootstrapJournal&) = delete;

  // The rows of the earlier run.
  const std::vector<ReplicateRow>& finished() const { return finished_; }
  // Appends the row of a replicate that ended, and flushes it; the file is
  // made (or its cut-short line dropped) at the first, and from then on a
  // signal that stops the process says on standard error what the journal
  // keeps.
  void append(const ReplicateRow& row);
  // Removes the journal, once bootstrap.csv holds every row.
  void remove();
  // What a message of a failed bootstrap adds once rows were appended: that
  // the journal keeps them for --resume.
  std::string resume_note() const;

 private:
  void open();
  void close();

  std::string path_, identity_;
  std::vector<std::string> names_;
  std::vector<ReplicateRow> finished_;
  size_t kept_ = 0;  // bytes of the earlier journal's whole lines
  std::FILE* file_ = nullptr;
};

}  // namespace vornfit
