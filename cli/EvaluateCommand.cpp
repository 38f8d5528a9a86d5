#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cli/CliInput.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/OutputsApart.h"
#include "data/NumberText.h"
#include "engine/Errors.h"
#include "files/EncodedTable.h"
#include "files/Sha256.h"
#include "files/TextDataset.h"
#include "training/Confusion.h"
#include "training/Predictions.h"
#include "training/RunRecord.h"
#include "training/RunSetup.h"

namespace {

[[noreturn]] void badInput(const std::string& message) { throw CliError(kExitBadInput, message); }

TRunRecord readRunRecord(const std::string& fileName)
{
    TRunRecord record;
    std::string reason;
    if (!ParseRunRecord(ReadRecordFile(fileName), record, reason))
        badInput(fileName + ": " + reason);
    return record;
}

// The run's part is only the run's when the data is read as the run read
// it: the same bytes, the same target columns, the same reading of text.
TTextReading recordedReading(const TEvaluateOptions& options, const std::vector<std::uint8_t>& data,
                             const TRunRecord& run)
{
    const auto refuse = [&](const std::string& option) {
        throw CliError(kExitBadArguments, "The run read its data without " + option
                                              + "; --record reads the data as the run did: leave " + option + " out");
    };
    if (options.Classes && !run.DataClasses)
        refuse("--classes");
    if (options.SkipBadRows && !run.DataSkipBadRows)
        refuse("--skip-bad-rows");
    if (options.Outputs >= 0 && run.DataOutputs >= 0 && options.Outputs != run.DataOutputs)
        throw CliError(kExitBadArguments, "The run read its data with --outputs " + std::to_string(run.DataOutputs)
                                              + "; --record reads the data as the run did: leave --outputs out");
    if (Sha256Hex(data) != run.DataSha256)
        badInput(options.Data + " is not the data the run used: its SHA-256 differs from the record's");
    return {run.DataClasses, run.DataSkipBadRows};
}

// The patterns the run held out as the part, in the data's order.
std::vector<int> recordedPart(const std::string& part, const TRunRecord& run, int patterns)
{
    const bool ownValidation = !run.ValidationFileSha256.empty();
    const bool ownTest = !run.TestFileSha256.empty();
    if ((part == "validation" && ownValidation) || (part == "test" && ownTest))
        badInput("The run's " + part + " part was a file of its own (--" + part + "-file): evaluate that file");
    const TSplitIndices split = RunSplitIndices(patterns, run.Settings, ownValidation, ownTest);
    const std::vector<int>& chosen = part == "training" ? split.Training : part == "validation" ? split.Validation : split.Test;
    if (chosen.empty())
        badInput("The run held out no " + part + " part (--" + part + " 0)");
    return chosen;
}

std::string headerLine(int outputs, bool targets)
{
    std::string line;
    auto names = [&](const char* stem) {
        for (int j = 1; j <= outputs; ++j)
            line += (line.empty() ? "" : ",") + std::string(stem) + std::to_string(j);
    };
    names("output");
    if (targets) {
        names("target");
        names("error");
    }
    return line + "\n";
}

// The classes' names as fields: the network's own, or their numbers.
std::vector<std::string> classFields(const TNeuroNet& net)
{
    std::vector<std::string> fields;
    for (int j = 0; j < net.OutputCount(); ++j)
        fields.push_back(net.ClassNames.size() == std::size_t(net.OutputCount()) ? CsvField(net.ClassNames[std::size_t(j)])
                                                                                 : std::to_string(j + 1));
    return fields;
}

std::string joined(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "" : ",") + field;
    return line;
}

// Pattern p's outputs; an error when the network could not answer it.
std::span<const double> answerOf(const TPartOutputs& outputs, int p)
{
    if (!outputs.Answered[std::size_t(p)])
        throw CliError(kExitUnstable, "Pattern " + std::to_string(p + 1) + ": Overflow while evaluating the outputs!");
    return {outputs.Row(p), std::size_t(outputs.Outputs)};
}

// A classifier's lines: its outputs under the classes' names, the class it
// predicts and, when the data has targets, the pattern's own.
std::string classLines(const TNeuroNet& net, const TPatterns& patterns, const TPartOutputs& outputs)
{
    const std::vector<std::string> names = classFields(net);
    std::string text = joined(names) + ",predicted" + (patterns.HasTargets ? ",target" : "") + "\n";
    for (int p = 0; p < patterns.Rows.PatternCount(); ++p) {
        const std::span<const double> answer = answerOf(outputs, p);
        std::string line;
        for (double o : answer)
            line += (line.empty() ? "" : ",") + ShortestText(o);
        line += "," + names[std::size_t(LargestIndex(answer))];
        if (patterns.HasTargets)
            line += "," + names[std::size_t(LargestIndex(patterns.Rows.Targets(p)))];
        text += line + "\n";
    }
    return text;
}

// The confusion matrix: a row for each true class, a column for each
// predicted one, headed by the classes' names.
std::string confusionTable(const TNeuroNet& net, const TPatterns& patterns, const TPartOutputs& outputs)
{
    if (!patterns.HasTargets)
        throw CliError(kExitBadInput, "--confusion needs the data's classes: the data has no target columns");
    const TConfusion confusion = ConfusionOf(outputs, patterns.Rows);
    // Patterns the network could not answer get a column of their own, there only when there are some.
    const bool unanswered = confusion.Unanswered() > 0;
    const std::vector<std::string> names = classFields(net);
    std::string text = "true\\predicted," + joined(names) + (unanswered ? ",no answer" : "") + "\n";
    for (int t = 0; t < confusion.Classes(); ++t) {
        text += names[std::size_t(t)];
        for (int p = 0; p < confusion.Classes(); ++p)
            text += "," + std::to_string(confusion.Count(t, p));
        if (unanswered)
            text += "," + std::to_string(confusion.Unanswered(t));
        text += "\n";
    }
    return text;
}

}  // namespace

// One line per pattern: the outputs in the user's units, then, when the data
// has them, the targets and the errors target - output; for a classifier the
// outputs, the predicted class and the target class. The whole text is
// made before anything is written, so an overflow leaves no partial result.
// A run's part is answered in the arithmetic the run trained with, so its
// lines are the outputs the run measured.
int RunEvaluate(const TEvaluateOptions& options)
{
    CheckOutputsApartFromInputs({{"--out", options.Out}},
                                {{"the network", options.Network}, {"the data", options.Data}, {"--record", options.Record}});
    std::unique_ptr<TNeuroNet> net = ReadNetworkArgument(options.Network);
    const std::shared_ptr<TThreadPool> pool = MakeThreadPool(0);
    net->SetThreadPool(pool);
    std::optional<TRunRecord> run;
    if (!options.Record.empty())
        run = readRunRecord(options.Record);
    // Read once: the bytes checked against the record are the bytes evaluated.
    const std::vector<std::uint8_t> data = ReadWholeFile(options.Data, UINT64_MAX, "The file is larger than the memory");
    TTextReading reading = run ? recordedReading(options, data, *run) : TTextReading{options.Classes, options.SkipBadRows};
    reading.StrictCategories = options.StrictCategories;
    TPatterns patterns = PatternsFromBytes(options.Data, data, run ? run->DataOutputs : options.Outputs, *net, reading);
    FillGaps(net->InputEncoding, patterns.Rows);
    if (run) {
        std::vector<std::string> classNames = std::move(patterns.Rows.ClassNames);
        patterns.Rows = SelectRows(patterns.Rows, recordedPart(options.Part, *run, patterns.Rows.PatternCount()));
        patterns.Rows.ClassNames = std::move(classNames);
    }
    const TDatasetRows& rows = patterns.Rows;
    if (options.Confusion && !net->Classifies())
        throw CliError(kExitBadArguments, "--confusion needs a network that classifies: a softmax output layer "
                                          "or named classes");
    if (options.Confusion && !patterns.HasTargets)
        throw CliError(kExitBadInput, "--confusion needs the data's classes: the data has no target columns");
    const TPartOutputs outputs
        = PartOutputs(*net, rows, run ? ArithmeticFor(run->Settings.Algorithm) : TArithmetic::Extended);
    if (options.Confusion) {
        WriteResult(options.Out, confusionTable(*net, patterns, outputs));
        return kExitOk;
    }
    if (net->Classifies()) {
        WriteResult(options.Out, classLines(*net, patterns, outputs));
        return kExitOk;
    }
    std::string text = headerLine(net->OutputCount(), patterns.HasTargets);
    for (int p = 0; p < rows.PatternCount(); ++p) {
        const std::span<const double> answer = answerOf(outputs, p);
        std::string line;
        for (double o : answer)
            line += (line.empty() ? "" : ",") + ShortestText(o);
        if (patterns.HasTargets) {
            const auto targets = rows.Targets(p);
            for (double t : targets)
                line += "," + ShortestText(t);
            for (std::size_t j = 0; j < targets.size(); ++j)
                line += "," + ShortestText(double(static_cast<Extended>(targets[j]) - answer[j]));
        }
        text += line + "\n";
    }
    WriteResult(options.Out, text);
    return kExitOk;
}
