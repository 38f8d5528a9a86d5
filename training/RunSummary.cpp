#include "training/RunSummary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "training/RunRecord.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Records and run descriptions are small; a larger file is not one.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(512) << 20;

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

double numberAt(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : kNaN;
}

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
    const double fold = numberAt(j, "fold"), folds = numberAt(j, "folds");
    if (!std::isnan(fold) && !std::isnan(folds)) {
        row.Fold = int(fold);
        row.Folds = int(folds);
    }
}

void readRecord(const fs::path& file, TRunRow& row)
{
    row.Record = file.string();
    std::string text;
    if (!readText(file, text)) {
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
    // Accuracies are in the records of classification runs only.
    const json j = json::parse(text, nullptr, false);
    if (j.is_object() && j.contains("result") && j["result"].is_object()) {
        row.Measures[kTrainingAccuracy] = numberAt(j["result"], "trainingAccuracy");
        row.Measures[kValidationAccuracy] = numberAt(j["result"], "validationAccuracy");
        row.Measures[kTestAccuracy] = numberAt(j["result"], "testAccuracy");
    }
    const fs::path network = file.parent_path() / "network.crv";
    if (fs::exists(network))
        row.Network = network.string();
}

double sortError(const std::array<double, kMeasureCount>& measures, bool byValidation)
{
    return measures[byValidation ? kValidationMse : kTrainingMse];
}

// NaN sorts last.
bool lessError(double a, double b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

}  // namespace

const char* MeasureName(TRunMeasure measure)
{
    static const char* names[kMeasureCount] = {
        "epochs", "cpu_seconds", "training_mse", "validation_mse", "test_mse",
        "training_unexplained_percent", "validation_unexplained_percent", "test_unexplained_percent",
        "training_accuracy", "validation_accuracy", "test_accuracy"};
    return names[measure];
}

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

std::vector<TRunRow> ReadSweepRows(const std::string& folder)
{
    const fs::path runs = fs::path(folder) / "runs";
    std::error_code error;
    if (!fs::is_directory(runs, error))
        throw std::runtime_error(folder + " holds no runs/ folder: it is not a sweep's folder");
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(runs, error))
        if (entry.is_directory() && fs::exists(entry.path() / "run.json"))
            folders.push_back(entry.path());
    if (error)
        throw std::runtime_error("Cannot read " + runs.string() + ": " + error.message());
    std::sort(folders.begin(), folders.end());
    std::vector<TRunRow> rows;
    for (const fs::path& run : folders) {
        TRunRow row;
        readRunDescription(run / "run.json", row);
        if (row.Name.empty())
            row.Name = run.filename().string();
        readRecord(run / "record.json", row);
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
    throw std::invalid_argument("--group-by takes shape, activations or algorithm, not " + field);
}

std::vector<TRunGroup> GroupRuns(const std::vector<TRunRow>& rows, const std::string& field)
{
    std::vector<TRunGroup> groups;
    std::map<std::string, std::vector<const TRunRow*>> members;
    std::vector<std::string> order;
    for (const TRunRow& row : rows) {
        const std::string key = GroupKey(row, field);
        if (!members.count(key))
            order.push_back(key);
        members[key].push_back(&row);
    }
    for (const std::string& key : order) {
        TRunGroup group;
        group.Key = key;
        group.Runs = int(members[key].size());
        for (int m = 0; m < kMeasureCount; ++m) {
            std::vector<double> values;
            for (const TRunRow* row : members[key])
                if (!std::isnan(row->Measures[std::size_t(m)]))
                    values.push_back(row->Measures[std::size_t(m)]);
            double sum = 0;
            for (double v : values)
                sum += v;
            const double mean = values.empty() ? kNaN : sum / double(values.size());
            double squares = 0;
            for (double v : values)
                squares += (v - mean) * (v - mean);
            group.Mean[std::size_t(m)] = mean;
            group.Deviation[std::size_t(m)] = values.size() < 2 ? kNaN : std::sqrt(squares / double(values.size() - 1));
        }
        for (const TRunRow* row : members[key])
            group.WithoutRecord += row->HasRecord ? 0 : 1;
        groups.push_back(std::move(group));
    }
    const bool byValidation =
        std::any_of(groups.begin(), groups.end(), [](const TRunGroup& g) { return !std::isnan(g.Mean[kValidationMse]); });
    std::stable_sort(groups.begin(), groups.end(), [&](const TRunGroup& a, const TRunGroup& b) {
        return lessError(sortError(a.Mean, byValidation), sortError(b.Mean, byValidation));
    });
    return groups;
}

void SortBestFirst(std::vector<TRunRow>& rows)
{
    const bool byValidation =
        std::any_of(rows.begin(), rows.end(), [](const TRunRow& r) { return !std::isnan(r.Measures[kValidationMse]); });
    std::stable_sort(rows.begin(), rows.end(), [&](const TRunRow& a, const TRunRow& b) {
        return lessError(sortError(a.Measures, byValidation), sortError(b.Measures, byValidation));
    });
}
