#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Network.h"
#include "files/DatasetFile.h"
#include "training/Predictions.h"

// How a classifier's answers compare with the classes of a dataset. A
// pattern's class is its largest target and the network's answer its largest
// output (the first of equal ones), so one-hot targets and probabilities read
// the same way whatever the scale.

int LargestIndex(std::span<const double> values);

// Counts of patterns by true class (rows) and predicted class (columns). A
// pattern the network could not answer (its evaluation overflowed) is
// counted in a column of its own: it is wrong, and in its class's row.
class TConfusion {
public:
    explicit TConfusion(int classes = 0);

    void Add(int trueClass, int predictedClass);
    void AddUnanswered(int trueClass);
    int Classes() const { return classes_; }
    std::int64_t Count(int trueClass, int predictedClass) const;
    std::int64_t Unanswered(int trueClass) const;
    std::int64_t Unanswered() const { return unanswered_; }
    std::int64_t RowTotal(int trueClass) const;
    std::int64_t ColumnTotal(int predictedClass) const;
    std::int64_t Total() const { return total_; }

    // Fractions; NaN where nothing was counted to divide by.
    double Accuracy() const;
    // The mean of the recalls of the classes that have patterns, so that a
    // rare class weighs as much as a common one.
    double BalancedAccuracy() const;
    double Precision(int k) const;
    double Recall(int k) const;
    double F1(int k) const;

private:
    int classes_;
    std::int64_t total_ = 0;
    std::int64_t unanswered_ = 0;
    std::vector<std::int64_t> counts_;
    std::vector<std::int64_t> unansweredByClass_;
};

// The confusion of a part's answers; a pattern not answered is counted as
// unanswered. The network's version evaluates in extended precision.
TConfusion ConfusionOf(const TPartOutputs& outputs, const TDatasetRows& rows);
TConfusion ConfusionOf(const TNeuroNet& net, const TDatasetRows& rows);

// The share of rows classified right, an unanswered pattern counted wrong;
// NaN for no rows. Every accuracy the program reports is this one.
double ClassAccuracy(const TPartOutputs& outputs, const TDatasetRows& rows);

// A point of the receiver operating characteristic: the share of negatives
// and of positives at or above a threshold.
struct TRocPoint {
    double FalsePositiveRate = 0;
    double TruePositiveRate = 0;
};

// The curve of scores against whether each is a positive, from (0, 0) to
// (1, 1), tied scores taken together; empty when either kind is missing.
std::vector<TRocPoint> RocCurve(std::span<const double> scores, const std::vector<bool>& positive);

// The curve of a two-class part: the second output less the first is the
// score of being the second class; patterns not answered are left out.
std::vector<TRocPoint> TwoClassRoc(const TPartOutputs& outputs, const TDatasetRows& rows);

// The area under the curve, by the trapezoid rule (ties count one half).
double AreaUnderCurve(const std::vector<TRocPoint>& curve);
