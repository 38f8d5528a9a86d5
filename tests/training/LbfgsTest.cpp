#include "training/Lbfgs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

#include "training/WeightBound.h"

// The optimizer sees only the objective's interface: these objectives are
// formulas, and they log every point they are asked about.
namespace {

using Formula = std::function<double(std::span<const double> x, std::span<double> gradient)>;

class FormulaObjective final : public TObjective {
public:
    FormulaObjective(std::size_t parameters, Formula formula, double reach = INFINITY)
        : parameters_(parameters), formula_(std::move(formula)), reach_(reach)
    {
    }

    std::size_t ParameterCount() const override { return parameters_; }

    bool Evaluate(std::span<const double> x, double& loss) override
    {
        std::vector<double> gradient(parameters_);
        loss = formula_(x, gradient);
        return within(x);
    }

    // Beyond reach the pass overflows; the errors take the loss, so that a
    // test sees which point's measure an epoch reports.
    bool EvaluateWithGradient(std::span<const double> x, std::span<double> gradient, TPassStatistics& statistics,
                              TMatrix* errors) override
    {
        points.emplace_back(x.begin(), x.end());
        statistics = TPassStatistics{};
        statistics.Loss = formula_(x, gradient);
        statistics.SquaredError = 2 * statistics.Loss;
        if (errors)
            errors->SetItem(0, 0, errors->GetItem(0, 0) + statistics.Loss);
        return within(x);
    }

    double Value(const std::vector<double>& x, std::vector<double>& gradient) const
    {
        gradient.resize(parameters_);
        return formula_(x, gradient);
    }

    std::vector<std::vector<double>> points;

private:
    bool within(std::span<const double> x) const
    {
        return std::all_of(x.begin(), x.end(), [&](double v) { return std::fabs(v) <= reach_; });
    }

    std::size_t parameters_;
    Formula formula_;
    double reach_;
};

// Ill-conditioned: curvatures 1, 10 and 100 about (1, -2, 3).
double quadratic(std::span<const double> x, std::span<double> g)
{
    const double curvature[] = {1, 10, 100}, centre[] = {1, -2, 3};
    double f = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double d = x[n] - centre[n];
        f += 0.5 * curvature[n] * d * d;
        g[n] = curvature[n] * d;
    }
    return f;
}

double rosenbrock(std::span<const double> x, std::span<double> g)
{
    const double a = 1 - x[0], b = x[1] - x[0] * x[0];
    g[0] = -2 * a - 400 * x[0] * b;
    g[1] = 200 * b;
    return a * a + 100 * b * b;
}

// A long valley in one dimension: the first trial, which moves by 1, is far
// too short for a minimum 100 away.
double distant(std::span<const double> x, std::span<double> g)
{
    g[0] = x[0] - 100;
    return 0.5 * (x[0] - 100) * (x[0] - 100);
}

double dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (std::size_t n = 0; n < a.size(); ++n)
        sum += a[n] * b[n];
    return sum;
}

// The step from before to after meets both strong Wolfe conditions; with
// s = after - before = t d they read f(after) <= f(before) + c1 g(before).s
// and |g(after).s| <= c2 |g(before).s|.
void expectWolfe(const FormulaObjective& objective, const std::vector<double>& before, const std::vector<double>& after)
{
    std::vector<double> g0, g1, s(before.size());
    const double f0 = objective.Value(before, g0), f1 = objective.Value(after, g1);
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] = after[n] - before[n];
    EXPECT_LT(dot(g0, s), 0) << "a descent step";
    EXPECT_LE(f1, f0 + kSufficientDecrease * dot(g0, s)) << "sufficient decrease";
    EXPECT_LE(std::fabs(dot(g1, s)), kCurvature * std::fabs(dot(g0, s))) << "curvature";
}

TEST(Lbfgs, EveryAcceptedStepMeetsTheStrongWolfeConditions)
{
    struct Case {
        const char* what;
        Formula formula;
        std::vector<double> start;
    };
    const Case cases[] = {
        {"ill-conditioned quadratic", quadratic, {4, 4, 4}},
        {"Rosenbrock's valley", rosenbrock, {-1.2, 1}},
        {"a minimum far beyond the first trial", distant, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormulaObjective objective(c.start.size(), c.formula);
        TLbfgsState state(c.start.size(), TLbfgsSettings{});
        std::vector<double> x = c.start;
        std::vector<double> g;
        const double first = objective.Value(x, g);
        for (int epoch = 1; epoch <= 100 && objective.Value(x, g) > 1e-12 * first; ++epoch) {
            SCOPED_TRACE(epoch);
            const std::vector<double> before = x;
            TPassStatistics statistics;
            ASSERT_TRUE(state.Epoch(objective, x, statistics, nullptr));
            ASSERT_FALSE(state.Stalled());
            expectWolfe(objective, before, x);
        }
        EXPECT_LT(objective.Value(x, g), 1e-6 * first);
    }
}

TEST(Lbfgs, AStepThatIsTooShortIsExpanded)
{
    FormulaObjective objective(1, distant);
    TLbfgsState state(1, TLbfgsSettings{});
    std::vector<double> x = {0};
    TPassStatistics statistics;
    ASSERT_TRUE(state.Epoch(objective, x, statistics, nullptr));
    // The start, the first trial at 1 (a step of 1 / |gradient|), then ever
    // longer steps until the slope has flattened enough.
    ASSERT_GE(objective.points.size(), 3u);
    EXPECT_EQ(objective.points[0][0], 0);
    EXPECT_EQ(objective.points[1][0], 1);
    for (std::size_t n = 2; n < objective.points.size(); ++n)
        EXPECT_GT(objective.points[n][0], objective.points[n - 1][0]) << "trial " << n;
    EXPECT_GE(x[0], 10) << "beyond the first trial, where |x - 100| <= 0.9 x 100";
    EXPECT_EQ(x[0], objective.points.back()[0]);
}

// Beyond 15 the pass overflows: the search steps back from the failed trial
// and accepts a point it measured.
TEST(Lbfgs, ATrialThatOverflowsShortensTheStep)
{
    FormulaObjective objective(1, distant, 15);
    TLbfgsState state(1, TLbfgsSettings{});
    std::vector<double> x = {0};
    TPassStatistics statistics;
    ASSERT_TRUE(state.Epoch(objective, x, statistics, nullptr));
    EXPECT_TRUE(std::any_of(objective.points.begin(), objective.points.end(),
                            [](const std::vector<double>& p) { return p[0] > 15; }))
        << "a trial overflowed";
    EXPECT_LE(x[0], 15);
    expectWolfe(objective, {0}, x);
}

// A loss that falls for ever along the line: the steps grow until the
// coordinate is held at the bound, where the line is flat; from there no
// step lowers the loss and the optimizer has stalled, the coordinate kept.
TEST(Lbfgs, ALineThatFallsForEverEndsAtTheWeightBound)
{
    FormulaObjective objective(1, [](std::span<const double> x, std::span<double> g) {
        g[0] = -1;
        return -x[0];
    });
    TLbfgsState state(1, TLbfgsSettings{});
    std::vector<double> x = {0};
    TPassStatistics statistics;
    ASSERT_TRUE(state.Epoch(objective, x, statistics, nullptr));
    EXPECT_FALSE(state.Stalled());
    EXPECT_EQ(x[0], kWeightBound);
    for (const std::vector<double>& point : objective.points)
        EXPECT_LE(point[0], kWeightBound);
    ASSERT_TRUE(state.Epoch(objective, x, statistics, nullptr));
    EXPECT_TRUE(state.Stalled());
    EXPECT_EQ(x[0], kWeightBound);
}

// The line search measures the point it accepts, with everything an epoch
// reports; the next epoch reports that measure and asks the objective only
// about its own trials.
TEST(Lbfgs, TheNextEpochTakesTheMeasureOfThePointTheLastOneAccepted)
{
    FormulaObjective objective(3, quadratic);
    TLbfgsState state(3, TLbfgsSettings{});
    std::vector<double> x = {4, 4, 4};
    TMatrix errors(1, 1);
    TPassStatistics statistics;
    ASSERT_TRUE(state.Epoch(objective, x, statistics, &errors));
    std::vector<double> g;
    EXPECT_EQ(objective.points.front(), std::vector<double>({4, 4, 4}));
    EXPECT_EQ(statistics.Loss, objective.Value({4, 4, 4}, g));
    EXPECT_EQ(errors.GetItem(0, 0), statistics.Loss);

    for (int epoch = 2; epoch <= 4; ++epoch) {
        SCOPED_TRACE(epoch);
        const std::vector<double> start = x;
        objective.points.clear();
        errors.Fill(0);
        ASSERT_TRUE(state.Epoch(objective, x, statistics, &errors));
        EXPECT_EQ(statistics.Loss, objective.Value(start, g)) << "the statistics of the point the step started from";
        EXPECT_EQ(statistics.SquaredError, 2 * statistics.Loss);
        EXPECT_EQ(errors.GetItem(0, 0), statistics.Loss) << "its errors, added once";
        ASSERT_FALSE(objective.points.empty());
        EXPECT_EQ(std::count(objective.points.begin(), objective.points.end(), start), 0)
            << "no pass of its own at the start";
    }

    // Coordinates that someone else moved are measured anew.
    x = {0.5, 0.5, 0.5};
    objective.points.clear();
    ASSERT_TRUE(state.Epoch(objective, x, statistics, &errors));
    EXPECT_EQ(objective.points.front(), std::vector<double>({0.5, 0.5, 0.5}));
    EXPECT_EQ(statistics.Loss, objective.Value({0.5, 0.5, 0.5}, g));
}

TEST(Lbfgs, APassThatFailsAtTheStartFailsTheEpochAndMovesNothing)
{
    FormulaObjective objective(1, distant, 15);
    TLbfgsState state(1, TLbfgsSettings{});
    std::vector<double> x = {20};
    TPassStatistics statistics;
    EXPECT_FALSE(state.Epoch(objective, x, statistics, nullptr));
    EXPECT_EQ(x[0], 20);
}

}  // namespace
