#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "export_csv.h"
#include "export_json.h"
#include "fit_command.h"
#include "prepare.h"
#include "records/channels.h"
#include "records/layout.h"
#include "test_files.h"

namespace vornfit {
namespace {

using nlohmann::json;
using testing::ScratchDir;

// The dichotomised carcinoma ratings under identical thresholds and equal
// measurement error: 6 parameters, and the error matrix is computed.
class FittedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare(testing::fixture("carcinoma_dichotomised.csv"), dir_.path(),
            {{{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}}, {2, ThresholdModel::identical, true, false}, ""});
    fit_directory(dir_.path(), {3, 2, 1}, nullptr);
  }
  std::string file(const std::string& name) const { return read_file(dir_.path(name)); }

  ScratchDir dir_;
};

// The line that the report writes with `layout` for these values.
std::string report_line(const char* layout, std::initializer_list<vorn::Value> values) {
  vorn::RecordFile f("OUTPUT", 2);
  f.write(vorn::Layout(layout), values);
  return f.bytes();
}

TEST_F(FittedDirectory, JsonReadBackGivesTheReportsFigures) {
  const json j = json::parse(export_json(load_fitted_model(dir_.path())));
  const std::string report = file("OUTPUT");
  const auto shows = [&](const std::string& line) { EXPECT_NE(report.find(line), std::string::npos) << line; };

  const json& fit = j["fit"];
  shows(report_line(R"(("   Likelihood ratio chi-square      ", F9.2, 4X, F14.6))", {fit["G2"].get<double>(), fit["G2"].get<double>()}));
  shows(report_line(R"(("   Pearson chi-square               ", F9.2, 4X, F14.6))", {fit["X2"].get<double>(), fit["X2"].get<double>()}));
  shows(report_line(R"(("   Number of estimated parameters   ", I6))", {fit["parameters"].get<int>()}));
  shows(report_line(R"(("   Degrees of freedom               ", I6))", {fit["df"].get<int>()}));
  shows(report_line(R"(("   Ln-likelihood                    ", F9.2, 4X, F14.6))",
                    {fit["loglikelihood"].get<double>(), fit["loglikelihood"].get<double>()}));
  shows(report_line(R"(("   AIC                              ", F9.2, 4X, F14.6))", {fit["AIC"].get<double>(), fit["AIC"].get<double>()}));
  shows(report_line(R"(("   Schwarz index                    ", F9.2, 4X, F14.6))", {fit["Schwarz"].get<double>(), fit["Schwarz"].get<double>()}));
  shows(report_line(R"(("   STEPIT iterations                ", I6))", {fit["evaluations"].get<int>()}));
  EXPECT_TRUE(fit["converged"].get<bool>());

  const json& e = j["estimates"];
  for (const char* block : {"locations", "class_probabilities"})
    for (const json& row : e[block]) shows(report_line("(I7, F10.3)", {row["class"].get<int>(), row["estimate"].get<double>()}));
  shows(report_line(R"((7X, "all", 2X, F10.3))", {e["measurement_error"][0]["estimate"].get<double>()}).substr(0, 22));
  for (const json& row : e["thresholds"])
    shows(report_line(R"((7X, "all", 2X, I10, F15.3))", {row["category"].get<int>(), row["estimate"].get<double>()}));

  ASSERT_EQ(j["frequencies"].size(), 128u);
  for (size_t k = 0; k < 128; ++k) {
    const json& f = j["frequencies"][k];
    const json& c = j["classification"][k];
    std::vector<vorn::Value> pattern;
    for (const json& cat : f["pattern"]) pattern.emplace_back(cat.get<int>());
    auto row = [&](const char* layout, std::vector<vorn::Value> head) {
      head.insert(head.end(), pattern.begin(), pattern.end());
      vorn::RecordFile out("OUTPUT", 2);
      out.write(vorn::Layout(layout), head);
      shows(out.bytes());
    };
    row("(I7, F14.0, F15.2, 8X, 15I2)", {f["cell"].get<int>(), f["observed"].get<double>(), f["expected"].get<double>()});
    row("(I8, F12.0, I10, F13.4, F12.4, 4X, 15I2)", {c["cell"].get<int>(), c["observed"].get<double>(), c["class"].get<int>(),
                                                    c["probability"].get<double>(), c["score"].get<double>()});
    EXPECT_EQ(c["posterior"].size(), 2u);
  }
}

TEST_F(FittedDirectory, StandardErrorsAreThoseOnTheConsole) {
  const FittedModel m = load_fitted_model(dir_.path());
  ASSERT_TRUE(m.error_matrix);
  const std::string console = file("console");
  for (const Estimate& e : m.estimates) {
    if (e.block == "class_probabilities") {
      EXPECT_FALSE(e.se.has_value());
      continue;
    }
    ASSERT_TRUE(e.se.has_value()) << e.block;
    const std::string shown = report_line("(F10.5)", {*e.se});
    EXPECT_NE(console.find(shown.substr(0, shown.size() - 2)), std::string::npos) << shown;
  }
}

TEST_F(FittedDirectory, CsvTablesHoldOneBlockEach) {
  const FittedModel m = load_fitted_model(dir_.path());
  const std::string said = export_csv(m, dir_.path("tables"));
  EXPECT_EQ(said.find("biases.csv"), std::string::npos);  // no biases in this model
  const std::string locations = file("tables/locations.csv");
  EXPECT_EQ(locations.substr(0, locations.find('\n')), "class,parameter,estimate,se");
  const std::string classes = file("tables/classification.csv");
  EXPECT_EQ(classes.substr(0, classes.find('\n')),
            "cell,A,B,C,D,E,F,G,observed,class,probability,score,posterior_1,posterior_2");
  EXPECT_EQ(std::count(classes.begin(), classes.end(), '\n'), 129);
}

TEST_F(FittedDirectory, RefusesAReportThatIsNotTheFitsOwn) {
  write_file(dir_.path("OUTPUT"), file("OUTPUT") + "edited\r\n");
  EXPECT_EQ(testing::error_of([&] { load_fitted_model(dir_.path()); }),
            dir_.path("OUTPUT") + ": not the report of INPUT.best and DATA; run vornfit fit " + dir_.path() + " again");
}

// Under the simple bias model every rater has a bias, the last one fixed by
// the others, and the one threshold set is common to all.
TEST(FittedModel, EstimatesKeepTheParameterNumbersOfTheReport) {
  ScratchDir dir;
  prepare(testing::fixture("carcinoma_dichotomised.csv"), dir.path(),
          {{{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}}, {2, ThresholdModel::bias, false, false}, ""});
  fit_directory(dir.path(), {1, 1, 1}, nullptr);
  const FittedModel m = load_fitted_model(dir.path());
  std::vector<std::string> blocks, raters;
  std::vector<int> parameters;
  double bias_sum = 0;
  for (const Estimate& e : m.estimates) {
    blocks.push_back(e.block);
    raters.push_back(e.rater);
    parameters.push_back(e.parameter);
    if (e.block == "biases") bias_sum += e.estimate;
  }
  const std::vector<std::string> B{"locations", "locations", "class_probabilities", "class_probabilities"};
  EXPECT_EQ(std::vector<std::string>(blocks.begin(), blocks.begin() + 4), B);
  EXPECT_EQ(std::vector<int>(parameters.begin() + 4, parameters.begin() + 11), (std::vector<int>{5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(std::vector<int>(parameters.begin() + 11, parameters.end()), (std::vector<int>{12, 13, 14, 15, 16, 17, 0, 18}));
  EXPECT_EQ(std::vector<std::string>(raters.begin() + 11, raters.end()),
            (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "all"}));
  EXPECT_EQ(blocks.back(), "thresholds");
  EXPECT_NEAR(bias_sum, 0, 1e-12);
}

TEST(FittedModel, RefusesADirectoryWithoutAFit) {
  ScratchDir dir;
  EXPECT_EQ(testing::error_of([&] { load_fitted_model(dir.path()); }),
            dir.path() + ": no fitted model (INPUT.best is missing); run vornfit fit " + dir.path() + " first");
}

TEST(CsvField, QuotesOnlyWhereNeeded) {
  EXPECT_EQ(csv_field("plain"), "plain");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("say \"x\""), "\"say \"\"x\"\"\"");
}

}  // namespace
}  // namespace vornfit
