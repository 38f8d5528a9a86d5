/*
 * Checks, by preprocessing alone, that the engine's sources stop with an #error under flags that
 * alter floating-point results and pass without them. run executes a shell command through popen
 * and returns its exit status with everything it printed. preprocess builds a command from the
 * CORVALITH_* macros and adds the flags under test. preprocessAsBuilt instead replays the file's
 * own entry in compile_commands.json with -E. The test first preprocesses each listed source as
 * built, plainly and with -march=haswell, then preprocesses engine/DoubleSine.h directly with each
 * flag in the table.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <sys/wait.h>

// The engine's files refuse, at compile time, the flags that would change its
// bits. Each file is run through the project's compiler's preprocessor with
// such a flag; the #error must stop it, and without one it must pass.
namespace {

// status is -1 when the command could not start or did not exit normally.
struct Outcome {
    int status;
    std::string output;
};

Outcome run(const std::string& command)
{
    Outcome outcome{-1, {}};
    // The appended 2>&1 routes stderr, where the #error text goes, into the same pipe.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 4096> buffer;
    // fgets returns at most 4095 characters per call, so a longer line arrives in pieces, which
    // are joined back in order.
    while (std::fgets(buffer.data(), int(buffer.size()), pipe))
        outcome.output += buffer.data();
    const int status = pclose(pipe);
    // A child ended by a signal yields -1, which fails the EXPECT_EQ(…, 0) check and passes the
    // EXPECT_NE(…, 0) checks.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

Outcome preprocess(const std::string& file, const std::string& flags)
{
    // -E with -o /dev/null stops after preprocessing, so only an #error or a missing header can
    // give a nonzero status.
    return run(std::string(CORVALITH_CXX) + " -std=c++20 -E -o /dev/null -I" + CORVALITH_SOURCE_DIR + " -I"
               + CORVALITH_EIGEN_INCLUDE + " " + flags + " " + CORVALITH_SOURCE_DIR + "/" + file);
}

// The core file preprocessed with exactly the options the build gives it, so
// that a file which includes none of the engine's headers is checked too.
Outcome preprocessAsBuilt(const std::string& file, const std::string& flags)
{
    std::ifstream in(std::string(CORVALITH_BINARY_DIR) + "/compile_commands.json");
    // With exceptions off, a missing file or bad JSON parses to a discarded value rather than an
    // array, so the function falls through to the -1 result.
    const nlohmann::json commands = nlohmann::json::parse(in, nullptr, false);
    const std::string path = std::string(CORVALITH_SOURCE_DIR) + "/" + file;
    if (commands.is_array())
        for (const nlohmann::json& entry : commands) {
            const std::string command = entry.value("command", "");
            // Requiring the core target's object directory skips entries that compile the same
            // file for another target.
            if (entry.value("file", "") != path || command.find("/corvalith_core.dir/") == std::string::npos)
                continue;
            // For example "… -o x.o -c f.cpp" becomes "… -E -o /dev/null -c f.cpp".
            const std::string preprocessing = std::regex_replace(command, std::regex(" -o [^ ]+"), " -E -o /dev/null");
            // The command runs in its recorded directory so relative paths resolve, and the extra
            // flags come last so they follow the build's own.
            return run("cd '" + entry.value("directory", "") + "' && " + preprocessing + " " + flags);
        }
    return {-1, "no build command for " + file};
}

TEST(FixedBits, TheEnginesFilesRefuseFlagsThatChangeTheirBits)
{
    const char* files[] = {"training/BatchEngine.cpp", "training/Levenberg.cpp", "training/Lbfgs.cpp",
                           "training/Rprop.cpp", "training/ThreadedEpoch.cpp", "engine/Network.cpp",
                           "engine/Activation.cpp", "engine/Parameters.cpp", "engine/Extended.cpp",
                           "training/FitMeasures.cpp", "training/DataSplit.cpp", "training/TrainingRun.cpp",
                           "training/Confusion.cpp"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // A plain pass must succeed, or a refusal below could be any failure.
        const Outcome plain = preprocessAsBuilt(file, "");
        EXPECT_EQ(plain.status, 0) << plain.output;
        // The Haswell target enables FMA, so this must hit the fused multiply-add refusal.
        const Outcome haswell = preprocessAsBuilt(file, "-march=haswell");
        EXPECT_NE(haswell.status, 0);
        EXPECT_NE(haswell.output.find("without fused multiply-adds"), std::string::npos) << haswell.output;
    }
    struct Case {
        const char* flags;
        const char* refusal;
    };
    const Case cases[] = {
        {"-mfma", "without fused multiply-adds"},
        {"-mavx", "built for SSE2 vectors"},
        {"-mavx2", "built for SSE2 vectors"},
        {"-mavx512f", "built for SSE2 vectors"},
        {"-ffast-math", "without -ffast-math"},
        {"-mfpmath=387", "must be SSE2"},
        {"-funsafe-math-optimizations", "without -funsafe-math-optimizations"},
        {"-fassociative-math -fno-signed-zeros -fno-trapping-math", "reorder its sums and replace its divisions"},
        {"-freciprocal-math", "reorder its sums and replace its divisions"},
        {"-ffinite-math-only", "without -ffinite-math-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const Outcome refused = preprocess("engine/DoubleSine.h", c.flags);
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.output.find(c.refusal), std::string::npos) << refused.output;
    }
}

}  // namespace
