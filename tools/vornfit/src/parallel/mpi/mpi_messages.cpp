/*
 * Turns a fit with its job index, or a whole run, into one string of bytes and back. The public
 * functions share one packing and one unpacking template, which descend through the serialize
 * functions, so a StartOutput brings its result, files and model along. One member list serves
 * both writing and reading, which keeps their order the same.
 */
#include "parallel/mpi/mpi_messages.h"

#include <cstdint>
#include <sstream>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "estimation/fit_check_archive.h"

namespace vornfit {

// Every member, in one list per type for both directions.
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
    // The archive has a block of its own because cereal promises its output is complete only once
    // the archive is destroyed; the string is taken after that.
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
  // The index travels as 64 bits whatever the width of size_t, and unpacked_fit reads it back as
  // the same type.
  return packed(static_cast<uint64_t>(job), f);
}

std::pair<size_t, StartOutput> unpacked_fit(const std::string& bytes) {
  uint64_t k = 0;
  StartOutput f;
  // Same order and types as in packed_fit: the bytes carry no names to match them by.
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
