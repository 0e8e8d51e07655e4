#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "commands/export_command.h"
#include "commands/fit_command.h"
#include "commands/prepare.h"
#include "model/identification.h"
#include "records/channels.h"
#include "records/layout.h"
#include "report/export_csv.h"
#include "report/export_json.h"
#include "test_files.h"

namespace vornfit {
namespace {

using nlohmann::json;
using testing::ScratchDir;

// The dichotomised carcinoma ratings under identical thresholds and equal
// measurement error: 6 parameters, and the error matrix is computed.
class FittedCarcinoma : public ::testing::Test {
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

// The engine's figures in the export are the report's; vornfit's own are
// the same fit on the canonical scale, classes by rising location.
TEST_F(FittedCarcinoma, JsonReadBackGivesTheReportsFigures) {
  const json j = json::parse(export_json(load_fitted_directory(dir_.path())));
  const std::string report = file("OUTPUT");
  const auto shows = [&](const std::string& line) { EXPECT_NE(report.find(line), std::string::npos) << line; };

  const json& engine = j["fit"]["engine_report"];
  const auto statistic = [&](const char* label, double v) {
    shows(report_line(("(\"   " + std::string(label) + "\", F9.2, 4X, F14.6)").c_str(), {v, v}));
  };
  statistic("Likelihood ratio chi-square      ", engine["G2"].get<double>());
  statistic("Pearson chi-square               ", engine["X2"].get<double>());
  statistic("Ln-likelihood                    ", engine["loglikelihood"].get<double>());
  statistic("AIC                              ", engine["AIC"].get<double>());
  statistic("Schwarz index                    ", engine["Schwarz"].get<double>());
  shows(report_line(R"(("   Number of estimated parameters   ", I6))", {engine["parameters"].get<int>()}));
  shows(report_line(R"(("   Degrees of freedom               ", I6))", {engine["df"].get<int>()}));
  shows(report_line(R"(("   STEPIT iterations                ", I6))", {j["fit"]["evaluations"].get<int>()}));
  EXPECT_TRUE(j["fit"]["converged"].get<bool>());
  EXPECT_TRUE(j["fit"]["flags"].empty());

  // Canonical class k is the engine's class_order[k - 1].
  const std::vector<int> order = j["fit"]["class_order"].get<std::vector<int>>();
  const json& e = j["estimates"];
  double mean = 0, sd = 0;
  for (const char* block : {"locations", "class_probabilities"})
    for (const json& row : e[block])
      shows(report_line("(I7, F10.3)", {order[row["class"].get<size_t>() - 1], row["engine_estimate"].get<double>()}));
  for (size_t c = 0; c < 2; ++c) mean += e["class_probabilities"][c]["estimate"].get<double>() * e["locations"][c]["engine_estimate"].get<double>();
  for (size_t c = 0; c < 2; ++c)
    sd += e["class_probabilities"][c]["estimate"].get<double>() *
          std::pow(e["locations"][c]["engine_estimate"].get<double>() - mean, 2);
  sd = std::sqrt(sd);
  shows(report_line(R"((7X, "all", 2X, F10.3))", {e["measurement_error"][0]["engine_estimate"].get<double>()}).substr(0, 22));
  for (const json& row : e["thresholds"])
    shows(report_line(R"((7X, "all", 2X, I10, F15.3))", {row["category"].get<int>(), row["engine_estimate"].get<double>()}));

  ASSERT_EQ(j["frequencies"].size(), 128u);
  for (size_t k = 0; k < 128; ++k) {
    const json& f = j["frequencies"][k];
    const json& c = j["classification"][k];
    std::vector<vorn::Value> pattern;
    const std::vector<std::string> levels = j["design"]["levels"].get<std::vector<std::string>>();
    for (const json& label : f["pattern"])  // the report shows the category number of each label
      pattern.emplace_back(static_cast<int>(std::find(levels.begin(), levels.end(), label) - levels.begin()) + 1);
    auto row = [&](const char* layout, std::vector<vorn::Value> head) {
      head.insert(head.end(), pattern.begin(), pattern.end());
      vorn::RecordFile out("OUTPUT", 2);
      out.write(vorn::Layout(layout), head);
      shows(out.bytes());
    };
    row("(I7, F14.0, F15.2, 8X, 15I2)", {f["cell"].get<int>(), f["observed"].get<double>(), f["engine_expected"].get<double>()});
    EXPECT_NEAR(f["expected"].get<double>(), f["engine_expected"].get<double>(), 1e-9);
    // The score back on the engine's scale: mean + sd * canonical score.
    row("(I8, F12.0, I10, F13.4, F12.4, 4X, 15I2)",
        {c["cell"].get<int>(), c["observed"].get<double>(), order[c["class"].get<size_t>() - 1],
         c["probability"].get<double>(), mean + sd * c["score"].get<double>()});
    EXPECT_EQ(c["posterior"].size(), 2u);
  }
}

// The fit keeps the model's dimension beside its estimate, and export
// takes it from there: it is the dimension sought afresh at the design's
// interior points, 3 (the probability of the first class and one rating
// probability per class, shared by every rater).
TEST_F(FittedCarcinoma, TheExportTakesTheDimensionTheFitFound) {
  const json estimate = json::parse(file("estimate.json"));
  const FittedDirectory m = load_fitted_directory(dir_.path());
  ASSERT_TRUE(m.dimension.has_value());
  EXPECT_EQ(model_dimension(m.model, m.parm), 3);
  EXPECT_EQ(estimate.at("dimension").get<int>(), model_dimension(m.model, m.parm));
  EXPECT_EQ(*m.dimension, model_dimension(m.model, m.parm));
  EXPECT_EQ(json::parse(export_json(m))["fit"]["parameters"].get<int>(), *m.dimension);
}

TEST_F(FittedCarcinoma, CsvTablesHoldOneBlockEach) {
  const FittedDirectory m = load_fitted_directory(dir_.path());
  const std::string said = export_csv(m, dir_.path("tables"));
  EXPECT_EQ(said.find("biases.csv"), std::string::npos);  // no biases in this model
  const std::string locations = file("tables/locations.csv");
  EXPECT_EQ(locations.substr(0, locations.find('\n')), "class,parameter,estimate,se,se_note,engine_estimate");
  const std::string fit = file("tables/fit.csv");
  EXPECT_NE(fit.find("\nflags,\n"), std::string::npos) << fit;
  EXPECT_NE(fit.find("\nengine_report.Schwarz,"), std::string::npos) << fit;
  const std::string classes = file("tables/classification.csv");
  EXPECT_EQ(classes.substr(0, classes.find('\n')),
            "cell,A,B,C,D,E,F,G,observed,class,probability,score,posterior_1,posterior_2");
  EXPECT_EQ(std::count(classes.begin(), classes.end(), '\n'), 129);
}

// The raters' blocks: one row per rater, per pair and per panel size, the
// chosen list by name in its order.
TEST_F(FittedCarcinoma, AgreementTablesHoldARowPerRaterPairAndPanelSize) {
  const FittedDirectory m = load_fitted_directory(dir_.path(), "G,A");
  export_csv(m, dir_.path("tables"));
  const auto lines = [&](const std::string& name) {
    const std::string text = file("tables/" + name);
    return std::pair{text.substr(0, text.find('\n')), std::count(text.begin(), text.end(), '\n')};
  };
  EXPECT_EQ(lines("rater_accuracy.csv"), std::pair(std::string("rater,measure,value,se,se_note"), 8L));
  EXPECT_EQ(lines("pair_agreement.csv"),
            std::pair(std::string("rater_a,rater_b,cases,observed_agreement,observed_kappa,observed_weighted_kappa,"
                                  "implied_agreement,implied_kappa,implied_weighted_kappa,stuart_maxwell,"
                                  "stuart_maxwell_df,stuart_maxwell_p"),
                      22L));
  EXPECT_EQ(lines("fleiss_kappa.csv"), std::pair(std::string("name,value"), 4L));
  EXPECT_EQ(lines("panel_design.csv"),
            std::pair(std::string("raters,exact,best,best_raters,best_of_every_subset,average,subsets,every_subset,chosen"), 8L));
  const json j = json::parse(export_json(m));
  EXPECT_EQ(j["panel_design"]["chosen"], json({"G", "A"}));
  EXPECT_EQ(j["agreement"]["weights"], "quadratic");
  const json& rows = j["panel_design"]["rows"];
  EXPECT_EQ(rows[0]["chosen"], j["rater_accuracy"][6]["value"]);
  EXPECT_TRUE(rows[2]["chosen"].is_null());
}

// An edited report is refused: by the record of the fit's files, or, in a
// directory fitted before the record named them (its first two lines), by
// the engine's run of INPUT.best.
TEST_F(FittedCarcinoma, RefusesAReportThatIsNotTheFitsOwn) {
  const std::string record = file("fit.sha256");
  const std::string old_record = record.substr(0, record.find('\n', record.find('\n') + 1) + 1);
  write_file(dir_.path("OUTPUT"), file("OUTPUT") + "edited\r\n");
  EXPECT_EQ(testing::error_of([&] { load_fitted_directory(dir_.path()); }),
            dir_.path() + ": the files of the fit are not one set (OUTPUT not as fit.sha256 records them): a fit was "
                          "stopped while it replaced them, or they were changed; run vornfit fit " + dir_.path() + " again");
  write_file(dir_.path("fit.sha256"), old_record);
  EXPECT_EQ(testing::error_of([&] { load_fitted_directory(dir_.path()); }),
            dir_.path("OUTPUT") + ": not the report of INPUT.best and DATA; run vornfit fit " + dir_.path() + " again");
}

// Under the simple bias model every rater has a bias, the last one fixed by
// the others, and the one threshold set is common to all.
TEST(FittedModel, EstimatesKeepTheParameterNumbersOfTheReport) {
  ScratchDir dir;
  prepare(testing::fixture("carcinoma_dichotomised.csv"), dir.path(),
          {{{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}}, {2, ThresholdModel::bias, false, false}, ""});
  fit_directory(dir.path(), {1, 1, 1}, nullptr);
  const FittedDirectory m = load_fitted_directory(dir.path());
  std::vector<std::string> blocks, raters;
  std::vector<int> parameters;
  double bias_sum = 0;
  for (const ReportedEstimate& e : m.fit.estimates) {
    blocks.push_back(e.quantity.block);
    raters.push_back(m.set_name(e.quantity));
    parameters.push_back(e.parameter);
    if (e.quantity.block == "biases") bias_sum += e.estimate;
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
  EXPECT_EQ(testing::error_of([&] { load_fitted_directory(dir.path()); }),
            dir.path() + ": no fitted model (INPUT.best is missing); run vornfit fit " + dir.path() + " first");
}

// Cases with identifiers, frequencies and a missing rating, fitted by the
// gradient fitter on their patterns.
class FittedCases : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_.path("ratings.csv"),
               "case,n,A,B,C\n"
               "p1,3,1,1,1\np2,1,1,2,1\n\"p,3\",2,2,2,2\np4,0,1,1,1\np5,2,1,,1\np6,1,2,2,1\np7,4,1,1,2\np8,2,2,2,2\n");
    prepare(dir_.path("ratings.csv"), dir_.path("fit"), {{{}, {}, false, ',', "case", "n"}, {2}, ""});
    fit_directory(dir_.path("fit"), {2, 1, 1}, nullptr);
  }
  std::string fit_dir() const { return dir_.path("fit"); }

  ScratchDir dir_;
};

// The document is written a piece at a time, its cases a row at a time;
// the bytes are those the library writes of the whole document in memory.
TEST_F(FittedCases, StreamedDocumentIsTheLibrarysOwn) {
  const FittedDirectory m = load_fitted_directory(fit_dir());
  nlohmann::ordered_json whole = model_json(m);
  whole["cases"] = nlohmann::ordered_json::array();
  EXPECT_TRUE(classify_cases(m, [&](const CaseRow& c, const PatternClass& pc) { whole["cases"].push_back(case_json(m, c, pc)); }));
  EXPECT_EQ(export_json(m), whole.dump(2) + "\n");

  // Each case is classified as its cell: the same pattern, the same posterior.
  const json j = json::parse(export_json(m));
  ASSERT_EQ(j["cases"].size(), 8u);
  EXPECT_EQ(j["cases"][2]["id"], "p,3");
  EXPECT_EQ(j["cases"][3]["weight"], 0);
  for (const json& c : j["cases"]) {
    const auto cell = std::find_if(j["classification"].begin(), j["classification"].end(),
                                   [&](const json& k) { return k["pattern"] == c["pattern"]; });
    ASSERT_NE(cell, j["classification"].end()) << c.dump();
    EXPECT_EQ(c["posterior"], (*cell)["posterior"]);
    EXPECT_EQ(c["class"], (*cell)["class"]);
  }
  export_csv(m, dir_.path("tables"));
  const std::string table = read_file(dir_.path("tables/cases.csv"));
  EXPECT_EQ(table.substr(0, table.find('\n')), "line,id,weight,A,B,C,class,probability,score,posterior_1,posterior_2");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 9);
}

// A damaged row of cases.csv, even the last, or an identifier that JSON
// cannot hold, refuses the export before any of it is written.
TEST_F(FittedCases, RefusesDamagedCasesBeforeWriting) {
  const std::string cases = read_file(path_in(fit_dir(), "cases.csv"));
  const std::string json_path = dir_.path("export.json"), tables = dir_.path("tables");
  const struct {
    std::string last_row, error;
    bool csv_refused;
  } kCases[] = {
      {"9,p8,2,2,3,2\n", fit_dir() + "/cases.csv:9: column B: \"3\" is not a category", true},
      {"9,p\xff,2,2,2,2\n", fit_dir() + "/cases.csv: column case: \"p\\xff\" (line 9 of the ratings) is not UTF-8 text, "
                                        "which JSON cannot hold; export --csv writes it", false},
  };
  for (const auto& c : kCases) {
    write_file(path_in(fit_dir(), "cases.csv"), cases.substr(0, cases.rfind("9,p8")) + c.last_row);
    EXPECT_EQ(testing::error_of([&] { export_directory(fit_dir(), ExportForm::json, json_path); }), c.error);
    EXPECT_FALSE(std::filesystem::exists(json_path));
    const std::string csv_error = testing::error_of([&] { export_directory(fit_dir(), ExportForm::csv, tables); });
    EXPECT_EQ(csv_error, c.csv_refused ? c.error : "");
    EXPECT_EQ(std::filesystem::exists(tables), !c.csv_refused);
    std::filesystem::remove_all(tables);
  }
}

TEST(CsvField, QuotesOnlyWhereNeeded) {
  EXPECT_EQ(csv_field("plain"), "plain");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("say \"x\""), "\"say \"\"x\"\"\"");
}

}  // namespace
}  // namespace vornfit
