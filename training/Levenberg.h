#pragma once

#include <string>
#include <vector>

#include <Eigen/Dense>

#include "engine/Extended.h"
#include "engine/Neuran.h"
#include "files/DatasetFile.h"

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

// The normal equations take W x W extended values (16 bytes each) and their
// solution W^3 / 3 multiply-adds per attempt; 2000 weights and biases need
// 64 MB twice and seconds per epoch. Beyond that a first-order method is
// the better tool.
inline constexpr long kLevenbergMaxParameters = 2000;
// Forming J^T J costs P * NO * W^2 multiply-adds per epoch; 2e10 is about
// ten seconds of x87 arithmetic.
inline constexpr double kLevenbergMaxWork = 2e10;

// Why the network and dataset are too large for this algorithm, as the
// person reads it; empty when they are not.
std::string LevenbergRefusal(const TNeuroNet& net, int patterns);

// The per-run state: the normal equations and the saved weights.
class TLevenbergState {
public:
    using Matrix = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
    using Vector = Eigen::Matrix<long double, Eigen::Dynamic, 1>;

    // Raises an error with LevenbergRefusal's text when the problem is too large.
    TLevenbergState(const TNeuroNet& net, int patterns, const TLevenbergSettings& settings);

    void BeginEpoch();

    // After a pattern's evaluation, with its errors (OutputError) in the last
    // layer's deltas: adds the pattern's Jacobian rows to the normal
    // equations. Uses the corrections as work space and leaves them 0; needs
    // LearningRate 1.
    void AddPattern(TNeuroNet& net);

    // Solves (J^T J + mu I) d = J^T e and moves the weights by d while that
    // lowers error, the squared error at the epoch's weights; otherwise
    // restores them, raises mu and tries again, up to kMaxDamping. True when
    // a step was taken.
    bool Step(TNeuroNet& net, const TDatasetRows& rows, Extended error);

    double Damping() const { return damping_; }

private:
    void flushBlock();
    void setWeights(TNeuroNet& net, const Vector& delta) const;

    static constexpr int kBlockRows = 64;
    TLevenbergSettings settings_;
    double damping_;
    long parameters_;
    Matrix normal_;         // J^T J, lower triangle
    Vector gradient_;       // J^T e
    Matrix block_;          // Jacobian rows waiting to be added, one per column
    int blockRows_ = 0;
    Vector delta_;
    std::vector<double> saved_;
    Eigen::LDLT<Matrix> solver_;
};
