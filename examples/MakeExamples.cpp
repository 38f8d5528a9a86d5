// Writes the example networks and datasets (binary and text, labelled text too) with the
// program's own writers, or the C export of the xor network, which the build writes:
//   corvalith_make_examples <folder>
//   corvalith_make_examples --xor-header <file>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/Matrix.h"
#include "engine/Network.h"
#include "files/CExport.h"
#include "files/DatasetFile.h"
#include "files/FileAccess.h"
#include "files/NetFile.h"
#include "files/TextDataset.h"
#include "platform/Platform.h"

namespace {

constexpr int kLinear = 0;
constexpr int kLogistic = 1;
constexpr int kTanh = 2;

TLayerParams randomParams(int activation, double from, double to)
{
    TLayerParams p;
    SetActivation(p, ActivationFromCode(activation));
    p.WeightFrom = from;
    p.WeightTo = to;
    p.BiasFrom = from / 2;
    p.BiasTo = to / 2;
    return p;
}

// 2 inputs, two tanh neurons that detect "at least one" and "both", and a
// linear output that takes their difference: 0, 1, 1, 0 for the four corners.
// It holds the ranges its dataset gives (inputs and output 0..1), so a run on
// xor.nld goes on from it instead of starting over: the inputs reach the
// neurons as -1..1, and the output 0..1 is -0.9..0.9 inside.
TNeuroNet xorNet()
{
    TNeuroNet net(2);
    net.AddLayer(2, randomParams(kTanh, -1, 1));
    net.AddLayer(1, randomParams(kLinear, -1, 1));
    TLayer& hidden = net.Layer(1);
    hidden.Weights = {5, 5, 5, 5};
    hidden.Bias = {5, -5};
    TLayer& out = net.Layer(2);
    out.Weights = {0.9, -0.9};
    out.Bias = {-0.9};
    net.InputRanges = {{0, 1}, {0, 1}};
    net.OutputRanges = {{0, 1}};
    net.SetInput(1, 1);
    net.SetInput(2, 0);
    return net;
}

// 4-8-6-3 with random weights of both signs: the diagram shows them as grey
// levels from black to white.
TNeuroNet wideNet()
{
    platform::SetSeedClock([] { return 0x5eed2026u; });
    TNeuroNet net(4);
    net.AddLayer(8, randomParams(kTanh, -1, 1));
    net.AddLayer(6, randomParams(kLogistic, -2, 2));
    net.AddLayer(3, randomParams(kLinear, -1, 1));
    platform::SetSeedClock({});
    net.Inputs = {0.2, -0.5, 0.9, 0.1};
    return net;
}

// Untrained networks shaped for the sine and adder datasets, small random
// weights, to train as they are: 1-8-1 and 4-8-3.
TNeuroNet untrainedNet(int inputs, int hidden, int outputs, unsigned seed)
{
    platform::SetSeedClock([seed] { return seed; });
    TNeuroNet net(inputs);
    net.AddLayer(hidden, randomParams(kTanh, -0.5, 0.5));
    net.AddLayer(outputs, randomParams(kLinear, -0.5, 0.5));
    platform::SetSeedClock({});
    return net;
}

bool write(const TNeuroNet& net, const std::string& name)
{
    std::string error;
    if (WriteNetFile(net, name, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return false;
}

struct Dataset {
    TMatrix inputs;
    TMatrix outputs;
};

// The four corners of the unit square and their exclusive or.
Dataset xorData()
{
    Dataset d{TMatrix(4, 2), TMatrix(4, 1)};
    for (int p = 0; p < 4; ++p) {
        const int a = p / 2, b = p % 2;
        d.inputs.SetItem(p, 0, a);
        d.inputs.SetItem(p, 1, b);
        d.outputs.SetItem(p, 0, a ^ b);
    }
    return d;
}

// One period of a sine, 50 points from 0 to 2 pi both included: one input,
// one output, a curve for the graphs window.
Dataset sineData()
{
    constexpr int kPoints = 50;
    Dataset d{TMatrix(kPoints, 1), TMatrix(kPoints, 1)};
    for (int p = 0; p < kPoints; ++p) {
        const double x = 2 * std::numbers::pi * p / (kPoints - 1);
        d.inputs.SetItem(p, 0, x);
        // sin(2 pi) in doubles is -2.4E-16, whose relative error would dwarf
        // every other point's; the curve's true zero is meant.
        d.outputs.SetItem(p, 0, p == kPoints - 1 ? 0.0 : std::sin(x));
    }
    return d;
}

// Two 2-bit numbers (a1 a0 b1 b0) and the three bits of their sum (s2 s1 s0):
// 16 pairs, four inputs, three outputs.
Dataset adderData()
{
    Dataset d{TMatrix(16, 4), TMatrix(16, 3)};
    for (int p = 0; p < 16; ++p) {
        const int a = p / 4, b = p % 4, sum = a + b;
        const int bits[4] = {a >> 1, a & 1, b >> 1, b & 1};
        for (int c = 0; c < 4; ++c)
            d.inputs.SetItem(p, c, bits[c]);
        for (int c = 0; c < 3; ++c)
            d.outputs.SetItem(p, c, (sum >> (2 - c)) & 1);
    }
    return d;
}

// A small generator of our own, so the examples come out the same from every
// standard library: a 64-bit linear congruential step, and a bell-shaped
// value from the sum of four uniform ones.
class ExampleRandom {
public:
    explicit ExampleRandom(std::uint64_t seed) : state_(seed) {}
    double uniform()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state_ >> 11) / double(1ULL << 53);
    }
    // About normal, mean 0, standard deviation 1.
    double bell() { return (uniform() + uniform() + uniform() + uniform() - 2) * std::sqrt(3.0); }

private:
    std::uint64_t state_;
};

double tenths(double value) { return std::round(value * 10) / 10; }

struct LabelledDataset {
    Dataset data;
    std::vector<std::string> names;    // the inputs'
    std::vector<std::string> classes;  // the outputs'
};

// Three kinds of flower told apart by four measures (cm): 50 of each, in a
// shuffled order, the kind named in the last column. The first kind stands
// apart; the other two overlap a little, as real measures do.
LabelledDataset flowerData()
{
    struct Kind {
        double mean[4], spread[4];
    };
    const Kind kinds[3] = {
        {{5.0, 3.4, 1.5, 0.25}, {0.35, 0.38, 0.17, 0.1}},
        {{5.9, 2.8, 4.3, 1.3}, {0.5, 0.3, 0.47, 0.2}},
        {{6.6, 3.0, 5.5, 2.0}, {0.63, 0.32, 0.55, 0.27}},
    };
    constexpr int kEach = 50, kRows = 3 * kEach;
    ExampleRandom random(0xf10e5);
    std::vector<int> order(kRows);
    for (int p = 0; p < kRows; ++p)
        order[std::size_t(p)] = p % 3;
    for (int p = kRows - 1; p > 0; --p)
        std::swap(order[std::size_t(p)], order[std::size_t(random.uniform() * (p + 1))]);
    LabelledDataset d{{TMatrix(kRows, 4), TMatrix(kRows, 3)},
                      {"sepal_length", "sepal_width", "petal_length", "petal_width"},
                      {"alba", "rubra", "viridis"}};
    for (int p = 0; p < kRows; ++p) {
        const Kind& kind = kinds[order[std::size_t(p)]];
        for (int c = 0; c < 4; ++c)
            d.data.inputs.SetItem(p, c, std::max(0.1, tenths(kind.mean[c] + kind.spread[c] * random.bell())));
        for (int k = 0; k < 3; ++k)
            d.data.outputs.SetItem(p, k, k == order[std::size_t(p)] ? 1 : 0);
    }
    return d;
}

// Pumps checked on a test stand: temperature (deg C), vibration (mm/s),
// pressure (bar) and hours run, and whether the pump was good or faulty. A
// faulty pump runs hotter and shakes more, with much overlap; 200 checks.
LabelledDataset pumpData()
{
    constexpr int kRows = 200;
    ExampleRandom random(0x9a3b);
    LabelledDataset d{{TMatrix(kRows, 4), TMatrix(kRows, 2)},
                      {"temperature", "vibration", "pressure", "hours"},
                      {"faulty", "good"}};
    for (int p = 0; p < kRows; ++p) {
        const double hours = std::round(200 + 9800 * random.uniform());
        const double wear = hours / 10000;
        const bool faulty = random.uniform() < 0.15 + 0.35 * wear;
        const double temperature = tenths(58 + 6 * wear + (faulty ? 7 : 0) + 3.5 * random.bell());
        const double vibration = tenths(std::max(0.3, 2.2 + 1.5 * wear + (faulty ? 1.8 : 0) + 0.7 * random.bell()));
        const double pressure = tenths(6.5 - (faulty ? 0.4 : 0) + 0.35 * random.bell());
        const double values[4] = {temperature, vibration, pressure, hours};
        for (int c = 0; c < 4; ++c)
            d.data.inputs.SetItem(p, c, values[c]);
        d.data.outputs.SetItem(p, 0, faulty ? 1 : 0);
        d.data.outputs.SetItem(p, 1, faulty ? 0 : 1);
    }
    return d;
}

// A labelled dataset as text: its inputs' names, then the class in the last
// column. emptyCells names (line, column) cells left empty, as a person's
// logger leaves a reading out now and then.
bool writeLabelledText(const LabelledDataset& labelled, const std::string& name,
                       const std::vector<std::pair<int, int>>& emptyCells = {})
{
    std::string text, error;
    if (!FormatTextDataset(labelled.data.inputs, labelled.data.outputs, text, error, labelled.names, labelled.classes)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    for (auto [line, column] : emptyCells) {
        std::string& cells = lines[std::size_t(line - 1)];
        std::size_t start = 0;
        for (int c = 1; c < column; ++c)
            start = cells.find(',', start) + 1;
        cells.erase(start, cells.find(',', start) - start);
    }
    text.clear();
    for (const std::string& line : lines)
        text += line + "\n";
    if (WriteFileAtomically(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error))
        return true;
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return false;
}

bool write(const Dataset& data, const std::string& name)
{
    std::string error;
    if (WriteDatasetFile(name, data.inputs, data.outputs, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return false;
}

// The same dataset as comma-separated text, for the editor's text import.
bool writeText(const Dataset& data, const std::string& name)
{
    std::string error;
    if (WriteTextDataset(name, data.inputs, data.outputs, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return false;
}

bool exportAsC(TNeuroNet net, const std::string& name)
{
    std::string error;
    if (ExportNetworkAsC(net, name, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--xor-header")
        return exportAsC(xorNet(), argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n       %s --xor-header <file>\n", argv[0], argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    bool ok = write(xorNet(), folder + "/xor.crv");
    ok = write(wideNet(), folder + "/wide-4-8-6-3.crv") && ok;
    ok = write(untrainedNet(1, 8, 1, 0x51e), folder + "/sine.crv") && ok;
    ok = write(untrainedNet(4, 8, 3, 0xadd), folder + "/adder-2bit.crv") && ok;
    ok = write(xorData(), folder + "/xor.nld") && ok;
    ok = write(sineData(), folder + "/sine.nld") && ok;
    ok = write(adderData(), folder + "/adder-2bit.nld") && ok;
    ok = writeText(xorData(), folder + "/xor.csv") && ok;
    ok = writeText(sineData(), folder + "/sine.csv") && ok;
    ok = writeText(adderData(), folder + "/adder-2bit.csv") && ok;
    ok = writeLabelledText(flowerData(), folder + "/flowers-3class.csv") && ok;
    ok = writeLabelledText(pumpData(), folder + "/pumps-good-faulty.csv", {{38, 2}, {143, 1}}) && ok;
    return ok ? 0 : 1;
}
