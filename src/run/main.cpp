// vorn: fits a located latent class model to the ratings in DATA as the
// control file INPUT describes, writing OUTPUT, START and a console trace.
#include <cstdio>
#include <memory>

#include "run/driver.h"

int main() {
  vorn::DiskFiles files;
  auto st = std::make_unique<vorn::RunState>();
  return vorn::run_program(*st, files, stdout, stderr);
}
