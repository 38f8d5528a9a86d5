#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

// The engine's files refuse, at compile time, the flags that would change its
// bits. Each file is run through the project's compiler's preprocessor with
// such a flag; the #error must stop it, and without one it must pass.
namespace {

struct Outcome {
    int status;
    std::string output;
};

Outcome preprocess(const std::string& file, const std::string& flags)
{
    const std::string command = std::string(CORVALITH_CXX) + " -std=c++20 -E -o /dev/null -I" + CORVALITH_SOURCE_DIR
                                + " -I" + CORVALITH_EIGEN_INCLUDE + " " + flags + " " + CORVALITH_SOURCE_DIR + "/"
                                + file + " 2>&1";
    Outcome outcome{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 4096> buffer;
    while (std::fgets(buffer.data(), int(buffer.size()), pipe))
        outcome.output += buffer.data();
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(FixedBits, TheEnginesFilesRefuseFlagsThatChangeTheirBits)
{
    const char* files[] = {"training/BatchEngine.cpp", "training/Levenberg.cpp", "training/Lbfgs.cpp",
                           "training/Rprop.cpp", "training/ThreadedEpoch.cpp", "engine/Network.cpp"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const Outcome plain = preprocess(file, "");
        EXPECT_EQ(plain.status, 0) << plain.output;
        const Outcome haswell = preprocess(file, "-march=haswell");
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const Outcome refused = preprocess("engine/DoubleSine.h", c.flags);
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.output.find(c.refusal), std::string::npos) << refused.output;
    }
}

}  // namespace
