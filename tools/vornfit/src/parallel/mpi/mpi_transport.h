// Messages between ranks as bytes, for mpi_ranks.cpp. Every wait polls
// with a short sleep, because Open MPI's own waits spin on a core that the
// fits of a full node need.
#pragma once

#include <mpi.h>

#include <list>
#include <optional>
#include <string>

namespace vornfit {

// A message goes as its length (8 bytes) and then its bytes in pieces of at
// most kPiece, so that no count passed to MPI, an int, overflows: a run of
// many fits can pass 2 GiB. MPI keeps the order of the messages of one
// sender and tag, so the pieces follow their length.
inline constexpr size_t kPiece = size_t{1} << 30;

// The short sleep between two looks at what has come.
void idle();
void wait(MPI_Request& request);
// The bytes of the message whose length `probed` found.
std::string receive(const MPI_Status& probed);
// The next message from `source` with `tag`, if one has come.
std::optional<std::string> arrived(int source, int tag);
// The next message from `source` with `tag`, once it has come.
std::string awaited(int source, int tag);

// Messages on their way, each kept until it has left.
class Sends {
 public:
  void send(std::string bytes, int dest, int tag);
  // Whether every message has left.
  bool sent();
  void finish();

 private:
  struct Send {
    std::string bytes;
    MPI_Request request;
  };
  void post(std::string bytes, int dest, int tag);
  std::list<Send> sends_;  // a list, so that a buffer stays where MPI was given it
};

}  // namespace vornfit
