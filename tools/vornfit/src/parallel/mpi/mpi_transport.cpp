/*
 * Carries byte strings between ranks over MPI calls that are polled with a short sleep. Sends
 * queues a length and then the bytes under the same tag; on the other side a probe finds the
 * length, and receive takes it with all its pieces, so that the next probe finds a length again.
 */
#include "parallel/mpi/mpi_transport.h"

#include <algorithm>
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
  unsigned long long size = 0;
  MPI_Recv(&size, sizeof size, MPI_BYTE, probed.MPI_SOURCE, probed.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  std::string bytes(static_cast<size_t>(size), '\0');
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    MPI_Request request;
    MPI_Irecv(bytes.data() + at, static_cast<int>(std::min(kPiece, bytes.size() - at)), MPI_BYTE, probed.MPI_SOURCE,
              probed.MPI_TAG, MPI_COMM_WORLD, &request);
    wait(request);
  }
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

void Sends::post(std::string bytes, int dest, int tag) {
  // The bytes go into the list before MPI is given their address, since moving a string afterwards
  // could change it.
  Send& s = sends_.emplace_back(Send{std::move(bytes), MPI_REQUEST_NULL});
  MPI_Isend(s.bytes.data(), static_cast<int>(s.bytes.size()), MPI_BYTE, dest, tag, MPI_COMM_WORLD, &s.request);
}

void Sends::send(std::string bytes, int dest, int tag) {
  const unsigned long long size = bytes.size();
  post(std::string(reinterpret_cast<const char*>(&size), sizeof size), dest, tag);
  if (bytes.size() <= kPiece) {
    // An empty message is its length alone, for which receive runs its loop zero times.
    if (!bytes.empty()) post(std::move(bytes), dest, tag);
    return;
  }
  // 2.5 GiB goes as pieces of 1, 1 and 0.5 GiB, the same cuts that receive makes.
  for (size_t at = 0; at < bytes.size(); at += kPiece) post(bytes.substr(at, kPiece), dest, tag);
}

bool Sends::sent() {
  // A buffer is freed only once MPI_Test reports its send complete; until then MPI may still read
  // it.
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
