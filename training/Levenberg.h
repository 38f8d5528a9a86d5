#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Extended.h"
#include "engine/Network.h"
#include "files/DatasetFile.h"

class TThreadedEpoch;

// Levenberg-Marquardt (algorithm code 4): a damped Gauss-Newton step on the
// squared error, from the Jacobian of every pattern's output errors.

struct TLevenbergSettings {
    double InitialDamping = 0.001;
    double DampingIncrease = 10;  // after a step that did not lower the error
    double DampingDecrease = 0.1;  // after a step that did
};

// Beyond this damping a step is as short as a gradient step could be; an
// epoch that reaches it keeps the weights as they were.
inline constexpr double kMaxDamping = 1e10;
// Below this the damping vanishes in the rounding of J^T J; the floor keeps
// a run of good steps from driving it to zero.
inline constexpr double kMinDamping = 1e-20;

// The normal equations take W x W extended values (16 bytes each) and their
// solution W^3 / 6 multiply-adds per attempt; 2000 weights and biases need
// 64 MB twice and seconds per epoch. Beyond that a first-order method is
// the better tool.
inline constexpr long kLevenbergMaxParameters = 2000;
// Forming J^T J costs P * NO * W^2 multiply-adds per epoch; 2e10 is about
// ten seconds of x87 arithmetic.
inline constexpr double kLevenbergMaxWork = 2e10;

// Why the network and dataset are too large for this algorithm, as the
// person reads it; empty when they are not.
std::string LevenbergRefusal(const TNeuroNet& net, int patterns);

// The per-run state: the normal equations and the saved weights. Eigen
// stays inside the implementation, out of every file that includes this.
class TLevenbergState {
public:
    // Raises an error with LevenbergRefusal's text when the problem is too large.
    TLevenbergState(const TNeuroNet& net, int patterns, const TLevenbergSettings& settings);
    ~TLevenbergState();
    TLevenbergState(const TLevenbergState&) = delete;
    TLevenbergState& operator=(const TLevenbergState&) = delete;

    void BeginEpoch();

    // The Jacobian rows of this many patterns are added to the normal
    // equations together: each sum over a block keeps one order, whatever
    // the number of threads.
    int BlockPatterns() const { return blockPatterns_; }

    // After a pattern's evaluation, with its errors (OutputError) in the last
    // layer's deltas: adds the pattern's Jacobian rows. Uses the corrections
    // as work space and leaves them 0; needs LearningRate 1.
    void AddPattern(TNeuroNet& net);

    // The same for the count patterns of a block that epoch has evaluated,
    // spread over the engine's threads, with the bits of AddPattern. False,
    // with nothing changed, when back-propagating one of them raised a
    // floating-point error or threw, and AddPattern then fails the same way;
    // or when the equations are in the middle of a block or count exceeds
    // BlockPatterns(), and AddPattern then gives the same sums.
    bool AddBlock(const TNeuroNet& net, const TThreadedEpoch& epoch, int count);

    // Solves (J^T J + mu I) d = J^T e and moves the weights by d while that
    // lowers error, the squared error at the epoch's weights; otherwise
    // restores them, raises mu and tries again, up to kMaxDamping. A trial
    // whose outputs overflow is rejected like any other. True when a step
    // was taken; the weights are always those of the last accepted step.
    bool Step(TNeuroNet& net, const TDatasetRows& rows, Extended error);

    double Damping() const { return damping_; }
    // The last Step found no damping up to kMaxDamping that lowers the
    // error: the run is where this algorithm can take it.
    bool Stalled() const { return stalled_; }

private:
    struct Equations;

    void sumBlock();
    void sumRows(long first, long last);
    void setWeights(TNeuroNet& net) const;
    void restoreWeights(TNeuroNet& net) const;

    TLevenbergSettings settings_;
    double damping_;
    bool stalled_ = false;
    long parameters_;
    int outputs_;
    int blockPatterns_;
    std::unique_ptr<Equations> equations_;
    // The block's Jacobian, parameter by parameter: row n, stride_ doubles
    // from row n - 1, holds the derivatives of weight or bias n for each of
    // the block's columns, one column per pattern and output.
    std::vector<double> jacobianStorage_;
    double* jacobian_ = nullptr;
    std::size_t stride_ = 0;
    std::vector<long double> errors_;  // of each column
    int columns_ = 0;
    std::vector<double> deltasStorage_;  // work space of each thread
    std::vector<double> saved_;
};
