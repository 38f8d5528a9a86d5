/*
 * Tests the accuracy, balanced accuracy and log-loss that MeasurePart gives for small parts built
 * by hand. rowsOf writes one-hot targets behind constant inputs, and outputsOf writes the given
 * outputs and answered flags instead of computing them. netOf supplies the output activation and
 * class names, which decide which figures apply. Each case runs under both arithmetics, and NaN
 * stands for a figure that does not apply.
 */
#include "training/Predictions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/ThreadTestParts.h"
#include "training/Confusion.h"
#include "training/FitMeasures.h"

namespace {

// The log-loss expected once any pattern goes unanswered.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Five patterns of two inputs and three classes, class 2 absent from the
// part: (true class, the network's three outputs, answered).
struct Answer {
    int trueClass;
    double outputs[3];
    bool answered = true;
};

// The same two inputs for every pattern, then targets one-hot on trueClass, so each pattern spans
// 5 values.
TDatasetRows rowsOf(const std::vector<Answer>& answers)
{
    TDatasetRows rows;
    rows.Header.PatternCount = int(answers.size());
    rows.Header.InputCount = 2;
    rows.Header.OutputCount = 3;
    for (const Answer& a : answers) {
        rows.Values.insert(rows.Values.end(), {0.5, -0.5});
        for (int k = 0; k < 3; ++k)
            rows.Values.push_back(double(k == a.trueClass));
    }
    return rows;
}

// Three outputs per pattern copied as given, with one answered flag per pattern.
TPartOutputs outputsOf(const std::vector<Answer>& answers, TArithmetic arithmetic)
{
    TPartOutputs outputs;
    outputs.Arithmetic = arithmetic;
    outputs.Patterns = int(answers.size());
    outputs.Outputs = 3;
    for (const Answer& a : answers) {
        outputs.Values.insert(outputs.Values.end(), std::begin(a.outputs), std::end(a.outputs));
        outputs.Answered.push_back(a.answered);
    }
    return outputs;
}

// A fixed seed and sizes 2 to 3 to match the rows; the only code passed is the output
// activation's.
TNeuroNet netOf(TActivation output, std::vector<std::string> classNames)
{
    std::mt19937_64 generator(5);
    TNeuroNet net = RandomNet({2, 3}, {int(ActivationCode(output))}, 0.5, generator);
    net.ClassNames = std::move(classNames);
    return net;
}

// The true class of the second pattern gets a probability of exactly 0,
// which the clip turns into 1e-15; class 2 is never a true class, so the
// balanced accuracy is the mean of two recalls, 1/2 and 2/3.
const std::vector<Answer> kPart = {{0, {0.7, 0.2, 0.1}},
                                   {0, {0.0, 0.6, 0.4}},
                                   {1, {0.1, 0.8, 0.1}},
                                   {1, {0.25, 0.5, 0.25}},
                                   {1, {0.2, 0.3, 0.5}}};
// (-ln 0.7 - ln 1e-15 - ln 0.8 - ln 0.5 - ln 0.3) / 5, which scikit-learn's
// log_loss gives with eps=1e-15.
constexpr double kPartLogLoss = 7.403142975009902;

TEST(PartMeasures, LogLossAndBalancedAccuracyOfHandCountedParts)
{
    std::vector<Answer> unanswered = kPart;
    // Unanswering the third pattern, a right class-1 answer, drops accuracy from 3/5 to 2/5 and
    // class 1's recall from 2/3 to 1/3.
    unanswered[2].answered = false;
    // Both answers are certain and right, so each true probability of 1 is clipped to 1 - 1e-15
    // and the mean log-loss is -ln(1 - 1e-15).
    std::vector<Answer> sure = {{0, {1.0, 0.0, 0.0}}, {2, {0.0, 0.0, 1.0}}};
    const struct Case {
        const char* what;
        TNeuroNet net;
        std::vector<Answer> answers;
        double accuracy, balanced, logLoss;
    } cases[] = {
        {"softmax classifier", netOf(TActivation::Softmax, {}), kPart, 0.6, (0.5 + 2.0 / 3) / 2, kPartLogLoss},
        {"an unanswered pattern is wrong and costs everything", netOf(TActivation::Softmax, {}), unanswered, 0.4,
         (0.5 + 1.0 / 3) / 2, kInfinity},
        {"sure and right: the clip's 1 - 1e-15", netOf(TActivation::Softmax, {}), sure, 1, 1, -std::log(1 - 1e-15)},
        {"named classes without softmax have no log-loss", netOf(TActivation::Linear, {"a", "b", "c"}), kPart, 0.6,
         (0.5 + 2.0 / 3) / 2, NAN},
        {"a regression has neither", netOf(TActivation::Linear, {}), kPart, NAN, NAN, NAN},
    };
    for (const Case& c : cases) {
        for (TArithmetic arithmetic : {TArithmetic::Extended, TArithmetic::Batch}) {
            SCOPED_TRACE(std::string(c.what) + (arithmetic == TArithmetic::Batch ? ", batch" : ", extended"));
            const TDatasetRows rows = rowsOf(c.answers);
            const TPartMeasures m = MeasurePart(c.net, outputsOf(c.answers, arithmetic), rows);
            // NaN expectations need isnan and infinite ones exact equality; the rest allow a
            // relative 1e-14, never less than an absolute 1e-14.
            const auto expectNear = [](double actual, double expected) {
                if (std::isnan(expected)) {
                    EXPECT_TRUE(std::isnan(actual)) << actual;
                } else if (std::isinf(expected)) {
                    EXPECT_EQ(actual, expected);
                } else {
                    EXPECT_NEAR(actual, expected, 1e-14 * std::max(1.0, std::fabs(expected)));
                }
            };
            expectNear(m.Accuracy, c.accuracy);
            expectNear(m.BalancedAccuracy, c.balanced);
            expectNear(m.LogLoss, c.logLoss);
        }
    }
}

TEST(PartMeasures, AnEmptyPartHasNoFigures)
{
    const TDatasetRows rows = rowsOf({});
    const TPartMeasures m = MeasurePart(netOf(TActivation::Softmax, {}), outputsOf({}, TArithmetic::Batch), rows);
    EXPECT_TRUE(std::isnan(m.Accuracy));
    EXPECT_TRUE(std::isnan(m.BalancedAccuracy));
    EXPECT_TRUE(std::isnan(m.LogLoss));
    // The standalone LogLoss also gives NaN for zero patterns, and so does a confusion with no
    // counts.
    EXPECT_TRUE(std::isnan(LogLoss(outputsOf({}, TArithmetic::Extended), rows)));
    EXPECT_TRUE(std::isnan(TConfusion(3).BalancedAccuracy()));
}

}  // namespace
