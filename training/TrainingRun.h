#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "data/Matrix.h"
#include "engine/Network.h"
#include "engine/ThreadPool.h"
#include "files/DatasetFile.h"
#include "training/BatchEngine.h"
#include "training/Lbfgs.h"
#include "training/Levenberg.h"
#include "training/Predictions.h"
#include "training/Rprop.h"
#include "training/ThreadedEpoch.h"

// One training run of a network on a dataset: the algorithm's epochs, the
// stop tests and the error statistics of each display window. Nothing here
// knows about windows; the window hands in a pump and a display callback.

// The name the person sees of an algorithm.
std::string AlgorithmName(TAlgorithm algorithm);

// The outcome of a run, as the progress window keeps it in StopState.
enum TStopState : int {
    kRunning = 0,          // also: no epoch ran because the dataset could not be loaded
    kStoppedByUser = 1,
    kIterationLimit = 2,
    kAcceptableError = 3,
    kUnstable = 4,
    kValidationStop = 5,  // the validation error stopped falling
    kNoProgress = 6,      // Levenberg-Marquardt or L-BFGS found no step that lowers the error
    kTargetReached = 7,   // the training part's unexplained variance met its target
};

// The line under the progress window's charts when a run of algorithm on
// patterns ended by an error; an overflow of back-propagation says why and
// what to do.
std::string ErrorOutcomeText(TAlgorithm algorithm, int patterns, bool overflow);

// The line the progress window shows under its charts when a run has ended.
std::string OutcomeText(int stopState);

// The same for a run with a validation part, which keeps the network of
// keptEpoch: "Validation stop: the network of epoch 812 is kept".
std::string OutcomeText(int stopState, int keptEpoch);

// Copies the editor's matrices into rows (P from the input matrix, each value
// rounded to a double) and prepares net for training. False, with rows and net
// untouched, when the editor holds no pattern. A matrix whose shape does not
// fit the network raises an error.
bool LoadTrainingSet(const TMatrix& inputs, const TMatrix& outputs, TNeuroNet& net, TDatasetRows& rows);

// The same from a dataset file, or from a text dataset (see IsDatasetFile)
// whose last columns are the targets (a last column of class labels gives a
// target for each class, in the order of the network's classes when it has
// them, and rows.ClassNames their names). False when fileName is empty or names no
// file; a file that cannot be read, or whose counts are not the network's,
// raises an error naming the file and the reason.
bool LoadTrainingSet(const std::string& fileName, TNeuroNet& net, TDatasetRows& rows);

// What is wrong when the data and the network both name their classes and
// the names differ (a dataset file orders its outputs as it was written);
// empty otherwise.
std::string ClassNamesProblem(const TDatasetRows& rows, const TNeuroNet& net);

// A network without class names takes the data's, when they name its outputs.
void AdoptClassNames(TNeuroNet& net, const TDatasetRows& rows);

// A separate validation or test dataset: read and checked as the training
// set is, without touching the network.
bool LoadValidationOrTestSet(const std::string& fileName, const TNeuroNet& net, TDatasetRows& rows);

// The checks of those readers on rows already read from fileName: the
// network's counts and finite values, or an error naming the file.
void CheckDatasetRows(const TDatasetRows& rows, const std::string& fileName, const TNeuroNet& net);

enum class TColumns { Inputs, Targets };

// Minimum and maximum of one column (1-based) over all patterns; a constant
// column gives the off pair (1, -1).
TRange ColumnRange(const TDatasetRows& rows, TColumns columns, int column);

// Mean - sd .. mean + sd of input column (1-based) over all patterns, with
// the population standard deviation, which the range scaling turns into
// (x - mean) / sd; a constant column gives the off pair (1, -1).
TRange ColumnStandardRange(const TDatasetRows& rows, int column);

// Input and output ranges of net from the columns of the data: the inputs by
// ColumnStandardRange when the network standardises them, else ColumnRange;
// a category's inputs and a missing-value input are taken as they are.
void SetRangesFromData(TNeuroNet& net, const TDatasetRows& rows);

// Called now and then during an epoch so that windows stay painted; it must
// not change the network.
using TPatternPump = std::function<void()>;

// How many patterns pass between two calls of the pattern pump: enough work
// that asking the clock costs nothing beside it.
int PatternsBetweenPumps(const TNeuroNet& net);

struct TTrainingSettings;

// Whether algorithm trains through TBatchEngine (codes 3 and up) rather than
// with back-propagation pattern by pattern.
bool TrainsInBatches(TAlgorithm algorithm);

// The slots of epochs of codes 1 and 2 spread over threads.
struct TBackPropagationSlots {
    std::unique_ptr<TThreadedEpoch> Threaded;  // made by TrainEpoch when it first spreads an epoch
};

// What one algorithm carries from one epoch to the next.
using TOptimizerState = std::variant<TBackPropagationSlots, TRpropState, TLevenbergState, TLbfgsState>;

// The state of one algorithm's epochs and what all of them share; made once
// per run, after BeginTraining.
struct TEpochState {
    TOptimizerState Optimizer;
    std::unique_ptr<TBatchEngine> Batch;  // made by TrainEpoch for codes 3 to 5
    TThreadPool* Pool = nullptr;          // the run's threads; none: the calling thread alone
    std::vector<double> Parameters;       // codes 3 to 5: the coordinates their optimizers move
    std::vector<double> DecayCurvature;   // codes 3 to 5: WeightDecayCurvature of the run's decay
    bool ClipSlope = false;               // the resilient setting of that name
    // The sum of the last epoch's squared errors in the user's units, as its
    // pass measured them before the update; NaN for codes 1 and 2.
    double SquaredError = std::numeric_limits<double>::quiet_NaN();
};

// Levenberg-Marquardt or L-BFGS found no step that lowers the error.
bool OptimizerStalled(const TEpochState& state);

// The state of settings.Algorithm for net and rows; raises an error with the
// person's text when the algorithm refuses them (Levenberg-Marquardt on a
// network too large) or its settings make no sense.
// Epochs spread over pool's threads when there is one; it must outlive the state.
TEpochState MakeEpochState(const TNeuroNet& net, const TDatasetRows& rows, const TTrainingSettings& settings,
                           TThreadPool* pool = nullptr);

// Raises the error of a network with a softmax layer below its output layer,
// or a softmax output layer of one neuron.
void RefuseHiddenSoftmax(const TNeuroNet& net);

// One pass over all patterns, the update once at its end: the corrections
// for codes 1 and 2, a resilient step for 3, a damped Gauss-Newton step for
// 4, a quasi-Newton step with its line search for 5 (state from
// MakeEpochState; codes 3 to 5 compute in double precision through
// TBatchEngine and leave LearningRate alone). An epoch of code 4 is one
// Jacobian and one accepted step, however many dampings it tried; when even
// the largest damping does not lower the error, the epoch ends with the
// weights it began with, and so does an epoch of code 5 whose line search
// finds no lower error.
// Adds each pattern's signed relative errors to errors (outputs x patterns)
// and returns the largest absolute one in epochMaxError, both measured in
// the epoch's forward passes, before its update. False when an evaluation
// overflowed: the epoch's update is then dropped. The pattern pump runs
// every patternsPerPump patterns (0: as many as PatternsBetweenPumps says),
// never after the last.
// With a pool in the state, codes 1 and 2 spread the epoch over its threads
// when the network and dataset are large enough (WorthSpreading), the pattern
// pump then running between blocks of patterns; codes 3 to 5 spread their
// chunks of patterns, and pump only between epochs. Without one the epoch
// runs on the calling thread. Every weight, statistic, outcome and error is
// exactly the one-thread one.
bool TrainEpoch(TNeuroNet& net, const TDatasetRows& rows, TAlgorithm algorithm, TEpochState& state, TMatrix& errors,
                double& epochMaxError, const TPatternPump& patternPump = {}, int patternsPerPump = 0);

// Codes 1 and 2 only, which keep no state, on the calling thread; other
// codes raise an error.
bool TrainEpoch(TNeuroNet& net, const TDatasetRows& rows, TAlgorithm algorithm, TMatrix& errors, double& epochMaxError,
                const TPatternPump& patternPump = {}, int patternsPerPump = 0);

// What one display update shows.
struct TWindowSummary {
    int Iterations = 0;
    double WindowMax = 0;  // percent: mean over the window of the epochs' largest errors
    double Average = 0;    // percent: mean over the outputs of their mean absolute error
    double Deviation = 0;  // percent: mean over the outputs of their deviation
    std::vector<std::string> Titles;  // one series title per output
    // 100 x the mean signed relative error of each output and pattern over
    // the window, output by output (NO rows of P), with their extremes.
    std::vector<double> Percents;
    double PercentMin = 0;
    double PercentMax = 0;

    // Mean squared error in the user's units (targets and outputs unscaled)
    // of each part at the window's end; NaN for a part the run does not have.
    double TrainingMse = std::numeric_limits<double>::quiet_NaN();
    double ValidationMse = std::numeric_limits<double>::quiet_NaN();
    double TestMse = std::numeric_limits<double>::quiet_NaN();
    // The same as the share of each part's target variance left unexplained.
    double TrainingUnexplained = std::numeric_limits<double>::quiet_NaN();
    double ValidationUnexplained = std::numeric_limits<double>::quiet_NaN();
    double TestUnexplained = std::numeric_limits<double>::quiet_NaN();
    // A classifier's share of each part's patterns it classifies right.
    double TrainingAccuracy = std::numeric_limits<double>::quiet_NaN();
    double ValidationAccuracy = std::numeric_limits<double>::quiet_NaN();
    double TestAccuracy = std::numeric_limits<double>::quiet_NaN();
    // Its mean recall over the classes each part holds.
    double TrainingBalancedAccuracy = std::numeric_limits<double>::quiet_NaN();
    double ValidationBalancedAccuracy = std::numeric_limits<double>::quiet_NaN();
    double TestBalancedAccuracy = std::numeric_limits<double>::quiet_NaN();
    // A softmax classifier's mean log-loss of each part (LogLoss).
    double TrainingLogLoss = std::numeric_limits<double>::quiet_NaN();
    double ValidationLogLoss = std::numeric_limits<double>::quiet_NaN();
    double TestLogLoss = std::numeric_limits<double>::quiet_NaN();

    int PatternCount() const { return Titles.empty() ? 0 : int(Percents.size() / Titles.size()); }
};

// The statistics of a window of windowCount epochs whose errors were summed
// into errors; errors is left holding the window's means.
void SummarizeWindow(TMatrix& errors, int windowCount, double windowMaxSum, int iterations, TWindowSummary& summary);

// What a run's validation part is judged by: the log-loss for a softmax
// classifier trained by codes 3 to 5, whose probabilities it measures, else
// the mean squared error. Back-propagation keeps the mean squared error, so
// its runs leave the networks they always left.
enum class TValidationCriterion { MeanSquaredError, LogLoss };

TValidationCriterion ValidationCriterionOf(const TNeuroNet& net, TAlgorithm algorithm);

// Whether a validation error beats the best so far; a NaN best (an
// overflowing start) is beaten by any number.
bool BeatsBestValidation(double error, double best);

// Validation failures in a row that stop a run when settings leave it at 0.
// A Levenberg-Marquardt epoch is a large step, so 6 in a row is a trend;
// a resilient epoch is a small one and the validation error wanders over a
// few dozen of them; back-propagation with a fixed speed creeps, and needs
// hundreds before a rise is more than a pause.
int DefaultValidationFailures(TAlgorithm algorithm);

// The most folds a cross-validated run may be cut into.
inline constexpr int kMaxFolds = 1000;

struct TTrainingSettings {
    TTrainingSettings(TAlgorithm algorithm = TAlgorithm::ErrorBackPropagation, int maxIterations = 1000000, double acceptableError = 1, int buffer = 250)
        : Algorithm(algorithm), MaxIterations(maxIterations), AcceptableError(acceptableError), Buffer(buffer)
    {
    }

    TAlgorithm Algorithm;  // the first two are handed to BackPropagate
    int MaxIterations;
    double AcceptableError;  // percent
    int Buffer;              // epochs per display window
    TRpropSettings Rprop;
    TLevenbergSettings Levenberg;
    TLbfgsSettings Lbfgs;
    // The parts of the dataset held back (SplitDataset), drawn with SplitSeed.
    double ValidationPercent = 0;
    double TestPercent = 0;
    std::uint32_t SplitSeed = 1;
    // K-fold cross-validation: with Folds above 0 the test part is fold Fold
    // (1 to Folds) of the patterns (FoldSplitIndices) and TestPercent is 0.
    int Folds = 0;
    int Fold = 0;
    // An epoch whose validation error is not below the best so far is a
    // failure; this many in a row stop the run. 0: DefaultValidationFailures.
    int MaxValidationFailures = 0;
    // The threads of the run's pool: 0 for one per core of the machine, 1
    // for the calling thread alone.
    int Threads = 0;
    // Codes 3 to 5 stop when the training part's unexplained variance
    // (UnexplainedPercent) is at most this many percent; 0: no such stop.
    double TargetUnexplained = 0;
    // Codes 3 to 5 minimise their loss plus WeightDecay / 2 times the sum of
    // the squared weights (not biases); the errors a run reports leave it out.
    double WeightDecay = 0;
    // After a run with a validation part: train the starting network again on
    // the training and validation parts together, for the epochs that chose
    // the network kept (RunAndRecord).
    bool Refit = false;
    // The validation stop and kept network follow ValidationCriterionOf;
    // false, as in records of older versions, follows the mean squared error
    // whatever the network.
    bool StopOnLogLoss = true;
};

// The loop of a run. The network must hold the data's ranges and its training
// buffers (LoadTrainingSet, SetRangesFromData).
class TTrainingRun {
public:
    using Pump = std::function<void()>;
    using Display = std::function<void(const TWindowSummary&)>;

    // The run owns a pool of settings.Threads threads, which the network
    // evaluates on for the run's life; then the network has its own again.
    // rows is what the run trains on (the training part); validation, when
    // it holds patterns, decides the stop and which network is kept (by
    // ValidationCriterionOf when settings.StopOnLogLoss); test is
    // only measured. All three must outlive the run. Raises an error when the
    // algorithm refuses the network (MakeEpochState).
    TTrainingRun(TNeuroNet& net, const TDatasetRows& rows, TMatrix& errors, const TTrainingSettings& settings,
                 const TDatasetRows* validation = nullptr, const TDatasetRows* test = nullptr);

    // Runs epochs while stopState is 0. After every epoch the validation
    // error is measured, then epochDone runs once, then pump (either may set
    // stopState to 1); then the stop tests, which override a stop by the
    // person. When several tests hold at once the first of them in this
    // order names the outcome: instability (4), acceptable error (3), target
    // reached (7), no progress (6), validation stop (5), iteration limit (2).
    // After every
    // Buffer epochs display gets the window's statistics. The pump is also
    // handed to TrainEpoch for long epochs. With a validation part the run
    // ends with the network of the epoch of lowest validation error (epoch 0:
    // the network it started with); without one, a run that met the
    // acceptable error or the target ends with the network whose errors met
    // it, the one before the last epoch's update. pump also runs between the patterns of
    // long epochs; epochDone never does.
    void Run(int& stopState, const Pump& pump, const Display& display, const Pump& epochDone = {});

    int Iterations() const { return iterations_; }
    int Threads() const { return pool_->Threads(); }
    const TThreadPool& Pool() const { return *pool_; }
    double EpochMaxError() const { return epochMaxError_; }
    // The last epoch's evaluation overflowed (stopState is then 4).
    bool Overflowed() const { return overflowed_; }

    bool HasValidation() const { return validation_ != nullptr; }
    TValidationCriterion ValidationCriterion() const { return criterion_; }
    // The epoch whose network has the lowest validation error by the run's
    // criterion so far (and is kept at the end), and that network's
    // validation mean squared error and log-loss; -1 and NaN without a
    // validation part, NaN log-loss for a network that is no softmax classifier.
    int BestEpoch() const { return bestEpoch_; }
    double BestValidationMse() const { return bestValidationMse_; }
    double BestValidationLogLoss() const { return bestValidationLogLoss_; }
    int ValidationFailures() const { return validationFailures_; }
    // The validation part's mean squared error and log-loss after the last
    // epoch; NaN without a validation part (and the log-loss as above).
    double ValidationMse() const { return validationMse_; }
    double ValidationLogLoss() const { return validationLogLoss_; }
    // With SetMeasureTraining(true) the training part's mean squared error
    // is measured after every epoch too (a pass of its own); NaN otherwise.
    void SetMeasureTraining(bool measure) { measureTraining_ = measure; }
    double TrainingMse() const { return trainingMse_; }
    // A run that ends part way through a display window then shows that
    // shorter window too, so a run shorter than Buffer does not leave its
    // charts empty. Its parts are measured without leaving anything in the
    // network, which ends the same either way.
    void SetDisplayLastWindow(bool show) { displayLastWindow_ = show; }

private:
    void measureValidation();
    bool targetReached() const;
    TStopState stopAfterEpoch() const;
    void measureTraining();
    TPartOutputs outputsOf(std::unique_ptr<TPartEvaluator>& evaluator, const TDatasetRows& part);
    TPartMeasures measure(std::unique_ptr<TPartEvaluator>& evaluator, const TDatasetRows& part,
                          bool leaveMeasured = true);
    void measureValidationPart();
    double criterionError(bool best) const;
    void leaveLastMeasured(const TPartOutputs& outputs, const TDatasetRows& part, bool wholePart);
    void keepBest();
    void restoreBest();
    void display(const Display& display, bool leaveMeasured = true);

    TNeuroNet& net_;
    const TDatasetRows& rows_;
    TMatrix& errors_;
    TTrainingSettings settings_;
    // Hands the network a pool for its life and then gives back the one the
    // network had.
    class TLentPool {
    public:
        TLentPool(TNeuroNet& net, const std::shared_ptr<TThreadPool>& pool)
            : net_(net), previous_(net.ThreadPool())
        {
            net.SetThreadPool(pool);
        }
        ~TLentPool() { net_.SetThreadPool(previous_); }
        TLentPool(const TLentPool&) = delete;
        TLentPool& operator=(const TLentPool&) = delete;

    private:
        TNeuroNet& net_;
        std::weak_ptr<TThreadPool> previous_;
    };

    std::shared_ptr<TThreadPool> pool_;
    TLentPool lentPool_;
    const TDatasetRows* validation_ = nullptr;
    const TDatasetRows* test_ = nullptr;
    TEpochState state_;
    int iterations_ = 0;
    int windowCount_ = 0;
    double epochMaxError_ = 0;
    double windowMaxSum_ = 0;
    bool overflowed_ = false;
    int patternsPerPump_ = 1;
    int maxValidationFailures_ = 0;
    int validationFailures_ = 0;
    int bestEpoch_ = -1;
    TValidationCriterion criterion_;
    double bestValidationMse_ = std::numeric_limits<double>::quiet_NaN();
    double bestValidationLogLoss_ = std::numeric_limits<double>::quiet_NaN();
    double validationMse_ = std::numeric_limits<double>::quiet_NaN();
    double validationLogLoss_ = std::numeric_limits<double>::quiet_NaN();
    bool measureTraining_ = false;
    bool displayLastWindow_ = false;
    double trainingMse_ = std::numeric_limits<double>::quiet_NaN();
    double trainingVariance_;  // TargetVariance of the training part, for the target stop
    std::unique_ptr<TPartEvaluator> trainingEvaluator_, validationEvaluator_, testEvaluator_;
    std::vector<double> bestParameters_;
    std::vector<double> beforeEpoch_;  // without a validation part: the weights the epoch measured
    TWindowSummary summary_;
};

// Ends training on net and releases the rows.
void FreeTrainingSet(TNeuroNet& net, TDatasetRows& rows);
