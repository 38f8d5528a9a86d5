#pragma once

#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Algorithm.h"
#include "engine/Network.h"
#include "engine/Workspace.h"
#include "files/DatasetFile.h"

class TBatchEngine;

// The two ways the program computes a network's answers: extended precision
// pattern by pattern (TNeuroNet::Evaluate), and the batch engine's double
// precision over blocks of patterns. A run measures with the one it trains with.
enum class TArithmetic { Extended, Batch };

TArithmetic ArithmeticFor(TAlgorithm algorithm);

// A network's answers to every pattern of a part: pattern by pattern, each
// pattern's outputs in the user's units. A pattern whose evaluation left the
// guard or raised an error is not answered (its outputs are unspecified).
struct TPartOutputs {
    TArithmetic Arithmetic = TArithmetic::Extended;
    int Patterns = 0;
    int Outputs = 0;
    std::vector<double> Values;
    std::vector<char> Answered;
    // The first floating-point error an extended evaluation raised, which the
    // squared errors raise again as measuring pattern by pattern always has.
    std::exception_ptr Raised;

    const double* Row(int p) const { return Values.data() + std::size_t(p) * std::size_t(Outputs); }
    bool AllAnswered() const;
};

// The answers in extended precision, pattern by pattern.
TPartOutputs ExtendedPartOutputs(const TNeuroNet& net, const TDatasetRows& rows, TWorkspace& workspace);

// Answers a part in one arithmetic, again for every new set of weights of a
// network of the shape it was made for (and its ranges). The rows must
// outlive it. The batch arithmetic spreads its chunks over pool's threads
// when there is one, which must outlive the evaluator too.
class TPartEvaluator {
public:
    TPartEvaluator(const TNeuroNet& net, const TDatasetRows& rows, TArithmetic arithmetic, TThreadPool* pool = nullptr);
    ~TPartEvaluator();
    TPartEvaluator(const TPartEvaluator&) = delete;
    TPartEvaluator& operator=(const TPartEvaluator&) = delete;

    TPartOutputs Outputs(const TNeuroNet& net);
    TArithmetic Arithmetic() const { return arithmetic_; }

private:
    const TDatasetRows& rows_;
    TArithmetic arithmetic_;
    TWorkspace workspace_;
    std::unique_ptr<TBatchEngine> engine_;
    std::vector<double> parameters_;
};

// The answers of net to rows in arithmetic, on the network's pool.
TPartOutputs PartOutputs(const TNeuroNet& net, const TDatasetRows& rows, TArithmetic arithmetic);

// The figures a run reports of a part; NaN where a part has no patterns,
// where the network does not classify (accuracies), where its output layer
// is no softmax (log-loss) or where the targets do not vary (unexplained).
struct TPartMeasures {
    double Mse = std::numeric_limits<double>::quiet_NaN();
    double Unexplained = std::numeric_limits<double>::quiet_NaN();
    double Accuracy = std::numeric_limits<double>::quiet_NaN();
    double BalancedAccuracy = std::numeric_limits<double>::quiet_NaN();
    double LogLoss = std::numeric_limits<double>::quiet_NaN();
};

TPartMeasures MeasurePart(const TNeuroNet& net, const TPartOutputs& outputs, const TDatasetRows& rows);
