#pragma once

#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "training/TrainingRun.h"

// Everything that decides a run and what came out of it, so the run can be
// shown to be the one that made a network and can be made again bit for bit.
struct TRunRecord {
    std::string Version;  // of the program that ran it
    // How the algorithm computed (ArithmeticOf); empty in records of
    // versions that had only the pattern-by-pattern arithmetic.
    std::string Arithmetic;

    TTrainingSettings Settings;
    double Speed = 0.01;     // the learning rate of codes 1 and 2
    double Momentum = 0.01;  // of code 2

    // The dataset's bytes (a dataset file, or text with DataOutputs target
    // columns at its end; -1 for a dataset file) and the network file's
    // before the run. Separate validation and test files, when the run had
    // them, by their bytes too.
    std::string DataSha256;
    int DataOutputs = -1;
    // How text was read: its last column as class labels even when they are
    // numbers, and lines with an empty or unreadable cell left out. False in
    // records of older versions, which read text only the default way.
    bool DataClasses = false;
    bool DataSkipBadRows = false;
    std::string ValidationFileSha256;
    std::string TestFileSha256;
    std::string NetworkSha256;
    std::string NetworkShape;  // "8-16-1", beside its hash; empty in records of older versions

    int Epochs = 0;
    int StopState = 0;
    std::string Outcome;
    int BestEpoch = -1;  // the epoch whose network was kept; -1 without a validation part
    // A refit (TTrainingSettings::Refit) trained the starting network again on
    // this many patterns for this many epochs and left that network; -1 for
    // both without one.
    int RefitPatterns = -1;
    int RefitEpochs = -1;
    // Mean squared error of each part with the network the run left, in the
    // user's units; NaN for a part the run did not have.
    double TrainingMse = std::numeric_limits<double>::quiet_NaN();
    double ValidationMse = std::numeric_limits<double>::quiet_NaN();
    double TestMse = std::numeric_limits<double>::quiet_NaN();
    // The same errors as the share of each part's target variance they leave
    // unexplained (UnexplainedPercent); NaN where a part is missing or its
    // targets do not vary.
    double TrainingUnexplained = std::numeric_limits<double>::quiet_NaN();
    double ValidationUnexplained = std::numeric_limits<double>::quiet_NaN();
    double TestUnexplained = std::numeric_limits<double>::quiet_NaN();
    // A classifier's share of each part's patterns it classifies right; NaN
    // for a part the run does not have and for a network that does not classify.
    double TrainingAccuracy = std::numeric_limits<double>::quiet_NaN();
    double ValidationAccuracy = std::numeric_limits<double>::quiet_NaN();
    double TestAccuracy = std::numeric_limits<double>::quiet_NaN();
    // Its mean recall over the classes each part holds, and a softmax
    // classifier's mean log-loss of each part; NaN as the accuracy is, and
    // in records of older versions.
    double TrainingBalancedAccuracy = std::numeric_limits<double>::quiet_NaN();
    double ValidationBalancedAccuracy = std::numeric_limits<double>::quiet_NaN();
    double TestBalancedAccuracy = std::numeric_limits<double>::quiet_NaN();
    double TrainingLogLoss = std::numeric_limits<double>::quiet_NaN();
    double ValidationLogLoss = std::numeric_limits<double>::quiet_NaN();
    double TestLogLoss = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> EpochErrors;  // each epoch's largest relative error, in order
    std::string ResultSha256;         // the network file the run left
    // The processor time of the run, every thread's, from its first epoch
    // to its last; NaN in records of older versions. Not part of what replays.
    double CpuSeconds = std::numeric_limits<double>::quiet_NaN();
};

// The record as JSON; every number is written so that it reads back exactly.
std::string RunRecordJson(const TRunRecord& record);

// Reads a record; false with the reason when the text is not one.
bool ParseRunRecord(const std::string& text, TRunRecord& record, std::string& reason);

// The arithmetic that algorithm trains with in this version, as records name it.
inline constexpr const char* kPatternArithmetic = "extended precision, pattern by pattern";
// The batch arithmetic took its sine from the C library before it had its
// own, measured its parts, its kept network and its record pattern by
// pattern in extended precision before it measured them as it trains, and
// left the order of its matrix products' sums to Eigen's baseline code
// before its own kernels summed each element in one order on every width.
inline constexpr const char* kBatchArithmetic =
    "double precision, blocks of 64 patterns, each sum in order on every vector width, its own sine, "
    "measured as trained";
inline constexpr const char* kBaselineProductsBatchArithmetic =
    "double precision, blocks of 64 patterns, x86-64 baseline instructions, its own sine, measured as trained";
inline constexpr const char* kExtendedMeasuresBatchArithmetic =
    "double precision, blocks of 64 patterns, x86-64 baseline instructions, its own sine";
inline constexpr const char* kLibrarySineBatchArithmetic =
    "double precision, blocks of 64 patterns, x86-64 baseline instructions";
std::string ArithmeticOf(TAlgorithm algorithm);

// Why this version cannot replay the record: it was made with arithmetic
// this version no longer has. Empty when it can.
std::string ReplayRefusal(const TRunRecord& record);

// JSON as records and sweep files are read: a key given twice in one object
// throws std::invalid_argument naming it, as the second value would silently
// win; text that is no JSON throws nlohmann::json::exception.
nlohmann::json ParseJsonWithoutDuplicates(const std::string& text);

// The settings of a run as its record holds them, and read back; false with
// the reason when the text is no such settings.
std::string RunSettingsJson(const TRunRecord& run);
bool ParseRunSettings(const std::string& text, TRunRecord& run, std::string& reason);

// Whether two runs were asked for alike: every setting, the split and the
// fold, but not the count of threads, which gives the same network.
bool SameRunSettings(const TRunRecord& a, const TRunRecord& b);
