#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/TestFiles.h"

namespace {

const std::string kExamples = std::string(CORVALITH_SOURCE_DIR) + "/examples/";

struct Result {
    int status = -1;
    std::string out;
};

// Runs corvalith-cli with the arguments (already quoted for the shell); the
// standard error goes where the test's goes.
Result cli(const std::string& arguments)
{
    Result r;
    const std::string command = std::string("'") + CORVALITH_CLI + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        r.out.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Cli, EvaluatesInTheUsersUnitsWithTargetsAndErrors)
{
    Result r = cli("evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld"));
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "output1,target1,error1");
    const double expected[] = {0, 1, 1, 0};
    for (double target : expected) {
        double output = 0, t = 0, error = 0;
        char comma = 0;
        ASSERT_TRUE(lines >> output >> comma >> t >> comma >> error);
        EXPECT_NEAR(output, target, 1e-3);
        EXPECT_EQ(t, target);
        EXPECT_DOUBLE_EQ(error, t - output);
    }

    // Inputs alone give the outputs alone.
    TempDir dir;
    std::ofstream(dir.file("in.csv")) << "a,b\n1,0\n";
    r = cli("evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("in.csv")));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "output1");
}

// Scripts tell failures apart by the exit status; a failed command leaves no
// half-written file.
TEST(Cli, ExitStatusSaysWhatWentWrong)
{
    TempDir dir;
    std::ofstream(dir.file("nan.csv")) << "1,0,nan\n";
    std::ofstream(dir.file("wide.csv")) << "1,0,1,1\n";
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {"evaluate", 2},
        {"train --no-such-option", 2},
        {"evaluate " + quoted(dir.file("none.crv")) + " " + quoted(kExamples + "xor.nld"), 3},
        {"evaluate " + quoted(kExamples + "xor.nld") + " " + quoted(kExamples + "xor.nld"), 3},
        {"evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("nan.csv")), 3},
        {"evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("wide.csv")), 3},
        {"evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "sine.nld"), 3},
        {"convert " + quoted(kExamples + "xor.csv") + " " + quoted(dir.file("x.csv")), 2},
        {"--help", 0},
        {"evaluate --help", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli(c.arguments + " 2>/dev/null").status, c.status) << c.arguments;

    // A bad input writes nothing where the output was asked for.
    cli("evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("nan.csv")) + " --out "
        + quoted(dir.file("out.csv")) + " 2>/dev/null");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
}

TEST(Cli, ConvertsTextToADatasetFileAndBackAndExportsC)
{
    TempDir dir;
    ASSERT_EQ(cli("convert " + quoted(kExamples + "adder-2bit.csv") + " " + quoted(dir.file("a.nld")) + " --outputs 3")
                  .status,
              0);
    EXPECT_EQ(readAll(dir.file("a.nld")), readAll(kExamples + "adder-2bit.nld"));
    ASSERT_EQ(cli("convert " + quoted(kExamples + "adder-2bit.nld") + " " + quoted(dir.file("a.csv"))).status, 0);
    EXPECT_EQ(readAll(dir.file("a.csv")), readAll(kExamples + "adder-2bit.csv"));

    ASSERT_EQ(cli("export-c " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("xor.h"))).status, 0);
    EXPECT_EQ(readAll(dir.file("xor.h")), readAll(kExamples + "xor.h"));
}

}  // namespace
