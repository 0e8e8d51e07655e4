// The files of a vornfit directory, by name: what prepare writes, what fit
// adds beside them, and what the commands that read a fit write there.
#pragma once

namespace vornfit {

// prepare
inline constexpr const char* kControlFile = "INPUT";
inline constexpr const char* kDataFile = "DATA";
inline constexpr const char* kPatternFile = "patterns.csv";  // the data when vorn's DATA cannot hold them
inline constexpr const char* kCaseFile = "cases.csv";
inline constexpr const char* kLabelsFile = "labels.json";
inline constexpr const char* kCovariateFile = "covariates.csv";  // with prepare --covariates
inline constexpr const char* kGroupFile = "groups.csv";           // with prepare --group
// Stands while prepare renames its files into place: a directory that has
// it was left half prepared, and is refused until prepare runs again.
inline constexpr const char* kPrepareMarker = "prepare.partial";

// fit
inline constexpr const char* kBestControlFile = "INPUT.best";
inline constexpr const char* kReportFile = "OUTPUT";
inline constexpr const char* kStartFile = "START";
inline constexpr const char* kConsoleFile = "console";
inline constexpr const char* kStartsTable = "starts.csv";
inline constexpr const char* kEstimateFile = "estimate.json";  // beside a fit of patterns.csv
inline constexpr const char* kAnalysisFile = "analysis.bin";    // the analysis of a fit without covariates or groups
inline constexpr const char* kFitRecord = "fit.sha256";

// bootstrap and export
inline constexpr const char* kBootstrapTable = "bootstrap.csv";
inline constexpr const char* kBootstrapJournal = "bootstrap.partial.csv";
inline constexpr const char* kTablesDirectory = "tables";

// Every file above, which no output that a user names may replace.
inline constexpr const char* kDirectoryFiles[] = {
    kControlFile,  kDataFile,     kPatternFile, kCaseFile,      kLabelsFile,     kCovariateFile,  kGroupFile,      kPrepareMarker,  kBestControlFile,
    kReportFile,   kStartFile,    kConsoleFile, kStartsTable,   kEstimateFile,   kAnalysisFile,   kFitRecord,      kBootstrapTable,
    kBootstrapJournal};

}  // namespace vornfit
