#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DoubleSine.h"
#include "engine/Kernels.h"
#include "engine/ThreadPool.h"
#include "engine/ThreadTestParts.h"
#include "files/NetFile.h"
#include "files/Sha256.h"
#include "training/RunRecord.h"
#include "training/TrainingRun.h"

// Fixed networks trained a few epochs with each algorithm leave network files
// whose SHA-256 is written here. The same values must come out of every
// x86-64 machine and every thread count: .ci/run runs these tests once more
// under qemu's CPU models from the baseline to AVX-512, where the C
// library's own functions take other paths and the engine's kernels their
// wider forms; each form is also chosen here in turn. A change here means records made
// before it no longer replay.
namespace {

struct GoldenCase {
    const char* what;
    TAlgorithm algorithm;
    std::vector<int> sizes;  // inputs, then each layer's neurons
    std::vector<TActivation> activations;
    int patterns;
    int epochs;
    bool classes;  // one-hot targets of three classes, taken as they are
    const char* sha256;
};

// Weights and data from plain formulas, so that nothing but the engine's
// arithmetic decides the bits: the targets' sine is the engine's own, since
// the C library's picks its code by the processor it runs on.
double fixedValue(int n, int salt)
{
    return double((n * 37 + salt * 11) % 101) / 101.0 - 0.5;
}

TNeuroNet fixedNet(const GoldenCase& c)
{
    TNeuroNet net(c.sizes.front());
    for (std::size_t k = 1; k < c.sizes.size(); ++k) {
        TLayerParams p;
        p.WeightInit = p.BiasInit = 1;
        SetActivation(p, c.activations[k - 1]);
        net.AddLayer(c.sizes[k], p);
        int n = 0;
        for (double& w : net.Layer(int(k)).Weights)
            w = 0.9 * fixedValue(n++, int(k));
        for (double& b : net.Layer(int(k)).Bias)
            b = 0.3 * fixedValue(n++, int(k) + 5);
    }
    return net;
}

TDatasetRows fixedRows(const GoldenCase& c)
{
    const int inputs = c.sizes.front(), outputs = c.sizes.back();
    TDatasetRows rows;
    rows.Header.PatternCount = c.patterns;
    rows.Header.InputCount = inputs;
    rows.Header.OutputCount = outputs;
    for (int p = 0; p < c.patterns; ++p) {
        double sum = 0;
        for (int i = 0; i < inputs; ++i) {
            const double x = 4 * fixedValue(p * inputs + i, 3);
            rows.Values.push_back(x);
            sum += x * (i + 1);
        }
        for (int j = 0; j < outputs; ++j) {
            if (c.classes)
                rows.Values.push_back(double((p % 3 == j) != (p % 7 == 0)));
            else
                rows.Values.push_back(double_sine::Sin(0.3 * sum + j) * 5 + j);
        }
    }
    if (c.classes)
        for (int p = 0; p < c.patterns; ++p) {
            // Each class sits around its own corner, the seventh patterns mislabelled.
            double* x = rows.Values.data() + std::size_t(p) * std::size_t(inputs + outputs);
            x[p % 3 % inputs] += 3;
        }
    return rows;
}

std::string trainedSha256(const GoldenCase& c, TThreadPool* pool)
{
    TNeuroNet net = fixedNet(c);
    const TDatasetRows rows = fixedRows(c);
    net.LearningRate = 0.005;
    net.Momentum = 0.5;
    EXPECT_TRUE(net.BeginTraining());
    if (c.classes)
        net.ResetRanges(net.InputCount(), net.OutputCount());
    else
        SetRangesFromData(net, rows);
    TEpochState state = MakeEpochState(net, rows, TTrainingSettings(c.algorithm), pool);
    TMatrix errors(net.OutputCount(), rows.PatternCount());
    for (int epoch = 0; epoch < c.epochs; ++epoch) {
        double largest = 0;
        EXPECT_TRUE(TrainEpoch(net, rows, c.algorithm, state, errors, largest)) << "epoch " << epoch + 1;
    }
    return Sha256Hex(EncodeNetFile(net));
}

const GoldenCase kCases[] = {
    {"error back-propagation, tanh", TAlgorithm::ErrorBackPropagation, {2, 5, 1},
     {TActivation::Tanh, TActivation::Linear}, 40, 20, false,
     "93d0d6e61f88ff39b4d1e9bd42dc4f1404869387d486fb65de0e186e8f9a90c5"},
    {"fast back-propagation, logistic and sine", TAlgorithm::FastBackPropagation, {3, 6, 2},
     {TActivation::Logistic, TActivation::Sine}, 40, 20, false,
     "bec4554e59d7e5c19fc29618593db36b5b0c44313f410f1c3d2ede881944554e"},
    {"resilient, sine", TAlgorithm::Resilient, {2, 8, 1}, {TActivation::Sine, TActivation::Linear}, 300, 15, false,
     "26879f9c8f22d4e9ba2e456aeafe1ff354e28a6cc8f01772a3c4a24fc5a03ffa"},
    {"Levenberg-Marquardt, softmax classifier", TAlgorithm::LevenbergMarquardt, {2, 6, 3},
     {TActivation::Tanh, TActivation::Softmax}, 150, 6, true,
     "a4f312254835b032e8d0493360ec9c87013bf655efb3426fd33e9a10dc067a5e"},
    {"L-BFGS, relu and saturating", TAlgorithm::Lbfgs, {4, 8, 6, 1},
     {TActivation::PositiveLinear, TActivation::SymmetricSaturatingLinear, TActivation::Logistic}, 200, 12, false,
     "e1cfc9008afbd7c2ca22c3598c50b0e31e2bb1f339373fa933f1334746b7e1a8"},
};

TEST(GoldenBits, EachAlgorithmLeavesTheNetworkFileWrittenHere)
{
    for (const GoldenCase& c : kCases) {
        for (int threads : {1, 3}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            const WithThreads with(threads);
            EXPECT_EQ(trainedSha256(c, with.Pool()), c.sha256);
        }
    }
}

TEST(GoldenBits, EveryFormOfTheKernelsLeavesTheSameFiles)
{
    for (TKernelForm form : AvailableKernelForms()) {
        const TKernelFormChoice choice(form);
        for (const GoldenCase& c : kCases) {
            SCOPED_TRACE(std::string(c.what) + ", " + KernelFormName(form));
            EXPECT_EQ(trainedSha256(c, nullptr), c.sha256);
        }
    }
}

// Before its own sine the batch arithmetic took the C library's, which gave
// other bits on other machines: its records are refused by name rather than
// replayed into a network that differs.
TEST(GoldenBits, ARecordOfTheLibrarySineIsRefusedByName)
{
    TRunRecord record;
    record.Version = "1.7";
    record.Settings = TTrainingSettings(TAlgorithm::Resilient);
    record.Arithmetic = kLibrarySineBatchArithmetic;
    const std::string refusal = ReplayRefusal(record);
    EXPECT_NE(refusal.find(std::string("computed in ") + kLibrarySineBatchArithmetic + ";"), std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find(kBatchArithmetic), std::string::npos) << refusal;
    record.Arithmetic = kBatchArithmetic;
    EXPECT_EQ(ReplayRefusal(record), "");
}

}  // namespace
