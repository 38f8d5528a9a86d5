#pragma once

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/Network.h"
#include "engine/ThreadPool.h"
#include "files/DatasetFile.h"

// The pool the tests' networks (RandomNet) and engines spread over.
inline const std::shared_ptr<TThreadPool>& TestPool()
{
    static const std::shared_ptr<TThreadPool> pool = MakeThreadPool(0);
    return pool;
}

// What TestPool has spread and taken back to one thread so far.
inline TSpreadCounts SpreadCounts()
{
    return TestPool()->Counts();
}

// Gives TestPool threads threads for a test and puts back all cores after it.
class WithThreads {
public:
    explicit WithThreads(int threads) { TestPool()->SetThreads(threads > 0 ? threads : MachineThreads()); }
    ~WithThreads() { TestPool()->SetThreads(MachineThreads()); }
    WithThreads(const WithThreads&) = delete;
    WithThreads& operator=(const WithThreads&) = delete;

    TThreadPool* Pool() const { return TestPool().get(); }
};

// A network of the given sizes (inputs, then each layer's neurons) and
// activation codes, its weights and biases drawn from -spread..spread,
// evaluated on TestPool.
inline TNeuroNet RandomNet(const std::vector<int>& sizes, const std::vector<int>& codes, double spread,
                           std::mt19937_64& generator)
{
    std::uniform_real_distribution<double> weight(-spread, spread);
    TNeuroNet net(sizes.front());
    net.SetThreadPool(TestPool());
    for (std::size_t k = 1; k < sizes.size(); ++k) {
        TLayerParams p;
        p.WeightInit = p.BiasInit = 1;
        SetActivation(p, ActivationFromCode(codes[k - 1]));
        net.AddLayer(sizes[k], p);
        for (double& w : net.Layer(int(k)).Weights)
            w = weight(generator);
        for (double& b : net.Layer(int(k)).Bias)
            b = weight(generator);
    }
    return net;
}

// Rows of patterns whose inputs and targets are drawn from -spread..spread.
inline TDatasetRows RandomRows(const TNeuroNet& net, int patterns, double spread, std::mt19937_64& generator)
{
    std::uniform_real_distribution<double> value(-spread, spread);
    TDatasetRows rows;
    rows.Header.PatternCount = patterns;
    rows.Header.InputCount = net.InputCount();
    rows.Header.OutputCount = net.OutputCount();
    rows.Values.resize(std::size_t(patterns) * std::size_t(net.InputCount() + net.OutputCount()));
    for (double& v : rows.Values)
        v = value(generator);
    return rows;
}

// The same doubles, bit for bit: NaNs of the same payload count as equal.
inline bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}
