/*
 * Reports what the benchmarks run on and supplies their clocks. Per-thread and per-process CPU
 * time are read through clock_gettime, and the processor's identity and the kernel's clock come
 * from /proc and /sys. A core clock is measured by timing a fixed chain of multiplications against
 * thread CPU time. A best-of-seven per-call timer runs on the steady clock, and printMachine joins
 * the first pieces into one report line.
 */
#include "bench/Machine.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>

namespace {

// The first value of each field in /proc/cpuinfo, that is CPU 0's.
std::map<std::string, std::string> cpuInfo()
{
    std::map<std::string, std::string> fields;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // The key is the text before the colon with trailing blanks and tabs cut, so "model
        // name\t: X" gives "model name". The value starts two characters after the colon, and a
        // line ending at the colon gives "".
        std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        // emplace keeps an existing key, so each field holds its first occurrence, the one listed
        // for CPU 0.
        fields.emplace(key, value);
    }
    return fields;
}

}  // namespace

double threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

double processCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

std::string cpuDescription()
{
    auto info = cpuInfo();
    return info["vendor_id"] + " family " + info["cpu family"] + " model " + info["model"] + " ("
        + info["model name"] + ")";
}

double measuredClockGHz()
{
    const std::uint64_t turns = 20'000'000;
    std::uint64_t counter = turns, value = 1, factor = 3;
    double start = threadCpuNanoseconds();
    // Each turn runs ten dependent imuls on value, so at 3 cycles of latency a turn costs 30
    // cycles; volatile and the "+r" operands keep the loop in place.
    asm volatile(
        "1:\n\t"
        "imul %2, %0\n\timul %2, %0\n\timul %2, %0\n\timul %2, %0\n\timul %2, %0\n\t"
        "imul %2, %0\n\timul %2, %0\n\timul %2, %0\n\timul %2, %0\n\timul %2, %0\n\t"
        "dec %1\n\tjnz 1b"
        : "+r"(value), "+r"(counter)
        : "r"(factor));
    double ns = threadCpuNanoseconds() - start;
    // Cycles over nanoseconds is GHz: 20,000,000 turns are 600,000,000 cycles, so 200,000,000 ns
    // of thread time gives 3.0.
    return 3.0 * 10.0 * double(turns) / ns;
}

double kernelClockGHz()
{
    std::ifstream freq("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq");
    double khz = 0;
    // scaling_cur_freq holds kHz, so 2400000 becomes 2.4 GHz.
    if (freq >> khz && khz > 0)
        return khz / 1e6;
    try {
        // A missing "cpu MHz" field reads as "", on which stod throws, so the result is 0.
        return std::stod(cpuInfo()["cpu MHz"]) / 1e3;
    } catch (const std::exception&) {
        return 0;
    }
}

void printMachine()
{
    double measured = measuredClockGHz();
    double kernel = kernelClockGHz();
    std::printf("ran on: %s, %.2f GHz measured", cpuDescription().c_str(), measured);
    if (kernel > 0)
        std::printf(", %.2f GHz reported by the kernel", kernel);
    std::printf("\n");
    // The note appears when the measured clock is above 1.6 or below 0.6 times the kernel's. With
    // no kernel clock there is nothing to compare.
    if (kernel > 0 && (measured > 1.6 * kernel || measured < 0.6 * kernel))
        std::printf("note: the measured clock is far from the reported one (turbo, throttling or a busy machine)\n");
}

double BestSecondsPerCall(const std::function<void()>& call)
{
    int calls = 1;
    // The batch doubles until one takes over 20 ms. At 1 us a call, 16384 calls take about 16 ms,
    // so the batch settles at 32768; a call of over 20 ms leaves it at 1.
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < calls; ++c)
            call();
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20))
            break;
        calls *= 2;
    }
    double best = 1e30;
    for (int repeat = 0; repeat < 7; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < calls; ++c)
            call();
        // The smallest per-call figure of seven batches is kept, since other work only adds time.
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls);
    }
    return best;
}
