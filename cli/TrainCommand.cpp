#include "cli/TrainCommand.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <optional>
#include <tuple>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/CliInput.h"
#include "cli/CliOutput.h"
#include "cli/ExitCode.h"
#include "cli/OutputsApart.h"
#include "data/NumberText.h"
#include "files/FileAccess.h"
#include "files/NetFile.h"
#include "engine/NetworkShape.h"
#include "files/Sha256.h"
#include "training/PartFile.h"
#include "training/RecordedRun.h"
#include "training/Replay.h"
#include "training/RunSummary.h"
#include "training/RunSettings.h"

namespace {

// An input of a run, read once: the bytes that are hashed for the record are
// the bytes that are parsed, so a file replaced while a run starts cannot
// give the record the hash of another file.
struct TInputFile {
    std::string Name;
    std::vector<std::uint8_t> Bytes;
    std::string Sha256;  // empty when no file was named

    std::string_view Text() const { return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()}; }
};

TInputFile readInput(const std::string& name)
{
    TInputFile input{name, {}, {}};
    if (name.empty())
        return input;
    input.Bytes = ReadWholeFile(name, UINT64_MAX, "The file is larger than the memory");
    input.Sha256 = Sha256Hex(input.Bytes);
    return input;
}

struct TRunInputs {
    TInputFile Network, Data, ValidationFile, TestFile;
};

TRunInputs readInputs(const std::string& network, const std::string& data, const std::string& validationFile,
                      const std::string& testFile)
{
    return {readInput(network), readInput(data), readInput(validationFile), readInput(testFile)};
}

std::unique_ptr<TNeuroNet> decodeNetwork(const TInputFile& input)
{
    std::unique_ptr<TNeuroNet> net = DecodeNetFile(input.Bytes);
    if (!net)
        throw CliError(kExitBadInput, input.Name + ": not a network file this program can read");
    return net;
}

TDatasetRows decodeDataset(const TInputFile& input, const TNeuroNet& net)
{
    TDatasetRows rows;
    std::string reason;
    if (DecodeDatasetRows(input.Bytes, rows, reason) != DatasetReadResult::Loaded)
        throw CliError(kExitBadInput, FileErrorMessage("read", input.Name, reason));
    CheckDatasetRows(rows, input.Name, net);
    return rows;
}

// The training set as the workbench reads it: a dataset file as Start reads
// one, text as the editor imports it. For text, outputs (its target columns,
// < 0 for the network's) becomes the count the text was read with.
TDatasetRows loadTrainingSet(const TInputFile& data, int& outputs, TNeuroNet& net, const TTextReading& reading)
{
    TDatasetRows rows;
    bool loaded = false;
    if (IsDatasetFile(data.Name, data.Bytes)) {
        RequireTextForReading(data.Name, reading);
        rows = decodeDataset(data, net);
        loaded = net.BeginTraining();
    } else {
        TMatrix inputs, targets;
        std::vector<std::string> classNames;
        MatricesFromText(data.Name, data.Text(), outputs, net, inputs, targets, classNames, reading);
        outputs = classNames.empty() ? targets.Cols() : 1;
        if (inputs.Cols() != net.InputCount() || targets.Cols() != net.OutputCount())
            throw CliError(kExitBadInput, data.Name + " - " + IncompatibleSizesText(inputs.Cols(), targets.Cols(),
                                                                                      net.InputCount(), net.OutputCount()));
        loaded = LoadTrainingSet(inputs, targets, net, rows);
        if (loaded)
            rows.ClassNames = std::move(classNames);
    }
    if (!loaded)
        throw CliError(kExitBadInput, data.Name + ": holds no pattern");
    AdoptClassNames(net, rows);
    return rows;
}

// A validation or test file is read once the training set has given the
// network its class names, so that its labels are matched to them, and as
// the training set's text is read, so that one --classes serves all three.
TDatasetRows loadPart(const TInputFile& input, const TNeuroNet& net, const TTextReading& reading)
{
    if (input.Name.empty())
        return {};
    const TPartReading partReading{reading.SkipBadRows ? TBadLines::Skip : TBadLines::Refuse,
                                   reading.Classes ? TLastColumn::Labels : TLastColumn::ByContent};
    std::string leftOut;
    TDatasetRows rows = DecodePartRows(input.Name, input.Bytes, net, partReading, &leftOut);
    if (!leftOut.empty())
        std::fprintf(stderr, "corvalith-cli: %s: %s\n", input.Name.c_str(), leftOut.c_str());
    return rows;
}

// One line on standard error, rewritten in place, about four times a second.
class ProgressLine {
public:
    ProgressLine(bool shown, int limit) : shown_(shown), limit_(limit), start_(Clock::now()), last_(start_) {}
    ~ProgressLine()
    {
        if (written_)
            std::fputc('\n', stderr);
    }

    void Update(int epoch, double epochMaxError)
    {
        if (!shown_)
            return;
        const auto now = Clock::now();
        if (now - last_ < std::chrono::milliseconds(250))
            return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = epoch / seconds;
        std::string line = "epoch " + std::to_string(epoch) + "  largest error " + FormatGeneral(100.0L * epochMaxError)
                           + " %  " + std::to_string(long(rate)) + " epochs/s";
        if (limit_ > epoch && rate > 0)
            line += "  time left " + std::to_string(long((limit_ - epoch) / rate)) + " s";
        std::fprintf(stderr, "\r%-100s", line.c_str());
        written_ = true;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    int limit_;
    Clock::time_point start_, last_;
    bool written_ = false;
};

struct Trained {
    std::unique_ptr<TNeuroNet> Net;
    TRunRecord Record;
    bool Overflowed = false;
    // Each epoch's training and validation error, for the log.
    std::vector<double> TrainingMse, ValidationMse;
};

// What a train run is asked besides its settings.
struct TRunWishes {
    bool Quiet = false;
    bool KeepEpochErrors = false;
    bool LogEveryEpoch = false;
    bool AutoValidation = false;  // choose the validation part by the data's size
    bool AutoRefit = false;       // refit as RefitByDefault says
    bool Stoppable = false;       // an interrupt (TStopOnSignal) stops the run and keeps its outputs
    bool StrictCategories = false;
};

// The first interrupt or termination asks the run to stop after its epoch;
// the handler then steps aside, so a second one ends the program at once. A
// lock-free atomic, as the handler may run on any of the run's threads.
std::atomic<int> stopAsked{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void askToStop(int)
{
    stopAsked.store(1, std::memory_order_relaxed);
}

// A signal the program was started to ignore (a background job's) stays ignored.
void catchUnlessIgnored(int signal, struct sigaction& previous)
{
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = askToStop;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

class TStopOnSignal {
public:
    TStopOnSignal()
    {
        stopAsked.store(0);
        catchUnlessIgnored(SIGINT, interrupt_);
        catchUnlessIgnored(SIGTERM, terminate_);
    }
    ~TStopOnSignal()
    {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGTERM, &terminate_, nullptr);
    }
    TStopOnSignal(const TStopOnSignal&) = delete;
    TStopOnSignal& operator=(const TStopOnSignal&) = delete;

private:
    struct sigaction interrupt_ {};
    struct sigaction terminate_ {};
};

// The run as the setup dialog's Start makes it, from the files on the command
// line. compare, when given, sees every epoch's error and stops the run by
// returning false.
Trained train(const TRunInputs& inputs, int outputs, const TRunRecord& settings, const TRunWishes& wishes,
              const std::function<bool(int, double)>& compare = {})
{
    const bool quiet = wishes.Quiet;
    Trained t{decodeNetwork(inputs.Network), settings, false, {}, {}};
    t.Record.Version = CORVALITH_VERSION;
    t.Record.NetworkSha256 = inputs.Network.Sha256;
    t.Record.NetworkShape = ShapeText(*t.Net);
    t.Record.DataSha256 = inputs.Data.Sha256;
    // Text: its target columns, as loadTrainingSet resolves them below.
    t.Record.DataOutputs = IsDatasetFile(inputs.Data.Name, inputs.Data.Bytes) ? -1 : outputs;
    t.Record.ValidationFileSha256 = inputs.ValidationFile.Sha256;
    t.Record.TestFileSha256 = inputs.TestFile.Sha256;
    const TTextReading reading{t.Record.DataClasses, t.Record.DataSkipBadRows, wishes.StrictCategories};
    TDatasetRows rows = loadTrainingSet(inputs.Data, t.Record.DataOutputs, *t.Net, reading);
    TDatasetRows validation = loadPart(inputs.ValidationFile, *t.Net, reading);
    TDatasetRows test = loadPart(inputs.TestFile, *t.Net, reading);
    ResolveRunParts(t.Record.Settings, rows.PatternCount(), validation.PatternCount() != 0, wishes.AutoValidation,
                    wishes.AutoRefit);
    ProgressLine progress(!quiet && isatty(STDERR_FILENO), settings.Settings.MaxIterations);
    TMatrix errors;
    int stopState = kRunning;
    TRunListeners listeners;
    listeners.KeepEpochErrors = wishes.KeepEpochErrors;
    listeners.MeasureTraining = wishes.LogEveryEpoch;
    listeners.Started = [&](const TTrainingRun& run) {
        const int asked = settings.Settings.Threads;
        if (asked > 0 && run.Threads() < asked)
            std::fprintf(stderr, "corvalith-cli: the system started only %d of the %d threads asked for\n",
                         run.Threads(), asked);
    };
    listeners.StopAsked = [&] { return wishes.Stoppable && stopAsked.load(std::memory_order_relaxed); };
    listeners.EpochDone = [&](const TTrainingRun& run) {
        progress.Update(run.Iterations(), run.EpochMaxError());
        if (wishes.LogEveryEpoch) {
            t.TrainingMse.push_back(run.TrainingMse());
            t.ValidationMse.push_back(run.ValidationMse());
        }
        if (wishes.Stoppable && stopAsked.load(std::memory_order_relaxed))
            stopState = kStoppedByUser;
        if (compare && !compare(run.Iterations(), run.EpochMaxError()))
            stopState = kStoppedByUser;
    };
    try {
        t.Overflowed = RunAndRecord(*t.Net, rows, errors, t.Record, stopState, std::move(validation), std::move(test),
                                    listeners);
    } catch (...) {
        FreeTrainingSet(*t.Net, rows);
        throw;
    }
    FreeTrainingSet(*t.Net, rows);
    return t;
}

// One line per epoch: the mean squared errors in the data's units of the
// network the epoch ended with, as the summary gives them (empty for a part
// the run does not have), and the largest relative error its pass measured.
std::string epochLog(const Trained& t)
{
    const auto number = [](double value) { return std::isnan(value) ? std::string() : ShortestText(value); };
    std::string text = "epoch,training_mse,validation_mse,largest_relative_error\n";
    const std::vector<double>& errors = t.Record.EpochErrors;
    text.reserve(text.size() + 80 * errors.size());
    for (std::size_t e = 0; e < errors.size(); ++e) {
        text += std::to_string(e + 1) + ",";
        text += (e < t.TrainingMse.size() ? number(t.TrainingMse[e]) : std::string()) + ",";
        text += (e < t.ValidationMse.size() ? number(t.ValidationMse[e]) : std::string()) + ",";
        text += ShortestText(errors[e]) + "\n";
    }
    return text;
}

std::string summary(const TRunRecord& r)
{
    std::string text = r.Outcome + " after " + std::to_string(r.Epochs) + " epochs.";
    if (r.RefitEpochs >= 0)
        text += " Refit on " + std::to_string(r.RefitPatterns) + " patterns for " + std::to_string(r.RefitEpochs)
                + " epochs.";
    const std::tuple<const char*, double, double> parts[] = {{"training", r.TrainingMse, r.TrainingUnexplained},
                                                             {"validation", r.ValidationMse, r.ValidationUnexplained},
                                                             {"test", r.TestMse, r.TestUnexplained}};
    // Four digits read at a glance; the record keeps every digit.
    const auto shown = [](double value) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.4g", value);
        return std::string(digits);
    };
    for (const auto& [name, mse, unexplained] : parts) {
        if (std::isnan(mse))
            continue;
        text += std::string(" Mean squared error, ") + name + ": " + shown(mse);
        if (!std::isnan(unexplained))
            text += " (unexplained variance " + shown(unexplained) + " %)";
        text += ".";
    }
    const std::tuple<const char*, double, double> accuracies[] = {
        {"training", r.TrainingAccuracy, r.TrainingBalancedAccuracy},
        {"validation", r.ValidationAccuracy, r.ValidationBalancedAccuracy},
        {"test", r.TestAccuracy, r.TestBalancedAccuracy}};
    for (const auto& [name, accuracy, balanced] : accuracies) {
        if (std::isnan(accuracy))
            continue;
        text += std::string(" Accuracy, ") + name + ": " + shown(100 * accuracy) + " %";
        if (!std::isnan(balanced))
            text += " (balanced " + shown(100 * balanced) + " %)";
        text += ".";
    }
    const std::pair<const char*, double> logLosses[] = {
        {"training", r.TrainingLogLoss}, {"validation", r.ValidationLogLoss}, {"test", r.TestLogLoss}};
    for (const auto& [name, logLoss] : logLosses)
        if (!std::isnan(logLoss))
            text += std::string(" Log-loss, ") + name + ": " + shown(logLoss) + ".";
    return text + "\n";
}

}  // namespace

namespace {

// A whole number of the text, blanks around it allowed; none when it is not
// one or does not fit an int.
std::optional<int> wholeNumber(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "3/5": fold 3 of 5; the range is checked with the other settings.
void readFold(const std::string& text, TTrainingSettings& settings)
{
    const std::size_t slash = text.find('/');
    const std::optional<int> fold = slash == std::string::npos ? std::nullopt : wholeNumber(std::string_view(text).substr(0, slash));
    const std::optional<int> folds = slash == std::string::npos ? std::nullopt : wholeNumber(std::string_view(text).substr(slash + 1));
    if (!fold || !folds)
        throw CliError(kExitBadArguments, "--fold must be k/K, such as 2/5 (fold 2 of 5), not " + text);
    settings.Fold = *fold;
    settings.Folds = *folds;
}

std::vector<TNamedFile> inputsOf(const TTrainOptions& options)
{
    return {{"the network", options.Network}, {"the data", options.Data},
            {"--validation-file", options.ValidationFile}, {"--test-file", options.TestFile}};
}

// Before anything is read: outputs apart from each other, writable, and
// none of them an input.
void checkOutputs(const TTrainOptions& options)
{
    CheckOutputs({{"--out", options.Out}, {"--record", options.Record}, {"--log", options.Log}});
    CheckOutputsApartFromInputs({{"--out", options.Out}, {"--record", options.Record}, {"--log", options.Log}},
                                inputsOf(options));
}

bool unsaid(const CLI::Option* option)
{
    return option && option->count() == 0;
}

void applyAlgorithmDefaults(const TTrainOptions& options, TTrainingSettings& settings)
{
    if (unsaid(options.IterationsOption))
        settings.MaxIterations = DefaultIterations(settings.Algorithm);
    if (unsaid(options.WeightDecayOption))
        settings.WeightDecay = DefaultWeightDecay(settings.Algorithm);
}

// One run on inputs read before, when given; what it left is in record.
int trainOnce(const TTrainOptions& options, const TRunInputs* readBefore, TRunRecord& record)
{
    TRunRecord run = options.Run;
    applyAlgorithmDefaults(options, run.Settings);
    if (!options.Fold.empty())
        readFold(options.Fold, run.Settings);
    TRunWishes wishes;
    wishes.Quiet = options.Quiet;
    wishes.StrictCategories = options.StrictCategories;
    wishes.KeepEpochErrors = !options.Record.empty() || !options.Log.empty();
    wishes.LogEveryEpoch = !options.Log.empty();
    wishes.Stoppable = true;
    wishes.AutoValidation = options.ValidationOption && options.ValidationOption->count() == 0;
    wishes.AutoRefit = options.RefitOption && options.RefitOption->count() == 0;
    if (const std::optional<TSettingProblem> problem = FindOptionProblem(run))
        throw CliError(kExitBadArguments, OptionProblemText(*problem));
    checkOutputs(options);
    std::optional<TRunInputs> readNow;
    if (!readBefore)
        readNow = readInputs(options.Network, options.Data, options.ValidationFile, options.TestFile);
    const TRunInputs& inputs = readBefore ? *readBefore : *readNow;
    Trained t = train(inputs, options.Outputs, run, wishes);
    const std::vector<std::uint8_t> network = EncodeNetFile(*t.Net);
    WriteOutputs({{options.Out, [&] { return std::string(network.begin(), network.end()); }},
                  {options.Record, [&] { return RunRecordJson(t.Record); }},
                  {options.Log, [&] { return epochLog(t); }}});
    // With an output on the standard output the summary goes to the error output.
    const bool standardOutputTaken = options.Out == "-" || options.Record == "-" || options.Log == "-";
    if (!options.Quiet)
        std::fputs(summary(t.Record).c_str(), standardOutputTaken ? stderr : stdout);
    if (t.Overflowed)
        std::fputs("Overflow while evaluating the outputs!\n", stderr);
    record = t.Record;
    return t.Record.StopState == kUnstable ? kExitUnstable : kExitOk;
}


// name with "-fold3" before its extension: net.crv, net-fold3.crv.
std::string foldFileName(const std::string& name, int fold)
{
    if (name.empty())
        return name;
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    const std::size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : name.size();
    return name.substr(0, at) + "-fold" + std::to_string(fold) + name.substr(at);
}

std::string meanAndDeviation(const std::vector<double>& values)
{
    const auto [mean, deviation] = MeanAndDeviation(values);
    char text[64];
    std::snprintf(text, sizeof text, "%.4g +- %.4g", mean, deviation);
    return text;
}

// What each part measured in every fold that measured it.
struct TFoldFigures {
    std::vector<double> Parts[3];  // training, validation, test

    void Add(double training, double validation, double test)
    {
        const double measured[] = {training, validation, test};
        for (int part = 0; part < 3; ++part)
            if (!std::isnan(measured[part]))
                Parts[part].push_back(measured[part]);
    }

    // ": training 0.01 +- 0.002, test ..." of the parts that more than one
    // fold measured; empty when none did.
    std::string Text(double scale) const
    {
        static const char* const names[] = {"training", "validation", "test"};
        std::string text;
        for (int part = 0; part < 3; ++part) {
            if (Parts[part].size() < 2)
                continue;
            std::vector<double> scaled = Parts[part];
            for (double& value : scaled)
                value *= scale;
            text += std::string(text.empty() ? ": " : ", ") + names[part] + " " + meanAndDeviation(scaled);
        }
        return text;
    }
};

// Every fold in turn, each run's outputs named for its fold, then each
// part's error over the folds, and a classifier's accuracy and log-loss.
int trainFolds(const TTrainOptions& options)
{
    if (options.Folds < 2 || options.Folds > kMaxFolds)
        throw CliError(kExitBadArguments, "--folds must be a whole number from 2 to " + std::to_string(kMaxFolds));
    if (!options.Fold.empty())
        throw CliError(kExitBadArguments, "--folds runs every fold: leave --fold out");
    for (const std::string* output : {&options.Out, &options.Record, &options.Log})
        if (*output == "-")
            throw CliError(kExitBadArguments, "--folds writes a file for each fold: name files, not -");
    std::vector<TTrainOptions> folds;
    for (int k = 1; k <= options.Folds; ++k) {
        TTrainOptions one = options;
        one.Folds = 0;
        one.Fold = std::to_string(k) + "/" + std::to_string(options.Folds);
        one.Out = foldFileName(options.Out, k);
        one.Record = foldFileName(options.Record, k);
        one.Log = foldFileName(options.Log, k);
        checkOutputs(one);
        folds.push_back(std::move(one));
    }
    // Every fold starts from the same bytes, whatever the folds before it wrote.
    const TRunInputs inputs = readInputs(options.Network, options.Data, options.ValidationFile, options.TestFile);
    int status = kExitOk;
    TFoldFigures errors, accuracies, logLosses;
    for (int k = 1; k <= options.Folds; ++k) {
        const TTrainOptions& one = folds[std::size_t(k - 1)];
        if (!options.Quiet)
            std::printf("Fold %d of %d: ", k, options.Folds);
        std::fflush(stdout);
        TRunRecord record;
        if (trainOnce(one, &inputs, record) != kExitOk)
            status = kExitUnstable;
        errors.Add(record.TrainingMse, record.ValidationMse, record.TestMse);
        accuracies.Add(record.TrainingAccuracy, record.ValidationAccuracy, record.TestAccuracy);
        logLosses.Add(record.TrainingLogLoss, record.ValidationLogLoss, record.TestLogLoss);
        if (record.StopState == kStoppedByUser)
            return status;
    }
    if (!options.Quiet) {
        std::string text = "Over " + std::to_string(options.Folds) + " folds, mean squared error (mean +- deviation)"
                           + errors.Text(1) + ".";
        if (const std::string accuracy = accuracies.Text(100); !accuracy.empty())
            text += " Accuracy in percent" + accuracy + ".";
        if (const std::string logLoss = logLosses.Text(1); !logLoss.empty())
            text += " Log-loss" + logLoss + ".";
        std::puts(text.c_str());
    }
    return status;
}

}  // namespace

int RunTrain(const TTrainOptions& options)
{
    // Caught from the start and across folds, so an interrupt while the
    // inputs are read or between folds still lets the run end with its
    // epoch and write its outputs.
    const TStopOnSignal stopOnSignal;
    if (options.Folds != 0)
        return trainFolds(options);
    TRunRecord record;
    return trainOnce(options, nullptr, record);
}

int RunReplay(const TReplayOptions& options)
{
    TRunRecord recorded;
    std::string reason;
    if (!ParseRunRecord(ReadRecordFile(options.Record), recorded, reason))
        throw CliError(kExitBadInput, options.Record + ": " + reason);
    CheckReplayRecord(recorded, options.Record);
    const TRunInputs inputs = readInputs(options.Network, options.Data, options.ValidationFile, options.TestFile);
    const auto fileOf = [](const TInputFile& input) { return TReplayFile{input.Name, input.Sha256}; };
    CheckReplayInputs(recorded, fileOf(inputs.Network), fileOf(inputs.Data), fileOf(inputs.ValidationFile),
                      fileOf(inputs.TestFile));

    if (options.Threads >= 0)
        recorded.Settings.Threads = options.Threads;
    TReplayComparison comparison(recorded);
    TRunWishes wishes;
    wishes.Quiet = options.Quiet;
    const Trained t = train(inputs, recorded.DataOutputs, recorded, wishes,
                            [&](int epoch, double error) { return comparison.Epoch(epoch, error); });
    std::printf("%s\n", comparison.Verdict(t.Record).c_str());
    return comparison.Reproduced(t.Record) ? kExitOk : kExitNotReproduced;
}
