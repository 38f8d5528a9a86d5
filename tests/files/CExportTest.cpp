#include "files/CExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/InputEncoding.h"
#include "engine/Network.h"
#include "files/EncodedTable.h"
#include "files/TextDataset.h"
#include "tests/files/TestFiles.h"
#include "training/Confusion.h"
#include "training/TrainingRun.h"

// Exported headers are compiled with the system's C compiler (and C++ and
// clang when present) and their self-tests run: the test vectors hold the
// engine's own outputs, so a passing self-test is the bit-for-bit proof.
namespace {

struct NetShape {
    std::string name;
    std::vector<int> sizes;  // inputs, then the neurons of each layer
    std::vector<int> codes;  // activation of each layer
    double weightScale;
    bool inputRanges, outputRanges;
    void (*tweak)(TNeuroNet&) = nullptr;
};

// Values C has no plain literal for, and one that is not normal. A saturating
// neuron turns an infinite bias into 1 or 0; the output pair (0, inf) gives
// infinite outputs, which are no overflow.
void specialValues(TNeuroNet& net)
{
    net.Layer(1).Weights[1] = 0x0.0000000000123p-1022;
    net.Layer(1).Bias[1] = -HUGE_VAL;
    net.Layer(1).Bias[2] = HUGE_VAL;
    net.InputRanges = {TRange{std::nan(""), 1}, TRange{0, HUGE_VAL}};
    net.OutputRanges = {TRange{0, HUGE_VAL}, TRange{-1, 1}};
}

// An output pair reaching to minus infinity: the engine's scaling gives -inf
// for some vectors and, for the others, inf - inf, the default NaN, whose sign
// bit is set on x86.
void negativeInfiniteOutputRange(TNeuroNet& net)
{
    net.OutputRanges = {TRange{-HUGE_VAL, 1}, TRange{-HUGE_VAL, 1}};
}

// Names that C must escape: a quote, a backslash, a line break, UTF-8.
void namedClasses(TNeuroNet& net)
{
    net.ClassNames = {"say \"hi\"", "back\\slash\n", "caf\xc3\xa9"};
}

// Inputs standardised from a small table: each range is a column's mean less
// and plus its deviation, which the header scales by as evaluate does.
void standardizedInputs(TNeuroNet& net)
{
    TDatasetRows rows;
    rows.Header.PatternCount = 4;
    rows.Header.InputCount = 3;
    rows.Header.OutputCount = 2;
    rows.Values = {1, 20, 0.5, 3, 7, 2, 40, 0.5, -1, 8, 4, 10, 0.5, 2, 9, 9, 31, 0.5, 5, 7.5};
    net.StandardizedInputs = true;
    SetRangesFromData(net, rows);
}

const NetShape kShapes[] = {
    {"bare", {3}, {}, 1, true, false},
    {"linear", {2, 3}, {0}, 1, false, false},
    {"sigmoids", {4, 6, 3}, {1, 2}, 1.5, true, true},
    {"sine_sat", {3, 5, 4, 2}, {3, 4, 5}, 2, false, true},
    {"mixed4", {5, 7, 6, 33, 3}, {6, 1, 2, 9}, 1, true, true},
    {"steep", {2, 37, 1}, {1, 2}, 60, false, false},
    {"specials", {2, 3, 2}, {4, 0}, 1, false, false, specialValues},
    {"neg_nan", {2, 3, 2}, {2, 0}, 1, false, false, negativeInfiniteOutputRange},
    {"classes", {4, 9, 3}, {2, 7}, 2, true, true, namedClasses},
    {"standardized", {3, 5, 2}, {2, 0}, 1, true, true, standardizedInputs},
};

TNeuroNet makeNet(const NetShape& shape)
{
    std::mt19937_64 generator(std::hash<std::string>()(shape.name));
    std::uniform_real_distribution<double> weight(-shape.weightScale, shape.weightScale);
    TNeuroNet net(shape.sizes.front());
    for (std::size_t k = 1; k < shape.sizes.size(); ++k) {
        TLayerParams p;
        p.WeightInit = p.BiasInit = 1;
        SetActivation(p, ActivationFromCode(shape.codes[k - 1]));
        net.AddLayer(shape.sizes[k], p);
        TLayer& layer = net.Layer(int(k));
        for (double& w : layer.Weights)
            w = weight(generator);
        for (double& b : layer.Bias)
            b = weight(generator) / 2;
    }
    // One input pair off and one output pair off among the active ones.
    if (shape.inputRanges) {
        net.InputRanges.assign(net.InputCount(), TRange{-2.5, 7.25});
        net.InputRanges[0] = TRange{};
    }
    if (shape.outputRanges) {
        net.OutputRanges.assign(net.OutputCount(), TRange{0.1, 1000});
        net.OutputRanges.back() = TRange{3, 3};
    }
    if (shape.tweak)
        shape.tweak(net);
    return net;
}

struct CommandResult {
    int status;
    std::string output;
};

CommandResult run(const std::string& command, const TempDir& dir)
{
    const std::string log = dir.file("log.txt");
    int status = std::system((command + " > '" + log + "' 2>&1").c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return {status, text.str()};
}

bool haveCommand(const std::string& name)
{
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

void writeText(const std::string& fileName, const std::string& text)
{
    std::ofstream(fileName, std::ios::binary) << text;
}

std::string readText(const std::string& fileName)
{
    std::vector<std::uint8_t> bytes = readBytes(fileName);
    return std::string(bytes.begin(), bytes.end());
}

std::string exportHeader(const NetShape& shape, const TempDir& dir)
{
    TNeuroNet net = makeNet(shape);
    std::string error;
    const std::string file = dir.file(shape.name + ".h");
    EXPECT_TRUE(ExportNetworkAsC(net, file, error)) << error;
    return file;
}

// A program that includes every header and runs every self-test.
std::string allSelfTestsProgram()
{
    std::string program;
    for (const auto& shape : kShapes)
        program += "#include \"" + shape.name + ".h\"\n";
    program += "int main(void)\n{\n    int ok = 1;\n";
    for (const auto& shape : kShapes)
        program += "    ok = " + shape.name + "_self_test() && ok;\n";
    program += "    return ok ? 0 : 1;\n}\n";
    return program;
}

std::string selfTestDefines()
{
    std::string defines;
    for (const auto& shape : kShapes) {
        std::string upper = shape.name;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        defines += " -D" + upper + "_SELF_TEST";
    }
    return defines;
}

TEST(CExport, SelfTestsPassWithEveryCompiler)
{
    TempDir dir;
    for (const auto& shape : kShapes)
        exportHeader(shape, dir);
    writeText(dir.file("all.c"), allSelfTestsProgram());

    struct Compiler {
        std::string command;
        bool required;
    };
    const std::string strict = " -O2 -Wall -Wextra -pedantic -Werror" + selfTestDefines();
    const Compiler compilers[] = {
        {"cc -std=c99" + strict, true},
        {"cc -std=gnu17 -march=native" + strict, true},  // contraction into FMA is the default here
        {"c++ -std=c++17 -x c++" + strict, true},
        {"clang -std=c99 -march=native" + strict, false},
    };
    for (const auto& compiler : compilers) {
        const std::string tool = compiler.command.substr(0, compiler.command.find(' '));
        if (!haveCommand(tool)) {
            EXPECT_FALSE(compiler.required) << tool << " is missing; scripts/install-deps installs it";
            continue;
        }
        const std::string exe = dir.file("all");
        CommandResult built = run(compiler.command + " -I'" + dir.path().string() + "' '" + dir.file("all.c") + "' -o '" + exe + "' -lm", dir);
        ASSERT_EQ(built.status, 0) << compiler.command << "\n" << built.output;
        CommandResult tested = run("'" + exe + "'", dir);
        EXPECT_EQ(tested.status, 0) << compiler.command << "\n" << tested.output;
        for (const auto& shape : kShapes)
            EXPECT_NE(tested.output.find(shape.name + ": 256 of 256 test vectors match"), std::string::npos)
                << compiler.command << "\n" << tested.output;
    }
}

TEST(CExport, HeaderCompiledAloneRunsItsSelfTest)
{
    TempDir dir;
    const std::string header = exportHeader(kShapes[2], dir);
    const std::string exe = dir.file("selftest");
    CommandResult built = run("cc -O2 -DSIGMOIDS_SELF_TEST -x c '" + header + "' -o '" + exe + "' -lm", dir);
    ASSERT_EQ(built.status, 0) << built.output;
    CommandResult tested = run("'" + exe + "'", dir);
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_NE(tested.output.find("sigmoids: 256 of 256 test vectors match"), std::string::npos) << tested.output;

    // Without the macro the header is a plain header: no main, no vectors.
    CommandResult plain = run("cc -O2 -c -x c '" + header + "' -o '" + dir.file("plain.o") + "'", dir);
    EXPECT_EQ(plain.status, 0) << plain.output;
    CommandResult symbols = run("nm '" + dir.file("plain.o") + "'", dir);
    EXPECT_EQ(symbols.output.find("main"), std::string::npos) << symbols.output;
}

// The class of the largest output and its name, as the C program reads them.
TEST(CExport, AClassifierGivesTheIndexAndTheNameOfItsClass)
{
    TempDir dir;
    const NetShape& shape = kShapes[8];
    ASSERT_EQ(shape.name, "classes");
    TNeuroNet net = makeNet(shape);
    const std::string header = exportHeader(shape, dir);
    std::string program = "#include <stdio.h>\n#include \"" + header + "\"\nint main(void)\n{\n";
    program += "    const double inputs[4] = {0.25, -1, 2, 0.5};\n    double outputs[3];\n";
    program += "    if (!classes_evaluate(inputs, outputs))\n        return 1;\n";
    program += "    printf(\"%d|%s|\", classes_class(outputs), classes_class_name(classes_class(outputs)));\n";
    program += "    return classes_class_name(3) != 0;\n}\n";
    writeText(dir.file("main.c"), program);
    CommandResult built = run("cc -std=c99 -O2 -Wall -Wextra -pedantic -Werror '" + dir.file("main.c") + "' -o '"
                                  + dir.file("main") + "' -lm", dir);
    ASSERT_EQ(built.status, 0) << built.output;
    CommandResult ran = run("'" + dir.file("main") + "'", dir);
    ASSERT_EQ(ran.status, 0) << ran.output;
    const std::vector<double> inputs = {0.25, -1, 2, 0.5};
    net.SetInputs(4, inputs.data());
    ASSERT_TRUE(net.Evaluate());
    const int k = LargestIndex(net.Outputs);
    EXPECT_EQ(ran.output, std::to_string(k) + "|" + net.ClassNames[std::size_t(k)] + "|");
}

// Under the C standards trigraphs are on: a class named "what??/" must not
// turn into a backslash that swallows its closing quote.
TEST(CExport, ClassNamesThatHoldTrigraphsKeepTheirText)
{
    TempDir dir;
    TNeuroNet net = makeNet(kShapes[8]);
    net.ClassNames = {"what\?\?/", "huh\?\?=", "ok\?\?!"};
    std::string error;
    ASSERT_TRUE(ExportNetworkAsC(net, dir.file("trigraphs.h"), error)) << error;
    writeText(dir.file("main.c"), "#include <stdio.h>\n#include \"trigraphs.h\"\nint main(void)\n{\n"
                                  "    printf(\"%s|%s|%s\", trigraphs_class_name(0), trigraphs_class_name(1),\n"
                                  "           trigraphs_class_name(2));\n    return 0;\n}\n");
    for (const std::string standard : {"c99", "c11"}) {
        CommandResult built = run("cc -std=" + standard + " -trigraphs -O2 -Wall -Wextra -pedantic -Werror '"
                                      + dir.file("main.c") + "' -o '" + dir.file("main") + "' -lm",
                                  dir);
        ASSERT_EQ(built.status, 0) << standard << "\n" << built.output;
        CommandResult ran = run("'" + dir.file("main") + "'", dir);
        ASSERT_EQ(ran.status, 0) << ran.output;
        EXPECT_EQ(ran.output, "what\?\?/|huh\?\?=|ok\?\?!") << standard;
    }
}

TEST(CExport, ChangedWeightFailsTheSelfTest)
{
    TempDir dir;
    const std::string header = exportHeader(kShapes[2], dir);
    std::string text = readText(header);
    // The first weight of layer 2 becomes 0.5 more or less.
    const std::string array = "sigmoids_weights_2[18] = {\n    ";
    std::size_t at = text.find(array);
    ASSERT_NE(at, std::string::npos);
    at += array.size();
    std::size_t end = text.find(',', at);
    TNeuroNet net = makeNet(kShapes[2]);
    double changed = net.Layer(2).Weights[0] + 0.5;
    char literal[64];
    std::snprintf(literal, sizeof literal, "%a", changed);
    text.replace(at, end - at, literal);
    writeText(header, text);

    const std::string exe = dir.file("selftest");
    CommandResult built = run("cc -O2 -DSIGMOIDS_SELF_TEST -x c '" + header + "' -o '" + exe + "' -lm", dir);
    ASSERT_EQ(built.status, 0) << built.output;
    CommandResult tested = run("'" + exe + "'", dir);
    EXPECT_NE(tested.status, 0) << tested.output;
    EXPECT_NE(tested.output.find("sigmoids: test vector"), std::string::npos) << tested.output;
}

// A sweep across the whole exponential: every table entry, both sides of the
// fast path's limit, arguments that are not doubles. The C program and the
// engine hash the same million outputs.
TEST(CExport, SigmoidSweepMatchesTheEngineBitForBit)
{
    TempDir dir;
    const long count = 1 << 20;
    const char* step = "0x1.7cp-10";  // 1520 / 2^20
    for (int code : {1, 2}) {
        TNeuroNet net(1);
        TLayerParams p;
        p.WeightInit = p.BiasInit = 1;
        SetActivation(p, ActivationFromCode(code));
        net.AddLayer(1, p);
        net.Layer(1).Weights[0] = 1.0000001;
        net.Layer(1).Bias[0] = 0.1;
        const std::string name = "sweep" + std::to_string(code);
        writeText(dir.file(name + ".h"), CHeaderText(net, name + ".h"));
        writeText(dir.file("sweep.c"),
                  "#include \"" + name + ".h\"\n#include <stdio.h>\n"
                  "int main(void)\n{\n    unsigned long long hash = 14695981039346656037ull, bits;\n    long n;\n"
                  "    for (n = 0; n < " + std::to_string(count) + "; ++n) {\n"
                  "        double x = -760.0 + (double)n * " + step + ", y = 0;\n"
                  "        int ok = " + name + "_evaluate(&x, &y);\n"
                  "        memcpy(&bits, &y, sizeof bits);\n"
                  "        hash = (hash ^ (ok ? bits : 1)) * 1099511628211ull;\n    }\n"
                  "    printf(\"%016llx\\n\", hash);\n    return 0;\n}\n");
        const std::string exe = dir.file("sweep");
        CommandResult built = run("cc -O2 '" + dir.file("sweep.c") + "' -o '" + exe + "' -lm", dir);
        ASSERT_EQ(built.status, 0) << built.output;
        CommandResult swept = run("'" + exe + "'", dir);
        ASSERT_EQ(swept.status, 0) << swept.output;

        unsigned long long hash = 14695981039346656037ull;
        for (long n = 0; n < count; ++n) {
            double x = -760.0 + double(n) * 0x1.7cp-10, y = 0;
            net.SetInputs(1, &x);
            bool ok = net.Evaluate();
            y = net.Outputs[0];
            unsigned long long bits;
            std::memcpy(&bits, &y, sizeof bits);
            hash = (hash ^ (ok ? bits : 1)) * 1099511628211ull;
        }
        char expected[32];
        std::snprintf(expected, sizeof expected, "%016llx\n", hash);
        EXPECT_EQ(swept.output, expected) << "code " << code;
    }
}

TEST(CExport, VectorsEndBothWays)
{
    // The steep network's sums reach the library's range and beyond, and the
    // special values must not trip every vector: each has vectors that end in
    // the guard or an overflow, and vectors that succeed.
    for (const NetShape* shape : {&kShapes[5], &kShapes[6]}) {
        TNeuroNet net = makeNet(*shape);
        std::string text = CHeaderText(net, shape->name + ".h");
        std::size_t at = text.find(shape->name + "_test_results_[");
        ASSERT_NE(at, std::string::npos);
        std::string results = text.substr(at, text.find("};", at) - at);
        results = results.substr(results.find('{'));
        EXPECT_NE(results.find('0'), std::string::npos) << shape->name;
        EXPECT_NE(results.find('1'), std::string::npos) << shape->name;
    }
}

TEST(CExport, ExportLeavesTheNetworkAsItWas)
{
    TNeuroNet net = makeNet(kShapes[2]);
    const std::vector<double> inputs = {0.5, 1, 2, 3};
    net.SetInputs(4, inputs.data());
    ASSERT_TRUE(net.Evaluate());
    const std::vector<double> storedInputs = net.Inputs, outputs = net.Outputs, hidden = net.Layer(1).Outputs;

    CHeaderText(net, "sigmoids.h");
    EXPECT_TRUE(net.Evaluated);
    EXPECT_EQ(net.Inputs, storedInputs);
    EXPECT_EQ(net.Outputs, outputs);
    EXPECT_EQ(net.Layer(1).Outputs, hidden);
}

TEST(CExport, NegativeNanOutputsKeepTheirBitsInTheTestVectors)
{
    const NetShape& shape = kShapes[7];
    TNeuroNet net = makeNet(shape);
    const std::vector<double> zeros(2, 0.0);
    net.SetInputs(2, zeros.data());
    ASSERT_TRUE(net.Evaluate());
    ASSERT_TRUE(std::isnan(net.Outputs[0]) && std::signbit(net.Outputs[0])) << "the fixture no longer gives -NaN";

    TempDir dir;
    const std::string header = exportHeader(shape, dir);
    const std::string exe = dir.file("selftest");
    CommandResult built = run("cc -std=c99 -O2 -Wall -Wextra -pedantic -Werror -DNEG_NAN_SELF_TEST -x c '" + header
                                  + "' -o '" + exe + "' -lm",
                              dir);
    ASSERT_EQ(built.status, 0) << built.output;
    CommandResult tested = run("'" + exe + "'", dir);
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_NE(tested.output.find("neg_nan: 256 of 256 test vectors match"), std::string::npos) << tested.output;
}

TEST(CExport, IdentifierFromFileName)
{
    // Plain lower-case names keep their stem; any other name gets its
    // sanitised stem and eight hex digits of a hash of the whole file name.
    const std::pair<std::string, std::string> plain[] = {
        {"xor.h", "xor"},
        {"/tmp/some dir/net_2layer.h", "net_2layer"},
    };
    for (const auto& [file, name] : plain)
        EXPECT_EQ(CIdentifierForFile(file), name) << file;
    const std::pair<std::string, std::string> hashed[] = {
        {"/tmp/some dir/My-Net.v2.h", "My_Net_v2_"},
        {"2layer.h", "net_2layer_"},
        {"_hidden.h", "net__hidden_"},
        {"caf\xc3\xa9.h", "caf___"},
        {".h", "net__h_"},
        {"xor.hpp", "xor_"},
        {"Xor.h", "Xor_"},
    };
    for (const auto& [file, stem] : hashed) {
        const std::string name = CIdentifierForFile(file);
        ASSERT_EQ(name.size(), stem.size() + 8) << file << " gives " << name;
        EXPECT_EQ(name.substr(0, stem.size()), stem) << file;
        EXPECT_EQ(name.substr(stem.size()).find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    }
    // The hash is of the name alone, and it does not change between versions:
    // code that calls a header's functions keeps compiling after a new export.
    EXPECT_EQ(CIdentifierForFile("/tmp/some dir/My-Net.v2.h"), "My_Net_v2_82b3a6a3");
    EXPECT_EQ(CIdentifierForFile("My-Net.v2.h"), "My_Net_v2_82b3a6a3");
}

// Names that used to share one prefix and one include guard: one program
// includes all their headers and runs every self-test.
TEST(CExport, HeadersWhoseNamesDifferOnlyInCaseOrPunctuationLiveTogether)
{
    TempDir dir;
    const std::string files[] = {"net.h", "Net.h", "NET.h", "a b.h", "a-b.h", "a_b.h", "1 net-\xce\xb1.h",
                                 "1 net-\xce\xb2.h"};
    std::string program, calls;
    std::string defines;
    for (const std::string& file : files) {
        TNeuroNet net = makeNet(kShapes[2]);
        std::string error;
        ASSERT_TRUE(ExportNetworkAsC(net, dir.file(file), error)) << error;
        const std::string name = CIdentifierForFile(file);
        std::string upper = name;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        defines += " -D" + upper + "_SELF_TEST";
        program += "#include \"" + file + "\"\n";
        calls += "    ok = " + name + "_self_test() && ok;\n";
    }
    writeText(dir.file("all.c"), program + "int main(void)\n{\n    int ok = 1;\n" + calls + "    return ok ? 0 : 1;\n}\n");
    const std::string exe = dir.file("all");
    CommandResult built = run("cc -std=c99 -O2 -Wall -Wextra -pedantic -Werror" + defines + " -I'" + dir.path().string()
                                  + "' '" + dir.file("all.c") + "' -o '" + exe + "' -lm",
                              dir);
    ASSERT_EQ(built.status, 0) << built.output;
    CommandResult tested = run("'" + exe + "'", dir);
    EXPECT_EQ(tested.status, 0) << tested.output;
    for (const std::string& file : files)
        EXPECT_NE(tested.output.find(CIdentifierForFile(file) + ": 256 of 256 test vectors match"), std::string::npos)
            << file << "\n" << tested.output;
}

// The header's comment names the file it is in, and its check command, run
// as written in the folder holding it, passes.
TEST(CExport, TheCommentsCheckCommandWorksForAnyFileName)
{
    TempDir dir;
    for (const std::string file : {"xor.h", "1 net-\xce\xb1.h", "it's $HOME.h", "-dash.h"}) {
        TNeuroNet net = makeNet(kShapes[1]);
        std::string error;
        ASSERT_TRUE(ExportNetworkAsC(net, dir.file(file), error)) << error;
        const std::string text = readText(dir.file(file));
        EXPECT_EQ(text.rfind("/* " + file + ": a network", 0), 0u) << text.substr(0, 80);
        const std::size_t at = text.find("     cc -O2");
        ASSERT_NE(at, std::string::npos) << file;
        const std::string command = text.substr(at + 5, text.find('\n', at) - at - 5);
        CommandResult checked = run("cd '" + dir.path().string() + "' && " + command, dir);
        EXPECT_EQ(checked.status, 0) << file << ": " << command << "\n" << checked.output;
        EXPECT_NE(checked.output.find(CIdentifierForFile(file) + ": 256 of 256 test vectors match"), std::string::npos)
            << file << ": " << command << "\n" << checked.output;
    }
}

TEST(CExport, FailedWriteReportsAndLeavesNoFile)
{
    TempDir dir;
    TNeuroNet net = makeNet(kShapes[1]);
    std::string error;
    EXPECT_FALSE(ExportNetworkAsC(net, dir.file("missing/net.h"), error));
    EXPECT_NE(error.find("Cannot"), std::string::npos) << error;
    EXPECT_TRUE(dir.names().empty());
}


// Networks whose inputs come from raw columns: categories, gaps, and inputs
// that say a cell was missing.
struct RawNet {
    std::string name;
    TInputEncoding encoding;
    std::vector<std::vector<std::string>> rows;  // cells as the CSV holds them
};

TInputColumn numberColumn(std::string name, double fill, bool indicator)
{
    return {std::move(name), TColumnKind::Number, {}, fill, indicator};
}

TInputColumn categoryColumn(std::string name, std::vector<std::string> categories, int fill, bool indicator)
{
    return {std::move(name), TColumnKind::Category, std::move(categories), double(fill), indicator};
}

const std::vector<RawNet>& rawNets()
{
    static const std::vector<RawNet> nets = {
        {"mixed",
         {{categoryColumn("colour", {"blue", "green", "red"}, 2, true), numberColumn("age", 41.5, true),
           categoryColumn("size */", {"L", "M", "S\?\?/"}, 1, false), numberColumn("weight", -70.25, false)}},
         {
             {"red", "41", "M", "70.5"},
             {"blue", "", "L", "-3e-5"},
             {"NA", "17.25", "S\?\?/", "1e300"},
             {"nan", "NaN", "N/A", "0"},
             {"purple", "n/a", "XL", "null"},
             {"Red", "?", "m", "12"},
             {"", "NULL", "", ""},
             {"green", "-0", "?", "nAn"},
         }},
        {"categories_only",
         {{categoryColumn("a", {"x", "y"}, 0, true), categoryColumn("b", {"1", "10", "2"}, 2, false)}},
         {{"y", "10"}, {"", "1"}, {"z", "NA"}, {"x", "2.0"}}},
        {"numbers_only", {{numberColumn("u", 0.5, true), numberColumn("v", 3, true)}},
         {{"1", "2"}, {"", "2"}, {"1", "nan"}, {"null", "?"}}},
    };
    return nets;
}

TNeuroNet makeRawNet(const RawNet& raw)
{
    const int width = EncodedWidth(raw.encoding);
    std::mt19937_64 generator(std::hash<std::string>()(raw.name));
    std::uniform_real_distribution<double> weight(-1.5, 1.5);
    TNeuroNet net(width);
    for (auto [neurons, code] : {std::pair{5, 2}, std::pair{3, 7}}) {
        TLayerParams p;
        p.WeightInit = p.BiasInit = 1;
        SetActivation(p, ActivationFromCode(code));
        net.AddLayer(neurons, p);
        for (double& w : net.Layer(net.LayerCount()).Weights)
            w = weight(generator);
        for (double& b : net.Layer(net.LayerCount()).Bias)
            b = weight(generator) / 2;
    }
    net.InputRanges.assign(std::size_t(width), TRange{-0.5, 3.75});
    net.InputRanges[0] = TRange{};
    net.InputEncoding = raw.encoding;
    return net;
}

std::string csvOf(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            text += (c ? "," : "") + std::string("\"") + row[c] + "\"";
        text += "\n";
    }
    return text;
}

struct RawResult {
    bool ok;
    std::vector<double> outputs;
    int unknown;
};

// How many of a row's categories the encoding does not know.
int unknownCount(const TInputEncoding& encoding, const std::vector<std::string>& row)
{
    std::vector<TRawCell> cells;
    for (std::size_t c = 0; c < row.size(); ++c)
        cells.push_back(encoding.Columns[c].Kind == TColumnKind::Category ? TRawCell::Of(std::string_view(row[c]))
                        : IsGapText(row[c])                               ? TRawCell::Gap()
                                                                          : TRawCell::Of(std::stod(row[c])));
    std::vector<double> inputs(std::size_t(EncodedWidth(encoding)));
    std::vector<std::string> unseen;
    std::string reason;
    EXPECT_TRUE(EncodeRow(encoding, cells, inputs.data(), unseen, reason)) << reason;
    return int(unseen.size());
}

// The rows as evaluate takes a CSV of raw columns: read for the network's
// encoding, encoded, the gaps filled, then evaluated.
std::vector<RawResult> engineResults(TNeuroNet& net, const RawNet& raw)
{
    TTextTable table;
    std::string reason;
    EXPECT_TRUE(ParseTextTable(csvOf(raw.rows), table, reason, TBadLines::Refuse, 1, TLastColumn::ByContent,
                               InputCellsFor(net.InputEncoding)))
        << reason;
    TMatrix inputs, outputs;
    std::vector<std::string> classNames, unseen;
    EXPECT_TRUE(SplitEncodedTable(table, 0, net.InputEncoding, inputs, outputs, classNames, reason, unseen)) << reason;
    TDatasetRows rows = RowsFromMatrices(inputs, outputs);
    FillGaps(net.InputEncoding, rows);
    std::vector<RawResult> results;
    for (int p = 0; p < rows.PatternCount(); ++p) {
        net.SetInputs(net.InputCount(), rows.Inputs(p).data());
        const bool ok = net.Evaluate();
        results.push_back({ok, ok ? net.Outputs : std::vector<double>(3, 0.0), unknownCount(net.InputEncoding, raw.rows[std::size_t(p)])});
    }
    return results;
}

std::string cLiteralOfCell(const std::string& cell)
{
    std::string out = "\"";
    for (char c : cell)
        out += c == '?' || c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// A C program that runs each row through name_evaluate_row and prints its
// result, its count of unknown categories and its outputs' bits (zeros, as
// they were, where it overflows). A gap among
// the numbers is NaN; an empty category cell is a null pointer.
std::string rawRowProgram(const RawNet& raw)
{
    std::string rows;
    for (const auto& row : raw.rows) {
        std::string numbers, categories;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (raw.encoding.Columns[c].Kind == TColumnKind::Number)
                numbers += (IsGapText(row[c]) ? "NAN" : row[c]) + ", ";
            else
                categories += (row[c].empty() ? "0" : cLiteralOfCell(row[c])) + ", ";
        }
        rows += "    {\n        const double numbers[] = {" + numbers + "0};\n        const char *const categories[] = {"
            + categories + "0};\n        show(numbers, categories);\n    }\n";
    }
    const std::string& n = raw.name;
    std::string N = n;
    for (char& c : N)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return "#include <stdio.h>\n#include \"" + n + ".h\"\n"
           "static void show(const double *numbers, const char *const *categories)\n{\n"
           "    double inputs[" + N + "_INPUT_COUNT], outputs[3] = {0, 0, 0};\n"
           "    unsigned long long bits;\n    int j, unknown = " + n + "_encode_row(numbers, categories, inputs);\n"
           "    printf(\"%d %d\", " + n + "_evaluate_row(numbers, categories, outputs), unknown);\n"
           "    for (j = 0; j < 3; ++j) {\n        memcpy(&bits, &outputs[j], sizeof bits);\n"
           "        printf(\" %016llx\", bits);\n    }\n    printf(\"\\n\");\n}\n"
           "int main(void)\n{\n" + rows + "    return 0;\n}\n";
}

std::string expectedLines(const std::vector<RawResult>& results)
{
    std::string lines;
    for (const RawResult& result : results) {
        lines += std::to_string(result.ok ? 1 : 0) + " " + std::to_string(result.unknown);
        for (double v : result.outputs) {
            unsigned long long bits;
            std::memcpy(&bits, &v, sizeof bits);
            char hex[24];
            std::snprintf(hex, sizeof hex, " %016llx", bits);
            lines += hex;
        }
        lines += "\n";
    }
    return lines;
}

TEST(CExport, ARawRowGivesWhatTheNetworkGivesForItsCsvBitForBit)
{
    for (const RawNet& raw : rawNets()) {
        TempDir dir;
        TNeuroNet net = makeRawNet(raw);
        std::string error;
        ASSERT_TRUE(ExportNetworkAsC(net, dir.file(raw.name + ".h"), error)) << error;
        const std::string expected = expectedLines(engineResults(net, raw));
        writeText(dir.file("main.c"), rawRowProgram(raw));
        for (const std::string compiler : {"cc -std=c99 -x c", "c++ -std=c++17 -x c++"}) {
            CommandResult built = run(compiler + " -O2 -Wall -Wextra -pedantic -Werror '" + dir.file("main.c")
                                          + "' -o '" + dir.file("main") + "' -lm",
                                      dir);
            ASSERT_EQ(built.status, 0) << raw.name << ", " << compiler << "\n" << built.output;
            CommandResult ran = run("'" + dir.file("main") + "'", dir);
            ASSERT_EQ(ran.status, 0) << ran.output;
            EXPECT_EQ(ran.output, expected) << raw.name << ", " << compiler;
        }
    }
}


// The self-test of a header on raw columns runs raw rows too, through the
// whole row function: a fill changed in the header fails it.
TEST(CExport, TheSelfTestOfRawColumnsChecksRawRows)
{
    for (const RawNet& raw : rawNets()) {
        TempDir dir;
        TNeuroNet net = makeRawNet(raw);
        std::string error;
        const std::string header = dir.file(raw.name + ".h");
        ASSERT_TRUE(ExportNetworkAsC(net, header, error)) << error;
        std::string N = raw.name;
        for (char& c : N)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::string build = "cc -std=c99 -O2 -Wall -Wextra -pedantic -Werror -D" + N + "_SELF_TEST -x c '" + header
                                  + "' -o '" + dir.file("selftest") + "' -lm";
        CommandResult built = run(build, dir);
        ASSERT_EQ(built.status, 0) << raw.name << "\n" << built.output;
        CommandResult tested = run("'" + dir.file("selftest") + "'", dir);
        EXPECT_EQ(tested.status, 0) << tested.output;
        EXPECT_NE(tested.output.find(raw.name + ": 32 of 32 raw rows match"), std::string::npos) << tested.output;
    }

    TempDir dir;
    TNeuroNet net = makeRawNet(rawNets()[0]);
    std::string text = CHeaderText(net, "mixed.h");
    const std::string fill = "gap ? 0x1.4cp+5 :";  // age's 41.5
    const std::size_t at = text.find(fill);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, fill.size(), "gap ? -0x1.4cp+5 :");
    writeText(dir.file("mixed.h"), text);
    CommandResult built = run("cc -O2 -DMIXED_SELF_TEST -x c '" + dir.file("mixed.h") + "' -o '" + dir.file("selftest") + "' -lm", dir);
    ASSERT_EQ(built.status, 0) << built.output;
    CommandResult tested = run("'" + dir.file("selftest") + "'", dir);
    EXPECT_NE(tested.status, 0) << tested.output;
    EXPECT_NE(tested.output.find("mixed: 256 of 256 test vectors match"), std::string::npos) << tested.output;
    EXPECT_NE(tested.output.find("mixed: raw row"), std::string::npos) << tested.output;
}

}  // namespace
