#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/Matrix.h"
#include "engine/Kernels.h"
#include "engine/Network.h"
#include "training/Objective.h"

// Levenberg-Marquardt (algorithm code 4): a damped Gauss-Newton step on the
// squared error, from the Jacobian of every pattern's output errors.

struct TLevenbergSettings {
    double InitialDamping = 0.001;
    double DampingIncrease = 10;  // after a step that did not lower the error
    double DampingDecrease = 0.1;  // after a step that did
    // The largest change of any weight or bias one step may make; a longer
    // step is tried again with more damping. The inputs and the last layer's
    // targets lie within [-1, 1], where a change of 10 saturates any unit it
    // reaches: the first steps from small weights are the ones it holds back.
    double MaxStep = 10;
};

// Beyond this damping a step is as short as a gradient step could be; an
// epoch that reaches it keeps the weights as they were.
inline constexpr double kMaxDamping = 1e10;
// Below this the damping vanishes in the rounding of J^T J; the floor keeps
// a run of good steps from driving it to zero.
inline constexpr double kMinDamping = 1e-20;

// The normal equations take W x W doubles and their solution W^3 / 6
// multiply-adds per attempt; 2000 weights and biases need 32 MB twice and
// about a second per epoch. Beyond that a first-order method is the better
// tool.
inline constexpr long kLevenbergMaxParameters = 2000;
// Forming J^T J costs P * NO * W^2 / 2 multiply-adds per epoch; 2e10 is a
// few seconds of one core's double arithmetic.
inline constexpr double kLevenbergMaxWork = 2e10;

// Why the network and dataset are too large for this algorithm, as the
// person reads it; none when they are not.
std::optional<std::string> LevenbergRefusal(const TNeuroNet& net, int patterns);

// The per-run state: the normal equations in double precision. Eigen stays
// inside the implementation, out of every file that includes this.
class TLevenbergState {
public:
    // Raises an error with LevenbergRefusal's text when the problem is too
    // large. Large normal equations are summed on pool's threads when there
    // is one; pool must outlive the state.
    TLevenbergState(const TNeuroNet& net, int patterns, const TLevenbergSettings& settings,
                    TThreadPool* pool = nullptr);
    ~TLevenbergState();
    TLevenbergState(const TLevenbergState&) = delete;
    TLevenbergState& operator=(const TLevenbergState&) = delete;
    TLevenbergState(TLevenbergState&&) noexcept;
    TLevenbergState& operator=(TLevenbergState&&) noexcept;

    // One epoch: the Jacobian of every pattern's outputs at coordinates (its
    // statistics and relative errors as the objective gives them), the
    // objective's penalty added to the normal equations, then a Step. False
    // when the pass overflowed, with the coordinates untouched.
    bool Epoch(TJacobianObjective& objective, std::span<double> coordinates, TPassStatistics& statistics,
               TMatrix* errors);

    // Solves (J^T J + mu I) d = J^T e and moves the coordinates by d while
    // that lowers loss, the objective's loss (penalty and all) at the
    // epoch's coordinates; otherwise raises mu and tries again, up to
    // kMaxDamping. A trial whose outputs overflow,
    // or whose largest change exceeds the settings' MaxStep, is rejected like
    // any other. True when a step was taken; the coordinates are always those
    // of the last accepted step.
    bool Step(TObjective& objective, std::span<double> coordinates, double loss);

    double Damping() const { return damping_; }
    // The last Step found no damping up to kMaxDamping that lowers the
    // error: the run is where this algorithm can take it.
    bool Stalled() const { return stalled_; }

private:
    struct Equations;

    void addBlock(const double* jacobian, std::size_t stride, int columns, const double* errors);
    void addPenalty(std::span<const double> curvature, std::span<const double> coordinates);

    TLevenbergSettings settings_;
    double damping_;
    bool stalled_ = false;
    long parameters_;
    std::unique_ptr<Equations> equations_;
    std::vector<double> trial_;
    const TKernels* kernels_;  // those of the state's making, for the whole run
    TThreadPool* pool_ = nullptr;
};
