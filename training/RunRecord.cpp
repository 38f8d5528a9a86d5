/*
 * Writes a run record as JSON text and reads one back strictly. RunRecordJson builds settings,
 * inputs and result groups, writes NaN figures as null, and adds optional keys only when they
 * differ from their defaults. It then splices the list of epoch errors into the dumped text.
 * ParseRunRecord rejects duplicate keys and reads each group through helpers that throw
 * invalid_argument naming the key on a wrong type or range. It turns those and JSON errors into a
 * reason and false. settingsJson and readSettings handle the settings alone, shared with
 * RunSettingsJson, ParseRunSettings and SameRunSettings.
 */
#include "training/RunRecord.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/NumberText.h"
#include "files/TextDataset.h"

using nlohmann::json;

namespace {

// JSON has no NaN: a part the run did not have is null.
json numberOrNull(double value) { return std::isnan(value) ? json(nullptr) : json(value); }

// A number as the JSON text holds it: the shortest text that reads back as
// the same double; null for what JSON has no number for.
std::string jsonNumberText(double value)
{
    // Infinities become null too, not just NaN; 0.1 is written as "0.1".
    return std::isfinite(value) ? ShortestText(value) : "null";
}

double numberOf(const json& value)
{
    // Reverses numberOrNull: null reads as NaN.
    return value.is_null() ? std::numeric_limits<double>::quiet_NaN() : value.get<double>();
}

json settingsJson(const TRunRecord& r)
{
    const TTrainingSettings& s = r.Settings;
    // "backtracking" true stands for the iRPROP+ variant; readSettings maps it back the same way.
    json settings = {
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
          {"backtracking", s.Rprop.Variant == TRpropVariant::Plus},
          {"clipSlope", s.Rprop.ClipSlope}}},
        {"levenbergMarquardt",
         {{"initialDamping", s.Levenberg.InitialDamping},
          {"dampingIncrease", s.Levenberg.DampingIncrease},
          {"dampingDecrease", s.Levenberg.DampingDecrease},
          {"maxStep", s.Levenberg.MaxStep}}},
        {"lbfgs", {{"memory", s.Lbfgs.Memory}}},
        {"validationPercent", s.ValidationPercent},
        {"testPercent", s.TestPercent},
        {"splitSeed", s.SplitSeed},
        {"maxValidationFailures", s.MaxValidationFailures},
        {"threads", s.Threads},
        {"targetUnexplainedPercent", s.TargetUnexplained},
        {"validationStopsOnLogLoss", s.StopOnLogLoss},
    };
    // Records of runs without decay or refit stay as they were.
    if (s.WeightDecay != 0)
        settings["weightDecay"] = s.WeightDecay;
    // Written only when true, so a missing key reads back as false.
    if (s.Refit)
        settings["refit"] = true;
    // Records of runs without folds stay as they were.
    if (s.Folds > 0) {
        // "fold" is written only together with "folds"; readSettings asks for both once either is
        // present.
        settings["folds"] = s.Folds;
        settings["fold"] = s.Fold;
    }
    return settings;
}

// A record is read as strictly as the command line reads its options: a
// number where a number belongs, whole numbers whole and within their type,
// no key twice. What is wrong says which key.
[[noreturn]] void refuse(const std::string& key, const std::string& what)
{
    throw std::invalid_argument("\"" + key + "\" " + what);
}

const json& member(const json& object, const char* key)
{
    // Checked first so a group that is not an object is refused with its own message, not a key's.
    if (!object.is_object())
        throw std::invalid_argument("a group of settings or results is not an object");
    const auto found = object.find(key);
    if (found == object.end())
        refuse(key, "is missing");
    return *found;
}

double realOf(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_number())
        refuse(key, "is not a number");
    return value.get<double>();
}

long long wholeOf(const json& object, const char* key, long long low, long long high)
{
    const json& value = member(object, key);
    // An unsigned value above high is refused before it is read as long long, where a value beyond
    // its range would wrap; a splitSeed of 2^64-1 is caught here.
    if (value.is_number_unsigned() && value.get<unsigned long long>() > static_cast<unsigned long long>(high))
        refuse(key, "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    // A number written with a fraction or exponent is not an integer to the parser, so 2.0 is
    // refused where a whole number belongs.
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        refuse(key, "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return value.get<long long>();
}

int intOf(const json& object, const char* key)
{
    return int(wholeOf(object, key, INT_MIN, INT_MAX));
}

std::string textOf(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_string())
        refuse(key, "is not a text");
    return value.get<std::string>();
}

bool flagOf(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_boolean())
        refuse(key, "is neither true nor false");
    return value.get<bool>();
}

// A number, or null for NaN.
double numberOrNullOf(const json& value, const std::string& key)
{
    // Any value other than a number or null is refused; null reads as NaN.
    if (!value.is_null() && !value.is_number())
        refuse(key, "is neither a number nor null");
    return numberOf(value);
}

void readSettings(const json& j, TRunRecord& r)
{
    TTrainingSettings& s = r.Settings;
    // The code is read as any int and then mapped, so an unknown code gets the message listing the
    // valid ones.
    const long long code = wholeOf(j, "algorithm", INT_MIN, INT_MAX);
    const std::optional<TAlgorithm> algorithm = AlgorithmFromCode(code);
    if (!algorithm)
        refuse("algorithm", "is none of 1 to 5: " + std::to_string(code));
    s.Algorithm = *algorithm;
    r.Speed = realOf(j, "speed");
    r.Momentum = realOf(j, "momentum");
    s.MaxIterations = intOf(j, "iterations");
    s.AcceptableError = realOf(j, "acceptableErrorPercent");
    s.Buffer = intOf(j, "buffer");
    const json& rprop = member(j, "resilient");
    s.Rprop.IncreaseFactor = realOf(rprop, "increaseFactor");
    s.Rprop.DecreaseFactor = realOf(rprop, "decreaseFactor");
    s.Rprop.InitialStep = realOf(rprop, "initialStep");
    s.Rprop.MinStep = realOf(rprop, "minStep");
    s.Rprop.MaxStep = realOf(rprop, "maxStep");
    s.Rprop.Variant = flagOf(rprop, "backtracking") ? TRpropVariant::Plus : TRpropVariant::Minus;
    // Settings that records of older versions do not have keep their defaults.
    if (rprop.contains("clipSlope"))
        s.Rprop.ClipSlope = flagOf(rprop, "clipSlope");
    const json& lm = member(j, "levenbergMarquardt");
    s.Levenberg.InitialDamping = realOf(lm, "initialDamping");
    s.Levenberg.DampingIncrease = realOf(lm, "dampingIncrease");
    s.Levenberg.DampingDecrease = realOf(lm, "dampingDecrease");
    // A missing maxStep leaves the default in place.
    if (lm.contains("maxStep"))
        s.Levenberg.MaxStep = realOf(lm, "maxStep");
    // The lbfgs group is optional, but when present its memory must lie from 1 to 100.
    if (j.contains("lbfgs"))
        s.Lbfgs.Memory = int(wholeOf(member(j, "lbfgs"), "memory", 1, 100));
    s.ValidationPercent = realOf(j, "validationPercent");
    s.TestPercent = realOf(j, "testPercent");
    // The seed may take the full unsigned 32-bit range.
    s.SplitSeed = std::uint32_t(wholeOf(j, "splitSeed", 0, UINT32_MAX));
    s.MaxValidationFailures = intOf(j, "maxValidationFailures");
    // Any count of threads gives the same network; the record says which ran.
    s.Threads = j.contains("threads") ? intOf(j, "threads") : 0;
    s.TargetUnexplained = j.contains("targetUnexplainedPercent") ? realOf(j, "targetUnexplainedPercent") : 0;
    // Older versions stopped every run on the validation mean squared error.
    s.StopOnLogLoss = j.contains("validationStopsOnLogLoss") && flagOf(j, "validationStopsOnLogLoss");
    s.WeightDecay = j.contains("weightDecay") ? realOf(j, "weightDecay") : 0;
    s.Refit = j.contains("refit") && flagOf(j, "refit");
    // Either key present requires both: folds from 2 to kMaxFolds, fold from 1 to folds, so folds
    // 5 with fold 6 is refused.
    if (j.contains("folds") || j.contains("fold")) {
        s.Folds = int(wholeOf(j, "folds", 2, kMaxFolds));
        s.Fold = int(wholeOf(j, "fold", 1, s.Folds));
    }
}

void readResult(const json& out, TRunRecord& r)
{
    // stopState must lie from 0 to kTargetReached.
    r.Epochs = int(wholeOf(out, "epochs", 0, INT_MAX));
    r.StopState = int(wholeOf(out, "stopState", 0, kTargetReached));
    r.Outcome = textOf(out, "outcome");
    // -1 stands for a run without a validation part, as RunAndRecord writes it.
    r.BestEpoch = int(wholeOf(out, "bestEpoch", -1, INT_MAX));
    // The refit pair comes together: either key present requires both, and refitPatterns must be
    // at least 1.
    if (out.contains("refitEpochs") || out.contains("refitPatterns")) {
        r.RefitEpochs = int(wholeOf(out, "refitEpochs", 0, INT_MAX));
        r.RefitPatterns = int(wholeOf(out, "refitPatterns", 1, INT_MAX));
    }
    r.TrainingMse = numberOrNullOf(member(out, "trainingMse"), "trainingMse");
    r.ValidationMse = numberOrNullOf(member(out, "validationMse"), "validationMse");
    r.TestMse = numberOrNullOf(member(out, "testMse"), "testMse");
    // Records of older versions hold no unexplained variance.
    const auto optional = [&](const char* key) {
        // A missing key reads as NaN; a present one must be a number or null.
        return out.contains(key) ? numberOrNullOf(out[key], key) : std::numeric_limits<double>::quiet_NaN();
    };
    r.TrainingUnexplained = optional("trainingUnexplainedPercent");
    r.ValidationUnexplained = optional("validationUnexplainedPercent");
    r.TestUnexplained = optional("testUnexplainedPercent");
    r.TrainingAccuracy = optional("trainingAccuracy");
    r.ValidationAccuracy = optional("validationAccuracy");
    r.TestAccuracy = optional("testAccuracy");
    r.TrainingBalancedAccuracy = optional("trainingBalancedAccuracy");
    r.ValidationBalancedAccuracy = optional("validationBalancedAccuracy");
    r.TestBalancedAccuracy = optional("testBalancedAccuracy");
    r.TrainingLogLoss = optional("trainingLogLoss");
    r.ValidationLogLoss = optional("validationLogLoss");
    r.TestLogLoss = optional("testLogLoss");
    r.ResultSha256 = textOf(out, "networkSha256");
    r.CpuSeconds = optional("cpuSeconds");
    const json& errors = member(out, "epochMaxErrors");
    if (!errors.is_array())
        refuse("epochMaxErrors", "is not a list");
    // The list must hold exactly one error per epoch: 3 epochs with 2 errors are refused.
    if (errors.size() != std::size_t(r.Epochs))
        refuse("epochMaxErrors", "holds " + std::to_string(errors.size()) + " errors for " + std::to_string(r.Epochs)
                                     + " epochs");
    r.EpochErrors.reserve(errors.size());
    for (const json& e : errors)
        r.EpochErrors.push_back(numberOrNullOf(e, "epochMaxErrors"));
}

}  // namespace

std::string RunRecordJson(const TRunRecord& r)
{
    json record = {
        {"program", "Corvalith"},
        {"version", r.Version},
        {"arithmetic", r.Arithmetic},
        {"settings", settingsJson(r)},
        {"inputs",
         {{"datasetSha256", r.DataSha256},
          {"datasetTextOutputs", r.DataOutputs},
          {"validationFileSha256", r.ValidationFileSha256},
          {"testFileSha256", r.TestFileSha256},
          {"networkSha256", r.NetworkSha256},
          {"networkShape", r.NetworkShape}}},
        {"result",
         {{"epochs", r.Epochs},
          {"stopState", r.StopState},
          {"outcome", r.Outcome},
          {"bestEpoch", r.BestEpoch},
          {"trainingMse", numberOrNull(r.TrainingMse)},
          {"validationMse", numberOrNull(r.ValidationMse)},
          {"testMse", numberOrNull(r.TestMse)},
          {"trainingUnexplainedPercent", numberOrNull(r.TrainingUnexplained)},
          {"validationUnexplainedPercent", numberOrNull(r.ValidationUnexplained)},
          {"testUnexplainedPercent", numberOrNull(r.TestUnexplained)},
          {"trainingAccuracy", numberOrNull(r.TrainingAccuracy)},
          {"validationAccuracy", numberOrNull(r.ValidationAccuracy)},
          {"testAccuracy", numberOrNull(r.TestAccuracy)},
          {"trainingBalancedAccuracy", numberOrNull(r.TrainingBalancedAccuracy)},
          {"validationBalancedAccuracy", numberOrNull(r.ValidationBalancedAccuracy)},
          {"testBalancedAccuracy", numberOrNull(r.TestBalancedAccuracy)},
          {"trainingLogLoss", numberOrNull(r.TrainingLogLoss)},
          {"validationLogLoss", numberOrNull(r.ValidationLogLoss)},
          {"testLogLoss", numberOrNull(r.TestLogLoss)},
          {"networkSha256", r.ResultSha256},
          {"cpuSeconds", numberOrNull(r.CpuSeconds)},
          {"epochMaxErrors", json::array()}}},
    };
    // RunAndRecord sets RefitEpochs to -1 when no refit ran, so the refit keys appear only after a
    // refit.
    if (r.RefitEpochs >= 0) {
        record["result"]["refitPatterns"] = r.RefitPatterns;
        record["result"]["refitEpochs"] = r.RefitEpochs;
    }
    // Records of text read the default way stay as they were.
    if (r.DataClasses)
        record["inputs"]["datasetTextClasses"] = true;
    if (r.DataSkipBadRows)
        record["inputs"]["datasetTextSkipBadRows"] = true;
    // The list of every epoch's error is written straight into the text: as
    // JSON values a million epochs would be held twice more on the way.
    const std::string skeleton = record.dump(2);
    const std::string_view empty = "\"epochMaxErrors\": []";
    const std::size_t at = skeleton.find(empty);
    std::string text;
    // About 32 characters are reserved per error, so the text rarely grows while filling.
    text.reserve(skeleton.size() + 32 * r.EpochErrors.size() + 8);
    text.append(skeleton, 0, at);
    text += "\"epochMaxErrors\": [";
    for (std::size_t e = 0; e < r.EpochErrors.size(); ++e) {
        text += e == 0 ? "\n      " : ",\n      ";
        text += jsonNumberText(r.EpochErrors[e]);
    }
    // An empty list stays "[]", as the dump would have written it.
    text += r.EpochErrors.empty() ? "]" : "\n    ]";
    text.append(skeleton, at + empty.size());
    text += '\n';
    return text;
}

bool ParseRunRecord(const std::string& text, TRunRecord& record, std::string& reason)
{
    try {
        const json j = ParseJsonWithoutDuplicates(text);
        // A document that is not an object or lacks the program's name is refused with a reason of
        // its own, before any key is read.
        if (!j.is_object() || !j.contains("program") || j["program"] != "Corvalith") {
            reason = "Not a run record of this program";
            return false;
        }
        TRunRecord r;
        r.Version = textOf(j, "version");
        // A missing arithmetic reads as empty, which ReplayRefusal treats as pattern arithmetic.
        r.Arithmetic = j.contains("arithmetic") ? textOf(j, "arithmetic") : std::string();
        readSettings(member(j, "settings"), r);
        const json& in = member(j, "inputs");
        r.DataSha256 = textOf(in, "datasetSha256");
        // -1 is the lowest value accepted; Replay's textRows treats any negative count as one left
        // to the table.
        r.DataOutputs = int(wholeOf(in, "datasetTextOutputs", -1, kMaxNeurons));
        r.DataClasses = in.contains("datasetTextClasses") && flagOf(in, "datasetTextClasses");
        r.DataSkipBadRows = in.contains("datasetTextSkipBadRows") && flagOf(in, "datasetTextSkipBadRows");
        r.ValidationFileSha256 = textOf(in, "validationFileSha256");
        r.TestFileSha256 = textOf(in, "testFileSha256");
        r.NetworkSha256 = textOf(in, "networkSha256");
        r.NetworkShape = in.contains("networkShape") ? textOf(in, "networkShape") : std::string();
        readResult(member(j, "result"), r);
        // The caller's record is replaced only once every group read; a failure leaves it as it
        // was.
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

std::string ArithmeticOf(TAlgorithm algorithm)
{
    return TrainsInBatches(algorithm) ? kBatchArithmetic : kPatternArithmetic;
}

std::string ReplayRefusal(const TRunRecord& record)
{
    // An empty arithmetic is taken as pattern arithmetic. Only a mismatch with what this build
    // uses for the algorithm gives a refusal.
    const std::string arithmetic = record.Arithmetic.empty() ? kPatternArithmetic : record.Arithmetic;
    if (arithmetic == ArithmeticOf(record.Settings.Algorithm))
        return {};
    return "This run was recorded by version " + record.Version + " of the program, whose "
           + AlgorithmName(record.Settings.Algorithm) + " computed in " + arithmetic + "; this version "
           + CORVALITH_VERSION + " computes it in " + ArithmeticOf(record.Settings.Algorithm)
           + " and cannot give the same network. Replay it with version " + record.Version + ".";
}

json ParseJsonWithoutDuplicates(const std::string& text)
{
    std::vector<std::set<std::string>> keys;  // of each object being read
    // The callback keeps one set of keys per object being read, pushed and popped as objects open
    // and close. A key already in the innermost set is refused, and returning true keeps every
    // value.
    return json::parse(text, [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start)
            keys.emplace_back();
        else if (event == json::parse_event_t::object_end)
            keys.pop_back();
        else if (event == json::parse_event_t::key && !keys.back().insert(parsed.get<std::string>()).second)
            refuse(ShownText(parsed.get<std::string>()), "appears twice in one object");
        return true;
    });
}

std::string RunSettingsJson(const TRunRecord& run)
{
    return settingsJson(run).dump();
}

bool ParseRunSettings(const std::string& text, TRunRecord& run, std::string& reason)
{
    try {
        // Reading into a fresh record and copying only settings, speed and momentum leaves the
        // rest of run untouched, and all of it untouched on failure.
        TRunRecord read;
        readSettings(ParseJsonWithoutDuplicates(text), read);
        run.Settings = read.Settings;
        run.Speed = read.Speed;
        run.Momentum = read.Momentum;
        return true;
    } catch (const json::exception& e) {
        reason = std::string("Not valid settings: ") + e.what();
    } catch (const std::invalid_argument& e) {
        reason = std::string("Not valid settings: ") + e.what();
    }
    return false;
}

bool SameRunSettings(const TRunRecord& a, const TRunRecord& b)
{
    // Comparing the written JSON counts every setting the record holds; the thread count is
    // removed from both, so runs differing only in threads compare equal.
    json first = settingsJson(a), second = settingsJson(b);
    first.erase("threads");
    second.erase("threads");
    return first == second;
}
