/*
 * Reads sweep folders and run records into rows, groups and sorts them, and writes their numbers
 * as text. ReadSweepRows walks the runs/NAME/ folders, or, when there is no runs/, a folder of
 * records. It fills each row first from run.json and then from the record, so the record's split
 * seed and fold win. It then drops runs whose plan line, settings, starting network or data no
 * longer match, reporting through the optional warning and files-read lists. GroupRuns and the
 * sorts order by lessError, which puts NaN last, with MeanAndDeviation giving each group's
 * measures, and SummaryNumberText and SummaryFourDigits turn measures into table text.
 */
#include "training/RunSummary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "data/NumberText.h"
#include "engine/Errors.h"
#include "files/Sha256.h"
#include "training/RunRecord.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Marks an absent number: rows start with every measure NaN, and numberAt and MeanAndDeviation
// answer with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Records and run descriptions are small; a larger file is not one.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(512) << 20;

// Reads the whole file as bytes. It answers false for anything but a regular file, a file over
// kMaxFileBytes, a size that cannot be found (file_size then gives the largest value) or a failed
// read, so callers treat such a file as absent.
bool readText(const fs::path& file, std::string& text)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error) || fs::file_size(file, error) > kMaxFileBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return bool(in);
}

// The number under key as a double; NaN when the key is absent or holds anything but a number, so
// a missing factor reads like a missing measure.
double numberAt(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : kNaN;
}

// A string as it stands, an integer as its decimal text (a seed written as 42 reads as "42"), and
// empty for a missing key or any other kind of value, such as a fraction or a boolean.
std::string textAt(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    return found->is_number_integer() ? std::to_string(found->get<long long>()) : std::string();
}

// The factors a sweep wrote down when it planned the run.
void readRunDescription(const fs::path& file, TRunRow& row)
{
    std::string text;
    if (!readText(file, text))
        return;
    // Parsing without exceptions: malformed text gives a discarded value, which is no object, so
    // the row keeps what it had.
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object())
        return;
    row.Name = textAt(j, "name");
    row.Shape = textAt(j, "shape");
    row.Hidden = textAt(j, "hidden");
    row.Output = textAt(j, "output");
    row.Algorithm = textAt(j, "algorithm");
    row.WeightSeed = textAt(j, "weightSeed");
    row.SplitSeed = textAt(j, "splitSeed");
    row.PlannedCommand = textAt(j, "command");
    row.PlannedData = textAt(j, "data");
    row.PlannedStartSha256 = textAt(j, "startNetworkSha256");
    // The settings are kept as compact JSON text, for plannedOtherwise to parse again.
    if (const auto settings = j.find("settings"); settings != j.end() && settings->is_object())
        row.PlannedSettings = settings->dump();
    // Fold and folds are taken only together; one without the other leaves the row at 0, no
    // cross-validation.
    const double fold = numberAt(j, "fold"), folds = numberAt(j, "folds");
    if (!std::isnan(fold) && !std::isnan(folds)) {
        row.Fold = int(fold);
        row.Folds = int(folds);
    }
}

void readRecord(const fs::path& file, TRunRow& row)
{
    // Record is set even when the file is missing, so the row names the file it looked for.
    row.Record = file.string();
    std::string text;
    if (!readText(file, text)) {
        // A file that exists but fails readText (too large, not regular, unreadable) is told apart
        // from no file at all.
        row.Outcome = fs::exists(file) ? "record cannot be read" : "no record";
        return;
    }
    TRunRecord r;
    std::string reason;
    if (!ParseRunRecord(text, r, reason)) {
        row.Outcome = reason;
        return;
    }
    row.HasRecord = true;
    row.Outcome = r.Outcome;
    row.DataSha256 = r.DataSha256;
    row.RecordSettings = RunSettingsJson(r);
    row.StartSha256 = r.NetworkSha256;
    // Shape and algorithm from run.json win over the record's, while the split seed, fold and
    // folds of a readable record replace what run.json said.
    if (row.Shape.empty())
        row.Shape = r.NetworkShape;
    if (row.Algorithm.empty())
        row.Algorithm = AlgorithmName(r.Settings.Algorithm);
    row.SplitSeed = std::to_string(r.Settings.SplitSeed);
    row.Fold = r.Settings.Fold;
    row.Folds = r.Settings.Folds;
    row.Measures[kEpochsMeasure] = r.Epochs;
    row.Measures[kCpuSeconds] = r.CpuSeconds;
    row.Measures[kTrainingMse] = r.TrainingMse;
    row.Measures[kValidationMse] = r.ValidationMse;
    row.Measures[kTestMse] = r.TestMse;
    row.Measures[kTrainingUnexplained] = r.TrainingUnexplained;
    row.Measures[kValidationUnexplained] = r.ValidationUnexplained;
    row.Measures[kTestUnexplained] = r.TestUnexplained;
    row.Measures[kTrainingBalancedAccuracy] = r.TrainingBalancedAccuracy;
    row.Measures[kValidationBalancedAccuracy] = r.ValidationBalancedAccuracy;
    row.Measures[kTestBalancedAccuracy] = r.TestBalancedAccuracy;
    row.Measures[kTrainingLogLoss] = r.TrainingLogLoss;
    row.Measures[kValidationLogLoss] = r.ValidationLogLoss;
    row.Measures[kTestLogLoss] = r.TestLogLoss;
    // Accuracies are in the records of classification runs only.
    const json j = json::parse(text, nullptr, false);
    if (j.is_object() && j.contains("result") && j["result"].is_object()) {
        row.Measures[kTrainingAccuracy] = numberAt(j["result"], "trainingAccuracy");
        row.Measures[kValidationAccuracy] = numberAt(j["result"], "validationAccuracy");
        row.Measures[kTestAccuracy] = numberAt(j["result"], "testAccuracy");
    }
    // The network is looked for beside the record under a fixed name; Network stays empty when
    // none is there.
    const fs::path network = file.parent_path() / "network.crv";
    if (fs::exists(network))
        row.Network = network.string();
}

// The one measure rows and groups are ranked by: validation MSE when byValidation, else training
// MSE.
double sortError(const std::array<double, kMeasureCount>& measures, bool byValidation)
{
    return measures[byValidation ? kValidationMse : kTrainingMse];
}

// NaN sorts last.
bool lessError(double a, double b)
{
    // A NaN is never less, and every number is less than a NaN, so NaNs form one tied class at the
    // end: lessError(1, NaN) is true, while lessError(NaN, 1) and lessError(NaN, NaN) are false.
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}


// Warnings of what a summary leaves out, when the caller wants them.
struct TWarnings {
    // Null when the caller wants no warnings; each call then does nothing.
    std::vector<std::string>* List;
    void operator()(const std::string& text) const
    {
        if (List)
            List->push_back(text);
    }
};

// The entries of folder that keep, in name order; a link that loops is
// skipped with a warning, as it leads nowhere.
template <typename Keep>
std::vector<fs::path> listEntries(const fs::path& folder, const TWarnings& warn, Keep keep)
{
    std::error_code error;
    std::vector<fs::path> entries;
    // An error from opening or stepping the iterator ends the loop and is thrown below, so a
    // half-read folder is not returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (IsLinkLoop(it->path().string())) {
            warn(it->path().string() + " skipped: a symbolic link that loops");
            continue;
        }
        if (keep(it->path()))
            entries.push_back(it->path());
    }
    if (error)
        throw TError(TErrorKind::BadInput, "Cannot read " + folder.string() + ": " + error.message());
    // directory_iterator gives no order, so the paths are sorted to make the rows' order
    // repeatable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The lines of a sweep's manifest; none when it has none.
std::set<std::string> plannedLines(const fs::path& manifest)
{
    std::string text;
    std::set<std::string> lines;
    if (!readText(manifest, text))
        return lines;
    // Each line is kept exactly, with no trimming, so a run's command must match its line in
    // runs.txt character for character.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

// The data file's SHA-256 as it is now, each file hashed once; empty when it
// cannot be read.
std::string currentSha256(const std::string& data, std::map<std::string, std::string>& known)
{
    // known caches failures too, as an empty hash, so an unreadable file is tried only once.
    const auto found = known.find(data);
    if (found != known.end())
        return found->second;
    std::string hex, error;
    if (!FileSha256Hex(data, hex, error))
        hex.clear();
    return known[data] = hex;
}

// The files a summary read, when the caller wants them.
struct TFilesRead {
    std::vector<std::string>* List;
    void operator()(const fs::path& file) const
    {
        if (List)
            List->push_back(file.string());
    }
};

// Why the record was not made as run.json says its run was planned; empty
// when it was, or when run.json does not say.
std::string plannedOtherwise(const TRunRow& row)
{
    // A plan that names a starting network needs the record's hash to equal it; a record that
    // names none counts as another network.
    if (!row.PlannedStartSha256.empty() && row.StartSha256 != row.PlannedStartSha256)
        return "its record started from another network than its plan's";
    if (row.PlannedSettings.empty())
        return {};
    TRunRecord planned, made;
    std::string reason;
    // Settings that fail to parse on either side count as different settings.
    if (!ParseRunSettings(row.PlannedSettings, planned, reason) || !ParseRunSettings(row.RecordSettings, made, reason)
        || !SameRunSettings(planned, made))
        return "its record was made with other settings than its plan's";
    return {};
}

// A folder of run records, as train --record writes them: every .json file
// that is one; the others are left out, named.
std::vector<TRunRow> readRecordFolder(const std::string& folder, const TWarnings& warn, const TFilesRead& read)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw TError(TErrorKind::BadInput, folder + " is no folder");
    std::vector<TRunRow> rows;
    // run.json is passed over because it is not a record; ReadRecordRow reads it from beside each
    // record instead.
    for (const fs::path& file : listEntries(folder, warn, [](const fs::path& entry) {
             std::error_code ignored;
             return entry.extension() == ".json" && entry.filename() != "run.json" && fs::is_regular_file(entry, ignored);
         })) {
        TRunRow row = ReadRecordRow(file.string());
        read(file);
        // run.json is listed as read whether or not it exists, as ReadRecordRow looked for it.
        read(file.parent_path() / "run.json");
        if (!row.HasRecord) {
            warn(file.string() + " left out: " + row.Outcome);
            continue;
        }
        rows.push_back(std::move(row));
    }
    // A folder with neither runs/ nor any record is an error rather than an empty table.
    if (rows.empty())
        throw TError(TErrorKind::BadInput,
                     folder + " holds no runs/ folder and no run records: it is neither a sweep's folder "
                     "nor a folder of records");
    return rows;
}
}  // namespace

const char* MeasureName(TRunMeasure measure)
{
    // Indexed by the enum, so this list must keep the enum's order and length.
    static const char* names[kMeasureCount] = {
        "epochs", "cpu_seconds", "training_mse", "validation_mse", "test_mse",
        "training_unexplained_percent", "validation_unexplained_percent", "test_unexplained_percent",
        "training_accuracy", "validation_accuracy", "test_accuracy",
        "training_balanced_accuracy", "validation_balanced_accuracy", "test_balanced_accuracy",
        "training_log_loss", "validation_log_loss", "test_log_loss"};
    return names[measure];
}

TRunMeasure MeasureNamed(const std::string& name)
{
    std::string known;
    for (int m = 0; m < kMeasureCount; ++m) {
        if (name == MeasureName(TRunMeasure(m)))
            return TRunMeasure(m);
        // The names are gathered on the way so the error can list every column.
        known += std::string(m ? ", " : "") + MeasureName(TRunMeasure(m));
    }
    throw TError(TErrorKind::BadArgument, "--sort takes one of the columns " + known + ", not " + name);
}

bool HigherIsBetter(TRunMeasure measure)
{
    switch (measure) {
    case kTrainingAccuracy:
    case kValidationAccuracy:
    case kTestAccuracy:
    case kTrainingBalancedAccuracy:
    case kValidationBalancedAccuracy:
    case kTestBalancedAccuracy: return true;
    default: return false;
    }
}

// run.json is read first, so the record only fills the shape and algorithm it leaves empty but
// replaces its split seed and fold; a run.json without a name leaves the record's path as the
// name.
TRunRow ReadRecordRow(const std::string& recordFile)
{
    const fs::path file(recordFile);
    TRunRow row;
    readRunDescription(file.parent_path() / "run.json", row);
    if (row.Name.empty())
        row.Name = recordFile;
    readRecord(file, row);
    return row;
}

std::vector<TRunRow> ReadSweepRows(const std::string& folder, std::vector<std::string>* warnings,
                                   std::vector<std::string>* filesRead)
{
    TWarnings warn{warnings};
    TFilesRead read{filesRead};
    const fs::path runs = fs::path(folder) / "runs";
    std::error_code error;
    // Without runs/ the folder is taken as a folder of records.
    if (!fs::is_directory(runs, error))
        return readRecordFolder(folder, warn, read);
    std::vector<TRunRow> rows;
    // An empty set, from a missing or empty runs.txt, turns the plan check off.
    const std::set<std::string> plan = plannedLines(fs::path(folder) / "runs.txt");
    read(fs::path(folder) / "runs.txt");
    std::map<std::string, std::string> dataHashes;
    for (const fs::path& run : listEntries(runs, warn, [](const fs::path& entry) {
             std::error_code ignored;
             return fs::is_directory(entry, ignored) && fs::exists(entry / "run.json", ignored);
         })) {
        TRunRow row;
        readRunDescription(run / "run.json", row);
        if (row.Name.empty())
            row.Name = run.filename().string();
        readRecord(run / "record.json", row);
        read(run / "run.json");
        read(run / "record.json");
        // The checks run in this order: plan line, record, plan against record, then data; a run
        // without a record is kept as a row saying why, before its settings or data could be
        // compared.
        if (!plan.empty() && !plan.count(row.PlannedCommand)) {
            warn("run " + row.Name + " left out: its line is no longer in the sweep's runs.txt");
            continue;
        }
        if (!row.HasRecord) {
            rows.push_back(std::move(row));
            continue;
        }
        if (const std::string otherwise = plannedOtherwise(row); !otherwise.empty()) {
            warn("run " + row.Name + " left out: " + otherwise + " in its run.json");
            continue;
        }
        if (row.PlannedData.empty()) {
            rows.push_back(std::move(row));
            continue;
        }
        // unknown is taken before currentSha256 fills the cache, so each data path is reported
        // read, and warned of when unreadable, once however many runs name it.
        const bool unknown = !dataHashes.count(row.PlannedData);
        const std::string data = currentSha256(row.PlannedData, dataHashes);
        if (unknown)
            read(row.PlannedData);
        // Data moved or left behind (a sweep copied off a cluster) leaves the
        // runs as they are, unchecked, with one warning.
        if (data.empty()) {
            if (unknown)
                warn("cannot read " + row.PlannedData + " to check the runs' data");
        } else if (row.DataSha256 != data) {
            warn("run " + row.Name + " left out: it was trained on other data than " + row.PlannedData + " holds now");
            continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string GroupKey(const TRunRow& row, const std::string& field)
{
    if (field == "shape")
        return row.Shape;
    if (field == "activations")
        return row.Hidden + "/" + row.Output;
    if (field == "algorithm")
        return row.Algorithm;
    if (field == "configuration")
        return row.Shape + " " + row.Hidden + "/" + row.Output + " " + row.Algorithm;
    throw TError(TErrorKind::BadArgument, "--group-by takes shape, activations or algorithm, not " + field);
}

// Groups come in the order their keys first appear, and the stable sort below keeps that order
// among equal errors.
std::vector<TRunGroup> GroupRuns(const std::vector<TRunRow>& rows, const std::string& field)
{
    std::vector<TRunGroup> groups;
    std::map<std::string, std::vector<const TRunRow*>> members;
    std::vector<std::string> order;
    for (const TRunRow& row : rows) {
        const std::string key = GroupKey(row, field);
        if (!members.count(key))
            order.push_back(key);
        // Pointers into rows are used within this call only; groups keep the numbers, not the
        // pointers.
        members[key].push_back(&row);
    }
    for (const std::string& key : order) {
        TRunGroup group;
        group.Key = key;
        group.Runs = int(members[key].size());
        // Each measure averages only the rows that have it: a group of three runs with one NaN
        // validation MSE averages the other two.
        for (int m = 0; m < kMeasureCount; ++m) {
            std::vector<double> values;
            for (const TRunRow* row : members[key])
                if (!std::isnan(row->Measures[std::size_t(m)]))
                    values.push_back(row->Measures[std::size_t(m)]);
            std::tie(group.Mean[std::size_t(m)], group.Deviation[std::size_t(m)]) = MeanAndDeviation(values);
        }
        for (const TRunRow* row : members[key])
            group.WithoutRecord += row->HasRecord ? 0 : 1;
        groups.push_back(std::move(group));
    }
    // One choice for all groups: when any group has a validation mean, every group is ranked by
    // validation MSE, and those without one go last rather than by training MSE.
    const bool byValidation =
        std::any_of(groups.begin(), groups.end(), [](const TRunGroup& g) { return !std::isnan(g.Mean[kValidationMse]); });
    std::stable_sort(groups.begin(), groups.end(), [&](const TRunGroup& a, const TRunGroup& b) {
        return lessError(sortError(a.Mean, byValidation), sortError(b.Mean, byValidation));
    });
    return groups;
}

void SortBestFirst(std::vector<TRunRow>& rows)
{
    // As in GroupRuns, one row with a validation MSE makes every row ranked by it.
    const bool byValidation =
        std::any_of(rows.begin(), rows.end(), [](const TRunRow& r) { return !std::isnan(r.Measures[kValidationMse]); });
    std::stable_sort(rows.begin(), rows.end(), [&](const TRunRow& a, const TRunRow& b) {
        return lessError(sortError(a.Measures, byValidation), sortError(b.Measures, byValidation));
    });
}

namespace {

// Best first by the measure, NaN last.
bool betterMeasure(double a, double b, TRunMeasure measure)
{
    // Negating turns higher-is-better into lower-is-better while a NaN stays NaN and so still
    // last: accuracies 0.9 and 0.8 become -0.9 and -0.8, putting 0.9 first.
    return HigherIsBetter(measure) ? lessError(-a, -b) : lessError(a, b);
}

}  // namespace

void SortByMeasure(std::vector<TRunRow>& rows, TRunMeasure measure)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const TRunRow& a, const TRunRow& b) {
        return betterMeasure(a.Measures[measure], b.Measures[measure], measure);
    });
}

void SortByMeasure(std::vector<TRunGroup>& groups, TRunMeasure measure)
{
    std::stable_sort(groups.begin(), groups.end(), [&](const TRunGroup& a, const TRunGroup& b) {
        return betterMeasure(a.Mean[measure], b.Mean[measure], measure);
    });
}

bool IsLinkLoop(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // status follows links; only a too-many-levels error with no type known counts as a loop, so a
    // missing file or a dangling link, typed not_found, is none.
    return status.type() == fs::file_type::none && error == std::errc::too_many_symbolic_link_levels;
}

std::pair<double, double> MeanAndDeviation(const std::vector<double>& values)
{
    if (values.empty())
        return {kNaN, kNaN};
    // A NaN value never raises largest, since std::max keeps its first argument when the
    // comparison with NaN fails.
    double largest = 0;
    for (double v : values)
        largest = std::max(largest, std::fabs(v));
    // Scaled by a power of two into [-1, 1], exactly, so that no difference
    // overflows; a running mean leaves equal values a deviation of 0.
    int exponent = 0;
    // frexp writes largest as m times 2^exponent with m in [0.5, 1). For {2, 2} the exponent is 2
    // and each x is 0.5: the first d is 0.5 and mean becomes 0.5, the second d is 0, so squares
    // stays 0 and the mean scales back to 2. An infinite largest leaves exponent 0, unscaled.
    if (std::isfinite(largest))
        std::frexp(largest, &exponent);
    double mean = 0, squares = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = std::ldexp(values[i], -exponent);
        const double d = x - mean;
        // Welford's update: mean is the running mean of the first i+1 scaled values, and squares
        // the running sum of squared differences from it.
        mean += d / double(i + 1);
        squares += d * (x - mean);
    }
    const double deviation =
        values.size() < 2 ? kNaN : std::ldexp(std::sqrt(squares / double(values.size() - 1)), exponent);
    return {std::ldexp(mean, exponent), deviation};
}

namespace {

// True for zero and for finite magnitudes in [smallest, 1e15), the range written without an
// exponent.
bool ordinaryMagnitude(double value, double smallest)
{
    const double magnitude = std::fabs(value);
    return std::isfinite(value) && (magnitude == 0 || (magnitude >= smallest && magnitude < 1e15));
}

}  // namespace

std::string SummaryNumberText(double value)
{
    if (!ordinaryMagnitude(value, 1e-5))
        return ShortestText(value);
    char buffer[64];
    // to_chars in fixed form without a precision gives the fewest digits that read back as the
    // same double, with no exponent.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string SummaryFourDigits(double value)
{
    char digits[64];
    if (!ordinaryMagnitude(value, 1e-4)) {
        // %.4g keeps four significant digits and uses an exponent where printf chooses to.
        std::snprintf(digits, sizeof digits, "%.4g", value);
        return digits;
    }
    // The decimals give four significant digits from the value's decimal exponent. For 0.0123
    // floor(log10) is -2, so 5 decimals give "0.01230", and for 123.456 it is 2, so 1 decimal
    // gives "123.5". Whole values and values of 10000 and over get none, so 12345.6 prints
    // "12346".
    const int decimals = value == std::trunc(value) ? 0 : std::max(0, 3 - int(std::floor(std::log10(std::fabs(value)))));
    std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    std::string text = digits;
    // Trailing zeros are trimmed only after a point, so "0.01230" becomes "0.0123" and a bare
    // point goes too, while "100" keeps its zeros.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}
