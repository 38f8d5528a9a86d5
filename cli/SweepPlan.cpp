#include "cli/SweepPlan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>

#include <nlohmann/json.hpp>

#include "cli/ExitCode.h"
#include "data/NumberText.h"
#include "engine/NetworkShape.h"
#include "training/RunSettings.h"

using nlohmann::json;

namespace {

// train's options an algorithm of a design may set; the split, the fold, the
// files and the threads are the sweep's own.
const std::set<std::string> kAlgorithmOptions = {
    "speed", "momentum", "iterations", "acceptable-error", "target-unexplained", "buffer", "validation-failures",
    "rprop-increase", "rprop-decrease", "rprop-initial-step", "rprop-min-step", "rprop-max-step", "damping",
    "damping-increase", "damping-decrease", "lm-max-step", "lbfgs-memory", "clip-slope", "threads"};

const std::map<std::string, int> kAlgorithmNames = {
    {"backprop", 1}, {"fast-backprop", 2}, {"rprop", 3}, {"levenberg-marquardt", 4}, {"lm", 4}, {"lbfgs", 5}};

std::string shortName(int code)
{
    static const char* names[] = {"", "backprop", "fast-backprop", "rprop", "lm", "lbfgs"};
    return names[code];
}

class TDesignReader {
public:
    explicit TDesignReader(std::string fileName) : fileName_(std::move(fileName)) {}

    [[noreturn]] void Refuse(const std::string& what) const
    {
        throw CliError(kExitBadInput, fileName_ + ": " + what);
    }

    std::string Text(const json& j, const std::string& key) const
    {
        if (!j.is_string())
            Refuse("\"" + key + "\" must be a text");
        return j.get<std::string>();
    }

    // A percent or an option's value, kept as the text train reads.
    std::string Value(const json& j, const std::string& key) const
    {
        if (j.is_boolean())
            return j.get<bool>() ? "true" : "false";
        if (j.is_number_integer())
            return std::to_string(j.get<long long>());
        if (j.is_number())
            return ShortestText(j.get<double>());
        Refuse("\"" + key + "\" must be a number or true or false");
    }

    long long Whole(const json& j, const std::string& key, long long low, long long high) const
    {
        if (!j.is_number_integer() || j.get<long long>() < low || j.get<long long>() > high
            || (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(high)))
            Refuse("\"" + key + "\" must hold whole numbers from " + std::to_string(low) + " to " + std::to_string(high));
        return j.get<long long>();
    }

    // A list of at least one entry; a single value stands for a list of it.
    std::vector<json> List(const json& design, const std::string& key, const json& byDefault) const
    {
        const json value = design.contains(key) ? design[key] : byDefault;
        if (value.is_null())
            Refuse("\"" + key + "\" is missing");
        std::vector<json> items = value.is_array() ? value.get<std::vector<json>>() : std::vector<json>{value};
        if (items.empty())
            Refuse("\"" + key + "\" is an empty list");
        return items;
    }

private:
    std::string fileName_;
};

TSweepAlgorithm readAlgorithm(const TDesignReader& r, const json& j)
{
    TSweepAlgorithm a;
    const json& code = j.is_object() ? (j.contains("algorithm") ? j["algorithm"] : json(3)) : j;
    if (code.is_string()) {
        const auto named = kAlgorithmNames.find(code.get<std::string>());
        if (named == kAlgorithmNames.end())
            r.Refuse("\"algorithm\" " + code.get<std::string>()
                     + " is none of backprop, fast-backprop, rprop, levenberg-marquardt (lm), lbfgs or 1 to 5");
        a.Code = named->second;
    } else {
        a.Code = int(r.Whole(code, "algorithm", 1, 5));
    }
    a.Label = shortName(a.Code);
    if (!j.is_object())
        return a;
    for (const auto& [key, value] : j.items()) {
        if (key == "algorithm")
            continue;
        if (key == "label") {
            a.Label = r.Text(value, key);
            const bool plain = !a.Label.empty() && std::all_of(a.Label.begin(), a.Label.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
            });
            if (!plain)
                r.Refuse("\"label\" must be letters, digits, '-' and '.' only: it names folders");
            continue;
        }
        if (!kAlgorithmOptions.count(key))
            r.Refuse("\"" + key + "\" is not a setting of an algorithm; they are train's options without their --: "
                                  "iterations, speed, momentum, acceptable-error, rprop-max-step, ...");
        a.Options.emplace_back(key, r.Value(value, key));
    }
    return a;
}

std::pair<std::string, std::string> readActivations(const TDesignReader& r, const json& j)
{
    if (!j.is_object())
        r.Refuse("each of \"activations\" must be an object such as {\"hidden\": \"tanh\", \"output\": \"linear\"}");
    std::pair<std::string, std::string> named{"tanh", "linear"};
    for (const auto& [key, value] : j.items()) {
        if (key != "hidden" && key != "output")
            r.Refuse("\"activations\" take \"hidden\" and \"output\", not \"" + key + "\"");
        const std::string name = r.Text(value, key);
        if (!ActivationFromName(name))
            r.Refuse("\"" + name + "\" is no activation: linear, logistic, tanh, sine, satlin, symsatlin, relu, or "
                     "softmax for the output");
        (key == "hidden" ? named.first : named.second) = name;
    }
    return named;
}

void checkKeys(const TDesignReader& r, const json& design)
{
    static const std::set<std::string> known = {"data", "outputs", "shapes", "activations", "algorithms",
                                                "weightSeeds", "splitSeeds", "folds", "validation", "test"};
    for (const auto& item : design.items())
        if (!known.count(item.key()))
            r.Refuse("\"" + item.key() + "\" is not a key of a sweep (see the README's \"Many runs\")");
}

std::vector<std::uint32_t> readSeeds(const TDesignReader& r, const json& design, const std::string& key)
{
    std::vector<std::uint32_t> seeds;
    for (const json& seed : r.List(design, key, json::array({1}))) {
        seeds.push_back(std::uint32_t(r.Whole(seed, key, 0, UINT32_MAX)));
        if (std::count(seeds.begin(), seeds.end(), seeds.back()) > 1)
            r.Refuse("\"" + key + "\" names " + std::to_string(seeds.back()) + " twice: the runs would be the same");
    }
    return seeds;
}

}  // namespace

TSweepDesign ReadSweepDesign(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw CliError(kExitBadInput, fileName + ": cannot be opened");
    const TDesignReader r(fileName);
    json design;
    try {
        design = json::parse(in);
    } catch (const json::exception& e) {
        r.Refuse(std::string("not JSON: ") + e.what());
    }
    if (!design.is_object())
        r.Refuse("a sweep is a JSON object");
    checkKeys(r, design);

    TSweepDesign s;
    if (!design.contains("data"))
        r.Refuse("\"data\" is missing: the dataset file (.nld) or CSV text every run trains on");
    const std::filesystem::path data = r.Text(design["data"], "data");
    const std::filesystem::path folder = std::filesystem::absolute(fileName).parent_path();
    s.Data = (data.is_absolute() ? data : (folder / data).lexically_normal()).string();
    std::error_code missing;
    if (!std::filesystem::is_regular_file(s.Data, missing))
        r.Refuse("\"data\": " + s.Data + " is not a file");
    if (design.contains("outputs"))
        s.Outputs = int(r.Whole(design["outputs"], "outputs", 1, 1024));
    for (const json& shape : r.List(design, "shapes", nullptr)) {
        std::vector<int> sizes;
        std::string reason;
        const std::string text = r.Text(shape, "shapes");
        if (!ParseShape(text, sizes, reason))
            r.Refuse("shape \"" + text + "\": " + reason);
        if (std::count(s.Shapes.begin(), s.Shapes.end(), text) > 0)
            r.Refuse("shape \"" + text + "\" is named twice: the runs would be the same");
        s.Shapes.push_back(text);
    }
    for (const json& a : r.List(design, "activations", json::object()))
        s.Activations.push_back(readActivations(r, a));
    for (const json& a : r.List(design, "algorithms", json::object()))
        s.Algorithms.push_back(readAlgorithm(r, a));
    // Two entries of one algorithm get their place as a suffix, to keep their folders apart.
    for (std::size_t i = 0; i < s.Algorithms.size(); ++i)
        for (std::size_t k = i + 1; k < s.Algorithms.size(); ++k)
            if (s.Algorithms[k].Label == s.Algorithms[i].Label)
                s.Algorithms[k].Label += "." + std::to_string(k + 1);
    s.WeightSeeds = readSeeds(r, design, "weightSeeds");
    s.SplitSeeds = readSeeds(r, design, "splitSeeds");
    if (design.contains("folds")) {
        s.Folds = int(r.Whole(design["folds"], "folds", 0, kMaxFolds));
        if (s.Folds == 1)
            r.Refuse("\"folds\" must be 0 (no cross-validation) or at least 2");
    }
    if (design.contains("validation"))
        s.Validation = r.Value(design["validation"], "validation");
    if (design.contains("test")) {
        s.Test = r.Value(design["test"], "test");
        if (s.Folds > 0)
            r.Refuse("\"test\" and \"folds\" cannot go together: each fold is in turn the test part");
    }
    return s;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

std::string newCommand(const std::string& program, const TSweepRun& run, const std::string& start)
{
    return ShellQuoted(program) + " new " + run.Shape + " --hidden " + run.Hidden + " --output " + run.Output
           + " --seed " + std::to_string(run.WeightSeed) + " --out " + ShellQuoted(start);
}

std::string trainCommand(const std::string& program, const TSweepDesign& design, const TSweepAlgorithm& algorithm,
                         const TSweepRun& run, const std::string& start)
{
    std::string line = ShellQuoted(program) + " train " + ShellQuoted(start) + " " + ShellQuoted(design.Data);
    if (design.Outputs > 0)
        line += " --outputs " + std::to_string(design.Outputs);
    line += " --algorithm " + std::to_string(algorithm.Code) + " --seed " + std::to_string(run.SplitSeed);
    if (!design.Validation.empty())
        line += " --validation " + design.Validation;
    if (!design.Test.empty())
        line += " --test " + design.Test;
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

}  // namespace

std::vector<TSweepRun> PlanSweep(const TSweepDesign& design, const std::string& folder, const std::string& program)
{
    std::vector<TSweepRun> runs;
    std::vector<int> folds = {0};  // 0: the run has no folds
    if (design.Folds > 0) {
        folds.resize(std::size_t(design.Folds));
        std::iota(folds.begin(), folds.end(), 1);
    }
    for (const std::string& shape : design.Shapes)
        for (const auto& [hidden, output] : design.Activations)
            for (const TSweepAlgorithm& algorithm : design.Algorithms)
                for (std::uint32_t weightSeed : design.WeightSeeds)
                    for (std::uint32_t splitSeed : design.SplitSeeds)
                        for (int fold : folds) {
                            TSweepRun run;
                            run.Shape = shape;
                            run.Hidden = hidden;
                            run.Output = output;
                            run.Algorithm = algorithm.Label;
                            run.AlgorithmCode = algorithm.Code;
                            run.WeightSeed = weightSeed;
                            run.SplitSeed = splitSeed;
                            run.Fold = fold;
                            run.Folds = design.Folds;
                            run.Name = shape + "_" + hidden + "-" + output + "_" + algorithm.Label + "_w"
                                       + std::to_string(weightSeed) + "_s" + std::to_string(splitSeed);
                            if (fold > 0)
                                run.Name += "_f" + std::to_string(fold) + "of" + std::to_string(design.Folds);
                            run.Folder = folder + "/runs/" + run.Name;
                            run.Network = run.Folder + "/network.crv";
                            run.Record = run.Folder + "/record.json";
                            const std::string start = run.Folder + "/start.crv";
                            run.Command = newCommand(program, run, start) + " && "
                                          + trainCommand(program, design, algorithm, run, start);
                            runs.push_back(std::move(run));
                        }
    return runs;
}

std::string SweepRunJson(const TSweepRun& run)
{
    json j = {{"name", run.Name},
              {"shape", run.Shape},
              {"hidden", run.Hidden},
              {"output", run.Output},
              {"algorithm", run.Algorithm},
              {"algorithmCode", run.AlgorithmCode},
              {"weightSeed", run.WeightSeed},
              {"splitSeed", run.SplitSeed},
              {"command", run.Command}};
    if (run.Folds > 0) {
        j["fold"] = run.Fold;
        j["folds"] = run.Folds;
    }
    return j.dump(2) + "\n";
}
