/*
 * Loads and checks the datasets of a training run, trains a network one epoch at a time with its
 * algorithm, and drives a whole run with its stop tests and display windows. Datasets come from
 * the editor's matrices or from files, are checked against the network's shape, class names and
 * finite values, and become rows. MakeEpochState builds the optimizer state that TrainEpoch needs
 * for the batch algorithms. TrainEpoch sends codes 1 and 2 through per-pattern back-propagation,
 * spread over threads where that pays and finished on this thread, and the other codes through a
 * batch engine and an optimizer over a flat parameter vector. TTrainingRun calls TrainEpoch in a
 * loop, measures validation after each epoch to keep the best parameters, and summarizes windows
 * of epochs for display.
 */
#include "training/TrainingRun.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "data/NumberText.h"
#include "engine/Errors.h"
#include "engine/FloatingPointMode.h"
#include "engine/Parameters.h"
#include "engine/ThreadPool.h"
#include "files/EncodedTable.h"
#include "files/TextDataset.h"
#include "training/Confusion.h"
#include "training/FitMeasures.h"
#include "training/Objective.h"

namespace {

// An empty message from NonFiniteBesidesGaps means the rows pass; any other message is thrown as
// BadInput unchanged.
void requireFiniteValues(const TDatasetRows& rows, const TNeuroNet& net)
{
    if (const std::string message = NonFiniteBesidesGaps(rows, net.InputEncoding); !message.empty())
        throw TError(TErrorKind::BadInput, message);
}

// Throws when either count differs from the network's; source goes first in the message, such as a
// file name and " - ", so the error says where the mismatched data came from.
void requireNetworkShape(const TNeuroNet& net, int inputs, int outputs, const std::string& source)
{
    if (inputs != net.InputCount() || outputs != net.OutputCount())
        throw TError(TErrorKind::BadInput,
                     source + IncompatibleSizesText(inputs, outputs, net.InputCount(), net.OutputCount()));
}

}  // namespace

// A code with no name of its own falls to the default case, e.g. "Algorithm 7" for code 7.
std::string AlgorithmName(TAlgorithm algorithm)
{
    switch (algorithm) {
    case TAlgorithm::ErrorBackPropagation: return "Error Back Propagation";
    case TAlgorithm::FastBackPropagation: return "Fast Back Propagation";
    case TAlgorithm::Resilient: return "Resilient Back Propagation";
    case TAlgorithm::LevenbergMarquardt: return "Levenberg-Marquardt";
    case TAlgorithm::Lbfgs: return "L-BFGS";
    default: return "Algorithm " + std::to_string(AlgorithmCode(algorithm));
    }
}

// Only an overflow under codes 1 or 2 gets the longer hint; for 200 patterns it suggests 0.01 /
// 200, which FormatGeneral prints. std::max keeps an empty dataset from dividing by zero.
std::string ErrorOutcomeText(TAlgorithm algorithm, int patterns, bool overflow)
{
    const std::string ended = "Ended by an error";
    if (!overflow || (algorithm != TAlgorithm::ErrorBackPropagation && algorithm != TAlgorithm::FastBackPropagation))
        return ended;
    std::string speed = FormatGeneral(0.01L / std::max(patterns, 1));
    return ended + ": the weights overflowed. Back-propagation adds up the corrections of all "
           + std::to_string(patterns) + " patterns, so a training speed near 0.01 / " + std::to_string(patterns)
           + " = " + speed + " may hold, or the Resilient page needs no speed at all. Ctrl+Z puts the network back.";
}

// Any state not listed here, as when no epoch ran, gets the last text.
std::string OutcomeText(int stopState)
{
    switch (stopState) {
    case kStoppedByUser: return "Stopped";
    case kIterationLimit: return "Iteration limit achieved";
    case kAcceptableError: return "Acceptable error achieved";
    case kUnstable: return "Unstable: a smaller training speed may help (the corrections are summed over all patterns)";
    case kValidationStop: return "Validation stop";
    case kNoProgress: return "No progress: no step the algorithm tries lowers the error";
    case kTargetReached: return "Target achieved: the unexplained variance is within its goal";
    default: return "No epoch ran: the training dataset could not be loaded";
    }
}

// A run still going gets the plain text with no kept epoch. A validation stop keeps its best epoch
// as the stop's own result; any other stop still restores the best validation network, which the
// longer wording says.
std::string OutcomeText(int stopState, int keptEpoch)
{
    const std::string epoch = "the network of epoch " + std::to_string(keptEpoch);
    if (stopState == kRunning)
        return OutcomeText(stopState);
    if (stopState == kValidationStop)
        return OutcomeText(stopState) + ": " + epoch + " is kept";
    return OutcomeText(stopState) + "; " + epoch + " (lowest validation error) is kept";
}

// Log loss is chosen only for the batch algorithms (codes other than 1 and 2) on a network trained
// with cross-entropy; every other case uses the mean squared error.
TValidationCriterion ValidationCriterionOf(const TNeuroNet& net, TAlgorithm algorithm)
{
    return TrainsInBatches(algorithm) && LossOf(net) == TLoss::CrossEntropy ? TValidationCriterion::LogLoss
                                                                            : TValidationCriterion::MeanSquaredError;
}

// Comparisons with NaN are false, so a NaN best (nothing measured yet, or a failed measure) is
// beaten by any error that is a number, while a NaN error never beats anything.
bool BeatsBestValidation(double error, double best)
{
    return error < best || (std::isnan(best) && !std::isnan(error));
}

// The number of validation failures in a row that ends a run when the settings give none (zero or
// less).
int DefaultValidationFailures(TAlgorithm algorithm)
{
    switch (algorithm) {
    case TAlgorithm::LevenbergMarquardt: return 6;
    case TAlgorithm::Lbfgs: return 20;
    case TAlgorithm::Resilient: return 50;
    default: return 500;
    }
}

// No input rows means no training set: false is returned and rows are left as they were. Rows are
// replaced only after the shape, row count and finiteness checks pass, so a throw also leaves them
// untouched; output rows beyond the input rows do not fail the check.
bool LoadTrainingSet(const TMatrix& inputs, const TMatrix& outputs, TNeuroNet& net, TDatasetRows& rows)
{
    const int patterns = inputs.Rows();
    if (patterns < 1)
        return false;
    requireNetworkShape(net, inputs.Cols(), outputs.Cols(), "The training data editor's dataset - ");
    if (outputs.Rows() < patterns)
        throw TError(TErrorKind::BadInput, "The training data editor holds fewer output rows than input rows");
    TDatasetRows loaded = RowsFromMatrices(inputs, outputs);
    requireFiniteValues(loaded, net);
    rows = std::move(loaded);
    return net.BeginTraining();
}

// The error_code keeps is_regular_file from throwing; an empty name or a path that is no regular
// file gives false, while a file that cannot be read or checked throws BadInput.
bool LoadValidationOrTestSet(const std::string& fileName, const TNeuroNet& net, TDatasetRows& rows)
{
    std::error_code ignored;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ignored))
        return false;
    TDatasetRows loaded;
    std::string error;
    if (!ReadDatasetRows(fileName, loaded, error))
        throw TError(TErrorKind::BadInput, error);
    CheckDatasetRows(loaded, fileName, net);
    rows = std::move(loaded);
    return true;
}

// An empty string means no conflict: either side has no names, or both lists are equal. The
// comparison is of vectors, so the same names in another order, such as "a, b" against "b, a",
// count as a conflict.
std::string ClassNamesProblem(const TDatasetRows& rows, const TNeuroNet& net)
{
    if (rows.ClassNames.empty() || net.ClassNames.empty() || rows.ClassNames == net.ClassNames)
        return {};
    const auto list = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    return "the data's classes (" + list(rows.ClassNames) + ") are not the network's (" + list(net.ClassNames) + ")";
}

// The checks run in order, shape first, and the first that fails throws with the file name in
// front.
void CheckDatasetRows(const TDatasetRows& rows, const std::string& fileName, const TNeuroNet& net)
{
    requireNetworkShape(net, rows.Header.InputCount, rows.Header.OutputCount, fileName + " - ");
    if (const std::string problem = ClassNamesProblem(rows, net); !problem.empty())
        throw TError(TErrorKind::BadInput, fileName + ": " + problem);
    if (const std::string message = NonFiniteBesidesGaps(rows, net.InputEncoding); !message.empty())
        throw TError(TErrorKind::BadInput, fileName + ": " + message);
}

bool LoadTrainingSet(const std::string& fileName, TNeuroNet& net, TDatasetRows& rows)
{
    // What is no file at all is no dataset, whatever its name, as below.
    std::error_code ignored;
    // A regular file that is not a dataset file is read as a text table; a dataset file, or a name
    // that is no regular file, goes to the dataset reader, which returns false for a missing file.
    if (std::filesystem::is_regular_file(fileName, ignored) && !IsDatasetFile(fileName)) {
        TTextTable table;
        std::string error;
        // Lines that cannot be read refuse the whole file rather than being skipped.
        if (!ReadTextTable(fileName, table, error, TBadLines::Refuse, 2, TLastColumn::ByContent,
                           InputCellsFor(net.InputEncoding)))
            throw TError(TErrorKind::BadInput, error);
        // The raw column counts are enforced only without an input encoding; with one,
        // SplitEncodedTable decides whether the columns fit the network.
        if (const std::optional<std::string> problem =
                TextDatasetSizesProblem(table, net.InputCount(), net.OutputCount());
            problem && net.InputEncoding.Empty())
            throw TError(TErrorKind::BadInput, fileName + " - " + *problem);
        TMatrix inputs, outputs;
        std::vector<std::string> classNames, unseen;
        // The network's class names are passed in and the table's come back in classNames; names
        // the network lacks come back in unseen.
        if (!SplitEncodedTable(table, NetworkOutputColumns(table, net.OutputCount()), net.InputEncoding, inputs, outputs,
                               classNames, error, unseen, net.ClassNames))
            throw TError(TErrorKind::BadInput, fileName + " - " + error);
        // The matrix overload does the shape, finiteness and BeginTraining steps; it replaces
        // rows, so the class names are stored only after it succeeds.
        if (!LoadTrainingSet(inputs, outputs, net, rows))
            return false;
        rows.ClassNames = std::move(classNames);
        return true;
    }
    return LoadValidationOrTestSet(fileName, net, rows) && net.BeginTraining();
}

// Names are taken only when the network has none and the dataset gives exactly one per output.
void AdoptClassNames(TNeuroNet& net, const TDatasetRows& rows)
{
    if (net.ClassNames.empty() && rows.ClassNames.size() == std::size_t(net.OutputCount()))
        net.ClassNames = rows.ClassNames;
}

// Min and max of a 1-based column of inputs or targets, e.g. values 4, 1, 7 give 1 to 7. A
// constant column, an empty dataset or NaN values fail Max > Min and give the default range
// instead.
TRange ColumnRange(const TDatasetRows& rows, TColumns columns, int column)
{
    TRange range;
    for (int p = 0; p < rows.PatternCount(); ++p) {
        const double value = (columns == TColumns::Inputs ? rows.Inputs(p) : rows.Targets(p))[column - 1];
        if (p == 0) {
            range.Min = range.Max = value;
        } else if (value > range.Max) {
            range.Max = value;
        } else if (value < range.Min) {
            range.Min = value;
        }
    }
    if (!(range.Max > range.Min))
        range = TRange{};
    return range;
}

// Mean plus and minus the population standard deviation (divided by count), e.g. 1, 2, 3 give mean
// 2 and sd 0.816, so 1.184 to 2.816. A zero spread, or a range that is not active, gives the
// default range.
TRange ColumnStandardRange(const TDatasetRows& rows, int column)
{
    const int count = rows.PatternCount();
    Extended sum = 0;
    for (int p = 0; p < count; ++p)
        sum += rows.Inputs(p)[column - 1];
    const Extended mean = count > 0 ? sum / count : 0;
    Extended squares = 0;
    for (int p = 0; p < count; ++p) {
        const Extended d = rows.Inputs(p)[column - 1] - mean;
        squares += d * d;
    }
    const Extended sd = count > 0 ? std::sqrt(squares / count) : 0;
    const TRange range{double(mean - sd), double(mean + sd)};
    if (!(sd > 0) || !range.active())
        return TRange{};
    return range;
}

void SetRangesFromData(TNeuroNet& net, const TDatasetRows& rows)
{
    // Scaled by its own spread, a rare category's input would stand out as a
    // large number and take the place of the common ones; as 0 and 1 it
    // weighs as much as they do.
    const std::vector<bool> zeroOne = ZeroOneInputs(net.InputEncoding);
    // Input columns beyond the end of zeroOne are not encoded categories and always get a range
    // from the data.
    for (int i = 1; i <= rows.Header.InputCount; ++i) {
        if (std::size_t(i) <= zeroOne.size() && zeroOne[std::size_t(i - 1)])
            net.InputRanges[i - 1] = TRange{};
        else
            net.InputRanges[i - 1] = net.StandardizedInputs ? ColumnStandardRange(rows, i)
                                                            : ColumnRange(rows, TColumns::Inputs, i);
    }
    // A softmax layer's outputs are shares of one, as its targets are: scaling
    // a column by its own range would fit soft targets with shares that no
    // longer add up to one.
    const bool shares = !net.Layers.empty() && ActivationOf(net.Layers.back()->Params) == TActivation::Softmax;
    // With a softmax output layer every output range is the default one.
    for (int j = 1; j <= rows.Header.OutputCount; ++j)
        net.OutputRanges[j - 1] = shares ? TRange{} : ColumnRange(rows, TColumns::Targets, j);
}

// Aims at roughly 20000 connection visits between pumps; each neuron counts its inputs plus one. A
// 10-20-5 network has 20*11 + 5*21 = 325, so it pumps every 61 patterns; any network over 20000
// pumps after each pattern.
int PatternsBetweenPumps(const TNeuroNet& net)
{
    long connections = 0;
    for (const auto& layer : net.Layers)
        connections += long(layer->NeuronCount()) * (layer->InputCount() + 1);
    return int(std::max(1L, 20000L / std::max(1L, connections)));
}

namespace {

// The forward passes of one epoch with their statistics; each pattern's
// errors go into the last layer's deltas and afterPattern then uses them.
// squaredError gets the sum of their squares. False when an evaluation
// overflowed.
int patternsPerPumpCall(const TNeuroNet& net, const TPatternPump& patternPump, int patternsPerPump)
{
    // 0 means never pump and is used whenever there is no pump; a positive request wins, else the
    // count comes from the network's size.
    return !patternPump ? 0 : patternsPerPump > 0 ? patternsPerPump : PatternsBetweenPumps(net);
}

// The same from pattern first on, adding to the statistics gathered before it.
template <class AfterPattern>
bool passOverPatterns(TNeuroNet& net, const TDatasetRows& rows, int first, TMatrix& errors, double& epochMaxError,
                      Extended& squaredError, const TPatternPump& patternPump, int patternsPerPump,
                      AfterPattern&& afterPattern)
{
    const int patterns = rows.PatternCount();
    const int outputs = rows.Header.OutputCount;
    const int pumpEvery = patternsPerPumpCall(net, patternPump, patternsPerPump);
    // Counts down to the next pump; the last pattern never pumps, so the caller's own pump after
    // the epoch is the next one.
    int untilPump = pumpEvery;
    std::vector<double>& deltas = net.LastLayer().Deltas;
    for (int p = first; p < patterns; ++p) {
        // Patterns before first were handled by the caller, whose statistics are already in
        // errors, epochMaxError and squaredError.
        net.SetInputs(net.InputCount(), rows.Inputs(p).data());
        if (!net.Evaluate())
            return false;
        const std::span<const double> targets = rows.Targets(p);
        for (int j = 0; j < outputs; ++j) {
            const Extended t = targets[j];
            const Extended o = net.Outputs[j];
            // Relative to the target's size, e.g. target 2 and output 1.5 give 0.25; a zero target
            // uses the plain difference, e.g. 0 and 0.1 give -0.1.
            const Extended relative = std::fabs(t) > 0 ? (t - o) / std::fabs(t) : t - o;
            // Extended can hold a finite value beyond double's range, which the narrowing would
            // turn into infinity; that case throws Unstable, while infinity or NaN from the
            // evaluation pass on.
            if (std::fabs(relative) > std::numeric_limits<double>::max() && std::isfinite(relative))
                throw TError(TErrorKind::Unstable, RelativeErrorOverflowText(p, j, targets[j]));
            const double r = double(relative);
            // errors has a row per output and a column per pattern, and sums over every epoch of
            // the current window until display clears it.
            errors.SetItem(j, p, errors.GetItem(j, p) + r);
            // An output that is not a number makes the epoch's error one too,
            // so the run ends as unstable rather than as achieved.
            if (!std::isnan(epochMaxError) && !(std::fabs(r) <= epochMaxError))
                epochMaxError = std::fabs(r);
            const Extended e = OutputError(t, o, net.OutputRanges[j], net.TargetInterval());
            squaredError += e * e;
            // The output error waits in the last layer's deltas for afterPattern to
            // back-propagate.
            deltas[j] = NarrowToDouble(e);
        }
        afterPattern();
        if (pumpEvery && --untilPump == 0) {
            untilPump = pumpEvery;
            if (p + 1 < patterns)
                patternPump();
        }
    }
    return true;
}

}  // namespace

// Softmax gives the probabilities of the classes from the sums of the whole
// layer, which only an output layer trained with cross-entropy learns from.
void RefuseHiddenSoftmax(const TNeuroNet& net)
{
    // Layers are numbered from 1, so 1 to LayerCount - 1 are the hidden layers and
    // Layer(LayerCount) is the output layer.
    for (int k = 1; k < net.LayerCount(); ++k)
        if (ActivationOf(net.Layer(k).Params) == TActivation::Softmax)
            throw TError(TErrorKind::Refused, "Layer " + std::to_string(k)
                         + " is a softmax layer, which only the output layer can be; choose another "
                         "function for it");
    if (net.LayerCount() > 0 && ActivationOf(net.Layer(net.LayerCount()).Params) == TActivation::Softmax
        && net.OutputCount() < 2)
        throw TError(TErrorKind::Refused,
                     "A softmax output layer of one neuron always answers 1; give it a neuron for each "
                     "class");
}

// Checks the floating-point mode and the softmax placement before any state is built. At most one
// optimizer is placed, matching the algorithm; codes 1 and 2 leave Optimizer as constructed.
TEpochState MakeEpochState(const TNeuroNet& net, const TDatasetRows& rows, const TTrainingSettings& settings,
                           TThreadPool* pool)
{
    RequireStandardFloatingPointMode();
    RefuseHiddenSoftmax(net);
    TEpochState state;
    if (settings.Algorithm == TAlgorithm::Resilient)
        state.Optimizer.emplace<TRpropState>(ParameterCount(net), settings.Rprop);
    if (settings.Algorithm == TAlgorithm::LevenbergMarquardt)
        state.Optimizer.emplace<TLevenbergState>(net, rows.PatternCount(), settings.Levenberg, pool);
    if (settings.Algorithm == TAlgorithm::Lbfgs)
        state.Optimizer.emplace<TLbfgsState>(ParameterCount(net), settings.Lbfgs);
    // ClipSlope is copied for every algorithm, though only the Rprop epoch reads it.
    state.ClipSlope = settings.Rprop.ClipSlope;
    if (TrainsInBatches(settings.Algorithm))
        state.DecayCurvature = WeightDecayCurvature(net, settings.WeightDecay);
    state.Pool = pool;
    return state;
}

namespace {

// The threaded slots for this epoch, made when it is worth spreading and the
// ones at hand were made for another network, dataset or pool.
TThreadedEpoch* threadedEpoch(const TNeuroNet& net, const TDatasetRows& rows, TEpochState& state)
{
    // Slots made for another network, pattern count or pool are replaced here; slots that still
    // fit are reused from epoch to epoch.
    const int patterns = rows.PatternCount();
    auto* slots = std::get_if<TBackPropagationSlots>(&state.Optimizer);
    // Without training buffers the one-thread code alone says what happens.
    if (!slots || !state.Pool || !WorthSpreading(net, patterns, state.Pool->Threads()) || !net.HasTrainingBuffers())
        return nullptr;
    // Fits is asked with blockPatterns 0, matching slots whose block was chosen from the network's
    // size.
    if (!slots->Threaded || !slots->Threaded->Fits(net, patterns, *state.Pool))
        slots->Threaded = std::make_unique<TThreadedEpoch>(net, patterns, *state.Pool);
    return slots->Threaded.get();
}

// An epoch of back-propagation with code 1 or 2: spread over threads as far
// as that goes, the rest on this thread.
bool backPropagationPass(TNeuroNet& net, const TDatasetRows& rows, TAlgorithm algorithm, TEpochState& state, TMatrix& errors,
                         double& epochMaxError, Extended& squaredError, const TPatternPump& patternPump,
                         int patternsPerPump)
{
    // The statistics start from zero each epoch; Run adds those of the blocks it finished.
    epochMaxError = 0;
    squaredError = 0;
    int done = 0;
    // done is the count the threads finished: all patterns, or the start of a failed block, which
    // passOverPatterns then reruns on this thread, failing the same way. When all were done its
    // loop does not run and it returns true.
    if (TThreadedEpoch* threaded = threadedEpoch(net, rows, state))
        done = threaded->Run(net, rows, algorithm, errors, epochMaxError, squaredError, [&] { patternPump(); },
                             patternsPerPumpCall(net, patternPump, patternsPerPump));
    return passOverPatterns(net, rows, done, errors, epochMaxError, squaredError, patternPump, patternsPerPump,
                            [&] { net.BackPropagate(algorithm); });
}

TBatchEngine& batchEngine(const TNeuroNet& net, const TDatasetRows& rows, TEpochState& state)
{
    // The engine, parameter vector and L-BFGS memory are rebuilt together whenever the network or
    // rows no longer fit the engine; L-BFGS is told to forget each time the engine is remade.
    if (!state.Batch || !state.Batch->Fits(net, rows)) {
        state.Batch = std::make_unique<TBatchEngine>(net, rows, state.Pool);
        state.Parameters.resize(state.Batch->ParameterCount());
        if (auto* lbfgs = std::get_if<TLbfgsState>(&state.Optimizer))
            lbfgs->Forget();
    }
    return *state.Batch;
}

// The optimizer's epoch over the engine's objective, from state.Parameters.
bool optimizerEpoch(TEpochState& state, TBatchEngine& engine, TPassStatistics& statistics, TMatrix& errors)
{
    // The optimizers move the coordinates in place inside state.Parameters.
    const std::span<double> coordinates = state.Parameters;
    if (auto* rprop = std::get_if<TRpropState>(&state.Optimizer)) {
        TGradientOptions options;
        options.ClipSlope = state.ClipSlope;
        TBatchObjective objective(engine, options, state.DecayCurvature);
        return rprop->Epoch(objective, coordinates, statistics, &errors);
    }
    TBatchObjective objective(engine, {}, state.DecayCurvature);
    if (auto* levenberg = std::get_if<TLevenbergState>(&state.Optimizer))
        return levenberg->Epoch(objective, coordinates, statistics, &errors);
    // std::get throws when the state holds no L-BFGS, so this is reached only after TrainEpoch's
    // holdsStateOf check.
    return std::get<TLbfgsState>(state.Optimizer).Epoch(objective, coordinates, statistics, &errors);
}

// An epoch of code 3 to 5: the network's parameters as coordinates, the
// optimizer's epoch over them, and the coordinates back into the network.
bool batchEpoch(TNeuroNet& net, const TDatasetRows& rows, TEpochState& state, TMatrix& errors, double& epochMaxError)
{
    TBatchEngine& engine = batchEngine(net, rows, state);
    TPassStatistics statistics;
    // The coordinates are read from the network each epoch, so changes made to the network between
    // epochs are picked up.
    CopyParameters(net, state.Parameters);
    const bool evaluated = optimizerEpoch(state, engine, statistics, errors);
    // A failed evaluation leaves the network's weights as they were before the epoch.
    if (evaluated)
        SetParameters(net, state.Parameters);
    epochMaxError = statistics.MaxRelativeError;
    // Kept in the state for targetReached; codes 1 and 2 never set it.
    state.SquaredError = statistics.SquaredError;
    return evaluated;
}

// Called only for the batch algorithms, so every code other than Rprop and Levenberg-Marquardt
// expects L-BFGS.
bool holdsStateOf(const TEpochState& state, TAlgorithm algorithm)
{
    switch (algorithm) {
    case TAlgorithm::Resilient: return std::holds_alternative<TRpropState>(state.Optimizer);
    case TAlgorithm::LevenbergMarquardt: return std::holds_alternative<TLevenbergState>(state.Optimizer);
    default: return std::holds_alternative<TLbfgsState>(state.Optimizer);
    }
}

}  // namespace

// Only Levenberg-Marquardt and L-BFGS can stall; every other state reports false.
bool OptimizerStalled(const TEpochState& state)
{
    if (const auto* levenberg = std::get_if<TLevenbergState>(&state.Optimizer))
        return levenberg->Stalled();
    if (const auto* lbfgs = std::get_if<TLbfgsState>(&state.Optimizer))
        return lbfgs->Stalled();
    return false;
}

bool TrainsInBatches(TAlgorithm algorithm)
{
    return algorithm != TAlgorithm::ErrorBackPropagation && algorithm != TAlgorithm::FastBackPropagation;
}

// Returns false when an evaluation failed; the caller treats that as the run becoming unstable.
bool TrainEpoch(TNeuroNet& net, const TDatasetRows& rows, TAlgorithm algorithm, TEpochState& state, TMatrix& errors,
                double& epochMaxError, const TPatternPump& patternPump, int patternsPerPump)
{
    if (net.LayerCount() < 1)
        throw TError(TErrorKind::BadInput, "Network contains no neurons!");
    RequireOutputRanges(net);
    Extended squaredError = 0;
    // Codes 3 to 5 need MakeEpochState's optimizer; codes 1 and 2 need only the threaded slots, if
    // any.
    if (TrainsInBatches(algorithm)) {
        if (!holdsStateOf(state, algorithm))
            throw TError(TErrorKind::Assertion, AlgorithmName(algorithm) + " needs the run's state (MakeEpochState)");
        if (!batchEpoch(net, rows, state, errors, epochMaxError))
            return false;
    } else {
        if (!backPropagationPass(net, rows, algorithm, state, errors, epochMaxError, squaredError, patternPump,
                                 patternsPerPump))
            return false;
        // The summed corrections of the whole pass are applied once, after every pattern ran.
        net.ApplyCorrections();
    }
    // The outputs are those of the weights before the update.
    net.Evaluated = false;
    return true;
}

bool TrainEpoch(TNeuroNet& net, const TDatasetRows& rows, TAlgorithm algorithm, TMatrix& errors, double& epochMaxError,
                const TPatternPump& patternPump, int patternsPerPump)
{
    // The state is default-built here rather than by MakeEpochState.
    TEpochState none;
    return TrainEpoch(net, rows, algorithm, none, errors, epochMaxError, patternPump, patternsPerPump);
}

// errors holds the sums of windowCount epochs, and scaling turns them into averages; WindowMax is
// the mean of the epochs' largest relative errors in percent, e.g. a sum of 0.3 over 3 epochs
// gives 10.
void SummarizeWindow(TMatrix& errors, int windowCount, double windowMaxSum, int iterations, TWindowSummary& summary)
{
    summary.Iterations = iterations;
    summary.WindowMax = double(100.0L * windowMaxSum / windowCount);
    errors.Scale(1.0L / windowCount);

    const int outputs = errors.Rows();
    const int patterns = errors.Cols();
    summary.Titles.resize(std::size_t(outputs));
    summary.Percents.resize(std::size_t(outputs) * std::size_t(patterns));
    // Min and max start at 0, so the plotted range always includes zero.
    summary.PercentMin = summary.PercentMax = 0;
    Extended sumMean = 0, sumDev = 0;
    double* percent = summary.Percents.data();
    for (int s = 0; s < outputs; ++s) {
        Extended sum = 0;
        for (int p = 0; p < patterns; ++p)
            sum += std::fabs(errors.GetItem(s, p));
        // Mean and population deviation of each output's absolute errors over the patterns; the
        // percents below keep the signs.
        const Extended mean = (1.0L / patterns) * sum;
        Extended squares = 0;
        for (int p = 0; p < patterns; ++p) {
            const Extended d = std::fabs(errors.GetItem(s, p)) - mean;
            squares += d * d;
        }
        const Extended dev = std::sqrt((1.0L / patterns) * squares);
        sumMean += mean;
        sumDev += dev;
        // Each title shows the output's number, then its mean and deviation as percents, padded to
        // fixed widths.
        summary.Titles[s] = PadFloat(s + 1, 2, 0) + " " + PadFloat(100 * mean, 6, 2) + "% " + PadFloat(100 * dev, 6, 2) + "%";
        for (int p = 0; p < patterns; ++p, ++percent) {
            *percent = double(100 * errors.GetItem(s, p));
            summary.PercentMin = std::min(summary.PercentMin, *percent);
            summary.PercentMax = std::max(summary.PercentMax, *percent);
        }
    }
    // The overall figures are plain means of the per-output means and deviations.
    summary.Average = double(100 * sumMean / outputs);
    summary.Deviation = double(100 * sumDev / outputs);
}

TTrainingRun::TTrainingRun(TNeuroNet& net, const TDatasetRows& rows, TMatrix& errors, const TTrainingSettings& settings,
                           const TDatasetRows* validation, const TDatasetRows* test)
    : net_(net),
      rows_(rows),
      errors_(errors),
      settings_(settings),
      pool_(MakeThreadPool(settings.Threads)),
      lentPool_(net, pool_),
      validation_(validation && validation->PatternCount() > 0 ? validation : nullptr),
      test_(test && test->PatternCount() > 0 ? test : nullptr),
      state_(MakeEpochState(net, rows, settings, pool_.get())),
      patternsPerPump_(PatternsBetweenPumps(net)),
      maxValidationFailures_(settings.MaxValidationFailures > 0 ? settings.MaxValidationFailures
                                                                 : DefaultValidationFailures(settings.Algorithm)),
      criterion_(settings.StopOnLogLoss ? ValidationCriterionOf(net, settings.Algorithm)
                                        : TValidationCriterion::MeanSquaredError),
      trainingVariance_(TargetVariance(rows))
{
    if (net.LayerCount() < 1)
        throw TError(TErrorKind::BadInput, "Network contains no neurons!");
    // errors gets one row per output and one column per pattern, as passOverPatterns and
    // SummarizeWindow expect.
    if (!errors_.SetSize(rows.Header.OutputCount, rows.PatternCount()))
        throw OutOfMemoryError();
    errors_.Fill(0);
    const std::size_t parameters = ParameterCount(net_);
    // With validation the starting network is measured and kept as the best so far, so a run that
    // never improves restores it; without validation a buffer is kept to undo an epoch's update.
    if (validation_) {
        bestParameters_.resize(parameters);
        measureValidationPart();
        keepBest();
    } else {
        beforeEpoch_.resize(parameters);
    }
}


void TTrainingRun::keepBest()
{
    // Records the epoch of the best and both of its errors, whichever criterion is in use.
    bestEpoch_ = iterations_;
    bestValidationMse_ = validationMse_;
    bestValidationLogLoss_ = validationLogLoss_;
    CopyParameters(net_, bestParameters_);
}

void TTrainingRun::restoreBest()
{
    SetParameters(net_, bestParameters_);
}

// Each part is measured in the arithmetic the run trains with, by an
// evaluator made when the part is first measured.
TPartOutputs TTrainingRun::outputsOf(std::unique_ptr<TPartEvaluator>& evaluator, const TDatasetRows& part)
{
    // Each evaluator is made for the part it first measures and reused afterwards, so each
    // evaluator member always serves one part.
    if (!evaluator)
        evaluator = std::make_unique<TPartEvaluator>(net_, part, ArithmeticFor(settings_.Algorithm), pool_.get());
    return evaluator->Outputs(net_);
}

// A classifier's part is measured to its last pattern (its accuracy counts
// every one); a mean squared error alone stops at the first pattern the
// network cannot answer.
TPartMeasures TTrainingRun::measure(std::unique_ptr<TPartEvaluator>& evaluator, const TDatasetRows& part,
                                    bool leaveMeasured)
{
    const TPartOutputs outputs = outputsOf(evaluator, part);
    if (leaveMeasured)
        leaveLastMeasured(outputs, part, net_.Classifies());
    return MeasurePart(net_, outputs, part);
}

// Both errors come from one evaluation of the part; the network is left as
// a mean squared error alone has always left it.
void TTrainingRun::measureValidationPart()
{
    const TPartOutputs outputs = outputsOf(validationEvaluator_, *validation_);
    // Passing false leaves the network at the first unanswered pattern, as a mean squared error
    // alone stops there.
    leaveLastMeasured(outputs, *validation_, false);
    validationMse_ = MeanSquaredError(outputs, *validation_);
    // Log loss is computed only when it is the stop criterion; otherwise validationLogLoss_ keeps
    // its earlier value.
    if (criterion_ == TValidationCriterion::LogLoss)
        validationLogLoss_ = LogLoss(outputs, *validation_);
}

double TTrainingRun::criterionError(bool best) const
{
    // best picks the kept best value, otherwise the latest measure.
    if (criterion_ == TValidationCriterion::LogLoss)
        return best ? bestValidationLogLoss_ : validationLogLoss_;
    return best ? bestValidationMse_ : validationMse_;
}

// Runs of the pattern-by-pattern arithmetic have always measured on the
// network itself, which kept the inputs of the last pattern a measure
// reached; the network file holds them, so these runs still leave them
// there and replay to the same bytes. Batch runs leave the network alone.
void TTrainingRun::leaveLastMeasured(const TPartOutputs& outputs, const TDatasetRows& part, bool wholePart)
{
    // Only the Extended arithmetic of codes 1 and 2 leaves inputs behind; an empty part leaves
    // nothing.
    if (outputs.Arithmetic != TArithmetic::Extended || outputs.Patterns == 0)
        return;
    int last = outputs.Patterns - 1;
    // A whole part ends on its last pattern unless evaluation raised; otherwise the first pattern
    // without an answer, if any, is the one left.
    if (!wholePart || outputs.Raised) {
        const auto failed = std::find(outputs.Answered.begin(), outputs.Answered.end(), char(0));
        if (failed != outputs.Answered.end())
            last = int(failed - outputs.Answered.begin());
    }
    try {
        net_.SetInputs(net_.InputCount(), part.Inputs(last).data());
        net_.Evaluate();
    } catch (const FloatingPointError&) {
        // The measure itself reports it.
    }
    // The network's outputs are not taken as current after this extra evaluation.
    net_.Evaluated = false;
}

void TTrainingRun::measureValidation()
{
    measureValidationPart();
    // validationFailures_ counts epochs in a row without a new best; any improvement resets it to
    // 0.
    if (BeatsBestValidation(criterionError(false), criterionError(true))) {
        validationFailures_ = 0;
        keepBest();
    } else {
        ++validationFailures_;
    }
}

// Measured without a trace, so a run that logs every epoch leaves the
// network file that one without would.
void TTrainingRun::measureTraining()
{
    trainingMse_ = MeanSquaredError(outputsOf(trainingEvaluator_, rows_), rows_);
}

bool TTrainingRun::targetReached() const
{
    // Applies only to the batch algorithms, the ones that set state_.SquaredError, and only to a
    // positive goal.
    if (!(settings_.TargetUnexplained > 0) || !TrainsInBatches(settings_.Algorithm))
        return false;
    // The mean over every output of every pattern, e.g. a sum of 10 over 50 patterns of 2 outputs
    // gives 0.1.
    const double mse = state_.SquaredError / (double(rows_.PatternCount()) * rows_.Header.OutputCount);
    return UnexplainedPercent(mse, trainingVariance_) <= settings_.TargetUnexplained;
}

TStopState TTrainingRun::stopAfterEpoch() const
{
    // By precedence: when several hold, the first of them names the outcome.
    using Test = bool (*)(const TTrainingRun&);
    // The lambdas capture nothing, so they convert to plain function pointers for the static
    // table. The negated comparisons treat NaN as failing: a NaN error counts as unstable and
    // never as acceptable. E.g. a largest error of 0.004 is 0.4%, which stops a run whose
    // acceptable error is 0.5.
    static const std::pair<TStopState, Test> tests[] = {
        {kUnstable, [](const TTrainingRun& run) { return !(run.epochMaxError_ <= 1e50L); }},
        {kAcceptableError,
         [](const TTrainingRun& run) { return !(100.0L * run.epochMaxError_ > run.settings_.AcceptableError); }},
        {kTargetReached, [](const TTrainingRun& run) { return run.targetReached(); }},
        {kNoProgress, [](const TTrainingRun& run) { return OptimizerStalled(run.state_); }},
        {kValidationStop,
         [](const TTrainingRun& run) {
             return run.validation_ && run.validationFailures_ >= run.maxValidationFailures_;
         }},
        {kIterationLimit, [](const TTrainingRun& run) { return run.iterations_ >= run.settings_.MaxIterations; }},
    };
    for (const auto& [stop, holds] : tests)
        if (holds(*this))
            return stop;
    return kRunning;
}

void TTrainingRun::display(const Display& show, bool leaveMeasured)
{
    // The window's averages are always summarized; the part measures and the show call need a
    // display to hand.
    SummarizeWindow(errors_, windowCount_, windowMaxSum_, iterations_, summary_);
    windowCount_ = 0;
    if (show) {
        const TPartMeasures training = measure(trainingEvaluator_, rows_, leaveMeasured);
        summary_.TrainingMse = training.Mse;
        summary_.TrainingUnexplained = training.Unexplained;
        summary_.TrainingAccuracy = training.Accuracy;
        summary_.TrainingBalancedAccuracy = training.BalancedAccuracy;
        summary_.TrainingLogLoss = training.LogLoss;
        if (validation_) {
            const TPartMeasures validation = measure(validationEvaluator_, *validation_, leaveMeasured);
            summary_.ValidationMse = validation.Mse;
            summary_.ValidationUnexplained = validation.Unexplained;
            summary_.ValidationAccuracy = validation.Accuracy;
            summary_.ValidationBalancedAccuracy = validation.BalancedAccuracy;
            summary_.ValidationLogLoss = validation.LogLoss;
        }
        if (test_) {
            const TPartMeasures test = measure(testEvaluator_, *test_, leaveMeasured);
            summary_.TestMse = test.Mse;
            summary_.TestUnexplained = test.Unexplained;
            summary_.TestAccuracy = test.Accuracy;
            summary_.TestBalancedAccuracy = test.BalancedAccuracy;
            summary_.TestLogLoss = test.LogLoss;
        }
        show(summary_);
    }
    // Clearing errors and windowMaxSum_ after SummarizeWindow starts the next window from nothing.
    errors_.Fill(0);
    windowMaxSum_ = 0;
}

void TTrainingRun::Run(int& stopState, const Pump& pump, const Display& show, const Pump& epochDone)
{
    const TPatternPump patternPump = pump;
    // stopState is read before each epoch, so a value set through it during an epoch's callbacks
    // ends the run after that epoch.
    while (stopState == kRunning) {
        ++iterations_;
        ++windowCount_;
        if (!validation_)
            CopyParameters(net_, beforeEpoch_);
        if (!TrainEpoch(net_, rows_, settings_.Algorithm, state_, errors_, epochMaxError_, patternPump,
                        patternsPerPump_)) {
            // An overflow ends the run at once, with no stop tests and without a final display.
            overflowed_ = true;
            stopState = kUnstable;
            break;
        }
        if (validation_)
            measureValidation();
        if (measureTraining_)
            measureTraining();
        if (epochDone)
            epochDone();
        if (pump)
            pump();
        // A stop found here still lets the epoch's error join the window and the window be shown.
        if (const TStopState stop = stopAfterEpoch(); stop != kRunning)
            stopState = stop;
        windowMaxSum_ += epochMaxError_;
        if (windowCount_ >= settings_.Buffer)
            display(show);
    }
    // A partial window is shown at the end, and it does not leave measured inputs in the network.
    if (displayLastWindow_ && windowCount_ > 0 && !overflowed_)
        display(show, false);
    // A validated run always ends on its best network, whatever stopped it.
    if (validation_)
        restoreBest();
    else if (stopState == kAcceptableError || stopState == kTargetReached)
        // The errors that met the goal are those of the network before the
        // epoch's update: that network is the one kept.
        SetParameters(net_, beforeEpoch_);
}

void FreeTrainingSet(TNeuroNet& net, TDatasetRows& rows)
{
    // The network leaves training mode first, and then the rows are emptied.
    net.EndTraining();
    rows = TDatasetRows{};
}
