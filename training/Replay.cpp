/*
 * Replays a recorded training run from inputs already read into memory and judges whether it gave
 * the same network. ReplayRun first checks the record's settings and arithmetic, then matches each
 * input's SHA-256 against the record. It then decodes the starting network and reads the data
 * either as a dataset file or as text read the way the record says. Next it reads the validation
 * and test files, and trains through RunAndRecord with a TReplayComparison listening to every
 * epoch. The comparison sets the stop state as soon as an epoch's largest error differs, so a
 * replay that drifts ends there. The training set is freed whether the run returns or throws.
 */
#include "training/Replay.h"

#include <cmath>
#include <optional>

#include "data/NumberText.h"
#include "engine/Errors.h"
#include "engine/NetworkShape.h"
#include "files/FileAccess.h"
#include "files/NetFile.h"
#include "files/Sha256.h"
#include "files/EncodedTable.h"
#include "files/TextDataset.h"
#include "training/PartFile.h"
#include "training/RecordedRun.h"
#include "training/RunSettings.h"

namespace {

[[noreturn]] void badInput(const std::string& message)
{
    throw TError(TErrorKind::BadInput, message);
}

// An unnamed input gets an empty hash as well, so it matches a record whose hash for that role is
// empty, which is how CheckReplayInputs accepts a file the run never had.
TReplayFile fileOf(const TReplayInput& input)
{
    return {input.Name, input.Name.empty() ? std::string() : Sha256Hex(input.Bytes)};
}

std::string_view textOf(const TReplayInput& input)
{
    // A view over the bytes, not a copy: it is only good while input.Bytes lives unchanged.
    return {reinterpret_cast<const char*>(input.Bytes.data()), input.Bytes.size()};
}

// Text as train read it: the record's reading, its target columns, its
// labels in the order of the network's classes.
TDatasetRows textRows(const TReplayInput& data, const TRunRecord& recorded, TNeuroNet& net)
{
    // The size is checked before parsing, so an oversized text is refused with its own message
    // rather than a parse failure.
    if (const std::optional<std::string> tooLarge = TextSizeError(data.Name, data.Bytes.size()))
        badInput(*tooLarge);
    TTextTable table;
    std::string reason;
    // The handling of bad rows and of the last column both come from the record, and the input
    // cells from the network's encoding, so the table is cut the way the recorded run cut it.
    if (!ParseTextTable(textOf(data), table, reason, recorded.DataSkipBadRows ? TBadLines::Skip : TBadLines::Refuse, 2,
                        recorded.DataClasses ? TLastColumn::Labels : TLastColumn::ByContent,
                        InputCellsFor(net.InputEncoding)))
        badInput(FileErrorMessage("import", data.Name, reason));
    // A negative DataOutputs leaves the output count to the table and the network's output count.
    // The check below needs at least one output and at least one input column: a 3-column table
    // takes 1 or 2 outputs, never 0 or 3.
    const int outputs = recorded.DataOutputs < 0 ? NetworkOutputColumns(table, net.OutputCount()) : recorded.DataOutputs;
    if (outputs < 1 || outputs >= table.ColumnCount)
        badInput(data.Name + ": " + std::to_string(table.ColumnCount) + " columns cannot hold the inputs and "
                 + std::to_string(outputs) + " outputs");
    TMatrix inputs, targets;
    std::vector<std::string> classNames, unseen;
    // The network's class names are passed in, so text labels map onto its classes in its own
    // order.
    if (!SplitEncodedTable(table, outputs, net.InputEncoding, inputs, targets, classNames, reason, unseen, net.ClassNames))
        badInput(data.Name + ": " + reason);
    // Even a table that parsed must match the network's input and output counts exactly.
    if (inputs.Cols() != net.InputCount() || targets.Cols() != net.OutputCount())
        badInput(data.Name + " - "
                 + IncompatibleSizesText(inputs.Cols(), targets.Cols(), net.InputCount(), net.OutputCount()));
    TDatasetRows rows;
    if (!LoadTrainingSet(inputs, targets, net, rows))
        badInput(data.Name + ": holds no pattern");
    rows.ClassNames = std::move(classNames);
    return rows;
}

TDatasetRows trainingRows(const TReplayInput& data, const TRunRecord& recorded, TNeuroNet& net)
{
    TDatasetRows rows;
    // Whatever IsDatasetFile does not recognise from the name and bytes is read as text.
    if (!IsDatasetFile(data.Name, data.Bytes)) {
        rows = textRows(data, recorded, net);
    } else {
        std::string reason;
        if (DecodeDatasetRows(data.Bytes, rows, reason) != DatasetReadResult::Loaded)
            badInput(FileErrorMessage("read", data.Name, reason));
        // A decoded dataset is checked against the network, and a false from BeginTraining is
        // reported as a set with no pattern, as a false from LoadTrainingSet is on the text path.
        CheckDatasetRows(rows, data.Name, net);
        if (!net.BeginTraining())
            badInput(data.Name + ": holds no pattern");
    }
    // Both paths end with the network taking the rows' class names.
    AdoptClassNames(net, rows);
    return rows;
}

TDatasetRows partRows(const TReplayInput& input, const TNeuroNet& net, const TRunRecord& recorded)
{
    // An unnamed part gives empty rows; their pattern count of 0 is what later tells
    // ResolveRunParts there is no validation file.
    if (input.Name.empty())
        return {};
    const TPartReading reading{recorded.DataSkipBadRows ? TBadLines::Skip : TBadLines::Refuse,
                               recorded.DataClasses ? TLastColumn::Labels : TLastColumn::ByContent};
    // TError passes unchanged; any other runtime_error from decoding becomes BadInput with its
    // message.
    try {
        return DecodePartRows(input.Name, input.Bytes, net, reading);
    } catch (const TError&) {
        throw;
    } catch (const std::runtime_error& error) {
        badInput(error.what());
    }
}

}  // namespace

// Raises BadInput prefixed with recordName: first for a setting out of range, then for the text of
// ReplayRefusal, which is empty when the record's arithmetic is the one this build uses.
void CheckReplayRecord(const TRunRecord& recorded, const std::string& recordName)
{
    if (const std::optional<TSettingProblem> problem = FindSettingProblem(recorded))
        badInput(recordName + ": " + OptionProblemText(*problem));
    if (const std::string refusal = ReplayRefusal(recorded); !refusal.empty())
        badInput(recordName + ": " + refusal);
}

void CheckReplayInputs(const TRunRecord& recorded, const TReplayFile& network, const TReplayFile& data,
                       const TReplayFile& validationFile, const TReplayFile& testFile)
{
    // Holds references to the arguments and the record, so the table only lives within this call.
    struct TUsed {
        const TReplayFile& File;
        const std::string& Hash;
        const char* Role;
        const char* Option;  // how a missing one is named
    };
    const TUsed used[] = {{network, recorded.NetworkSha256, "starting network", "the network argument"},
                          {data, recorded.DataSha256, "data", "the data argument"},
                          {validationFile, recorded.ValidationFileSha256, "validation file", "--validation-file"},
                          {testFile, recorded.TestFileSha256, "test file", "--test-file"}};
    // A file passes when its hash equals the record's, including both empty. Otherwise the three
    // refusals tell apart a role the run had but nobody named, a file named for a role the run
    // lacked, and a named file whose bytes differ.
    for (const TUsed& u : used) {
        if (u.File.Sha256 == u.Hash)
            continue;
        if (u.File.Name.empty())
            badInput(std::string("The run had a ") + u.Role + " of its own: name it with " + u.Option);
        if (u.Hash.empty())
            badInput(u.File.Name + ": the run had no " + u.Role + " of its own; leave " + u.Option + " out");
        badInput(u.File.Name + " is not the " + u.Role + " the run used: its SHA-256 differs from the record's");
    }
}

bool TReplayComparison::Epoch(int epoch, double error)
{
    // Epochs are counted from 1, so epoch 1 is EpochErrors[0].
    const std::size_t e = std::size_t(epoch) - 1;
    const std::vector<double>& recorded = recorded_.EpochErrors;
    // Doubles must be exactly equal, or both NaN, since NaN never compares equal to itself. An
    // epoch past the end of the recorded list always counts as different.
    const bool same = e < recorded.size() && (recorded[e] == error || (std::isnan(recorded[e]) && std::isnan(error)));
    // Only the first difference is kept, with the replayed error, for Verdict to report.
    if (!same && firstDifference_ == 0) {
        firstDifference_ = epoch;
        replayed_ = error;
    }
    // Also false at the epoch where a person stopped the recorded run: a record of 40 epochs
    // stopped by the user gives false at epoch 40, so the replay stops at 40 too.
    return same && !(recorded_.StopState == kStoppedByUser && epoch >= recorded_.Epochs);
}

bool TReplayComparison::Reproduced(const TRunRecord& replayed) const
{
    // A replay counts only with no differing epoch, the same epoch count and the same hash of the
    // encoded resulting network.
    return firstDifference_ == 0 && replayed.Epochs == recorded_.Epochs
           && replayed.ResultSha256 == recorded_.ResultSha256;
}

std::string TReplayComparison::Verdict(const TRunRecord& replayed) const
{
    if (firstDifference_ != 0) {
        const std::size_t e = std::size_t(firstDifference_) - 1;
        // An epoch the record never had shows as "(no such epoch)" in place of its recorded error.
        return "Not reproduced: epoch " + std::to_string(firstDifference_) + " differs, its largest relative error was "
               + (e < recorded_.EpochErrors.size() ? ShortestText(recorded_.EpochErrors[e]) : "(no such epoch)")
               + " and is now " + ShortestText(replayed_);
    }
    // Every epoch agreed but the count of epochs or the final network's hash did not.
    if (!Reproduced(replayed))
        return "Not reproduced: every epoch's error agrees, but the run ended with another network";
    return "Reproduced: the same network, bit for bit";
}

TReplayOutcome ReplayRun(const TRunRecord& recorded, const std::string& recordName, const TReplayInput& network,
                         const TReplayInput& data, const TReplayInput& validationFile, const TReplayInput& testFile,
                         int threads)
{
    CheckReplayRecord(recorded, recordName);
    // All checks run before the network is decoded, so a wrong file is named before any work is
    // done.
    CheckReplayInputs(recorded, fileOf(network), fileOf(data), fileOf(validationFile), fileOf(testFile));
    std::unique_ptr<TNeuroNet> net = DecodeNetFile(network.Bytes);
    if (!net)
        badInput(network.Name + ": not a network file this program can read");
    TReplayOutcome outcome;
    TRunRecord& record = outcome.Record;
    record = recorded;
    // Only the copy's thread count changes; the comparison reads the untouched recorded record.
    if (threads >= 0)
        record.Settings.Threads = threads;
    // The training rows are read outside the try, so FreeTrainingSet only runs once they exist.
    TDatasetRows rows = trainingRows(data, recorded, *net);
    try {
        TDatasetRows validation = partRows(validationFile, *net, recorded);
        TDatasetRows test = partRows(testFile, *net, recorded);
        ResolveRunParts(record.Settings, rows.PatternCount(), validation.PatternCount() != 0, false, false);
        TReplayComparison comparison(recorded);
        TRunListeners listeners;
        // The comparison judges each epoch as it ends, so the replay's record needs to keep only
        // the last epoch's error.
        listeners.KeepEpochErrors = false;
        int stopState = kRunning;
        // A false from Epoch becomes a user stop, which ends the run after this epoch and is what
        // the replay's record then shows.
        listeners.EpochDone = [&](const TTrainingRun& run) {
            if (!comparison.Epoch(run.Iterations(), run.EpochMaxError()))
                stopState = kStoppedByUser;
        };
        TMatrix errors;
        RunAndRecord(*net, rows, errors, record, stopState, std::move(validation), std::move(test), listeners);
        outcome.Reproduced = comparison.Reproduced(record);
        outcome.Verdict = comparison.Verdict(record);
    } catch (...) {
        // On any exception the training set is freed before rethrowing; the normal path frees it
        // just below.
        FreeTrainingSet(*net, rows);
        throw;
    }
    FreeTrainingSet(*net, rows);
    return outcome;
}
