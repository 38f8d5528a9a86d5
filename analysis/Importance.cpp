/*
 * Measures how much a network leans on each input column and how its mean output moves as one
 * column varies. PermutationImportance measures the network on the data, then for each column
 * shuffles that column's inputs among the patterns of a copy, re-measures and records the drop,
 * restoring the column before the next one. AveragedResponse sets one column to each value of a
 * grid in every pattern of a copy and averages the outputs over the patterns. The other functions
 * map measures to and from names, pick a default or report why one cannot be taken, and split the
 * network's inputs into blocks that move together.
 */
#include "analysis/Importance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include "engine/Extended.h"
#include "engine/Random.h"
#include "engine/Workspace.h"
#include "training/Predictions.h"

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

double measured(const TNeuroNet& net, const TDatasetRows& rows, TImportanceMeasure measure)
{
    // The whole of rows is evaluated in batch arithmetic and one figure of its measures picked.
    const TPartOutputs outputs = PartOutputs(net, rows, TArithmetic::Batch);
    const TPartMeasures figures = MeasurePart(net, outputs, rows);
    switch (measure) {
    case TImportanceMeasure::Accuracy:
        return figures.Accuracy;
    case TImportanceMeasure::LogLoss:
        return figures.LogLoss;
    case TImportanceMeasure::Mse:
        // Mse breaks out to the final return, which also answers for any value outside the listed
        // ones.
        break;
    }
    return figures.Mse;
}

// How much worse shuffled is than base: accuracy falls, the errors rise.
double drop(TImportanceMeasure measure, double base, double shuffled)
{
    // Positive means the shuffle hurt: accuracy falling from 0.9 to 0.7 gives 0.2, an error rising
    // from 0.1 to 0.3 gives 0.2.
    return measure == TImportanceMeasure::Accuracy ? base - shuffled : shuffled - base;
}

// A shuffle of 0 .. count-1 drawn from generator (Fisher and Yates).
std::vector<int> shuffled(int count, TRandomGenerator& generator)
{
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    for (int k = count - 1; k > 0; --k) {
        // j is clamped to k so a draw scaled to k + 1 still indexes inside the unshuffled prefix
        // 0..k.
        const int j = std::min(k, int(generator.Draw() * (k + 1)));
        std::swap(order[std::size_t(k)], order[std::size_t(j)]);
    }
    return order;
}

double* inputsOf(TDatasetRows& rows, int p)
{
    // Rows are stored pattern after pattern, InputCount inputs then OutputCount targets, so 3
    // inputs and 1 output put pattern 2's inputs at offset 8.
    return rows.Values.data() + std::size_t(p) * (std::size_t(rows.Header.InputCount) + std::size_t(rows.Header.OutputCount));
}

// rows with the column's inputs of pattern p taken from pattern order[p] of source.
void permuteColumn(const TDatasetRows& source, TDatasetRows& rows, const TInputBlock& column, const std::vector<int>& order)
{
    // Values are read from source, not rows, so a pattern never takes a value another pattern
    // already received; only the column's Count inputs are written.
    for (int p = 0; p < rows.PatternCount(); ++p) {
        const auto from = source.Inputs(order[std::size_t(p)]);
        std::copy_n(from.begin() + column.First, column.Count, inputsOf(rows, p) + column.First);
    }
}

void meanAndDeviation(TColumnImportance& column)
{
    // Drops 0.1 and 0.3 give mean 0.2 and deviation 0.1, dividing by n rather than n - 1.
    const double n = double(column.Drops.size());
    Extended sum = 0;
    for (double d : column.Drops)
        sum += d;
    const Extended mean = sum / n;
    Extended squares = 0;
    for (double d : column.Drops)
        squares += (d - mean) * (d - mean);
    column.Mean = double(mean);
    column.Deviation = double(std::sqrt(squares / n));
}

// The mean of each output over the patterns, or NaN where one is not answered.
std::vector<double> meanOutputs(const TNeuroNet& net, const TDatasetRows& rows, TWorkspace& workspace)
{
    const TPartOutputs outputs = ExtendedPartOutputs(net, rows, workspace);
    std::vector<double> means(std::size_t(outputs.Outputs), kNotANumber);
    // One unanswered pattern, or no patterns at all, leaves every mean NaN.
    if (!outputs.AllAnswered() || outputs.Patterns == 0)
        return means;
    for (int j = 0; j < outputs.Outputs; ++j) {
        Extended sum = 0;
        for (int p = 0; p < outputs.Patterns; ++p)
            sum += outputs.Values[std::size_t(p) * std::size_t(outputs.Outputs) + std::size_t(j)];
        means[std::size_t(j)] = double(sum / outputs.Patterns);
    }
    return means;
}

const TInputColumn* rawColumnOf(const TNeuroNet& net, const TInputBlock& block)
{
    // The raw column is the one whose first encoded input equals block.First; nullptr when none
    // starts there.
    const std::vector<int> first = FirstEncodedInputs(net.InputEncoding);
    for (std::size_t c = 0; c < first.size(); ++c)
        if (first[c] == block.First)
            return &net.InputEncoding.Columns[c];
    return nullptr;
}

}  // namespace

std::optional<TImportanceMeasure> ImportanceMeasureNamed(const std::string& name)
{
    if (name == "mse")
        return TImportanceMeasure::Mse;
    if (name == "accuracy")
        return TImportanceMeasure::Accuracy;
    if (name == "log-loss")
        return TImportanceMeasure::LogLoss;
    return std::nullopt;
}

std::string ImportanceMeasureName(TImportanceMeasure measure)
{
    switch (measure) {
    case TImportanceMeasure::Accuracy:
        return "accuracy";
    case TImportanceMeasure::LogLoss:
        return "log-loss";
    case TImportanceMeasure::Mse:
        break;
    }
    return "mse";
}

TImportanceMeasure DefaultImportanceMeasure(const TNeuroNet& net)
{
    return net.Classifies() ? TImportanceMeasure::Accuracy : TImportanceMeasure::Mse;
}

std::string ImportanceMeasureProblem(const TNeuroNet& net, TImportanceMeasure measure)
{
    // Accuracy is checked first; log-loss needs the last layer's activation to be softmax, which a
    // network without layers never has.
    if (measure == TImportanceMeasure::Accuracy && !net.Classifies())
        return "accuracy needs a network that classifies: a softmax output layer or named classes";
    const bool softmax = !net.Layers.empty() && ActivationOf(net.Layers.back()->Params) == TActivation::Softmax;
    if (measure == TImportanceMeasure::LogLoss && !softmax)
        return "log-loss needs a softmax output layer";
    return {};
}

std::vector<TInputBlock> InputBlocks(const TNeuroNet& net, const std::vector<std::string>& names)
{
    std::vector<TInputBlock> blocks;
    // An encoded network gets one block per raw column, as wide as its encoded inputs; names is
    // then not used.
    if (!net.InputEncoding.Empty()) {
        const std::vector<int> first = FirstEncodedInputs(net.InputEncoding);
        for (std::size_t c = 0; c < first.size(); ++c)
            blocks.push_back({net.InputEncoding.Columns[c].Name, first[c], EncodedWidth(net.InputEncoding.Columns[c])});
        return blocks;
    }
    for (int i = 0; i < net.InputCount(); ++i) {
        // An empty or missing name falls back to x followed by the 1-based input number.
        const bool named = std::size_t(i) < names.size() && !names[std::size_t(i)].empty();
        blocks.push_back({named ? names[std::size_t(i)] : "x" + std::to_string(i + 1), i, 1});
    }
    return blocks;
}

std::vector<std::string> DistinctNames(const std::vector<std::string>& names)
{
    std::vector<std::string> distinct;
    std::map<std::string, int> seen;
    for (const std::string& name : names) {
        std::string candidate = name.empty() ? "(no name)" : name;
        // seen counts per name how many numbered copies were made, so a, a (2), a gives a, a (2),
        // a (3): the taken "a (2)" is stepped past.
        while (seen.count(candidate))
            candidate = name + " (" + std::to_string(++seen[name] + 1) + ")";
        seen[candidate] = 0;
        distinct.push_back(candidate);
    }
    return distinct;
}

TImportance PermutationImportance(const TNeuroNet& net, const TDatasetRows& rows, const std::vector<TInputBlock>& columns,
                                  TImportanceMeasure measure, int repeats, std::uint32_t seed)
{
    // A network never trained has no ranges yet, which answers as ranges that are off.
    std::unique_ptr<TNeuroNet> ranged;
    // An unranged network is cloned and given fresh ranges, and the clone is measured; net is left
    // as it is.
    if (net.OutputRanges.size() != std::size_t(net.OutputCount())) {
        ranged = net.Clone();
        ranged->ResetRanges(net.InputCount(), net.OutputCount());
    }
    const TNeuroNet& measuredNet = ranged ? *ranged : net;
    TImportance importance;
    importance.Measure = measure;
    importance.Base = measured(measuredNet, rows, measure);
    TRandomGenerator generator(seed);
    // Each column's shuffles write only that column, and the identity order restores it before the
    // next, so the others stay as in rows.
    TDatasetRows changed = rows;
    for (const TInputBlock& column : columns) {
        TColumnImportance result{column, {}, 0, 0};
        for (int r = 0; r < repeats; ++r) {
            // All shuffles draw from one generator in column order, so changing the columns or
            // repeats changes later columns' shuffles too.
            permuteColumn(rows, changed, column, shuffled(rows.PatternCount(), generator));
            result.Drops.push_back(drop(measure, importance.Base, measured(measuredNet, changed, measure)));
        }
        std::vector<int> asItWas(static_cast<std::size_t>(rows.PatternCount()));
        std::iota(asItWas.begin(), asItWas.end(), 0);
        permuteColumn(rows, changed, column, asItWas);
        meanAndDeviation(result);
        importance.Columns.push_back(std::move(result));
    }
    return importance;
}

std::vector<int> ImportanceOrder(const TImportance& importance)
{
    std::vector<int> order(importance.Columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return importance.Columns[std::size_t(a)].Mean > importance.Columns[std::size_t(b)].Mean;
    });
    return order;
}

TResponse AveragedResponse(const TNeuroNet& net, const TDatasetRows& rows, const TInputBlock& column, int points)
{
    TResponse response;
    response.Column = column;
    const TInputColumn* raw = rawColumnOf(net, column);
    const bool category = raw && raw->Kind == TColumnKind::Category;
    // Category values are the categories' numbers, written below as one-hot inputs across the
    // column's first inputs.
    if (category) {
        response.Labels = raw->Categories;
        for (std::size_t k = 0; k < raw->Categories.size(); ++k)
            response.Values.push_back(double(k));
    } else if (rows.PatternCount() > 0) {
        double low = rows.Inputs(0)[std::size_t(column.First)], high = low;
        for (int p = 1; p < rows.PatternCount(); ++p) {
            low = std::min(low, rows.Inputs(p)[std::size_t(column.First)]);
            high = std::max(high, rows.Inputs(p)[std::size_t(column.First)]);
        }
        // The ends exactly, the points between evenly spaced.
        const int count = high > low ? std::max(points, 2) : 1;
        for (int k = 0; k < count; ++k)
            response.Values.push_back(k == 0           ? low
                                      : k + 1 == count ? high
                                                       : double(low + (Extended(high) - low) * k / (count - 1)));
    }
    // Only the column's inputs are overwritten for each value; the other inputs stay each
    // pattern's own, and one workspace serves every evaluation.
    TDatasetRows changed = rows;
    TWorkspace workspace(net);
    for (double value : response.Values) {
        for (int p = 0; p < changed.PatternCount(); ++p) {
            double* inputs = inputsOf(changed, p) + column.First;
            if (category) {
                for (int k = 0; k < int(raw->Categories.size()); ++k)
                    inputs[k] = k == int(value) ? 1.0 : 0.0;
            } else {
                inputs[0] = value;
            }
            // The missing-value input is the column's last, set to 0 for every pattern as the
            // header's grid requires.
            if (raw && raw->Indicator)
                inputs[column.Count - 1] = 0.0;
        }
        response.Means.push_back(meanOutputs(net, changed, workspace));
    }
    return response;
}
