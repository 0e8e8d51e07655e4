// vorn: fits a located latent class model to the ratings in DATA as the
// control file INPUT describes, writing OUTPUT, START and a console trace.
#include <cstdio>
#include <memory>

#include "run/driver.h"

int main() {
  vorn::DiskFiles files;
  auto st = std::make_unique<vorn::RunState>();
  vorn::RunOutcome end = vorn::run_vorn(*st, files, stdout);
  if (end.status != 0) std::fprintf(stderr, "vorn: %s\n", end.error.c_str());
  return end.status;
}
