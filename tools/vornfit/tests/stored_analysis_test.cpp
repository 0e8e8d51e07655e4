#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "commands/export_command.h"
#include "commands/fit_command.h"
#include "commands/prepare.h"
#include "inference/fitted_directory.h"
#include "store/fit_record.h"
#include "test_files.h"

namespace vornfit {
namespace {

using testing::ScratchDir;

// Every file of the JSON and the CSV export of DIR, by name.
std::map<std::string, std::string> exported_files(const std::string& dir, const ScratchDir& out) {
  std::filesystem::remove_all(out.path("tables"));
  export_directory(dir, ExportForm::json, out.path("fit.json"));
  export_directory(dir, ExportForm::csv, out.path("tables"));
  std::map<std::string, std::string> files{{"fit.json", read_file(out.path("fit.json"))}};
  for (const auto& e : std::filesystem::directory_iterator(out.path("tables")))
    files[e.path().filename().string()] = read_file(e.path().string());
  return files;
}

// DIR as a fit that kept no analysis left it: no analysis.bin, and none in its record.
void forget_analysis(const std::string& dir) {
  const std::string record = read_file(path_in(dir, "fit.sha256"));
  const size_t line = record.find("  analysis.bin\n");
  ASSERT_NE(line, std::string::npos) << record;
  const size_t start = record.rfind('\n', line) + 1;
  write_file(path_in(dir, "fit.sha256"), record.substr(0, start) + record.substr(line + 15));
  std::filesystem::remove(path_in(dir, "analysis.bin"));
}

struct Fitted {
  const char* what;
  std::string csv;
  PrepareOptions options;
};

// The export of the analysis that fit kept is, byte for byte, the export of
// the analysis computed afresh from the estimate, as a directory fitted
// before fit kept it has: carcinoma by the engine, and cases with a missing
// rating by the gradient fitter alone.
TEST(StoredAnalysis, ExportsTheBytesOfTheAnalysisComputedAgain) {
  ScratchDir scratch;
  write_file(scratch.path("missing.csv"), "A,B,C\n1,1,1\n1,2,1\n2,2,2\n1,,1\n2,2,1\n1,1,2\n2,2,2\n2,,1\n1,2,2\n");
  const Fitted kCases[] = {
      {"carcinoma", testing::carcinoma_csv(),
       {{{"A", "B", "C", "D", "E", "F", "G"}, {}}, {3, ThresholdModel::per_rater, false, false}, ""}},
      {"missing ratings", scratch.path("missing.csv"), {{{}, {}}, {2}, ""}},
  };
  for (const Fitted& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string dir = scratch.path(c.what);
    prepare(c.csv, dir, c.options);
    fit_directory(dir, {3, 2, 1}, nullptr);
    ASSERT_TRUE(records_result(dir, "analysis.bin"));
    const std::map<std::string, std::string> kept = exported_files(dir, scratch);
    forget_analysis(dir);
    EXPECT_EQ(exported_files(dir, scratch), kept);
  }
}

// A changed analysis.bin is refused with the fit's other files; one that
// the record does not name (a fit's that kept none) is not read.
TEST(StoredAnalysis, IsReadOnlyAsTheFitsRecordNamesIt) {
  ScratchDir scratch;
  const std::string dir = scratch.path("fit");
  prepare(testing::carcinoma_csv(), dir, {{{"A", "B", "C", "D", "E", "F", "G"}, {}}, {2, ThresholdModel::per_rater, false, false}, ""});
  fit_directory(dir, {1, 1, 1}, nullptr);
  const std::string record = read_file(path_in(dir, "fit.sha256"));
  const std::string kept = read_file(path_in(dir, "analysis.bin"));
  const std::string damaged = kept.substr(0, kept.size() / 2);

  write_file(path_in(dir, "analysis.bin"), damaged);
  EXPECT_EQ(testing::error_of([&] { load_fitted_directory(dir); }),
            dir + ": the files of the fit are not one set (analysis.bin not as fit.sha256 records them): a fit was "
                  "stopped while it replaced them, or they were changed; run vornfit fit " + dir + " again");
  const std::string hash = sha256_hex(kept);
  std::string recorded_damage = record;
  recorded_damage.replace(recorded_damage.find(hash), hash.size(), sha256_hex(damaged));
  write_file(path_in(dir, "fit.sha256"), recorded_damage);
  EXPECT_EQ(testing::error_of([&] { load_fitted_directory(dir); }),
            dir + "/analysis.bin: not an analysis that vornfit fit wrote; run vornfit fit again");

  write_file(path_in(dir, "analysis.bin"), kept);
  write_file(path_in(dir, "fit.sha256"), record);
  const std::map<std::string, std::string> exported = exported_files(dir, scratch);
  forget_analysis(dir);
  write_file(path_in(dir, "analysis.bin"), damaged);
  EXPECT_EQ(exported_files(dir, scratch), exported);
}

}  // namespace
}  // namespace vornfit
