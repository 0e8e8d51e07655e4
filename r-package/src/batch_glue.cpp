// vorn_batch(): the batch program on the files of a directory.
#include <Rcpp.h>

#include <memory>

#include "records/file_store.h"
#include "run/driver.h"

// `files`: the directory's INPUT, DATA and (when present) START. Returns the
// files after the run and its console bytes; a failed run is an error with
// the program's own report.
// [[Rcpp::export]]
Rcpp::List vorn_batch_cpp(Rcpp::List files) {
  vorn::MemoryFiles store;
  const Rcpp::CharacterVector names = files.names();
  for (R_xlen_t k = 0; k < files.size(); ++k)
    store.files[Rcpp::as<std::string>(names[k])] = Rcpp::as<std::string>(files[k]);
  auto st = std::make_unique<vorn::RunState>();
  const vorn::RunOutcome end = vorn::run_vorn(*st, store, nullptr);
  if (end.status != 0) throw std::runtime_error(end.error);
  Rcpp::List out;
  for (const auto& [name, bytes] : store.files) out[name] = bytes;
  out["console"] = st->io.console.bytes();
  return out;
}
