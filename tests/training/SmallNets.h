#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "engine/Network.h"
#include "files/DatasetFile.h"

// A 1-2-1 network (tanh hidden, linear output) whose seven weights and
// biases are given in the engine's order: hidden weights, hidden biases,
// output weights, output bias. The gradient and Jacobian below are written
// out by hand from that formula, independently of the engine.
using Params121 = std::array<long double, 7>;

inline TNeuroNet net121(const Params121& p)
{
    TNeuroNet net(1);
    TLayerParams hidden, output;
    hidden.WeightInit = hidden.BiasInit = output.WeightInit = output.BiasInit = 1;
    SetActivation(hidden, TActivation::Tanh);
    net.AddLayer(2, hidden);
    net.AddLayer(1, output);
    net.Layer(1).Weights = {double(p[0]), double(p[1])};
    net.Layer(1).Bias = {double(p[2]), double(p[3])};
    net.Layer(2).Weights = {double(p[4]), double(p[5])};
    net.Layer(2).Bias = {double(p[6])};
    return net;
}

inline Params121 paramsOf(const TNeuroNet& net)
{
    return {net.Layer(1).Weights[0], net.Layer(1).Weights[1], net.Layer(1).Bias[0], net.Layer(1).Bias[1],
            net.Layer(2).Weights[0], net.Layer(2).Weights[1], net.Layer(2).Bias[0]};
}

// One input, one target per pattern.
inline TDatasetRows rowsOf(const std::vector<double>& x, const std::vector<double>& t)
{
    TDatasetRows rows;
    rows.Header.PatternCount = int(x.size());
    rows.Header.InputCount = rows.Header.OutputCount = 1;
    for (std::size_t p = 0; p < x.size(); ++p)
        rows.Values.insert(rows.Values.end(), {x[p], t[p]});
    return rows;
}

struct Hand121 {
    long double y;
    Params121 dy;  // derivatives of the output
};

inline Hand121 hand121(const Params121& p, long double x)
{
    // Rounded to doubles where the engine stores values, so both sides see
    // the same hidden outputs.
    const long double h0 = double(std::tanh(p[0] * x + p[2])), h1 = double(std::tanh(p[1] * x + p[3]));
    const long double s0 = (1 - h0) * (1 + h0), s1 = (1 - h1) * (1 + h1);
    return {p[4] * h0 + p[5] * h1 + p[6], {p[4] * s0 * x, p[5] * s1 * x, p[4] * s0, p[5] * s1, h0, h1, 1}};
}

// Sum of squared errors and its gradient (of half of it, as back-propagation gives).
inline long double error121(const Params121& p, const TDatasetRows& rows, Params121* gradient = nullptr)
{
    long double sum = 0;
    if (gradient)
        gradient->fill(0);
    for (int q = 0; q < rows.PatternCount(); ++q) {
        const Hand121 h = hand121(p, rows.Inputs(q)[0]);
        const long double e = rows.Targets(q)[0] - h.y;
        sum += e * e;
        if (gradient)
            for (int n = 0; n < 7; ++n)
                (*gradient)[n] -= e * h.dy[n];
    }
    return sum;
}
