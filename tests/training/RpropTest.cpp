/*
 * Tests the resilient training epochs. The first test trains a small net with TrainEpoch and moves
 * ReferenceRprop in step with it on a hand-written gradient. All seven parameters must agree
 * within 1e-12 after each of 30 epochs, for both variants. A single logistic unit driven toward a
 * target it cannot reach shows that weights stop at kWeightBound and steps stop at MaxStep. The
 * last test checks that MakeEpochState throws on nonsensical settings.
 */
#include "training/Rprop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "training/SmallNets.h"
#include "training/TrainingRun.h"
#include "training/WeightBound.h"

namespace {

// The algorithm as Igel and Hüsken write it, on the hand-written gradient.
struct ReferenceRprop {
    // step holds one step size per parameter. The previous gradient and change start at zero, so
    // the first epoch's product is zero and it takes a plain step against the sign of the
    // gradient.
    TRpropSettings s;
    Params121 step, previousGradient{}, previousChange{};
    long double previousError = 0;
    bool first = true;
    // Counters that let the test confirm the shrinking branch ran, and, for the overshooting case,
    // the undo branch.
    int backtracks = 0, flips = 0;

    explicit ReferenceRprop(const TRpropSettings& settings) : s(settings) { step.fill(settings.InitialStep); }

    // Takes the error and the gradient from error121, then compares each parameter's gradient sign
    // with the last one. If the sign is the same, the step grows by IncreaseFactor up to MaxStep.
    // If it turned, the step shrinks by DecreaseFactor down to MinStep. If the product is zero,
    // the step keeps its size and moves against the gradient's sign.
    void epoch(Params121& p, const TDatasetRows& rows)
    {
        Params121 g;
        const long double error = error121(p, rows, &g);
        // Never true on the first epoch, because there is no earlier error to compare with.
        const bool rose = !first && error > previousError;
        first = false;
        previousError = error;
        for (int n = 0; n < 7; ++n) {
            const long double turn = g[n] * previousGradient[n];
            long double change = 0;
            if (turn > 0) {
                step[n] = std::min<long double>(step[n] * s.IncreaseFactor, s.MaxStep);
                change = -(g[n] > 0 ? 1 : -1) * step[n];
            } else if (turn < 0) {
                ++flips;
                step[n] = std::max<long double>(step[n] * s.DecreaseFactor, s.MinStep);
                // Only the Plus variant undoes the last change, and only in an epoch whose error
                // rose. Minus makes no move for a parameter whose gradient turned.
                if (s.Variant == TRpropVariant::Plus && rose) {
                    change = -previousChange[n];
                    ++backtracks;
                }
                // Zeroing the stored gradient makes the next product zero. After a turn, the next
                // epoch therefore takes a plain sign step without growing or shrinking the step.
                g[n] = 0;
            } else {
                change = g[n] > 0 ? -step[n] : g[n] < 0 ? step[n] : 0;
            }
            p[n] += change;
            previousChange[n] = change;
            previousGradient[n] = g[n];
        }
    }
};

TEST(Rprop, FollowsTheReferenceOnAHandWrittenGradient)
{
    const TDatasetRows rows = rowsOf({-1, -0.3, 0.2, 0.9}, {0.6, -0.4, 0.1, 0.8});
    const Params121 start = {0.4, -0.7, 0.1, 0.3, 0.5, -0.2, 0.05};
    struct Case {
        const char* what;
        TRpropVariant variant;
        double initialStep;
    };
    // An initial step of 0.8 overshoots, so the error rises and the Plus undo runs. Backtracks are
    // asserted only for initial steps above 0.5.
    const Case cases[] = {
        {"iRPROP-", TRpropVariant::Minus, 0.1},
        {"iRPROP+", TRpropVariant::Plus, 0.1},
        {"iRPROP+ with steps that overshoot", TRpropVariant::Plus, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTrainingSettings settings(TAlgorithm::Resilient);
        settings.Rprop.Variant = c.variant;
        settings.Rprop.InitialStep = c.initialStep;
        settings.Rprop.ClipSlope = false;  // the reference takes the exact gradient
        TNeuroNet net = net121(start);
        net.BeginTraining();
        // An unusual rate is set so the end of the test can show the resilient epochs leave it
        // untouched.
        net.LearningRate = 0.25;
        TEpochState state = MakeEpochState(net, rows, settings);
        TMatrix errors(1, rows.PatternCount());
        ReferenceRprop reference(settings.Rprop);
        Params121 expected = start;
        for (int epoch = 1; epoch <= 30; ++epoch) {
            SCOPED_TRACE(epoch);
            double epochMax = 0;
            // ASSERT ends the case at the first epoch that fails or disagrees, so later epochs
            // don't pile up failures.
            ASSERT_TRUE(TrainEpoch(net, rows, TAlgorithm::Resilient, state, errors, epochMax));
            reference.epoch(expected, rows);
            const Params121 got = paramsOf(net);
            for (int n = 0; n < 7; ++n)
                ASSERT_NEAR(double(got[n]), double(expected[n]), 1e-12) << "parameter " << n;
        }
        EXPECT_GT(reference.flips, 0) << "the decrease is exercised";
        if (c.initialStep > 0.5) {
            EXPECT_GT(reference.backtracks, 0) << "the backtracking is exercised";
        }
        EXPECT_EQ(net.LearningRate, 0.25) << "the speed is the person's and stays";
    }
}

TEST(Rprop, KeepsWeightsWithinTheBoundWhereTheGradientNeverTurns)
{
    // A logistic output with a target beyond its reach: with the clipped
    // slope its gradient never vanishes nor turns, so every step grows to the
    // largest and the weight runs away.
    TNeuroNet net(1);
    // Both weight and bias start at 1. Despite its name, zeros holds no zero initial values.
    TLayerParams zeros;
    zeros.WeightInit = zeros.BiasInit = 1;
    SetActivation(zeros, TActivation::Logistic);
    net.AddLayer(1, zeros);
    net.BeginTraining();
    // Both targets are 2, which a logistic output cannot reach, so the gradient keeps one sign.
    const TDatasetRows rows = rowsOf({1, 0.5}, {2, 2});
    TTrainingSettings settings(TAlgorithm::Resilient);
    settings.Rprop.ClipSlope = true;
    TEpochState state = MakeEpochState(net, rows, settings);
    TMatrix errors(1, 2);
    double epochMax = 0;
    for (int epoch = 0; epoch < 200; ++epoch)
        ASSERT_TRUE(TrainEpoch(net, rows, TAlgorithm::Resilient, state, errors, epochMax));
    // Exact equality: the weight is clamped to the bound, not merely near it.
    EXPECT_EQ(net.Layer(1).Weights[0], kWeightBound);
    EXPECT_EQ(net.Layer(1).Bias[0], kWeightBound);
    // The gradient never turned, so every epoch grew this step until MaxStep capped it.
    EXPECT_EQ(std::get<TRpropState>(state.Optimizer).Step(0), settings.Rprop.MaxStep);
}

TEST(Rprop, SettingsThatMakeNoSenseAreRefused)
{
    const TDatasetRows rows = rowsOf({1}, {1});
    TNeuroNet net = net121({});
    // Starts from default resilient settings, applies one change, and expects MakeEpochState to
    // throw.
    auto refuse = [&](auto change) {
        TTrainingSettings settings(TAlgorithm::Resilient);
        change(settings.Rprop);
        EXPECT_THROW(MakeEpochState(net, rows, settings), std::runtime_error);
    };
    // With a factor of 1 the step never grows; likewise, a decrease factor of 1 never shrinks it.
    refuse([](TRpropSettings& s) { s.IncreaseFactor = 1; });
    refuse([](TRpropSettings& s) { s.DecreaseFactor = 1; });
    refuse([](TRpropSettings& s) { s.MinStep = 0; });
    refuse([](TRpropSettings& s) { s.InitialStep = 100; });
}

}  // namespace
