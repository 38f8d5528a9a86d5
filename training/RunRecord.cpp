#include "training/RunRecord.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// JSON has no NaN: a part the run did not have is null.
json numberOrNull(double value) { return std::isnan(value) ? json(nullptr) : json(value); }

double numberOf(const json& value)
{
    return value.is_null() ? std::numeric_limits<double>::quiet_NaN() : value.get<double>();
}

json settingsJson(const TRunRecord& r)
{
    const TTrainingSettings& s = r.Settings;
    return {
        {"algorithm", AlgorithmCode(s.Algorithm)},
        {"algorithmName", AlgorithmName(s.Algorithm)},
        {"speed", r.Speed},
        {"momentum", r.Momentum},
        {"iterations", s.MaxIterations},
        {"acceptableErrorPercent", s.AcceptableError},
        {"buffer", s.Buffer},
        {"resilient",
         {{"increaseFactor", s.Rprop.IncreaseFactor},
          {"decreaseFactor", s.Rprop.DecreaseFactor},
          {"initialStep", s.Rprop.InitialStep},
          {"minStep", s.Rprop.MinStep},
          {"maxStep", s.Rprop.MaxStep},
          {"backtracking", s.Rprop.Variant == TRpropVariant::Plus}}},
        {"levenbergMarquardt",
         {{"initialDamping", s.Levenberg.InitialDamping},
          {"dampingIncrease", s.Levenberg.DampingIncrease},
          {"dampingDecrease", s.Levenberg.DampingDecrease}}},
        {"validationPercent", s.ValidationPercent},
        {"testPercent", s.TestPercent},
        {"splitSeed", s.SplitSeed},
        {"maxValidationFailures", s.MaxValidationFailures},
        {"threads", s.Threads},
    };
}

void readSettings(const json& j, TRunRecord& r)
{
    TTrainingSettings& s = r.Settings;
    const int code = j.at("algorithm").get<int>();
    const std::optional<TAlgorithm> algorithm = AlgorithmFromCode(code);
    if (!algorithm)
        throw std::invalid_argument("algorithm " + std::to_string(code) + " is none of 1 to 4");
    s.Algorithm = *algorithm;
    r.Speed = j.at("speed").get<double>();
    r.Momentum = j.at("momentum").get<double>();
    s.MaxIterations = j.at("iterations").get<int>();
    s.AcceptableError = j.at("acceptableErrorPercent").get<double>();
    s.Buffer = j.at("buffer").get<int>();
    const json& rprop = j.at("resilient");
    s.Rprop.IncreaseFactor = rprop.at("increaseFactor").get<double>();
    s.Rprop.DecreaseFactor = rprop.at("decreaseFactor").get<double>();
    s.Rprop.InitialStep = rprop.at("initialStep").get<double>();
    s.Rprop.MinStep = rprop.at("minStep").get<double>();
    s.Rprop.MaxStep = rprop.at("maxStep").get<double>();
    s.Rprop.Variant = rprop.at("backtracking").get<bool>() ? TRpropVariant::Plus : TRpropVariant::Minus;
    const json& lm = j.at("levenbergMarquardt");
    s.Levenberg.InitialDamping = lm.at("initialDamping").get<double>();
    s.Levenberg.DampingIncrease = lm.at("dampingIncrease").get<double>();
    s.Levenberg.DampingDecrease = lm.at("dampingDecrease").get<double>();
    s.ValidationPercent = j.at("validationPercent").get<double>();
    s.TestPercent = j.at("testPercent").get<double>();
    s.SplitSeed = j.at("splitSeed").get<std::uint32_t>();
    s.MaxValidationFailures = j.at("maxValidationFailures").get<int>();
    // Any count of threads gives the same network; the record says which ran.
    s.Threads = j.value("threads", 0);
}

}  // namespace

std::string RunRecordJson(const TRunRecord& r)
{
    const json record = {
        {"program", "Corvalith"},
        {"version", r.Version},
        {"settings", settingsJson(r)},
        {"inputs",
         {{"datasetSha256", r.DataSha256},
          {"datasetTextOutputs", r.DataOutputs},
          {"validationFileSha256", r.ValidationFileSha256},
          {"testFileSha256", r.TestFileSha256},
          {"networkSha256", r.NetworkSha256}}},
        {"result",
         {{"epochs", r.Epochs},
          {"stopState", r.StopState},
          {"outcome", r.Outcome},
          {"bestEpoch", r.BestEpoch},
          {"trainingMse", numberOrNull(r.TrainingMse)},
          {"validationMse", numberOrNull(r.ValidationMse)},
          {"testMse", numberOrNull(r.TestMse)},
          {"networkSha256", r.ResultSha256},
          {"epochMaxErrors", r.EpochErrors}}},
    };
    return record.dump(2) + "\n";
}

bool ParseRunRecord(const std::string& text, TRunRecord& record, std::string& reason)
{
    try {
        const json j = json::parse(text);
        if (j.at("program").get<std::string>() != "Corvalith") {
            reason = "Not a run record of this program";
            return false;
        }
        TRunRecord r;
        r.Version = j.at("version").get<std::string>();
        readSettings(j.at("settings"), r);
        const json& in = j.at("inputs");
        r.DataSha256 = in.at("datasetSha256").get<std::string>();
        r.DataOutputs = in.at("datasetTextOutputs").get<int>();
        r.ValidationFileSha256 = in.at("validationFileSha256").get<std::string>();
        r.TestFileSha256 = in.at("testFileSha256").get<std::string>();
        r.NetworkSha256 = in.at("networkSha256").get<std::string>();
        const json& out = j.at("result");
        r.Epochs = out.at("epochs").get<int>();
        r.StopState = out.at("stopState").get<int>();
        r.Outcome = out.at("outcome").get<std::string>();
        r.BestEpoch = out.at("bestEpoch").get<int>();
        r.TrainingMse = numberOf(out.at("trainingMse"));
        r.ValidationMse = numberOf(out.at("validationMse"));
        r.TestMse = numberOf(out.at("testMse"));
        r.ResultSha256 = out.at("networkSha256").get<std::string>();
        for (const json& e : out.at("epochMaxErrors"))
            r.EpochErrors.push_back(numberOf(e));
        record = std::move(r);
        return true;
    } catch (const json::exception& e) {
        reason = std::string("Not a valid run record: ") + e.what();
        return false;
    } catch (const std::invalid_argument& e) {
        reason = std::string("Not a valid run record: ") + e.what();
        return false;
    }
}
