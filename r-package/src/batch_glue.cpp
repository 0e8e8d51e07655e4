// vorn_batch(): the batch program on the files of a directory.
#include <Rcpp.h>

#include <map>
#include <string>

#include "run/engine.h"

// `files`: the directory's INPUT, DATA and (when present) START. Returns the
// files after the run and its console bytes; a failed run is an error with
// the program's own report.
// [[Rcpp::export]]
Rcpp::List vorn_batch_cpp(Rcpp::List files) {
  std::map<std::string, std::string> store;
  const Rcpp::CharacterVector names = files.names();
  for (R_xlen_t k = 0; k < files.size(); ++k)
    store[Rcpp::as<std::string>(names[k])] = Rcpp::as<std::string>(files[k]);
  const vorn::EngineRun end = vorn::run_engine(std::move(store));
  if (end.status != 0) throw std::runtime_error(end.error);
  Rcpp::List out;
  for (const auto& [name, bytes] : end.files) out[name] = bytes;
  out["console"] = end.console;
  return out;
}
