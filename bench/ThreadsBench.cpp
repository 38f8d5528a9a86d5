/*
 * Registers wall-time benchmarks of our epochs, evaluations, first Levenberg-Marquardt epochs and
 * single layers, from one thread up to the machine's count. Names follow
 * "Threads/<kind>/<case>/<threads>" so that printThreads in Main can pair them. Each benchmark
 * makes its own pool and network outside the timed loop. Networks come from buildOurNet, so every
 * thread count starts from the same weights. The forced-epoch and layer cases run on one and two
 * threads only, to find from which size splitting the work pays.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "bench/OurNet.h"
#include "bench/Shapes.h"
#include "engine/Network.h"
#include "engine/ThreadPool.h"
#include "training/ThreadedEpoch.h"
#include "training/TrainingRun.h"

// Our epoch and evaluation on one thread and on more, in wall time: the
// threads' CPU times add up, the wall time is what the person waits.
namespace {

TDatasetRows benchRows(const BenchShape& shape, int patterns = kBenchPatterns)
{
    // Takes the first patterns entries of the shape's data, each laid out as its inputs followed
    // by its targets; patterns must not exceed the data's count.
    const BenchData data = benchData(shape);
    TDatasetRows rows;
    rows.Header.PatternCount = patterns;
    rows.Header.InputCount = shape.sizes.front();
    rows.Header.OutputCount = shape.sizes.back();
    for (int p = 0; p < patterns; ++p) {
        rows.Values.insert(rows.Values.end(), data.inputs[p].begin(), data.inputs[p].end());
        rows.Values.insert(rows.Values.end(), data.targets[p].begin(), data.targets[p].end());
    }
    return rows;
}

// A network of shape ready for epochs of code 1 over patterns of its data.
struct EpochParts {
    EpochParts(const BenchShape& shape, int patterns)
        : net(buildOurNet(shape, 2, 0)), rows(benchRows(shape, patterns)), errors(net.OutputCount(), patterns)
    {
        net.LearningRate = 1e-5;
        // BeginTraining runs once here, before any timed epoch.
        net.BeginTraining();
    }

    TNeuroNet net;
    const TDatasetRows rows;
    TMatrix errors;
};

// One batch epoch of code 1 through TrainEpoch, as the training run does it.
void epoch(benchmark::State& state, const BenchShape& shape, int threads, int patterns)
{
    const std::shared_ptr<TThreadPool> pool = MakeThreadPool(threads);
    EpochParts parts(shape, patterns);
    auto& [net, rows, errors] = parts;
    net.SetThreadPool(pool);
    // The same pool goes to the network and to the epoch state.
    TEpochState epochState = MakeEpochState(net, rows, TTrainingSettings(TAlgorithm::ErrorBackPropagation), pool.get());
    double epochMax = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TrainEpoch(net, rows, TAlgorithm::ErrorBackPropagation, epochState, errors, epochMax));
    // The counters are set after the loop. They record the thread count, a spread flag that is 1
    // when the optimizer holds a threaded epoch and 0 otherwise, and that epoch's block size.
    state.counters["threads"] = pool->Threads();
    // std::get throws unless the optimizer holds back-propagation slots.
    const TThreadedEpoch* threaded = std::get<TBackPropagationSlots>(epochState.Optimizer).Threaded.get();
    state.counters["spread"] = threaded ? 1 : 0;
    state.counters["block"] = threaded ? threaded->BlockPatterns() : 0;
}

// The first epoch of Levenberg-Marquardt, from the same network every time:
// the bands of its J^T J and the error evaluations of its trials spread over
// the threads, the Jacobian and the Cholesky factor on one.
void levenberg(benchmark::State& state, const BenchShape& shape, int patterns, int threads)
{
    const std::shared_ptr<TThreadPool> pool = MakeThreadPool(threads);
    TNeuroNet start = buildOurNet(shape, 2, 0);
    start.SetThreadPool(pool);
    const TDatasetRows rows = benchRows(shape, patterns);
    start.BeginTraining();
    // Ranges are set once, before the loop, so every clone carries them.
    SetRangesFromData(start, rows);
    TMatrix errors(start.OutputCount(), patterns);
    double epochMax = 0;
    for (auto _ : state) {
        // Cloning and building the epoch state are left out of the timing, so each iteration times
        // one first epoch from the same weights.
        state.PauseTiming();
        std::unique_ptr<TNeuroNet> net = start.Clone();
        TEpochState epochState = MakeEpochState(*net, rows, TTrainingSettings(TAlgorithm::LevenbergMarquardt), pool.get());
        state.ResumeTiming();
        benchmark::DoNotOptimize(TrainEpoch(*net, rows, TAlgorithm::LevenbergMarquardt, epochState, errors, epochMax));
    }
}

// The same epoch spread whatever its size, to find where spreading starts to pay.
void forcedEpoch(benchmark::State& state, const BenchShape& shape, int threads, int patterns)
{
    const std::shared_ptr<TThreadPool> pool = MakeThreadPool(threads);
    EpochParts parts(shape, patterns);
    auto& [net, rows, errors] = parts;
    // Built directly, the threaded epoch splits the patterns whatever their number. Its
    // corrections are applied after each run, completing one batch epoch.
    TThreadedEpoch threaded(net, patterns, *pool);
    for (auto _ : state) {
        double epochMax = 0;
        Extended squared = 0;
        benchmark::DoNotOptimize(threaded.Run(net, rows, TAlgorithm::ErrorBackPropagation, errors, epochMax, squared, [] {}, 0));
        net.ApplyCorrections();
    }
}

void evaluate(benchmark::State& state, const BenchShape& shape, int threads)
{
    const std::shared_ptr<TThreadPool> pool = MakeThreadPool(threads);
    TNeuroNet net = buildOurNet(shape, 2, 0);
    net.SetThreadPool(pool);
    const BenchData data = benchData(shape);
    net.SetInputs(net.InputCount(), data.inputs[0].data());
    for (auto _ : state) {
        // The flag is cleared so that each iteration asks for a full evaluation of the same
        // inputs.
        net.Evaluated = false;
        benchmark::DoNotOptimize(net.Evaluate());
    }
}

// One n x n hyperbolic tangent layer split by neurons as Compute splits a
// wide one, whatever its size, to find where splitting starts to pay.
void layer(benchmark::State& state, int n, int threads)
{
    TThreadPool pool(threads);
    const BenchShape shape{{n, n}};
    TNeuroNet net = buildOurNet(shape, 2, 2);
    const TLayer& l = net.Layer(1);
    const BenchData data = benchData(shape);
    std::vector<double> aside(std::size_t(n), 0.0), outputs(std::size_t(n), 0.0);
    // Neurons go in groups of four, with at most one task per group. For n = 24 on two threads
    // there are six groups: task 0 takes neurons 0 to 12 and task 1 takes 12 to 24. n = 16 on
    // eight threads gives four tasks.
    const int groups = (n + 3) / 4;
    const int tasks = std::min(threads, groups);
    for (auto _ : state) {
        std::atomic<bool> tripped{false};
        pool.Run(tasks, [&](int t) {
            const int first = std::min(n, 4 * (groups * t / tasks)), last = std::min(n, 4 * (groups * (t + 1) / tasks));
            if (!ComputeNeurons(l, data.inputs[0].data(), aside.data(), first, last))
                tripped = true;
        });
        // The tasks write into aside, which is copied to outputs only after all of them end.
        std::copy(aside.begin(), aside.end(), outputs.begin());
        benchmark::DoNotOptimize(outputs.data());
    }
}

const bool registered = [] {
    // MachineThreads sets the highest thread count registered.
    const int most = MachineThreads();
    for (const BenchShape& shape : benchShapes())
        for (int threads = 1; threads <= most; ++threads) {
            const std::string suffix = shape.name() + "/" + std::to_string(threads);
            // UseRealTime makes the reported name end in "/real_time", which printThreads strips.
            benchmark::RegisterBenchmark(("Threads/Epoch/" + suffix).c_str(), epoch, shape, threads, kBenchPatterns)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("Threads/Evaluate/" + suffix).c_str(), evaluate, shape, threads)->UseRealTime();
        }
    struct LevenbergCase {
        BenchShape shape;
        int patterns;
    };
    // Each case's shape and pattern count form the middle of the name, and each is registered for
    // every thread count.
    for (const LevenbergCase& c : std::vector<LevenbergCase>{{{{2, 8, 1}}, 200}, {{{4, 10, 1}}, 1000}, {{{8, 24, 3}}, 1000}, {{{2, 20, 20, 1}}, 400}, {{{8, 30, 30, 3}}, 300}})
        for (int threads = 1; threads <= most; ++threads)
            benchmark::RegisterBenchmark(("Threads/Levenberg/" + c.shape.name() + "x" + std::to_string(c.patterns) + "/" + std::to_string(threads)).c_str(),
                                         levenberg, c.shape, c.patterns, threads)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
    struct SpreadCase {
        BenchShape shape;
        int patterns;
    };
    const std::vector<SpreadCase> spreadCases = {{{{2, 8, 1}}, 30}, {{{2, 8, 1}}, 100}, {{{2, 8, 1}}, 300}, {{{2, 8, 1}}, 1000},
                                                 {{{4, 16, 2}}, 100}, {{{4, 16, 2}}, 1000}, {{{8, 32, 4}}, 30}, {{{8, 32, 4}}, 100},
                                                 {{{8, 32, 4}}, 1000}, {{{16, 48, 4}}, 1000}, {{{32, 64, 4}}, 1000}};
    // One thread runs the normal epoch and two threads the forced spread, under names ending in
    // "/1" and "/2" that printThreads pairs.
    for (const SpreadCase& c : spreadCases)
        for (int threads = 1; threads <= std::min(most, 2); ++threads)
            benchmark::RegisterBenchmark(("Threads/ForcedEpoch/" + c.shape.name() + "x" + std::to_string(c.patterns) + "/" + std::to_string(threads)).c_str(),
                                         [c, threads](benchmark::State& state) {
                                             if (threads == 1)
                                                 epoch(state, c.shape, 1, c.patterns);
                                             else
                                                 forcedEpoch(state, c.shape, threads, c.patterns);
                                         })
                ->Unit(benchmark::kMicrosecond)->UseRealTime();
    // Square layers of these sizes on one and two threads, each run by layer().
    for (int n : {16, 24, 32, 40, 48, 64, 96, 128})
        for (int threads = 1; threads <= std::min(most, 2); ++threads)
            benchmark::RegisterBenchmark(("Threads/Layer/" + std::to_string(n) + "x" + std::to_string(n) + "/" + std::to_string(threads)).c_str(),
                                         layer, n, threads)
                ->UseRealTime();
    return true;
}();

}  // namespace
