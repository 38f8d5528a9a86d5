#include <doublefann.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/Machine.h"
#include "engine/Kernels.h"
#include "engine/Network.h"
#include "engine/ThreadPool.h"
#include "platform/Platform.h"
#include "training/FitMeasures.h"
#include "training/TrainingRun.h"

// Time to a training error: every algorithm of ours beside the peer's RPROP
// and batch training, from the same initial weights on the same scaled data.
// The target is the training error the peer's RPROP reaches in 1000 epochs;
// each contender's CPU time counts its epochs only, not the error checks
// after each of them.
namespace {

struct Problem {
    std::string name;
    std::vector<int> sizes;  // inputs first, then each layer's neuron count
    TDatasetRows training, test;
};

TDatasetRows rowsFrom(const std::vector<std::vector<double>>& x, const std::vector<std::vector<double>>& t)
{
    TDatasetRows rows;
    rows.Header.PatternCount = int(x.size());
    rows.Header.InputCount = int(x[0].size());
    rows.Header.OutputCount = int(t[0].size());
    for (std::size_t p = 0; p < x.size(); ++p) {
        rows.Values.insert(rows.Values.end(), x[p].begin(), x[p].end());
        rows.Values.insert(rows.Values.end(), t[p].begin(), t[p].end());
    }
    return rows;
}

// The classic benchmark: 97 points on each of two interleaved spirals; the
// test points lie halfway between the training points along each spiral.
Problem twoSpirals()
{
    auto spirals = [](double offset) {
        std::vector<std::vector<double>> x, t;
        for (int i = 0; i < 97; ++i) {
            const double k = i + offset, angle = k * M_PI / 16, radius = 6.5 * (104 - k) / 104;
            for (int s : {1, -1}) {
                x.push_back({s * radius * std::sin(angle), s * radius * std::cos(angle)});
                t.push_back({double(s)});
            }
        }
        return rowsFrom(x, t);
    };
    return {"two spirals", {2, 20, 20, 1}, spirals(0), spirals(0.5)};
}

// Every 6-bit pattern, target +1 for an odd number of ones; the test is the
// training set, as parity has nothing else to generalise to.
Problem parity()
{
    std::vector<std::vector<double>> x, t;
    for (int n = 0; n < 64; ++n) {
        std::vector<double> bits;
        int ones = 0;
        for (int b = 0; b < 6; ++b) {
            bits.push_back(n >> b & 1);
            ones += n >> b & 1;
        }
        x.push_back(bits);
        t.push_back({ones % 2 ? 1.0 : -1.0});
    }
    TDatasetRows rows = rowsFrom(x, t);
    return {"6-bit parity", {6, 12, 1}, rows, rows};
}

// y = sin(2 x1) + x2 x3 + x4^2 / 2 with noise of deviation 0.1.
Problem regression()
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::normal_distribution<double> noise(0, 0.1);
    auto draw = [&](int count) {
        std::vector<std::vector<double>> x, t;
        for (int p = 0; p < count; ++p) {
            std::vector<double> v(4);
            for (double& value : v)
                value = uniform(random);
            x.push_back(v);
            t.push_back({std::sin(2 * v[0]) + v[1] * v[2] + v[3] * v[3] / 2 + noise(random)});
        }
        return rowsFrom(x, t);
    };
    TDatasetRows training = draw(400);
    return {"noisy regression", {4, 10, 1}, training, draw(400)};
}

// Three overlapping clouds in four dimensions, one output per class (+1 for
// the class, -1 for the others).
Problem classification()
{
    std::mt19937 random(23);
    std::normal_distribution<double> spread(0, 0.8);
    const double centres[3][4] = {{1, 0, 0, 1}, {-1, 1, 0, 0}, {0, -1, 1, -1}};
    auto draw = [&](int count) {
        std::vector<std::vector<double>> x, t;
        for (int p = 0; p < count; ++p) {
            const int c = p % 3;
            std::vector<double> v(4), target(3, -1);
            for (int i = 0; i < 4; ++i)
                v[std::size_t(i)] = centres[c][i] + spread(random);
            target[std::size_t(c)] = 1;
            x.push_back(v);
            t.push_back(target);
        }
        return rowsFrom(x, t);
    };
    TDatasetRows training = draw(300);
    return {"3-class clouds", {4, 8, 3}, training, draw(300)};
}

// The four patterns of exclusive or, with targets -1 and 1.
Problem exclusiveOr()
{
    TDatasetRows rows = rowsFrom({{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}, {{-1}, {1}, {1}, {-1}});
    return {"xor", {2, 3, 1}, rows, rows};
}

// Nineteen classes in 35 dimensions: each class a random prototype, each
// pattern its prototype with noise, one output per class (+1 / -1).
Problem manyClasses()
{
    std::mt19937 random(41);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::normal_distribution<double> noise(0, 0.6);
    std::vector<std::vector<double>> prototypes(19, std::vector<double>(35));
    for (auto& prototype : prototypes)
        for (double& v : prototype)
            v = uniform(random) > 0.3 ? 1 : 0;
    auto draw = [&](int count) {
        std::vector<std::vector<double>> x, t;
        for (int p = 0; p < count; ++p) {
            const std::size_t c = std::size_t(p % 19);
            std::vector<double> v = prototypes[c], target(19, -1);
            for (double& value : v)
                value += noise(random);
            target[c] = 1;
            x.push_back(v);
            t.push_back(target);
        }
        return rowsFrom(x, t);
    };
    TDatasetRows training = draw(570);
    return {"35 inputs, 19 classes", {35, 20, 19}, training, draw(570)};
}

// A smooth function of 120 inputs of which a dozen matter, through a network
// of several thousand weights (more than Levenberg-Marquardt takes).
Problem wideRegression()
{
    std::mt19937 random(43);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::normal_distribution<double> noise(0, 0.05);
    auto draw = [&](int count) {
        std::vector<std::vector<double>> x, t;
        for (int p = 0; p < count; ++p) {
            std::vector<double> v(120);
            for (double& value : v)
                value = uniform(random);
            double y = 0;
            for (int i = 0; i < 12; ++i)
                y += std::sin(v[std::size_t(i)] * (1 + i % 3)) * v[std::size_t(i + 12)];
            x.push_back(v);
            t.push_back({y / 4 + noise(random), std::tanh(v[0] + v[1] - v[2]) + noise(random)});
        }
        return rowsFrom(x, t);
    };
    TDatasetRows training = draw(1000);
    return {"120 inputs, wide regression", {120, 24, 2}, training, draw(1000)};
}

// The network of every contender, tanh hidden layers and linear outputs.
std::unique_ptr<TNeuroNet> initialNet(const Problem& problem, unsigned seed)
{
    platform::SetSeedClock([seed] { return seed; });
    auto net = std::make_unique<TNeuroNet>(problem.sizes.front());
    for (std::size_t k = 1; k < problem.sizes.size(); ++k) {
        TLayerParams p;
        p.WeightFrom = p.BiasFrom = -0.5;
        p.WeightTo = p.BiasTo = 0.5;
        SetActivation(p, k + 1 == problem.sizes.size() ? TActivation::Linear : TActivation::Tanh);
        net->AddLayer(problem.sizes[k], p);
    }
    platform::SetSeedClock({});
    return net;
}

// The rows as our network sees them inside: inputs in [-1, 1] and targets in
// [-0.9, 0.9] by the training part's ranges, so that the peer, which does
// not scale, computes the same function with the same weights.
TDatasetRows internalRows(const TNeuroNet& net, const TDatasetRows& rows)
{
    TDatasetRows scaled = rows;
    const int inputs = rows.Header.InputCount, outputs = rows.Header.OutputCount;
    for (int p = 0; p < rows.PatternCount(); ++p) {
        double* record = scaled.Values.data() + std::size_t(p) * std::size_t(inputs + outputs);
        for (int i = 0; i < inputs; ++i) {
            const TRange& r = net.InputRanges[std::size_t(i)];
            if (r.active())
                record[i] = double((record[i] - Extended(r.Min)) * 2 / (Extended(r.Max) - r.Min) - 1);
        }
        for (int j = 0; j < outputs; ++j) {
            const TRange& r = net.OutputRanges[std::size_t(j)];
            if (r.active())
                record[inputs + j] = double((record[inputs + j] - Extended(r.Min)) * 1.8L / (Extended(r.Max) - r.Min) - 0.9L);
        }
    }
    return scaled;
}

struct FannDeleter {
    void operator()(fann* ann) const { fann_destroy(ann); }
    void operator()(fann_train_data* data) const { fann_destroy_train(data); }
};
using FannNet = std::unique_ptr<fann, FannDeleter>;
using FannData = std::unique_ptr<fann_train_data, FannDeleter>;

FannData fannData(const TDatasetRows& rows)
{
    const int inputs = rows.Header.InputCount, outputs = rows.Header.OutputCount;
    FannData data(fann_create_train(unsigned(rows.PatternCount()), unsigned(inputs), unsigned(outputs)));
    for (int p = 0; p < rows.PatternCount(); ++p) {
        std::copy(rows.Inputs(p).begin(), rows.Inputs(p).end(), data->input[p]);
        std::copy(rows.Targets(p).begin(), rows.Targets(p).end(), data->output[p]);
    }
    return data;
}

// The peer with our initial weights. Its neurons are numbered layer by
// layer, each layer's bias neuron after its last neuron.
FannNet fannNet(const TNeuroNet& net, const std::vector<int>& sizes, fann_train_enum algorithm)
{
    std::vector<unsigned> layers(sizes.begin(), sizes.end());
    FannNet ann(fann_create_standard_array(unsigned(layers.size()), layers.data()));
    fann_set_activation_function_hidden(ann.get(), FANN_SIGMOID_SYMMETRIC);
    fann_set_activation_steepness_hidden(ann.get(), 1.0);
    fann_set_activation_function_output(ann.get(), FANN_LINEAR);
    fann_set_activation_steepness_output(ann.get(), 1.0);
    fann_set_training_algorithm(ann.get(), algorithm);
    std::map<std::pair<unsigned, unsigned>, double> weights;
    unsigned first = 0;
    for (int k = 1; k <= net.LayerCount(); ++k) {
        const TLayer& layer = net.Layer(k);
        const unsigned previousFirst = first;
        first += unsigned(layer.InputCount()) + 1;
        for (int i = 0; i < layer.NeuronCount(); ++i) {
            for (int j = 0; j < layer.InputCount(); ++j)
                weights[{previousFirst + unsigned(j), first + unsigned(i)}] = layer.Weight(i, j);
            weights[{previousFirst + unsigned(layer.InputCount()), first + unsigned(i)}] = layer.Bias[std::size_t(i)];
        }
    }
    std::vector<fann_connection> connections(fann_get_total_connections(ann.get()));
    fann_get_connection_array(ann.get(), connections.data());
    for (fann_connection& c : connections)
        c.weight = weights.at({c.from_neuron, c.to_neuron});
    fann_set_weight_array(ann.get(), connections.data(), unsigned(connections.size()));
    return ann;
}

double fannMse(fann* ann, fann_train_data* data)
{
    fann_reset_MSE(ann);
    return double(fann_test_data(ann, data));
}

// Mean squared error in the network's internal scale, the peer's measure.
double ourMse(TNeuroNet& net, const TDatasetRows& rows)
{
    return double(InternalSquaredError(net, rows) / (Extended(rows.PatternCount()) * rows.Header.OutputCount));
}

struct Result {
    std::string name;
    bool reached = false;
    std::string failure;
    int epochs = 0;
    double cpuMs = 0;
    double wallMs = 0;
    double trainingMse = 0, testMse = 0;
};

// Runs epoch() until check() is at most target or the budget is spent;
// measures only the epochs, in CPU time of all threads and in wall time.
Result timeToTarget(const std::string& name, double target, int maxEpochs, double maxCpuMs,
                    const std::function<void()>& epoch, const std::function<double()>& trainingMse,
                    const std::function<double()>& testMse)
{
    Result result;
    result.name = name;
    double cpu = 0, wall = 0;
    try {
        while (result.epochs < maxEpochs && cpu / 1e6 < maxCpuMs) {
            const double start = processCpuNanoseconds();
            const auto wallStart = std::chrono::steady_clock::now();
            epoch();
            cpu += processCpuNanoseconds() - start;
            wall += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wallStart).count();
            ++result.epochs;
            result.trainingMse = trainingMse();
            if (result.trainingMse <= target) {
                result.reached = true;
                break;
            }
        }
        result.testMse = testMse();
    } catch (const std::exception& e) {
        result.failure = e.what();
    }
    result.cpuMs = cpu / 1e6;
    result.wallMs = wall / 1e6;
    return result;
}

struct Ours {
    std::string name;
    TAlgorithm algorithm;
    TRpropVariant variant = TRpropVariant::Minus;
    bool clipSlope = false;
};

void runProblem(const Problem& problem, unsigned seed, TThreadPool& pool)
{
    std::unique_ptr<TNeuroNet> start = initialNet(problem, seed);
    start->BeginTraining();
    SetRangesFromData(*start, problem.training);
    const TDatasetRows training = internalRows(*start, problem.training), test = internalRows(*start, problem.test);
    const FannData fannTraining = fannData(training), fannTest = fannData(test);

    // The peer's RPROP for 1000 epochs sets the target.
    FannNet reference = fannNet(*start, problem.sizes, FANN_TRAIN_RPROP);
    for (int e = 0; e < 1000; ++e)
        fann_train_epoch(reference.get(), fannTraining.get());
    const double target = fannMse(reference.get(), fannTraining.get());

    std::vector<Result> results;
    const int maxEpochs = 200000;
    double fannRpropMs = 0;
    for (auto [name, algorithm] : {std::pair{"FANN RPROP", FANN_TRAIN_RPROP}, std::pair{"FANN batch", FANN_TRAIN_BATCH}}) {
        FannNet ann = fannNet(*start, problem.sizes, algorithm);
        fann* a = ann.get();
        const double budget = fannRpropMs > 0 ? 20 * fannRpropMs : 1e9;
        results.push_back(timeToTarget(
            name, target, maxEpochs, budget, [&] { fann_train_epoch(a, fannTraining.get()); },
            [&] { return fannMse(a, fannTraining.get()); }, [&] { return fannMse(a, fannTest.get()); }));
        if (fannRpropMs == 0)
            fannRpropMs = results.back().cpuMs;
    }

    const Ours ours[] = {
        {"ours EBP (1)", TAlgorithm::ErrorBackPropagation},
        {"ours FBP (2)", TAlgorithm::FastBackPropagation},
        {"ours iRPROP- (3)", TAlgorithm::Resilient, TRpropVariant::Minus},
        {"ours iRPROP+ (3)", TAlgorithm::Resilient, TRpropVariant::Plus},
        {"  with clip", TAlgorithm::Resilient, TRpropVariant::Plus, true},
        {"ours LM (4)", TAlgorithm::LevenbergMarquardt},
        {"ours L-BFGS (5)", TAlgorithm::Lbfgs},
    };
    for (const Ours& contender : ours) {
        std::unique_ptr<TNeuroNet> net = initialNet(problem, seed);
        net->BeginTraining();
        // The data are scaled already; the ranges stay off.
        net->LearningRate = 0.7 / training.PatternCount();  // the peer's batch speed, as ours sums over patterns
        net->Momentum = contender.algorithm == TAlgorithm::FastBackPropagation ? 0.3 : 0;
        TTrainingSettings settings(contender.algorithm);
        settings.Rprop.Variant = contender.variant;
        settings.Rprop.ClipSlope = contender.clipSlope;
        TNeuroNet& n = *net;
        if (contender.algorithm == TAlgorithm::LevenbergMarquardt
            && LevenbergRefusal(n, training.PatternCount())) {
            results.push_back({contender.name, false, "refused: too many weights", 0, 0, 0, 0, 0});
            continue;
        }
        TEpochState state = MakeEpochState(*net, training, settings, &pool);
        TMatrix errors(training.Header.OutputCount, training.PatternCount());
        double epochMax = 0;
        results.push_back(timeToTarget(
            contender.name, target, maxEpochs, 20 * fannRpropMs,
            [&] {
                if (!TrainEpoch(n, training, contender.algorithm, state, errors, epochMax))
                    throw std::runtime_error("unstable: the evaluation overflowed");
            },
            [&] { return ourMse(n, training); }, [&] { return ourMse(n, test); }));
    }

    const Result& peer = results.front();
    std::printf("\n%s, network %d", problem.name.c_str(), problem.sizes[0]);
    for (std::size_t k = 1; k < problem.sizes.size(); ++k)
        std::printf("-%d", problem.sizes[k]);
    std::printf(", %d training and %d test patterns, weights seed %u; target: training MSE %.4g (FANN RPROP, 1000 "
                "epochs)\n",
                training.PatternCount(), test.PatternCount(), seed, target);
    std::printf("%-18s %10s %12s %14s %10s %12s %12s %12s\n", "algorithm", "epochs", "CPU ms", "CPU / FANN RPROP",
                "wall ms", "train MSE", "test MSE", "test / FANN");
    for (const Result& r : results) {
        if (r.reached)
            std::printf("%-18s %10d %12.2f %14.3f %10.2f %12.4g %12.4g %12.3f\n", r.name.c_str(), r.epochs, r.cpuMs,
                        r.cpuMs / peer.cpuMs, r.wallMs, r.trainingMse, r.testMse, r.testMse / peer.testMse);
        else if (!r.failure.empty())
            std::printf("%-18s %10s %12.2f %14s %10.2f %12s %12s %12s   (%s at epoch %d)\n", r.name.c_str(), "-",
                        r.cpuMs, "-", r.wallMs, "-", "-", "-", r.failure.c_str(), r.epochs + 1);
        else
            std::printf("%-18s %10s %12.2f %14s %10.2f %12.4g %12.4g %12s   (not reached in %d epochs)\n",
                        r.name.c_str(), "-", r.cpuMs, "-", r.wallMs, r.trainingMse, r.testMse, "-", r.epochs);
    }
}

// CPU and wall milliseconds per call of epoch, over as many calls as fill
// about a second of CPU time.
struct EpochTime {
    double cpuMs = 0, wallMs = 0;
};

EpochTime msPerEpoch(const std::function<void()>& epoch)
{
    epoch();
    // Reading the process's CPU clock is a system call that costs as much as
    // a small network's epoch: the clock is read between rounds of calls.
    long calls = 0;
    const double start = processCpuNanoseconds();
    const auto wallStart = std::chrono::steady_clock::now();
    double spent = 0;
    for (long round = 1; spent < 1e9; round = std::min(2 * round, 1L << 16)) {
        for (long c = 0; c < round; ++c)
            epoch();
        calls += round;
        spent = processCpuNanoseconds() - start;
    }
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    return {spent / 1e6 / double(calls), wall / double(calls)};
}

// Random inputs in [-1, 1] and targets in [-0.9, 0.9] through a network of
// the given shape.
Problem randomProblem(const std::vector<int>& sizes, std::size_t patterns)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<std::vector<double>> x(patterns, std::vector<double>(std::size_t(sizes.front()))),
        t(patterns, std::vector<double>(std::size_t(sizes.back())));
    for (auto& row : x)
        for (double& v : row)
            v = uniform(random);
    for (auto& row : t)
        for (double& v : row)
            v = uniform(random) * 0.9;
    return {"epoch", sizes, rowsFrom(x, t), {}};
}

// One epoch of the peer's batch training beside one of each of our batch
// algorithms, on random data through networks of the given shapes.
void epochTimes(TThreadPool& pool)
{
    std::printf("\nOne epoch, ms of CPU time (and of wall time) over 1000 patterns (xor's 4); FANN on one thread\n"
                "%-18s %12s %20s %12s %20s %12s\n",
                "network", "FANN batch", "ours RPROP", "wall / FANN", "ours L-BFGS", "wall / FANN");
    for (const std::vector<int>& sizes :
         {std::vector<int>{2, 3, 1}, std::vector<int>{8, 64, 64, 4}, std::vector<int>{64, 256, 256, 10}}) {
        const bool exclusive = sizes.front() == 2;
        const std::size_t patterns = exclusive ? 4 : 1000;
        const Problem problem = exclusive ? exclusiveOr() : randomProblem(sizes, patterns);
        std::unique_ptr<TNeuroNet> net = initialNet(problem, 31);
        net->BeginTraining();
        const FannData data = fannData(problem.training);
        FannNet ann = fannNet(*net, sizes, FANN_TRAIN_BATCH);
        const double fann = msPerEpoch([&] { fann_train_epoch(ann.get(), data.get()); }).cpuMs;
        std::string name = std::to_string(sizes[0]);
        for (std::size_t k = 1; k < sizes.size(); ++k)
            name += "-" + std::to_string(sizes[k]);
        EpochTime ours[2];
        int column = 0;
        for (TAlgorithm algorithm : {TAlgorithm::Resilient, TAlgorithm::Lbfgs}) {
            std::unique_ptr<TNeuroNet> trained = net->Clone();
            TEpochState state = MakeEpochState(*trained, problem.training, TTrainingSettings(algorithm), &pool);
            TMatrix errors(sizes.back(), int(patterns));
            double epochMax = 0;
            ours[column++] = msPerEpoch([&] { TrainEpoch(*trained, problem.training, algorithm, state, errors, epochMax); });
        }
        const auto both = [](const EpochTime& t) {
            char text[40];
            std::snprintf(text, sizeof text, "%.4f (%.4f)", t.cpuMs, t.wallMs);
            return std::string(text);
        };
        std::printf("%-18s %12.4f %20s %12.3f %20s %12.3f\n", name.c_str(), fann, both(ours[0]).c_str(),
                    ours[0].wallMs / fann, both(ours[1]).c_str(), ours[1].wallMs / fann);
    }
}

}  // namespace

// --threads N runs our algorithms on N threads; all of the machine's by
// default. --epochs-only times the single epochs alone; --problem NAME runs
// that problem alone.
int main(int argc, char** argv)
{
    printMachine();
    std::printf("kernels: %s (CORVALITH_KERNELS=sse2|avx2|avx512 chooses another)\n", KernelFormName(Kernels().Form).c_str());
    bool epochsOnly = false;
    std::string only;  // one problem by name, or all
    int threads = 0;
    for (int a = 1; a < argc; ++a) {
        if (std::string(argv[a]) == "--threads" && a + 1 < argc)
            threads = std::atoi(argv[++a]);
        else if (std::string(argv[a]) == "--epochs-only")
            epochsOnly = true;
        else if (std::string(argv[a]) == "--problem" && a + 1 < argc)
            only = argv[++a];
    }
    const std::shared_ptr<TThreadPool> pool = MakeThreadPool(threads);
    std::printf("our algorithms on %d thread(s)\n", pool->Threads());
    epochTimes(*pool);
    if (epochsOnly)
        return 0;
    for (const Problem& problem : {twoSpirals(), parity(), regression(), classification(), exclusiveOr(),
                                   manyClasses(), wideRegression()}) {
        if (!only.empty() && problem.name != only)
            continue;
        try {
            for (unsigned seed : {31u, 32u, 33u})
                runProblem(problem, seed, *pool);
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", problem.name.c_str(), e.what());
        }
    }
    return 0;
}
