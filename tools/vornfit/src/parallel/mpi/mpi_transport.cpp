#include "parallel/mpi/mpi_transport.h"

#include <chrono>
#include <thread>

namespace vornfit {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(1);

}  // namespace

void idle() { std::this_thread::sleep_for(kPoll); }

void wait(MPI_Request& request) {
  for (int done = 0; MPI_Test(&request, &done, MPI_STATUS_IGNORE), !done;) idle();
}

std::string receive(const MPI_Status& probed) {
  int count = 0;
  MPI_Get_count(&probed, MPI_BYTE, &count);
  std::string bytes(static_cast<size_t>(count), '\0');
  MPI_Recv(bytes.data(), count, MPI_BYTE, probed.MPI_SOURCE, probed.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  return bytes;
}

std::optional<std::string> arrived(int source, int tag) {
  int has = 0;
  MPI_Status status;
  MPI_Iprobe(source, tag, MPI_COMM_WORLD, &has, &status);
  if (!has) return std::nullopt;
  return receive(status);
}

std::string awaited(int source, int tag) {
  for (;;) {
    if (std::optional<std::string> bytes = arrived(source, tag)) return *bytes;
    idle();
  }
}

void Sends::send(std::string bytes, int dest, int tag) {
  Send& s = sends_.emplace_back(Send{std::move(bytes), MPI_REQUEST_NULL});
  MPI_Isend(s.bytes.data(), static_cast<int>(s.bytes.size()), MPI_BYTE, dest, tag, MPI_COMM_WORLD, &s.request);
}

bool Sends::sent() {
  sends_.remove_if([](Send& s) {
    int done = 0;
    MPI_Test(&s.request, &done, MPI_STATUS_IGNORE);
    return done != 0;
  });
  return sends_.empty();
}

void Sends::finish() {
  while (!sent()) idle();
}

}  // namespace vornfit
