/*
 * Runs the registered benchmarks through a reporter that keeps, per benchmark name, the median CPU
 * and wall nanoseconds per iteration, its counters and any profiler figure, while still printing
 * the usual console report. After the runs, the printing functions read those maps by name and
 * print side-by-side tables: ours against the FANN peer per shape, training runs, import formats,
 * the profiler against Evaluate, and thread counts. Every table looks benchmarks up by name and
 * skips rows whose figures are absent, so filtering benchmarks out only shortens the tables.
 * printMachine runs before any benchmark.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/Machine.h"
#include "bench/Shapes.h"

namespace {

// Collects each run's CPU time per iteration so that ours and the peer's can
// be set side by side after the usual console report. CPU time, because on a
// shared machine the wall time also counts what other processes ran.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Only per-iteration runs that did not fail are kept; aggregate rows of repetitions go to
        // the console alone.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // The CPU time per iteration in the run's unit is scaled to nanoseconds, added to
                // this name's history and replaced by the median of all its repetitions so far.
                nanoseconds[run.benchmark_name()] = median(cpuRuns_[run.benchmark_name()], run.GetAdjustedCPUTime() * multiplier(run.time_unit));
                for (const auto& [name, counter] : run.counters)
                    counters[run.benchmark_name()][name] = counter.value;
                wallNanoseconds[run.benchmark_name()] = median(wallRuns_[run.benchmark_name()], run.GetAdjustedRealTime() * multiplier(run.time_unit));
                // Names without a profiler_ns counter get no profilerNanoseconds entry, and
                // printProfilerComparison then skips them.
                auto profiled = run.counters.find("profiler_ns");
                if (profiled != run.counters.end())
                    profilerNanoseconds[run.benchmark_name()] = profiled->second;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // Median CPU nanoseconds per iteration, keyed by the full benchmark name, e.g. "Epoch/ours/"
    // followed by the shape's name.
    std::map<std::string, double> nanoseconds;
    // The last reported value of each counter, by benchmark and counter name; a later repetition
    // overwrites an earlier one.
    std::map<std::string, std::map<std::string, double>> counters;
    // The wall time, which is what the profiler's clock measures too.
    std::map<std::string, double> wallNanoseconds;
    std::map<std::string, double> profilerNanoseconds;

private:
    // With --benchmark_repetitions (best with --benchmark_enable_random_interleaving)
    // each figure is the median of its repetitions, which a noisy neighbour
    // moves far less than the last one.
    static double median(std::vector<double>& runs, double latest)
    {
        // runs keeps every repetition seen for a name. The median of 10, 30 and 20 is 20; of 10,
        // 20, 30 and 40 it is 25.
        runs.push_back(latest);
        std::vector<double> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> cpuRuns_;
    std::map<std::string, std::vector<double>> wallRuns_;

    // Factor from a run's time unit to nanoseconds; nanoseconds and any other unit give 1.
    static double multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }
};

// Three independent x87 multiplication chains beside three independent
// addition chains: what the core issues per cycle when both kinds are ready.
double x87OperationsPerNanosecond()
{
    const long turns = 50'000'000;
    long counter = turns;
    const double factor = 1.0000001;
    double start = threadCpuNanoseconds();
    // The stack starts as three zeros, three ones and factor on top, so st(1) to st(3) are the
    // products and st(4) to st(6) the sums. Each fmul or fadd writes its own register and depends
    // only on that register's last value, giving six overlapping chains. The seven fstp pops leave
    // the x87 stack empty again.
    asm volatile(
        "fldz\n\tfldz\n\tfldz\n\tfld1\n\tfld1\n\tfld1\n\tfldl %1\n"
        "1:\n\t"
        "fmul %%st, %%st(1)\n\tfmul %%st, %%st(2)\n\tfmul %%st, %%st(3)\n\t"
        "fadd %%st, %%st(4)\n\tfadd %%st, %%st(5)\n\tfadd %%st, %%st(6)\n\t"
        "dec %0\n\tjnz 1b\n\t"
        "fstp %%st\n\tfstp %%st\n\tfstp %%st\n\tfstp %%st\n\tfstp %%st\n\tfstp %%st\n\tfstp %%st"
        : "+r"(counter)
        : "m"(factor)
        : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    double ns = threadCpuNanoseconds() - start;
    // Six operations a turn: 50,000,000 turns in 100,000,000 ns give 3 per ns, which
    // printComparison divides by GHz to get operations per cycle.
    return 6.0 * turns / ns;
}

void printComparison(const std::map<std::string, double>& ns)
{
    auto time = [&](const std::string& name) {
        auto it = ns.find(name);
        // A missing name reads as 0, which the callers treat as not run.
        return it == ns.end() ? 0.0 : it->second;
    };
    std::printf("\n%-10s %-18s %14s %14s %18s\n", "kind", "network", "ours", "FANN-double", "speed ours/FANN");
    for (const char* kind : {"Evaluate", "Epoch"})
        for (const BenchShape& shape : benchShapes()) {
            double ours = time(std::string(kind) + "/ours/" + shape.name());
            double peer = time(std::string(kind) + "/fann/" + shape.name());
            if (ours <= 0 || peer <= 0)
                continue;
            const bool epoch = std::string(kind) == "Epoch";
            // Epoch figures are shown in ms and Evaluate figures in ns. The last column is peer
            // over ours, so 2.00x means ours takes half the time.
            std::printf("%-10s %-18s %11.3f %s %11.3f %s %17.2fx\n", kind, shape.name().c_str(),
                        epoch ? ours / 1e6 : ours, epoch ? "ms" : "ns", epoch ? peer / 1e6 : peer, epoch ? "ms" : "ns",
                        peer / ours);
        }
    // The throughput line uses the last shape of benchShapes.
    const BenchShape& widest = benchShapes().back();
    double linear = time("Linear/ours/" + widest.name());
    if (linear > 0) {
        double ghz = measuredClockGHz();
        // For example, 10,000 connections in 2,000 ns are 5 multiply-adds per ns, which at 2.5 GHz
        // is 200% of one per cycle.
        double macs = widest.connections() / linear;  // multiply-adds per ns = G/s
        std::printf("\nall-linear %s forward pass: %.2f G multiply-adds/s at a measured %.2f GHz = %.0f%% of one per cycle\n",
                    widest.name().c_str(), macs, ghz, 100 * macs / ghz);
        std::printf("x87 multiplications and additions together: %.2f per cycle (a multiply-add needs one of each)\n",
                    x87OperationsPerNanosecond() / ghz);
    }
}

// Training in the progress window beside the same run without windows, and
// the headless run's epoch beside the engine's and the peer's batch epoch.
void printTraining(const CollectingReporter& reporter)
{
    bool header = false;
    double runEpoch = 0;
    for (const auto& [name, counters] : reporter.counters) {
        // Only names starting with "TrainingRun/" belong here; the header prints once, before the
        // first of them.
        if (name.rfind("TrainingRun/", 0) != 0)
            continue;
        if (!header) {
            std::printf("\n%-44s %16s %16s %16s\n", "training run", "headless ep/s", "in window ep/s", "window/headless");
            header = true;
        }
        auto value = [&](const char* key) {
            auto it = counters.find(key);
            return it == counters.end() ? 0.0 : it->second;
        };
        // The name is shown without its "TrainingRun/" part, and window/headless is shown as a
        // percentage.
        std::printf("%-44s %16.0f %16.0f %15.1f%%\n", name.substr(name.find('/') + 1).c_str(),
                    value("headless_epochs/s"), value("window_epochs/s"), 100 * value("window/headless"));
        // If several names contain "/8-64-64-4", the last one in name order supplies the headless
        // epoch time.
        if (name.find("/8-64-64-4") != std::string::npos)
            runEpoch = value("headless_ms/epoch");
    }
    auto time = [&](const std::string& name) {
        auto it = reporter.nanoseconds.find(name);
        return it == reporter.nanoseconds.end() ? 0.0 : it->second;
    };
    const double engine = time("Epoch/ours/8-64-64-4"), peer = time("Epoch/fann/8-64-64-4");
    // The epoch line needs all three figures; the engine and peer epochs are in ns and are shown
    // in ms.
    if (runEpoch > 0 && engine > 0 && peer > 0)
        std::printf("8-64-64-4 x 1000 patterns, one epoch: headless run %.2f ms, engine alone %.2f ms, FANN batch %.2f ms\n",
                    runEpoch, engine / 1e6, peer / 1e6);
    if (const double display = time("DisplayUpdate/window/10000x4"); display > 0)
        std::printf("one display update, 10,000 patterns and 4 outputs, written and drawn: %.1f ms\n", display / 1e6);
}

// The profiler's mean time per evaluation beside the benchmark's for the same
// network. Both are wall times: the profiler's clock is the wall clock.
void printProfilerComparison(const CollectingReporter& reporter)
{
    auto time = [](const std::map<std::string, double>& ns, const std::string& name) {
        auto it = ns.find(name);
        return it == ns.end() ? 0.0 : it->second;
    };
    std::printf("\n%-18s %20s %20s %18s\n", "network", "Evaluate (wall)", "profiler's mean", "profiler/Evaluate");
    for (const BenchShape& shape : benchShapes()) {
        // Both figures are wall times: Evaluate's median wall time, and the profiler_ns counter of
        // the matching Profiler benchmark.
        double bench = time(reporter.wallNanoseconds, "Evaluate/ours/" + shape.name());
        double profiled = time(reporter.profilerNanoseconds, "Profiler/ours/" + shape.name());
        if (bench > 0 && profiled > 0)
            std::printf("%-18s %17.1f ns %17.1f ns %18.3f\n", shape.name().c_str(), bench, profiled, profiled / bench);
    }
}

// Our epoch and evaluation on every thread count beside our one thread and
// the peer, all in wall time, measured side by side in this run.
void printThreads(const CollectingReporter& reporter)
{
    // Benchmarks timed by the wall clock carry the suffix /real_time.
    auto wall = [&](const std::string& name) {
        // A benchmark registered with UseRealTime is reported under its name plus "/real_time", so
        // the lookup tries the plain name first and then the suffixed one.
        auto it = reporter.wallNanoseconds.find(name);
        if (it == reporter.wallNanoseconds.end())
            it = reporter.wallNanoseconds.find(name + "/real_time");
        return it == reporter.wallNanoseconds.end() ? 0.0 : it->second;
    };
    std::printf("\n%-9s %-16s %8s %14s %12s %12s\n", "threads", "network", "threads", "wall", "x one thread", "x FANN");
    for (const char* kind : {"Epoch", "Evaluate"})
        for (const BenchShape& shape : benchShapes()) {
            const std::string base = std::string("Threads/") + kind + "/" + shape.name() + "/";
            // one is the single-thread wall time, the base of the "x one thread" column. peer is
            // the FANN Epoch or Evaluate time; when it is absent, that column prints 0.00x.
            const double one = wall(base + "1"), peer = wall(std::string(kind) + "/fann/" + shape.name());
            const bool epoch = std::string(kind) == "Epoch";
            // Thread counts are walked up from 1 to the first one with no result, so a gap ends
            // that shape's rows.
            for (int threads = 1; wall(base + std::to_string(threads)) > 0; ++threads) {
                const double t = wall(base + std::to_string(threads));
                std::printf("%-9s %-16s %8d %11.3f %s %11.2fx %11.2fx\n", kind, shape.name().c_str(), threads,
                            epoch ? t / 1e6 : t / 1e3, epoch ? "ms" : "us", one / t, peer > 0 ? peer / t : 0.0);
            }
        }
    for (const char* kind : {"ForcedEpoch", "Layer", "Levenberg", "Cholesky"}) {
        bool header = false;
        for (const auto& [fullName, ns] : reporter.wallNanoseconds) {
            const std::string prefix = std::string("Threads/") + kind + "/";
            // rfind gives npos when "/real_time" is absent, and substr up to npos keeps the whole
            // name; "Threads/Layer/64x64/2/real_time" becomes "Threads/Layer/64x64/2".
            const std::string name = fullName.substr(0, fullName.rfind("/real_time"));
            // Only two-thread entries start a row; the one-thread figure is looked up under the
            // same middle part ending in "/1".
            if (name.rfind(prefix, 0) != 0 || name.substr(name.size() - 2) != "/2")
                continue;
            // The middle part between the prefix and "/2", e.g. "64x64" for the name above.
            const std::string what = name.substr(prefix.size(), name.size() - prefix.size() - 2);
            const double one = wall(prefix + what + "/1");
            if (!header) {
                std::printf("\n%-12s %-14s %14s %14s %12s\n", kind, "size", "1 thread", "2 threads", "speed-up");
                header = true;
            }
            std::printf("%-12s %-14s %11.1f us %11.1f us %11.2fx\n", kind, what.c_str(), one / 1e3, ns / 1e3, one / ns);
        }
    }
}

void printImportComparison(const std::map<std::string, double>& ns)
{
    auto csv = ns.find("Import/csv/100000x10"), nld = ns.find("Import/nld/100000x10");
    // Prints only when both import benchmarks ran; the last figure is CSV time over dataset-file
    // time.
    if (csv == ns.end() || nld == ns.end())
        return;
    std::printf("\nimport of 100000 pairs x 10 values: CSV text %.1f ms, dataset file %.1f ms, text/binary %.1fx\n",
                csv->second / 1e6, nld->second / 1e6, csv->second / nld->second);
}

}  // namespace

int main(int argc, char** argv)
{
    // Initialize removes the library's own flags from argv; any argument left over is unknown and
    // ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    printMachine();
    CollectingReporter reporter;
    // The reporter serves as the display reporter, so its maps are complete when this returns and
    // the tables below read them.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printComparison(reporter.nanoseconds);
    printTraining(reporter);
    printImportComparison(reporter.nanoseconds);
    printProfilerComparison(reporter);
    printThreads(reporter);
    benchmark::Shutdown();
    return 0;
}
