// What the command line costs beside the core run it makes, and how long it
// takes to reach the first epoch of a large CSV dataset beside the same data
// as a dataset file. Each figure is the best of three; CPU times are the
// child process's own.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Machine.h"
#include "files/DatasetFile.h"
#include "files/NetFile.h"
#include "files/TextDataset.h"
#include "platform/Platform.h"
#include "training/RecordedRun.h"

// Declared here so posix_spawn can hand this process's own environment to each child.
extern char** environ;

namespace {

// Each figure is measured this many times, and best keeps the smallest result.
constexpr int kRepeats = 3;

// Reads the CPU time used by this whole process across all its threads. Callers take differences
// of it, so where the clock starts does not matter.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// A status of -1 means the child was not spawned or did not exit normally. When the spawn fails,
// cpu and wall stay 0.
struct ChildTimes {
    double cpu = 0, wall = 0;
    int status = -1;
};

// Starts the program named by the first argument and blocks until it ends. Wall time runs from
// before the spawn to after the wait. CPU time is the child's own user plus system time, taken
// from wait4.
ChildTimes runChild(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The exec convention needs a null pointer after the last argument.
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    ChildTimes times;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return times;
    int status = 0;
    rusage usage{};
    // wait4 fills usage with the resources of this child alone, not those of the benchmark
    // process.
    wait4(pid, &status, 0, &usage);
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    // A child killed by a signal reports -1 here, just like a failed spawn.
    times.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return times;
}

// y = a noisy smooth function of four inputs.
void writeDataset(const std::string& folder, int patterns, const std::string& stem)
{
    TMatrix inputs(patterns, 4), targets(patterns, 1);
    // The generator is seeded with a fixed value, so every run writes the same patterns. The
    // multiply and add wrap modulo 2^32 through unsigned overflow.
    std::uint32_t state = 2026;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Keeps the top 24 bits as a fraction in [0, 1). For example, a state of 0xFFFFFFFF gives
        // 16777215 / 16777216, which is about 0.99999994.
        return double(state >> 8) / double(1u << 24);
    };
    for (int p = 0; p < patterns; ++p) {
        double x[4];
        for (int i = 0; i < 4; ++i) {
            // Maps the fraction onto [-1, 1).
            x[i] = next() * 2 - 1;
            inputs.SetItem(p, i, x[i]);
        }
        // The noise term 0.05 * (next() - 0.5) lies in [-0.025, 0.025).
        targets.SetItem(p, 0, std::sin(3 * x[0]) + x[1] * x[2] - 0.5 * x[3] + 0.05 * (next() - 0.5));
    }
    std::string error;
    // Both files get the same matrices, so the CSV and the dataset file hold equal data. If the
    // dataset file fails, the CSV is not written and the first error is printed.
    if (!WriteDatasetFile(folder + "/" + stem + ".nld", inputs, targets, error)
        || !WriteTextDataset(folder + "/" + stem + ".csv", inputs, targets, error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

void writeNetwork(const std::string& name)
{
    // The seed clock returns the constant 7 only while the layers are added. Afterwards it is set
    // to an empty function.
    platform::SetSeedClock([] { return 7u; });
    // Four inputs, a hidden layer of 10 tanh neurons and one default output: the 4-10-1 shape
    // named in the report.
    TNeuroNet net(4);
    TLayerParams hidden;
    SetActivation(hidden, TActivation::Tanh);
    net.AddLayer(10, hidden);
    net.AddLayer(1, TLayerParams{});
    platform::SetSeedClock({});
    std::string error;
    if (!WriteNetFile(net, name, error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

// The core alone: read both files and run, as corvalith-cli train does.
double coreRunSeconds(const std::string& network, const std::string& data, int epochs)
{
    // Uses process CPU time so that it counts every thread of the run. This makes it comparable
    // with the child's user plus system time.
    const double start = processCpuSeconds();
    std::unique_ptr<TNeuroNet> net;
    ReadNetFile(network, net);
    TDatasetRows rows;
    LoadTrainingSet(data, *net, rows);
    TRunRecord record;
    record.Settings = TTrainingSettings(TAlgorithm::Resilient, epochs, 0, 250);
    TMatrix errors;
    int stopState = 0;
    RunAndRecord(*net, rows, errors, record, stopState, {}, {}, {});
    FreeTrainingSet(*net, rows);
    std::string error;
    // Writing the trained network is inside the timing, because the command's --out writes a file
    // too.
    WriteNetFile(*net, network + ".out", error);
    return processCpuSeconds() - start;
}

double best(const std::function<double()>& measure)
{
    // Starting at infinity means the first measurement always replaces it.
    double least = INFINITY;
    for (int r = 0; r < kRepeats; ++r)
        least = std::min(least, measure());
    return least;
}

}  // namespace

int main()
{
    printMachine();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvalith-cli-bench";
    std::filesystem::create_directories(folder);
    const std::string dir = folder.string(), network = dir + "/net.crv";
    writeNetwork(network);
    writeDataset(dir, 1000, "train");
    writeDataset(dir, 100000, "large");

    const int epochs = 2000;
    const std::string cli = CORVALITH_CLI;
    // The core run is timed inside this process, while the command is timed as a separate child. A
    // ratio above 1 is the command line's extra cost; for example, core 1.000 and command 1.100
    // print 1.100.
    const double core = best([&] { return coreRunSeconds(network, dir + "/train.nld", epochs); });
    const double command = best([&] {
        return runChild({cli, "train", network, dir + "/train.nld", "--algorithm", "3", "--iterations",
                         std::to_string(epochs), "--acceptable-error", "0", "--quiet", "--out", dir + "/cli.crv"})
            .cpu;
    });
    std::printf("\nRPROP, 4-10-1 x 1000 patterns, %d epochs (CPU seconds, best of %d)\n", epochs, kRepeats);
    std::printf("  core run alone        %8.3f\n  corvalith-cli train   %8.3f   ratio %.3f\n", core, command,
                command / core);

    // Runs a single iteration and measures wall time, so the figure is mostly start-up and data
    // reading. No algorithm is given, so the command's default is used.
    auto firstEpoch = [&](const std::string& data) {
        return best([&] {
            return runChild({cli, "train", network, data, "--iterations", "1", "--quiet", "--out", dir + "/one.crv"}).wall;
        });
    };
    const double text = firstEpoch(dir + "/large.csv"), binary = firstEpoch(dir + "/large.nld");
    std::printf("\nStart-up to the end of the first epoch, 100,000 patterns (wall seconds, best of %d)\n", kRepeats);
    std::printf("  CSV text              %8.3f\n  dataset file          %8.3f   text / file %.2f\n", text, binary,
                text / binary);
    // Also removes the .out, cli.crv and one.crv files the runs wrote into the folder.
    std::filesystem::remove_all(folder);
    return 0;
}
