/*
 * Reads a sweep design, a JSON file, into a TSweepDesign, checking each value as train and new
 * would, and plans one TSweepRun for each combination of its values. ReadSweepDesign calls the
 * readers in order, each refusing bad input through TDesignReader with the file's name. Layers are
 * read after the data path because they need the data, activations after the columns because the
 * output's default depends on them, and parts after algorithms and seeds because they write into
 * the algorithms and use the first split seed. PlanSweep crosses networks, activations,
 * algorithms, weight seeds, split seeds and folds. It builds each run's shell line as "new ... &&
 * exec train ..." and hashes each distinct start network once. ManifestText, ManifestName,
 * SweepRunJson and SlurmScript turn the runs into the files a sweep writes.
 */
#include "cli/SweepPlan.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <span>

#include <nlohmann/json.hpp>

#include "cli/CliInput.h"
#include "cli/ExitCode.h"
#include "data/NumberText.h"
#include "engine/Algorithm.h"
#include "engine/NetworkShape.h"
#include "files/NetFile.h"
#include "files/Sha256.h"
#include "files/TextDataset.h"
#include "training/DataSplit.h"
#include "training/RunRecord.h"
#include "training/RunSettings.h"

using nlohmann::json;

namespace {

// How train reads an algorithm's option, and where its value lands in a run's
// settings, so that the sweep can put the value through train's own checks.
enum class TOptionKind { Real, Whole, Flag };

// Kind decides how TDesignReader::Number reads the JSON value and how optionText writes it back.
// Set stores the value in a TRunRecord, so that FindOptionProblem later checks each algorithm's
// settings as train would.
struct TAlgorithmOption {
    TOptionKind Kind;
    // Every kind goes through a double: a Whole value is cut with int() only after Number has
    // checked that it is whole and fits, and a Flag arrives as 0 or 1.
    void (*Set)(TRunRecord&, double);
};

// train's options an algorithm of a design may set; the split, the fold and
// the files are the sweep's own.
const std::map<std::string, TAlgorithmOption> kAlgorithmOptions = {
    {"speed", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Speed = v; }}},
    {"momentum", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Momentum = v; }}},
    {"iterations", {TOptionKind::Whole, [](TRunRecord& r, double v) { r.Settings.MaxIterations = int(v); }}},
    {"acceptable-error", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.AcceptableError = v; }}},
    {"target-unexplained", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.TargetUnexplained = v; }}},
    {"buffer", {TOptionKind::Whole, [](TRunRecord& r, double v) { r.Settings.Buffer = int(v); }}},
    {"validation-failures",
     {TOptionKind::Whole, [](TRunRecord& r, double v) { r.Settings.MaxValidationFailures = int(v); }}},
    {"rprop-increase", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.Rprop.IncreaseFactor = v; }}},
    {"rprop-decrease", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.Rprop.DecreaseFactor = v; }}},
    {"rprop-initial-step", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.Rprop.InitialStep = v; }}},
    {"rprop-min-step", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.Rprop.MinStep = v; }}},
    {"rprop-max-step", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.Rprop.MaxStep = v; }}},
    {"damping", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.Levenberg.InitialDamping = v; }}},
    {"damping-increase", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.Levenberg.DampingIncrease = v; }}},
    {"damping-decrease", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.Levenberg.DampingDecrease = v; }}},
    {"lm-max-step", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.Levenberg.MaxStep = v; }}},
    {"lbfgs-memory", {TOptionKind::Whole, [](TRunRecord& r, double v) { r.Settings.Lbfgs.Memory = int(v); }}},
    {"weight-decay", {TOptionKind::Real, [](TRunRecord& r, double v) { r.Settings.WeightDecay = v; }}},
    {"clip-slope", {TOptionKind::Flag, [](TRunRecord& r, double v) { r.Settings.Rprop.ClipSlope = v != 0; }}},
    {"threads", {TOptionKind::Whole, [](TRunRecord& r, double v) { r.Settings.Threads = int(v); }}},
};

// Names a design may give for an algorithm, mapped to train's codes 1 to 5; "levenberg-marquardt"
// and "lm" both give 4.
const std::map<std::string, int> kAlgorithmNames = {
    {"backprop", 1}, {"fast-backprop", 2}, {"rprop", 3}, {"levenberg-marquardt", 4}, {"lm", 4}, {"lbfgs", 5}};

// Indexed directly by the code, so index 0 is an empty entry. Callers pass only 1 to 5:
// readAlgorithm gets the code from kAlgorithmNames or from Whole with those bounds. Code 4 is
// labelled "lm".
std::string shortName(int code)
{
    static const char* names[] = {"", "backprop", "fast-backprop", "rprop", "lm", "lbfgs"};
    return names[code];
}

// Carries the sweep file's name, so that every refusal names the file. Each check either returns
// the value or throws CliError with kExitBadInput through Refuse.
class TDesignReader {
public:
    explicit TDesignReader(std::string fileName) : fileName_(std::move(fileName)) {}

    [[noreturn]] void Refuse(const std::string& what) const
    {
        throw CliError(kExitBadInput, ShownText(fileName_) + ": " + what);
    }

    std::string Text(const json& j, const std::string& key) const
    {
        // Only a JSON string passes; a number or a boolean is refused even where it could be
        // written as text.
        if (!j.is_string())
            Refuse("\"" + key + "\" must be a text");
        return j.get<std::string>();
    }

    // A number of a setting; a whole one must be whole and fit train's, so a
    // value is never wrapped or cut on its way to the line.
    double Number(const json& j, const std::string& key, TOptionKind kind) const
    {
        // A flag takes only JSON true or false, returned as 1 or 0, so 1 or "yes" is refused.
        if (kind == TOptionKind::Flag) {
            if (!j.is_boolean())
                Refuse("\"" + key + "\" must be true or false, not " + j.dump());
            return j.get<bool>() ? 1 : 0;
        }
        if (!j.is_number())
            Refuse("\"" + key + "\" must be a number, not " + j.dump());
        if (kind == TOptionKind::Real)
            return j.get<double>();
        // Unsigned integers must be at most INT_MAX, and signed ones must lie within INT_MIN to
        // INT_MAX. Floating values must have no fraction and a magnitude of at most INT_MAX.
        // Example: 500.0 passes as 500, while 2.5 and 3e10 are refused.
        const bool fits = j.is_number_unsigned()  ? j.get<unsigned long long>() <= INT_MAX
                          : j.is_number_integer() ? j.get<long long>() >= INT_MIN && j.get<long long>() <= INT_MAX
                                                  : std::trunc(j.get<double>()) == j.get<double>()
                                                        && std::fabs(j.get<double>()) <= INT_MAX;
        if (!fits)
            Refuse("\"" + key + "\" must be a whole number that fits in 32 bits, not " + j.dump());
        // A float that passed is already whole and is returned as it is. An unsigned integer that
        // passed is at most INT_MAX, so long long holds it.
        return j.is_number_float() ? j.get<double>() : double(j.get<long long>());
    }

    long long Whole(const json& j, const std::string& key, long long low, long long high) const
    {
        // Only JSON integers pass, so 3.0 is refused here although Number takes it for a Whole
        // option. The unsigned comparison also catches integers above the long long range, which
        // would otherwise be read as some other value.
        if (!j.is_number_integer() || j.get<long long>() < low || j.get<long long>() > high
            || (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(high)))
            Refuse("\"" + key + "\" must hold whole numbers from " + std::to_string(low) + " to " + std::to_string(high));
        return j.get<long long>();
    }

    // A list of at least one entry; a single value stands for a list of it.
    std::vector<json> List(const json& design, const std::string& key, const json& byDefault) const
    {
        // A missing key takes byDefault. A null default makes the key required, and an explicit
        // null in the file is refused the same way.
        const json value = design.contains(key) ? design[key] : byDefault;
        if (value.is_null())
            Refuse("\"" + key + "\" is missing");
        // A single value stands for a list of one, so "shapes": "2-3-1" reads as ["2-3-1"].
        std::vector<json> items = value.is_array() ? value.get<std::vector<json>>() : std::vector<json>{value};
        if (items.empty())
            Refuse("\"" + key + "\" is an empty list");
        return items;
    }

private:
    std::string fileName_;
};

// The value as train reads it back, to the bit.
std::string optionText(double value, TOptionKind kind)
{
    // Whole values are written without a decimal point, and real ones through ShortestText, so
    // train parses back the very double the checks saw.
    if (kind == TOptionKind::Flag)
        return value != 0 ? "true" : "false";
    if (kind == TOptionKind::Whole)
        return std::to_string(static_cast<long long>(value));
    return ShortestText(value);
}

// An algorithm of the design, with the settings its runs train with as
// train would take them from its options.
struct TReadAlgorithm {
    TSweepAlgorithm Algorithm;
    TRunRecord Run;
};

TReadAlgorithm readAlgorithm(const TDesignReader& r, const json& j)
{
    TReadAlgorithm read;
    TSweepAlgorithm& a = read.Algorithm;
    // An object without "algorithm" is code 3, rprop. This is also what the default entry {} of
    // "algorithms" gives. An entry that is not an object is itself the code or the name.
    const json& code = j.is_object() ? (j.contains("algorithm") ? j["algorithm"] : json(3)) : j;
    if (code.is_string()) {
        const auto named = kAlgorithmNames.find(code.get<std::string>());
        if (named == kAlgorithmNames.end())
            r.Refuse("\"algorithm\" " + ShownText(code.get<std::string>())
                     + " is none of backprop, fast-backprop, rprop, levenberg-marquardt (lm), lbfgs or 1 to 5");
        a.Code = named->second;
    } else {
        // A numeric code must be a JSON integer from 1 to 5.
        a.Code = int(r.Whole(code, "algorithm", 1, 5));
    }
    a.Label = shortName(a.Code);
    // The algorithm's defaults are set before the entry's options are read, so any option named in
    // the entry overrides them.
    read.Run.Settings.Algorithm = *AlgorithmFromCode(a.Code);
    // As train takes them when its line leaves them out.
    read.Run.Settings.MaxIterations = DefaultIterations(read.Run.Settings.Algorithm);
    read.Run.Settings.WeightDecay = DefaultWeightDecay(read.Run.Settings.Algorithm);
    if (!j.is_object())
        return read;
    // nlohmann::json keeps an object's keys sorted, so the options reach train's line in key
    // order, whatever their order in the file.
    for (const auto& [key, value] : j.items()) {
        if (key == "algorithm")
            continue;
        if (key == "label") {
            a.Label = r.Text(value, key);
            // The label goes into each run's name and folder path, so it may not be empty and may
            // hold only letters, digits, '-' and '.'.
            const bool plain = !a.Label.empty() && std::all_of(a.Label.begin(), a.Label.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
            });
            if (!plain)
                r.Refuse("\"label\" must be letters, digits, '-' and '.' only: it names folders");
            continue;
        }
        const auto option = kAlgorithmOptions.find(key);
        if (option == kAlgorithmOptions.end())
            r.Refuse("\"" + ShownText(key) + "\" is not a setting of an algorithm; they are train's options without their --: "
                                           "iterations, speed, momentum, acceptable-error, rprop-max-step, ...");
        const double number = r.Number(value, key, option->second.Kind);
        option->second.Set(read.Run, number);
        // The setting and its text on train's line come from the same checked number.
        a.Options.emplace_back(key, optionText(number, option->second.Kind));
    }
    return read;
}

// Without a key, hidden is tanh and output is the default passed in. Each name is stored as
// ActivationShortName gives it after ActivationFromName accepts it.
std::pair<std::string, std::string> readActivations(const TDesignReader& r, const json& j, const std::string& output)
{
    if (!j.is_object())
        r.Refuse("each of \"activations\" must be an object such as {\"hidden\": \"tanh\", \"output\": \"linear\"}");
    std::pair<std::string, std::string> named{"tanh", output};
    for (const auto& [key, value] : j.items()) {
        if (key != "hidden" && key != "output")
            r.Refuse("\"activations\" take \"hidden\" and \"output\", not \"" + ShownText(key) + "\"");
        const std::string name = r.Text(value, key);
        const std::optional<TActivation> activation = ActivationFromName(name);
        if (!activation)
            r.Refuse("\"" + ShownText(name) + "\" is no activation: linear, logistic, tanh, sine, satlin, symsatlin, relu, or "
                     "softmax for the output");
        (key == "hidden" ? named.first : named.second) = std::string(ActivationShortName(*activation));
    }
    return named;
}

// new's own rules for where an activation may stand, for every shape it meets.
void checkActivationPlaces(const TDesignReader& r, const std::vector<std::vector<int>>& shapes,
                           const std::vector<std::pair<std::string, std::string>>& activations)
{
    for (const auto& [hidden, output] : activations)
        for (const std::vector<int>& sizes : shapes) {
            // Only the first and last sizes go into the message, such as "shape 4-...-1".
            const std::string shape = "shape " + std::to_string(sizes.front()) + "-...-" + std::to_string(sizes.back());
            // More than two sizes means at least one hidden layer between the input and the
            // output.
            if (hidden == "softmax" && sizes.size() > 2)
                r.Refuse("\"hidden\": softmax can only be the output layer's activation, and " + shape
                         + " has hidden layers");
            // Softmax at the output needs at least two output neurons. Example: a shape 4-8-1 with
            // output "softmax" is refused.
            if (output == "softmax" && sizes.back() < 2)
                r.Refuse("\"output\": softmax needs an output for each class, two or more, and " + shape + " has "
                         + std::to_string(sizes.back()));
        }
}

void checkKeys(const TDesignReader& r, const json& design)
{
    // A key outside this set is refused, so a misspelt key never leaves a setting at its default
    // unnoticed.
    static const std::set<std::string> known = {"data", "outputs", "shapes", "layers", "missing",
                                                "categoryColumns", "classes", "skipBadRows", "activations",
                                                "algorithms", "weightSeeds", "splitSeeds", "folds", "validation",
                                                "test", "inputScaling"};
    for (const auto& item : design.items())
        if (!known.count(item.key()))
            r.Refuse("\"" + ShownText(item.key()) + "\" is not a key of a sweep (see the README's \"Many runs\")");
}

std::vector<std::uint32_t> readSeeds(const TDesignReader& r, const json& design, const std::string& key)
{
    std::vector<std::uint32_t> seeds;
    std::set<std::uint32_t> seen;
    // With no key, the only seed is 1. Each seed must lie from 0 to UINT32_MAX, and a repeated
    // seed is refused because it would plan the same runs twice.
    for (const json& seed : r.List(design, key, json::array({1}))) {
        seeds.push_back(std::uint32_t(r.Whole(seed, key, 0, UINT32_MAX)));
        if (!seen.insert(seeds.back()).second)
            r.Refuse("\"" + key + "\" names " + std::to_string(seeds.back()) + " twice: the runs would be the same");
    }
    return seeds;
}

// A shape as new writes it, from its numbers.
std::string shapeText(const std::vector<int>& sizes)
{
    // Example: sizes {4, 8, 1} give "4-8-1".
    std::string text;
    for (int size : sizes)
        text += (text.empty() ? "" : "-") + std::to_string(size);
    return text;
}

// The patterns the runs split into folds, counted as train reads the data:
// through a network of a shape the data fits, or one made from its columns.
// -1 when no shape fits it (the runs then fail on their own, each saying why).
int patternCount(const TSweepDesign& s, const std::vector<std::vector<int>>& shapes)
{
    // The shapes are tried in order, and the first whose network can read the data gives the
    // count. A failure of one shape is swallowed so that the next can be tried. For networks made
    // from the columns, the first way with gaps supplies the input encoding and the class names.
    const TTextReading reading{s.Classes, s.SkipBadRows};
    for (const std::vector<int>& sizes : shapes) {
        TNetworkShape shape;
        shape.Sizes = sizes;
        try {
            std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 1);
            if (!s.Columns.empty()) {
                net->InputEncoding = s.Columns.front().Encoding;
                net->ClassNames = s.Columns.front().ClassNames;
            }
            return ReadPatternsArgument(s.Data, s.Outputs, *net, reading).Rows.PatternCount();
        } catch (const std::exception&) {
        }
    }
    return -1;
}

// train's own check of the folds against the patterns, before any run.
void checkFolds(const TDesignReader& r, const TSweepDesign& s, int patterns, double validation)
{
    // With no count there is nothing to check the folds against here.
    if (patterns < 0)
        return;
    try {
        // The first fold is the largest, so it leaves the fewest patterns to train on.
        FoldSplitIndices(patterns, validation, s.Folds, 1, s.SplitSeeds.front());
    } catch (const std::exception& e) {
        r.Refuse(std::string("\"folds\": ") + e.what());
    }
}

// The sweep's own values first, named as its file names them.
void checkParts(const TDesignReader& r, double validation, double test)
{
    TRunRecord parts;
    parts.Settings.ValidationPercent = validation;
    parts.Settings.TestPercent = test;
    const std::optional<TSettingProblem> problem = FindSettingProblem(parts);
    // Only problems with the validation and test parts are reported here; the rest wait for each
    // algorithm's check in readParts. substr(2) drops the "--", so that "--validation" is reported
    // under the file's key "validation".
    if (problem && (problem->Option == "--validation" || problem->Option == "--test"))
        r.Refuse("\"" + problem->Option.substr(2) + "\"" + problem->Text);
}

// The file's JSON object, its keys all known.
json readDesign(const TDesignReader& r, const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw CliError(kExitBadInput, ShownText(fileName) + ": cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    json design;
    try {
        // Duplicate keys are refused as well as malformed JSON. Both kinds of exception become
        // refusals that name the file.
        design = ParseJsonWithoutDuplicates(text.str());
    } catch (const json::exception& e) {
        r.Refuse(std::string("not JSON: ") + e.what());
    } catch (const std::invalid_argument& e) {
        r.Refuse(e.what());
    }
    if (!design.is_object())
        r.Refuse("a sweep is a JSON object");
    checkKeys(r, design);
    return design;
}

// The dataset's path, relative to the sweep file's folder unless absolute.
std::string readDataPath(const TDesignReader& r, const json& design, const std::string& fileName)
{
    if (!design.contains("data"))
        r.Refuse("\"data\" is missing: the dataset file (.nld) or CSV text every run trains on");
    const std::filesystem::path data = r.Text(design["data"], "data");
    // A relative path is taken from the sweep file's own folder and normalized. Example: "data":
    // "../d.nld" in /a/b/sweep.json gives /a/d.nld.
    const std::filesystem::path folder = std::filesystem::absolute(fileName).parent_path();
    const std::string path = (data.is_absolute() ? data : (folder / data).lexically_normal()).string();
    // The path is written into every run's shell line and into the manifest, where each run must
    // stay on one line.
    if (const std::size_t at = ControlCharacterAt(path); at != std::string::npos)
        r.Refuse("\"data\": " + ShownText(path) + " holds a control character: each run must stay one line");
    std::error_code missing;
    // The error_code form turns a path that cannot be checked into this refusal instead of an
    // exception.
    if (!std::filesystem::is_regular_file(path, missing))
        r.Refuse("\"data\": " + ShownText(path) + " is not a file");
    return path;
}

// The shapes by their numbers, each once; s.Shapes gets them as new writes them.
std::vector<std::vector<int>> readShapes(const TDesignReader& r, const json& design, TSweepDesign& s)
{
    std::vector<std::vector<int>> shapes;
    // The nullptr default makes "shapes" required whenever it is read.
    for (const json& shape : r.List(design, "shapes", nullptr)) {
        std::vector<int> sizes;
        std::string reason;
        const std::string text = r.Text(shape, "shapes");
        // ParseShape both checks the text and yields the sizes; its reason is shown to the user.
        if (!ParseShape(text, sizes, reason))
            r.Refuse("shape \"" + ShownText(text) + "\": " + ShownText(reason));
        // Compared as numbers: "01-2-1" is "1-2-1" again.
        if (std::find(shapes.begin(), shapes.end(), sizes) != shapes.end())
            r.Refuse("shape \"" + text + "\" is named twice: the runs would be the same");
        shapes.push_back(sizes);
        // s.Shapes gets the text new writes, in the same order as the returned sizes.
        s.Shapes.push_back(shapeText(sizes));
    }
    return shapes;
}

// new --from-data's options for the design's runs, with one way with gaps.
TNewOptions fromDataOptions(const TSweepDesign& s, const std::string& missing)
{
    TNewOptions options;
    options.FromData = s.Data;
    // With no "outputs" given (0), new's options use a single output.
    options.Outputs = s.Outputs > 0 ? s.Outputs : 1;
    options.Missing = missing;
    options.CategoryColumns = s.CategoryColumns;
    options.Classes = s.Classes;
    options.SkipBadRows = s.SkipBadRows;
    return options;
}

// The data's columns for each way with gaps, from one reading of its table.
std::vector<TDataColumns> sweepDataColumns(const TSweepDesign& s)
{
    // The table is read once, always with gaps filled. Columns are then derived for each way with
    // gaps in the order of s.Missing, so columns[m] belongs to s.Missing[m].
    const TTextTable table = ReadTableFromData(fromDataOptions(s, "fill"));
    std::vector<TDataColumns> columns;
    for (const std::string& missing : s.Missing)
        columns.push_back(DataColumnsOf(table, fromDataOptions(s, missing)));
    return columns;
}

// Texts from a list of choices, each once.
std::vector<std::string> readChoices(const TDesignReader& r, const json& design, const std::string& key,
                                     const std::set<std::string>& choices, const json& byDefault)
{
    std::vector<std::string> chosen;
    for (const json& item : r.List(design, key, byDefault)) {
        const std::string text = r.Text(item, key);
        // The set is sorted, so for {"fill", "indicator"} the message reads "fill or indicator".
        if (!choices.count(text))
            r.Refuse("\"" + key + "\" takes " + *choices.begin() + " or " + *choices.rbegin() + ", not \""
                     + ShownText(text) + "\"");
        if (std::find(chosen.begin(), chosen.end(), text) != chosen.end())
            r.Refuse("\"" + key + "\" names " + text + " twice: the runs would be the same");
        chosen.push_back(text);
    }
    return chosen;
}

// Columns named by header or by number from 1; they reach new's line as one
// comma-separated option, so a name may hold no comma.
std::vector<std::string> readCategoryColumns(const TDesignReader& r, const json& design)
{
    std::vector<std::string> named;
    // An absent key or an empty list gives no category columns. Such a list would otherwise be
    // refused by List as empty.
    if (!design.contains("categoryColumns") || design["categoryColumns"] == json::array())
        return named;
    for (const json& item : r.List(design, "categoryColumns", nullptr)) {
        // A number names a column from 1 and is kept as its text: 3 becomes "3".
        const std::string text = item.is_number() ? std::to_string(r.Whole(item, "categoryColumns", 1, INT_MAX))
                                                  : r.Text(item, "categoryColumns");
        if (text.empty() || text.find(',') != std::string::npos || ControlCharacterAt(text) != std::string::npos)
            r.Refuse("\"categoryColumns\": \"" + ShownText(text)
                     + "\" cannot name a column on new's line (empty, a comma or a control character); "
                       "name it by its number from 1");
        named.push_back(text);
    }
    return named;
}

// The hidden layers, each once compared as numbers, and the networks' full
// shapes (for each layers, each way with gaps) from the data's columns, which
// s.Columns gets.
std::vector<std::vector<int>> readLayers(const TDesignReader& r, const json& design, TSweepDesign& s)
{
    std::vector<std::vector<int>> hidden;
    for (const json& layers : r.List(design, "layers", nullptr)) {
        const std::string text =
            layers.is_number() ? std::to_string(r.Whole(layers, "layers", 1, INT_MAX)) : r.Text(layers, "layers");
        std::vector<int> sizes;
        std::string reason;
        // Between an input and an output, so that a shape's own limits apply.
        if (!ParseShape("1-" + text + "-1", sizes, reason))
            r.Refuse("layers \"" + ShownText(text) + "\" are not the neurons of each hidden layer, 1 to "
                     + std::to_string(kMaxNeurons) + " joined by '-' (such as 16 or 32-16), at most "
                     + std::to_string(kMaxLayers - 1) + " layers");
        sizes.erase(sizes.begin());
        sizes.pop_back();
        if (std::find(hidden.begin(), hidden.end(), sizes) != hidden.end())
            r.Refuse("layers \"" + text + "\" are named twice: the runs would be the same");
        hidden.push_back(sizes);
        s.Layers.push_back(shapeText(sizes));
    }
    // "missing" defaults to fill alone. It is read only for layers, since checkShapesOrLayers
    // refuses it beside "shapes", and a shapes design leaves s.Missing empty.
    s.Missing = readChoices(r, design, "missing", {"fill", "indicator"}, json::array({"fill"}));
    s.CategoryColumns = readCategoryColumns(r, design);
    std::vector<std::vector<int>> shapes;
    try {
        // Layers are the outer loop and ways with gaps the inner one, the same order
        // plannedNetworks uses. Each way with gaps uses the columns derived for it.
        s.Columns = sweepDataColumns(s);
        for (const std::string& layers : s.Layers)
            for (const TDataColumns& columns : s.Columns)
                shapes.push_back(SizesFromData(columns, layers));
    } catch (const CliError& e) {
        // Any CliError from reading the data becomes a refusal that names the sweep file.
        r.Refuse(std::string("the runs' new --from-data cannot make their networks: ") + e.what());
    }
    return shapes;
}

// What goes only with networks made from the data's columns, or only with shapes.
void checkShapesOrLayers(const TDesignReader& r, const json& design)
{
    // Exactly one of "layers" and "shapes" must be given.
    if (design.contains("layers") && design.contains("shapes"))
        r.Refuse("\"layers\" and \"shapes\" cannot go together: shapes fix the inputs and outputs, layers take "
                 "them from the data's columns");
    if (!design.contains("layers") && !design.contains("shapes"))
        r.Refuse("\"shapes\" is missing, or \"layers\" for networks whose inputs and outputs follow from the "
                 "data's columns");
    if (!design.contains("layers"))
        for (const char* key : {"missing", "categoryColumns"})
            if (design.contains(key))
                r.Refuse("\"" + std::string(key) + "\" goes with \"layers\": a network of one of \"shapes\" "
                         "takes its inputs as numbers");
}

std::vector<TSweepAlgorithm> readAlgorithms(const TDesignReader& r, const json& design)
{
    std::vector<TSweepAlgorithm> algorithms;
    // With no "algorithms", the one entry {} gives rprop with train's defaults.
    for (const json& a : r.List(design, "algorithms", json::object())) {
        TReadAlgorithm read = readAlgorithm(r, a);
        read.Algorithm.Run = std::move(read.Run);
        algorithms.push_back(std::move(read.Algorithm));
    }
    // Two entries of one algorithm get their place as a suffix, to keep their folders apart.
    for (std::size_t i = 0; i < algorithms.size(); ++i)
        for (std::size_t k = i + 1; k < algorithms.size(); ++k)
            if (algorithms[k].Label == algorithms[i].Label)
                algorithms[k].Label += "." + std::to_string(k + 1);
    return algorithms;
}

// The folds and the validation and test parts, checked as train checks them
// and given to every algorithm's settings.
void readParts(const TDesignReader& r, const json& design, TSweepDesign& s, const std::vector<std::vector<int>>& shapes)
{
    if (design.contains("folds")) {
        // "folds" lies from 0 to kMaxFolds; 1 is refused, since one fold would leave nothing to
        // test on.
        s.Folds = int(r.Whole(design["folds"], "folds", 0, kMaxFolds));
        if (s.Folds == 1)
            r.Refuse("\"folds\" must be 0 (no cross-validation) or at least 2");
    }
    double validation = 0, test = 0;
    if (design.contains("validation")) {
        validation = r.Number(design["validation"], "validation", TOptionKind::Real);
        // s.Validation stays empty unless the file sets it; empty tells trainCommand that train
        // chooses the part.
        s.Validation = ShortestText(validation);
    }
    if (design.contains("test")) {
        test = r.Number(design["test"], "test", TOptionKind::Real);
        s.Test = ShortestText(test);
        // "folds" is read before "test", so a test part beside any folds is refused here.
        if (s.Folds > 0)
            r.Refuse("\"test\" and \"folds\" cannot go together: each fold is in turn the test part");
    }
    checkParts(r, validation, test);
    // Patterns are counted only when they matter: for the automatic validation part or for the
    // fold check. Otherwise the count is -1.
    const int patterns = s.Validation.empty() || s.Folds > 0 ? patternCount(s, shapes) : -1;
    // Without a validation setting train chooses the part by the data's size, as it will here.
    if (s.Validation.empty())
        validation = AutomaticValidationPercent(patterns, test, false);
    for (TSweepAlgorithm& algorithm : s.Algorithms) {
        TTrainingSettings& settings = algorithm.Run.Settings;
        settings.ValidationPercent = validation;
        settings.TestPercent = test;
        settings.Folds = s.Folds;
        // Fold 1 stands in for all folds during the check; PlanSweep sets each run's own fold.
        settings.Fold = s.Folds > 0 ? 1 : 0;
        // FindOptionProblem sees each algorithm's full settings, with its options and the parts.
        // Any problem is reported under the algorithm's label.
        if (const std::optional<TSettingProblem> problem = FindOptionProblem(algorithm.Run))
            r.Refuse("algorithm " + algorithm.Label + ": " + OptionProblemText(*problem));
    }
    if (s.Folds > 0)
        checkFolds(r, s, patterns, validation);
}

}  // namespace

TSweepDesign ReadSweepDesign(const std::string& fileName)
{
    const TDesignReader r(fileName);
    const json design = readDesign(r, fileName);
    TSweepDesign s;
    s.Data = readDataPath(r, design, fileName);
    if (design.contains("outputs"))
        s.Outputs = int(r.Whole(design["outputs"], "outputs", 1, 1024));
    // "classes" and "skipBadRows" must be JSON booleans; a key left out keeps the default of s.
    for (const auto& [key, flag] : {std::pair{"classes", &s.Classes}, std::pair{"skipBadRows", &s.SkipBadRows}})
        if (design.contains(key))
            *flag = r.Number(design[key], key, TOptionKind::Flag) != 0;
    checkShapesOrLayers(r, design);
    const std::vector<std::vector<int>> shapes =
        design.contains("layers") ? readLayers(r, design, s) : readShapes(r, design, s);
    // Without one named, the output is new's own for the network.
    const std::string output =
        s.Columns.empty() ? "linear" : std::string(ActivationShortName(DefaultOutputOf(s.Columns.front())));
    for (const json& a : r.List(design, "activations", json::object()))
        s.Activations.push_back(readActivations(r, a, output));
    checkActivationPlaces(r, shapes, s.Activations);
    s.Algorithms = readAlgorithms(r, design);
    s.WeightSeeds = readSeeds(r, design, "weightSeeds");
    s.SplitSeeds = readSeeds(r, design, "splitSeeds");
    readParts(r, design, s, shapes);
    if (design.contains("inputScaling")) {
        s.InputScaling = r.Text(design["inputScaling"], "inputScaling");
        // Any name InputScalingFromName does not take is refused; the value is kept as written.
        if (!InputScalingFromName(s.InputScaling))
            r.Refuse("\"inputScaling\" is \"standard\" or \"range\", not \"" + ShownText(s.InputScaling) + "\"");
    }
    return s;
}

std::string ShellQuoted(const std::string& text)
{
    // Everything goes inside single quotes, where the shell reads each character literally. Each '
    // closes the quote, adds an escaped quote and reopens it. Example: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::size_t ControlCharacterAt(std::string_view text)
{
    // Returns the index of the first control character, or npos when there is none.
    const auto found = std::find_if(text.begin(), text.end(), IsControlCharacter);
    return found == text.end() ? std::string_view::npos : std::size_t(found - text.begin());
}

namespace {

// The options of train (and of new) that say how CSV text is read.
std::string readingOptions(const TSweepDesign& design)
{
    // Each option starts with its own space, and the text is empty when none applies.
    return (design.Outputs > 0 ? " --outputs " + std::to_string(design.Outputs) : std::string())
           + (design.Classes ? " --classes" : "") + (design.SkipBadRows ? " --skip-bad-rows" : "");
}

// What makes the run's network: its shape, or its layers between the data's
// columns. The column names go after '=', so that one beginning with '-' is
// not taken for an option.
std::string networkWords(const TSweepDesign& design, const TSweepRun& run)
{
    // A network of a shape passes its shape as new's positional word.
    if (run.Layers.empty())
        return " " + run.Shape;
    std::string columns;
    for (const std::string& named : design.CategoryColumns)
        columns += (columns.empty() ? "" : ",") + named;
    // The data path and the joined column names are shell-quoted. The layers and missing words are
    // not, as their text was checked to be digits and '-', or fill or indicator.
    return " --from-data " + ShellQuoted(design.Data) + " --layers " + run.Layers + readingOptions(design)
           + " --missing " + run.Missing + (columns.empty() ? "" : " --category-columns=" + ShellQuoted(columns));
}

std::string newCommand(const std::string& program, const TSweepDesign& design, const TSweepRun& run,
                       const std::string& start)
{
    // Activations and the weight seed always go on new's line; input scaling goes only when the
    // design names it.
    return ShellQuoted(program) + " new" + networkWords(design, run) + " --hidden " + run.Hidden + " --output "
           + run.Output + " --seed " + std::to_string(run.WeightSeed)
           + (run.InputScaling.empty() ? "" : " --input-scaling " + run.InputScaling) + " --out " + ShellQuoted(start);
}

// The train is exec'd, so that a signal to the line's shell (a scheduler
// cancelling the task) reaches the run itself, which then ends its epoch.
std::string trainCommand(const std::string& program, const TSweepDesign& design, const TSweepAlgorithm& algorithm,
                         const TSweepRun& run, const std::string& start)
{
    // The start network and the data are quoted, since the program's path and the folder may hold
    // blanks.
    std::string line = "exec " + ShellQuoted(program) + " train " + ShellQuoted(start) + " " + ShellQuoted(design.Data);
    line += readingOptions(design) + " --algorithm " + std::to_string(algorithm.Code) + " --seed " + std::to_string(run.SplitSeed);
    // A validation part set in the design goes to every algorithm. Without one, algorithms that
    // validate by default keep train's own choice, and the others get the computed part.
    if (!design.Validation.empty())
        line += " --validation " + design.Validation;
    else if (!ValidatesByDefault(algorithm.Run.Settings.Algorithm))
        // A sweep compares its runs by their validation errors, so every
        // algorithm holds back the part train would choose for the others.
        line += " --validation " + ShortestText(algorithm.Run.Settings.ValidationPercent);
    if (!design.Test.empty())
        line += " --test " + design.Test;
    // Folds go as "--fold i/n", such as "--fold 2/5"; a run without folds gets no fold option.
    if (run.Folds > 0)
        line += " --fold " + std::to_string(run.Fold) + "/" + std::to_string(run.Folds);
    bool threads = false;
    for (const auto& [option, value] : algorithm.Options) {
        line += " --" + option + " " + value;
        threads = threads || option == "threads";
    }
    // The runs share the cores among themselves; one thread each gives the same networks.
    if (!threads)
        line += " --threads 1";
    return line + " --out " + ShellQuoted(run.Network) + " --record " + ShellQuoted(run.Record);
}

// The network the run's new makes: of its shape, or of its layers between
// the data's columns (through new's own code); none when new would refuse.
std::unique_ptr<TNeuroNet> startNetwork(const TSweepDesign& design, const std::vector<TDataColumns>& columns,
                                        const TSweepRun& run)
{
    TNetworkShape shape;
    // The fallbacks apply only to names ActivationFromName or InputScalingFromName does not take.
    shape.Hidden = ActivationFromName(run.Hidden).value_or(TActivation::Tanh);
    shape.Output = ActivationFromName(run.Output).value_or(TActivation::Linear);
    shape.InputScaling = InputScalingFromName(run.InputScaling).value_or(kDefaultInputScaling);
    std::string reason;
    if (run.Layers.empty())
        return ParseShape(run.Shape, shape.Sizes, reason) ? MakeNetwork(shape, run.WeightSeed) : nullptr;
    // The place of the run's way with gaps in design.Missing picks its columns, in the order
    // sweepDataColumns made them.
    const auto missing = std::find(design.Missing.begin(), design.Missing.end(), run.Missing);
    TNewOptions options = fromDataOptions(design, run.Missing);
    options.Layers = run.Layers;
    options.Output = run.Output;
    options.Seed = run.WeightSeed;
    try {
        return NetworkFromColumns(columns.at(std::size_t(missing - design.Missing.begin())), options, shape);
    } catch (const std::exception&) {
        // Whatever new's code throws gives no network, matching a run whose new would refuse it.
        return nullptr;
    }
}

// The SHA-256 of the network the run's new makes, each one made once.
std::string startSha256(const TSweepDesign& design, const std::vector<TDataColumns>& columns, const TSweepRun& run,
                        std::map<std::string, std::string>& made)
{
    // The key holds every value that decides the start network. Runs that differ only in
    // algorithm, split seed or fold share a key, so the network is made and hashed once. Example:
    // 2 algorithms and 3 folds on one network and seed make one network for 6 runs.
    const std::string key = run.Shape + " " + run.Layers + " " + run.Missing + " " + run.Hidden + " " + run.Output
                            + " " + std::to_string(run.WeightSeed) + " " + run.InputScaling;
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    const std::unique_ptr<TNeuroNet> net = startNetwork(design, columns, run);
    // The hash is of the network's file encoding; a failed network caches an empty hash.
    return made[key] = net ? Sha256Hex(EncodeNetFile(*net)) : "";
}

// The networks of the runs, before their activations and seeds: each shape,
// or each hidden layers with each way with gaps, its shape the full one.
struct TPlannedNetwork {
    std::string Shape, Layers, Missing;
};

std::vector<TPlannedNetwork> plannedNetworks(const TSweepDesign& design, const std::vector<TDataColumns>& columns)
{
    // Shapes come first, then each layers with each way with gaps; runs are planned in this order.
    std::vector<TPlannedNetwork> networks;
    for (const std::string& shape : design.Shapes)
        networks.push_back({shape, "", ""});
    for (const std::string& layers : design.Layers)
        for (std::size_t m = 0; m < design.Missing.size(); ++m)
            networks.push_back({shapeText(SizesFromData(columns.at(m), layers)), layers, design.Missing[m]});
    return networks;
}

// A newline in a path would make one run two lines, the second any command.
void refuseControlCharacters(const std::string& what, const std::string& text)
{
    // Every path and line is checked before anything is written.
    if (ControlCharacterAt(text) != std::string::npos)
        throw CliError(kExitBadInput, what + " " + ShownText(text)
                                          + " holds a control character: each run of the manifest must stay one line");
}

}  // namespace

std::vector<TSweepRun> PlanSweep(const TSweepDesign& design, const std::string& folder, const std::string& program)
{
    // The program's path, the folder and the data are checked first, since every line holds them.
    refuseControlCharacters("The program's path", program);
    refuseControlCharacters("The sweep's folder", folder);
    refuseControlCharacters("The data's path", design.Data);
    std::vector<TSweepRun> runs;
    std::map<std::string, std::string> startNetworks;
    // The columns are read again only for a layers design whose Columns does not hold one entry
    // for each way with gaps. ReadSweepDesign fills them, so a design it returned needs no second
    // reading.
    const std::vector<TDataColumns> columns =
        design.Layers.empty() || design.Columns.size() == design.Missing.size() ? design.Columns
                                                                                 : sweepDataColumns(design);
    // Without folds, one value 0 stands for "no fold". With Folds 3 the list is {1, 2, 3}.
    std::vector<int> folds = {0};  // 0: the run has no folds
    if (design.Folds > 0) {
        folds.resize(std::size_t(design.Folds));
        std::iota(folds.begin(), folds.end(), 1);
    }
    // Runs number networks times activations times algorithms times weight seeds times split seeds
    // times folds. Example: 2 shapes, 1 activation pair, 2 algorithms, 3 weight seeds, 1 split
    // seed and no folds give 12 runs.
    for (const TPlannedNetwork& network : plannedNetworks(design, columns))
        for (const auto& [hidden, output] : design.Activations)
            for (const TSweepAlgorithm& algorithm : design.Algorithms)
                for (std::uint32_t weightSeed : design.WeightSeeds)
                    for (std::uint32_t splitSeed : design.SplitSeeds)
                        for (int fold : folds) {
                            TSweepRun run;
                            run.Shape = network.Shape;
                            run.Layers = network.Layers;
                            run.Missing = network.Missing;
                            run.Hidden = hidden;
                            run.Output = output;
                            run.InputScaling = design.InputScaling;
                            run.Algorithm = algorithm.Label;
                            run.AlgorithmCode = algorithm.Code;
                            run.WeightSeed = weightSeed;
                            run.SplitSeed = splitSeed;
                            run.Fold = fold;
                            run.Folds = design.Folds;
                            run.Data = design.Data;
                            run.Settings = algorithm.Run;
                            // The split seed and the fold go into the run's settings as well,
                            // since isDone compares a record's settings with them.
                            run.Settings.Settings.SplitSeed = splitSeed;
                            run.Settings.Settings.Fold = fold;
                            run.StartSha256 = startSha256(design, columns, run, startNetworks);
                            // Example: shape 4-8-1, tanh-linear, rprop, weight seed 1 and split
                            // seed 2 give "4-8-1_tanh-linear_rprop_w1_s2". Fold 2 of 5 adds
                            // "_f2of5", and the indicator way adds "_indicator" after the shape.
                            run.Name = network.Shape + (network.Missing == "indicator" ? "_indicator" : "") + "_"
                                       + hidden + "-" + output + "_" + algorithm.Label + "_w"
                                       + std::to_string(weightSeed) + "_s" + std::to_string(splitSeed);
                            if (fold > 0)
                                run.Name += "_f" + std::to_string(fold) + "of" + std::to_string(design.Folds);
                            run.Folder = folder + "/runs/" + run.Name;
                            run.Network = run.Folder + "/network.crv";
                            run.Record = run.Folder + "/record.json";
                            const std::string start = run.Folder + "/start.crv";
                            // train runs only when new has succeeded.
                            run.Command = newCommand(program, design, run, start) + " && "
                                          + trainCommand(program, design, algorithm, run, start);
                            // The whole line is checked, labels and column names included, so no
                            // line can split.
                            refuseControlCharacters("The line of run " + run.Name, run.Command);
                            runs.push_back(std::move(run));
                        }
    return runs;
}

std::string ManifestText(const std::vector<TSweepRun>& runs)
{
    std::string text;
    // One newline-terminated line per run, in planning order; this order gives Slurm tasks and
    // manifest lines their numbers.
    for (const TSweepRun& run : runs)
        text += run.Command + "\n";
    return text;
}

std::string ManifestName(const std::string& manifest)
{
    // The name holds the first 12 hex digits of the manifest's SHA-256. A plan with other lines
    // therefore gets a manifest of another name, while an unchanged plan keeps its name.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size());
    return "runs-" + Sha256Hex(bytes).substr(0, 12) + ".txt";
}

std::string SweepRunJson(const TSweepRun& run)
{
    // The sweep's plannedAlike compares "command" with the run's current line. A changed line thus
    // makes the run anew, and writeRunDescription puts the old outputs aside.
    json j = {{"name", run.Name},
              {"shape", run.Shape},
              {"hidden", run.Hidden},
              {"output", run.Output},
              {"algorithm", run.Algorithm},
              {"algorithmCode", run.AlgorithmCode},
              {"weightSeed", run.WeightSeed},
              {"splitSeed", run.SplitSeed},
              {"data", run.Data},
              {"command", run.Command},
              {"settings", json::parse(RunSettingsJson(run.Settings))},
              {"startNetworkSha256", run.StartSha256}};
    // Descriptions of runs of a shape stay as they were, so that their runs stay done.
    if (!run.Layers.empty()) {
        // Layers and missing are recorded only for layers runs.
        j["layers"] = run.Layers;
        j["missing"] = run.Missing;
    }
    if (run.Folds > 0) {
        // The fold keys appear only for runs with folds.
        j["fold"] = run.Fold;
        j["folds"] = run.Folds;
    }
    return j.dump(2) + "\n";
}

std::string SlurmScript(const std::string& folder, const std::string& manifestName, const std::string& manifest)
{
    const auto lines = std::count(manifest.begin(), manifest.end(), '\n');
    return "#!/bin/sh\n"
           "#SBATCH --job-name=corvalith-sweep\n"
           "#SBATCH --array=0-" + std::to_string(lines - 1) + "\n"
           "#SBATCH --ntasks=1\n"
           "#SBATCH --cpus-per-task=1\n"
           "#SBATCH --output=/dev/null\n"
           "# Task i runs line i + 1 of " + manifestName + "; its output goes beside the script, by\n"
           "# the shell, as a directive cannot quote a folder with blanks in its name.\n"
           "line=$(sed -n \"$((SLURM_ARRAY_TASK_ID + 1))p\" " + ShellQuoted(folder + "/" + manifestName) + ")\n"
           "exec /bin/sh -c \"$line\" > " + ShellQuoted(folder) + "/slurm-\"$SLURM_ARRAY_JOB_ID\"_\"$SLURM_ARRAY_TASK_ID\".out 2>&1\n";
}
