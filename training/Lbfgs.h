#pragma once

#include <deque>
#include <span>
#include <vector>

#include "engine/Network.h"
#include "training/BatchEngine.h"

// Limited-memory BFGS (algorithm code 5): a quasi-Newton step from the last
// few changes of the weights and of the gradient, with a backtracking line
// search on the loss. It needs no J^T J, so it takes networks of any size;
// on small datasets it usually needs far fewer epochs than resilient steps.

struct TLbfgsSettings {
    int Memory = 10;  // pairs of changes kept
};

class TLbfgsState {
public:
    // Raises an error with the person's text when the settings make no sense.
    TLbfgsState(const TNeuroNet& net, const TLbfgsSettings& settings);

    // One update of the network's weights from the gradient at them and the
    // loss there; later trials are evaluated by engine. False when no step
    // along the direction lowers the loss even after the memory was dropped:
    // the weights are then as they were.
    bool Update(TNeuroNet& net, TBatchEngine& engine, std::span<const double> gradient, double loss);

    bool Stalled() const { return stalled_; }
    int Pairs() const { return int(changes_.size()); }

private:
    struct Pair {
        std::vector<double> Step;       // s: the change of the weights
        std::vector<double> Turn;       // y: the change of the gradient
        double Rho;                     // 1 / (y . s)
    };

    void remember(std::span<const double> gradient);
    void direction(std::span<const double> gradient);
    bool search(TBatchEngine& engine, std::span<const double> gradient, double loss, double firstStep);

    TLbfgsSettings settings_;
    std::deque<Pair> changes_;
    std::vector<double> weights_;
    std::vector<double> trial_;
    std::vector<double> direction_;
    std::vector<double> previousGradient_;
    std::vector<double> lastStep_;
    bool havePrevious_ = false;
    bool stalled_ = false;
};
