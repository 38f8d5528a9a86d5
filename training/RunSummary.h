#pragma once

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// The table of many runs: one row per run record, with the factors a sweep
// wrote beside it (run.json: the activations, the weight seed), and the
// same rows grouped, each measure's mean and deviation over the group.

// The numbers of a row, in the order of the tables' columns.
enum TRunMeasure {
    kEpochsMeasure,
    kCpuSeconds,
    kTrainingMse,
    kValidationMse,
    kTestMse,
    kTrainingUnexplained,
    kValidationUnexplained,
    kTestUnexplained,
    kTrainingAccuracy,
    kValidationAccuracy,
    kTestAccuracy,
    kTrainingBalancedAccuracy,
    kValidationBalancedAccuracy,
    kTestBalancedAccuracy,
    kTrainingLogLoss,
    kValidationLogLoss,
    kTestLogLoss,
    kMeasureCount
};

// The column name of a measure: "validation_mse".
const char* MeasureName(TRunMeasure measure);

// The measure of a column name; throws TError naming every column for a name
// that is none.
TRunMeasure MeasureNamed(const std::string& name);

// Accuracies: the higher, the better. Every other measure is best low.
bool HigherIsBetter(TRunMeasure measure);

struct TRunRow {
    std::string Name;  // the run's folder, or the record's file name
    std::string Shape, Hidden, Output, Algorithm;
    std::string WeightSeed, SplitSeed;  // text: empty where neither record nor run.json says
    int Fold = 0, Folds = 0;            // 0: no cross-validation
    std::string Outcome;                // the record's, or why there is none
    bool HasRecord = false;
    std::string Record, Network;        // files; Network empty when the run left none beside the record
    std::string PlannedCommand, PlannedData;  // from run.json: the line and the data it was planned with
    std::string DataSha256;                   // the record's
    // What run.json says the run was asked (its settings, as records write
    // them, and its starting network's SHA-256), and what the record says;
    // empty where either does not say.
    std::string PlannedSettings, PlannedStartSha256, RecordSettings, StartSha256;
    std::array<double, kMeasureCount> Measures;

    TRunRow() { Measures.fill(std::numeric_limits<double>::quiet_NaN()); }
};

// The rows of a sweep's folder (every runs/NAME/ folder holding run.json,
// in name order), of a folder of run records (its .json files, in name
// order), or of one record file, with run.json beside it when it is there. A
// run without a readable record is a row saying why. A sweep's run that no
// longer belongs to it (its line is not in the sweep's runs.txt, its record
// was made with other settings or from another starting network than its
// run.json names, or trained on other data than the data file holds now), a
// file of a folder of records that is no record, and a link that loops are
// left out, each with a warning when warnings is given; data that cannot be
// read keeps its runs, with one warning. Every file read is added to read
// when it is given. Throws std::runtime_error when the folder or file cannot
// be read at all.
std::vector<TRunRow> ReadSweepRows(const std::string& folder, std::vector<std::string>* warnings = nullptr,
                                   std::vector<std::string>* read = nullptr);
TRunRow ReadRecordRow(const std::string& recordFile);

struct TRunGroup {
    std::string Key;
    int Runs = 0;
    int WithoutRecord = 0;
    std::array<double, kMeasureCount> Mean, Deviation;  // sample deviation; NaN under two values
};

// Rows grouped by the value of field ("shape", "activations", "algorithm"),
// best first: by the mean validation error when any group has one, else by
// the training error; groups without either last.
std::vector<TRunGroup> GroupRuns(const std::vector<TRunRow>& rows, const std::string& field);

// The key of a row for field (shape, activations, algorithm, or
// configuration: the three together); throws std::invalid_argument for
// another field.
std::string GroupKey(const TRunRow& row, const std::string& field);

// Rows best first by their validation error, else their training error.
void SortBestFirst(std::vector<TRunRow>& rows);

// Rows, or groups by their means, best first by one measure (HigherIsBetter
// says which way), those without it last; equal ones keep their order.
void SortByMeasure(std::vector<TRunRow>& rows, TRunMeasure measure);
void SortByMeasure(std::vector<TRunGroup>& groups, TRunMeasure measure);

// Whether path is a symbolic link that leads, through links, back to itself.
bool IsLinkLoop(const std::string& path);

// The mean and sample deviation of values, finite wherever the values are
// (values near the largest double included), and a deviation of exactly 0
// for equal values; NaN for no values, and a NaN deviation for one value.
std::pair<double, double> MeanAndDeviation(const std::vector<double>& values);

// A measure as tables write it: every digit, read back as the same double,
// without an exponent for ordinary magnitudes (10000, 0.00012).
std::string SummaryNumberText(double value);
// The same to four significant digits, for people to read.
std::string SummaryFourDigits(double value);
