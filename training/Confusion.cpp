/*
 * Tallies each pattern's predicted class against its true class, then derives accuracy, balanced
 * accuracy, per-class precision, recall and F1 from those counts, plus a ROC curve and its area
 * for two-class parts. ConfusionOf walks the patterns and calls Add or AddUnanswered; the metric
 * methods then read only the counts. Unanswered patterns go into a per-class count that enters row
 * totals and the grand total but no column. They therefore lower recall and accuracy without
 * touching any precision. Any ratio whose denominator is zero comes out as NaN.
 */
#include "training/Confusion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/Errors.h"

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Shared by every metric; a zero whole, such as the precision of a class nothing was predicted as,
// gives NaN.
double ratio(std::int64_t part, std::int64_t whole)
{
    return whole > 0 ? double(part) / double(whole) : kNone;
}

}  // namespace

int LargestIndex(std::span<const double> values)
{
    // The strict comparison keeps the first of equal values, so {0.2, 0.7, 0.7} gives 1; an empty
    // span gives 0.
    int best = 0;
    for (int j = 1; j < int(values.size()); ++j)
        if (values[std::size_t(j)] > values[std::size_t(best)])
            best = j;
    return best;
}

// A negative class count becomes 0; counts_ is classes x classes, row by true class.
TConfusion::TConfusion(int classes)
    : classes_(std::max(classes, 0)), counts_(std::size_t(classes_) * std::size_t(classes_)),
      unansweredByClass_(std::size_t(classes_))
{
}

void TConfusion::Add(int trueClass, int predictedClass)
{
    // Both classes must lie in [0, Classes()); with 3 classes, true 2 and predicted 1 land in slot
    // 7.
    ++counts_[std::size_t(trueClass) * std::size_t(classes_) + std::size_t(predictedClass)];
    ++total_;
}

void TConfusion::AddUnanswered(int trueClass)
{
    ++unansweredByClass_[std::size_t(trueClass)];
    ++unanswered_;
    ++total_;
}

std::int64_t TConfusion::Unanswered(int trueClass) const
{
    return unansweredByClass_[std::size_t(trueClass)];
}

std::int64_t TConfusion::Count(int trueClass, int predictedClass) const
{
    return counts_[std::size_t(trueClass) * std::size_t(classes_) + std::size_t(predictedClass)];
}

std::int64_t TConfusion::RowTotal(int trueClass) const
{
    // Starting from the unanswered count makes recall count those patterns as misses.
    std::int64_t sum = Unanswered(trueClass);
    for (int p = 0; p < classes_; ++p)
        sum += Count(trueClass, p);
    return sum;
}

std::int64_t TConfusion::ColumnTotal(int predictedClass) const
{
    // Columns hold answered patterns only.
    std::int64_t sum = 0;
    for (int t = 0; t < classes_; ++t)
        sum += Count(t, predictedClass);
    return sum;
}

double TConfusion::Accuracy() const
{
    std::int64_t right = 0;
    for (int k = 0; k < classes_; ++k)
        right += Count(k, k);
    // total_ includes unanswered patterns: 8 right of 9 answered plus 1 unanswered gives 0.8.
    return ratio(right, total_);
}

double TConfusion::BalancedAccuracy() const
{
    double sum = 0;
    int present = 0;
    // Classes with no patterns are skipped so their NaN recall does not spoil the mean: recalls
    // 1.0 and 0.5 with a third class absent give 0.75.
    for (int k = 0; k < classes_; ++k)
        if (RowTotal(k) > 0) {
            sum += Recall(k);
            ++present;
        }
    return present > 0 ? sum / present : kNone;
}

double TConfusion::Precision(int k) const
{
    return ratio(Count(k, k), ColumnTotal(k));
}

double TConfusion::Recall(int k) const
{
    return ratio(Count(k, k), RowTotal(k));
}

double TConfusion::F1(int k) const
{
    const double p = Precision(k), r = Recall(k);
    // NaN when either part is undefined; with no hit both are 0 and F1 is 0 rather than 0/0.
    if (std::isnan(p) || std::isnan(r))
        return kNone;
    return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
}

TConfusion ConfusionOf(const TPartOutputs& outputs, const TDatasetRows& rows)
{
    // The class count is the network's output count.
    TConfusion confusion(outputs.Outputs);
    for (int p = 0; p < outputs.Patterns; ++p) {
        const int trueClass = LargestIndex(rows.Targets(p));
        if (outputs.Answered[std::size_t(p)])
            confusion.Add(trueClass, LargestIndex({outputs.Row(p), std::size_t(outputs.Outputs)}));
        else
            confusion.AddUnanswered(trueClass);
    }
    return confusion;
}

TConfusion ConfusionOf(const TNeuroNet& net, const TDatasetRows& rows)
{
    TWorkspace workspace(net);
    return ConfusionOf(ExtendedPartOutputs(net, rows, workspace), rows);
}

double ClassAccuracy(const TPartOutputs& outputs, const TDatasetRows& rows)
{
    return ConfusionOf(outputs, rows).Accuracy();
}

std::vector<TRocPoint> RocCurve(std::span<const double> scores, const std::vector<bool>& positive)
{
    // Only the first n entries of each input are used, n being the shorter length.
    const std::size_t n = std::min(scores.size(), positive.size());
    const auto positives = std::count(positive.begin(), positive.begin() + std::ptrdiff_t(n), true);
    const auto negatives = std::ptrdiff_t(n) - positives;
    if (positives == 0 || negatives == 0)
        return {};
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Descending scores; the stable sort keeps equal scores in input order, which the tie handling
    // below makes irrelevant to the points.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    std::vector<TRocPoint> curve{{0, 0}};
    std::int64_t truePositives = 0, falsePositives = 0;
    for (std::size_t i = 0; i < n; ++i) {
        (positive[order[i]] ? truePositives : falsePositives) += 1;
        // A point is pushed only after the last of a run of equal scores. Scores {0.9, 0.5, 0.5}
        // with positives {yes, yes, no} give (0, 0), (0, 0.5), (1, 1): the tie moves diagonally.
        if (i + 1 == n || scores[order[i + 1]] != scores[order[i]])
            curve.push_back({double(falsePositives) / double(negatives), double(truePositives) / double(positives)});
    }
    return curve;
}

std::vector<TRocPoint> TwoClassRoc(const TPartOutputs& outputs, const TDatasetRows& rows)
{
    std::vector<double> scores;
    std::vector<bool> positive;
    for (int p = 0; p < outputs.Patterns; ++p) {
        if (!outputs.Answered[std::size_t(p)])
            continue;
        // The part must have at least two outputs.
        scores.push_back(outputs.Row(p)[1] - outputs.Row(p)[0]);
        // The positive class is index 1.
        positive.push_back(LargestIndex(rows.Targets(p)) == 1);
    }
    return RocCurve(scores, positive);
}

double AreaUnderCurve(const std::vector<TRocPoint>& curve)
{
    // For the example curve above: 0 x 0.5 / 2 + 1 x (1 + 0.5) / 2 = 0.75.
    double area = 0;
    for (std::size_t i = 1; i < curve.size(); ++i)
        area += (curve[i].FalsePositiveRate - curve[i - 1].FalsePositiveRate)
                * (curve[i].TruePositiveRate + curve[i - 1].TruePositiveRate) / 2;
    // An empty curve, where one kind was missing, gives NaN rather than 0.
    return curve.empty() ? kNone : area;
}
