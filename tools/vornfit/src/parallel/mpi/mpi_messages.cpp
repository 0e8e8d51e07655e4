#include "parallel/mpi/mpi_messages.h"

#include <cstdint>
#include <sstream>
#include <type_traits>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

namespace vornfit {

namespace {

// Converts to the type of any member, so that T{AnyMember{}, ...} compiles
// for as many initialisers as the aggregate T has members, and no more.
struct AnyMember {
  template <class M>
  operator M() const;
};

template <class T, class... Probes>
constexpr size_t member_count() {
  if constexpr (requires { T{Probes{}..., AnyMember{}}; }) {
    return member_count<T, Probes..., AnyMember>();
  } else {
    return sizeof...(Probes);
  }
}

// Writes or reads `members`, which are to be every member of x: one left out
// would reach the other ranks as its default, under mpirun alone.
template <class Archive, class T, class... M>
void every_member(Archive& a, const T&, M&... members) {
  static_assert(std::is_aggregate_v<T>, "member_count counts the members of an aggregate only");
  static_assert(sizeof...(M) == member_count<T>(),
                "a serialize below lists fewer or more members than its struct has: list the one added, "
                "and give it a value in tests/mpi/mpi_messages_test.cpp");
  a(members...);
}

}  // namespace

// Every member, in one list per type for both directions.
template <class Archive>
void serialize(Archive& a, Likelihood& l) {
  every_member(a, l, l.LL, l.G2, l.X2, l.least_log_ratio);
}

template <class Archive>
void serialize(Archive& a, FitCheck& c) {
  every_member(a, c, c.lik, c.converged, c.flags, c.on_limit, c.boundary_probabilities);
}

template <class Archive>
void serialize(Archive& a, StartFit& r) {
  every_member(a, r, r.group, r.start, r.status, r.error, r.method, r.converged, r.evaluations, r.check, r.engine_G2,
               r.parm, r.seconds);
}

template <class Archive>
void serialize(Archive& a, FitFiles& f) {
  every_member(a, f, f.input, f.output, f.start, f.console);
}

template <class Archive>
void serialize(Archive& a, RatingModel& m) {
  every_member(a, m, m.NCLASS, m.NITEM, m.NCAT, m.KEQERR, m.KTHRES, m.KOGIVE, m.NALPHA, m.NBIAS, m.NTSET, m.NPARM,
               m.held_fixed, m.patterns, m.freq, m.N);
}

template <class Archive>
void serialize(Archive& a, StartOutput& f) {
  every_member(a, f, f.result, f.files, f.model);
}

template <class Archive>
void serialize(Archive& a, StartsRun& r) {
  every_member(a, r, r.results, r.winner, r.winner_files, r.models, r.threads);
}

namespace {

template <class... T>
std::string packed(const T&... values) {
  std::ostringstream out;
  {
    cereal::PortableBinaryOutputArchive archive(out);
    archive(values...);
  }
  return std::move(out).str();
}

template <class... T>
void unpack(const std::string& bytes, T&... values) {
  std::istringstream in(bytes);
  cereal::PortableBinaryInputArchive archive(in);
  archive(values...);
}

}  // namespace

std::string packed_fit(size_t job, const StartOutput& f) {
  return packed(static_cast<uint64_t>(job), f);
}

std::pair<size_t, StartOutput> unpacked_fit(const std::string& bytes) {
  uint64_t k = 0;
  StartOutput f;
  unpack(bytes, k, f);
  return {static_cast<size_t>(k), std::move(f)};
}

std::string packed_run(const StartsRun& run) {
  return packed(run);
}

StartsRun unpacked_run(const std::string& bytes) {
  StartsRun run;
  unpack(bytes, run);
  return run;
}

}  // namespace vornfit
