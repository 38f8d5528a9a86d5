/*
 * Checks which validation error a training run uses to pick the network it keeps. A softmax
 * classifier trained in batches follows the validation log-loss; back-propagation, nets without
 * softmax and regression follow the mean squared error. runClassifier trains one small net from a
 * fixed seed and records both validation errors before training and after each epoch through Run's
 * callback, so two runs that differ only in the stop flag can be compared epoch by epoch. The
 * other tests check the criterion chosen for each net and algorithm, the better-than test for a
 * new best, and how a run record carries the stop flag and the newer measures through JSON.
 */
#include "training/TrainingRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ThreadTestParts.h"
#include "training/RunRecord.h"

namespace {

// Three classes around three corners of the plane, a quarter of the labels
// drawn at random, so that the network soon learns the noise.
TDatasetRows noisyClasses(int patterns, std::mt19937_64& generator)
{
    // Each point is a class corner plus normal noise of standard deviation 0.6. A quarter of the
    // labels go to anyClass, which can also draw the true class, so about 0.25 × 2/3 = 1/6 of the
    // labels end up wrong.
    std::normal_distribution<double> spread(0, 0.6);
    std::uniform_int_distribution<int> anyClass(0, 2);
    std::uniform_real_distribution<double> chance(0, 1);
    const double corners[3][2] = {{1, 0}, {-0.5, 0.9}, {-0.5, -0.9}};
    TDatasetRows rows;
    rows.Header.PatternCount = patterns;
    rows.Header.InputCount = 2;
    rows.Header.OutputCount = 3;
    for (int p = 0; p < patterns; ++p) {
        // k cycles 0, 1, 2, so the classes take turns: 60 patterns give 20 per corner, 90 give 30.
        const int k = p % 3;
        // Each pattern adds five values to Values, two inputs followed by three outputs, matching
        // InputCount and OutputCount in the header.
        rows.Values.push_back(corners[k][0] + spread(generator));
        rows.Values.push_back(corners[k][1] + spread(generator));
        const int label = chance(generator) < 0.25 ? anyClass(generator) : k;
        // One-hot target: label 2 writes 0, 0, 1.
        for (int j = 0; j < 3; ++j)
            rows.Values.push_back(double(j == label));
    }
    return rows;
}

// mse and logLoss hold one entry per measurement, index 0 being the untrained net, so an epoch
// number indexes them directly. bestEpoch stays -1 until the run has filled it.
struct Epochs {
    std::vector<double> mse, logLoss;  // of the validation part, epoch 0 first
    int bestEpoch = -1;
    double bestMse = 0, bestLogLoss = 0;
};

// The generator is seeded with 19 on every call, so both calls build the same net, training set
// and validation set. stopOnLogLoss is then the only difference between them.
Epochs runClassifier(bool stopOnLogLoss)
{
    std::mt19937_64 generator(19);
    TNeuroNet net = RandomNet({2, 12, 3},
                              {int(ActivationCode(TActivation::Tanh)), int(ActivationCode(TActivation::Softmax))},
                              1.5, generator);
    const TDatasetRows training = noisyClasses(60, generator);
    const TDatasetRows validation = noisyClasses(90, generator);
    net.BeginTraining();
    SetRangesFromData(net, training);
    // With 150 here the test expects 151 measurements: one before training and one after each
    // epoch.
    TTrainingSettings settings(TAlgorithm::Resilient, 150, -1, 1000);
    // Set far above the 150 epochs so that every epoch runs and both error curves are complete.
    settings.MaxValidationFailures = 1000;
    settings.StopOnLogLoss = stopOnLogLoss;
    TMatrix errors;
    TTrainingRun run(net, training, errors, settings, &validation);
    Epochs epochs;
    // Called once by hand before Run and then by Run as its last argument, so entry i is the
    // validation error after i epochs.
    const auto measured = [&] {
        epochs.mse.push_back(run.ValidationMse());
        epochs.logLoss.push_back(run.ValidationLogLoss());
    };
    measured();
    int stopState = 0;
    run.Run(stopState, {}, {}, measured);
    // The best values are read after Run returns, once every epoch has been measured.
    epochs.bestEpoch = run.BestEpoch();
    epochs.bestMse = run.BestValidationMse();
    epochs.bestLogLoss = run.BestValidationLogLoss();
    return epochs;
}

// Index of the first smallest value, so a tie goes to the earlier epoch. An empty vector gives 0.
int lowest(const std::vector<double>& values)
{
    return int(std::min_element(values.begin(), values.end()) - values.begin());
}

// A softmax classifier trained in batches keeps the network of its lowest
// validation log-loss, though the mean squared error was lowest elsewhere;
// a record of an older version, which stopped on the mean squared error,
// still keeps that error's network.
TEST(ValidationCriterion, ASoftmaxClassifierKeepsTheNetworkOfItsLowestLogLoss)
{
    const Epochs byLogLoss = runClassifier(true);
    ASSERT_EQ(byLogLoss.mse.size(), 151u);
    // If both errors were lowest at the same epoch, keeping either network would satisfy the
    // checks below.
    ASSERT_NE(lowest(byLogLoss.mse), lowest(byLogLoss.logLoss)) << "the two errors agree: the test shows nothing";
    EXPECT_EQ(byLogLoss.bestEpoch, lowest(byLogLoss.logLoss));
    // Exact equality: the kept values must be the very numbers measured at that epoch.
    EXPECT_EQ(byLogLoss.bestLogLoss, byLogLoss.logLoss[std::size_t(byLogLoss.bestEpoch)]);
    // Under the log-loss stop, the mean squared error reported is the one of the kept network, not
    // the lowest one seen.
    EXPECT_EQ(byLogLoss.bestMse, byLogLoss.mse[std::size_t(byLogLoss.bestEpoch)]) << "the kept network's error";

    // Same seed, same net and same data: only the epoch that is kept may differ.
    const Epochs byMse = runClassifier(false);
    EXPECT_EQ(byMse.mse, byLogLoss.mse) << "the same epochs, only another one kept";
    EXPECT_EQ(byMse.bestEpoch, lowest(byMse.mse));
}

TEST(ValidationCriterion, OnlyASoftmaxClassifierTrainedInBatchesFollowsTheLogLoss)
{
    std::mt19937_64 generator(3);
    const int tanh = int(ActivationCode(TActivation::Tanh)), softmax = int(ActivationCode(TActivation::Softmax)),
              linear = int(ActivationCode(TActivation::Linear));
    // A linear output layer with class names: names alone do not turn on the log-loss.
    TNeuroNet named = RandomNet({2, 3}, {linear}, 1, generator);
    named.ClassNames = {"a", "b", "c"};
    const struct {
        const char* what;
        TNeuroNet net;
        TAlgorithm algorithm;
        TValidationCriterion criterion;
    } cases[] = {
        {"softmax, resilient", RandomNet({2, 4, 3}, {tanh, softmax}, 1, generator), TAlgorithm::Resilient,
         TValidationCriterion::LogLoss},
        {"softmax, L-BFGS", RandomNet({2, 3}, {softmax}, 1, generator), TAlgorithm::Lbfgs,
         TValidationCriterion::LogLoss},
        {"softmax, back-propagation keeps its networks",
         RandomNet({2, 3}, {softmax}, 1, generator), TAlgorithm::FastBackPropagation,
         TValidationCriterion::MeanSquaredError},
        {"named classes without softmax", std::move(named), TAlgorithm::Resilient,
         TValidationCriterion::MeanSquaredError},
        {"regression", RandomNet({2, 4, 1}, {tanh, linear}, 1, generator), TAlgorithm::LevenbergMarquardt,
         TValidationCriterion::MeanSquaredError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidationCriterionOf(c.net, c.algorithm), c.criterion) << c.what;

    // BeatsBestValidation(candidate, best) needs a strictly lower value. A NaN best is beaten by
    // any number, and a NaN candidate never wins.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(BeatsBestValidation(1, 2));
    EXPECT_FALSE(BeatsBestValidation(2, 2)) << "equal is no better";
    EXPECT_TRUE(BeatsBestValidation(5, nan)) << "an overflowing start";
    EXPECT_FALSE(BeatsBestValidation(nan, 5));
}

// A record says which error its validation stop followed; one of an older
// version, which has no such setting, stopped on the mean squared error and
// is replayed so, and reads without the newer measures.
TEST(ValidationCriterion, ARecordWithoutTheSettingStoppedOnTheMeanSquaredError)
{
    // A record made with default settings; read back, it shows the log-loss stop turned on.
    TRunRecord made;
    made.TestLogLoss = 0.5;
    made.TestBalancedAccuracy = 0.75;
    TRunRecord read;
    std::string reason;
    ASSERT_TRUE(ParseRunRecord(RunRecordJson(made), read, reason)) << reason;
    EXPECT_TRUE(read.Settings.StopOnLogLoss);
    EXPECT_EQ(read.TestLogLoss, 0.5);
    EXPECT_EQ(read.TestBalancedAccuracy, 0.75);

    // Taking the stop key and the six log-loss and balanced-accuracy keys out of the JSON gives a
    // record without them. It must still parse, with the stop off and the missing measures read as
    // NaN.
    nlohmann::json older = nlohmann::json::parse(RunRecordJson(made));
    older["settings"].erase("validationStopsOnLogLoss");
    for (const char* key : {"trainingLogLoss", "validationLogLoss", "testLogLoss", "trainingBalancedAccuracy",
                            "validationBalancedAccuracy", "testBalancedAccuracy"})
        older["result"].erase(key);
    ASSERT_TRUE(ParseRunRecord(older.dump(), read, reason)) << reason;
    EXPECT_FALSE(read.Settings.StopOnLogLoss);
    EXPECT_TRUE(std::isnan(read.TestLogLoss));
    EXPECT_TRUE(std::isnan(read.TestBalancedAccuracy));
    // The records differ in the stop flag, so SameRunSettings must weigh it.
    EXPECT_FALSE(SameRunSettings(made, read)) << "the stops differ";
}

}  // namespace
