#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/InputEncoding.h"
#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

// A network made by new --from-data from a table of raw columns, exported as
// C: its row function, given the cells of a CSV as a C program has them,
// answers what evaluate answers for that CSV, bit for bit. The categories are
// ones C must escape, in literals and in the header's comment alike.
namespace {

using namespace cli_run;

// A category cell is written quoted, so blanks around it reach the network.
std::string quotedField(const std::string& text)
{
    std::string field = "\"";
    for (char c : text)
        field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

const char* const kHeader = "colour,age,\"w */ \?\?/ \"\"kg\"\" \\\"\n";

// Training rows: the colour, whose categories C must escape, then two
// columns of numbers with gaps, then the class.
const char* const kTraining[][4] = {
    {"red", "41", "70.5", "high"},        {"blue", "", "60", "low"},
    {"say \"hi\"", "33", "NA", "mid"},    {"back\\slash", "25", "55", "low"},
    {"a,b", "50", "80", "high"},          {"caf\xc3\xa9", "61", "", "high"},
    {"x*/y", "29", "65", "mid"},          {"what\?\?/", "45", "71", "mid"},
    {"red", "NA", "72", "high"},          {"blue", "38", "58", "low"},
    {" pad ", "27", "n/a", "low"},        {"", "55", "90", "high"},
    {"what\?\?/", "nan", "66", "mid"},    {"a,b", "48", "?", "high"},
};

struct RawRow {
    std::string colour, age, weight;  // as the reader gives them back
    int unknown;                       // categories the network does not know
};

// Every gap text in every column, categories the network does not know (one
// differs only in case, one only in its blanks, one is a gap text with blanks
// around it, which is no gap).
const RawRow kRows[] = {
    {"red", "41", "70.5", 0},
    {"purple", "", "NA", 1},
    {"x*/y", "nan", "?", 0},
    {"", "12", "null", 0},
    {"NA", "N/A", "65", 0},
    {" nA\t", "-0", "1e3", 1},
    {"what\?\?/", "33", "55", 0},
    {"caf\xc3\xa9", "NaN", "Null", 0},
    {"Red", "1e-300", "-4.5", 1},
    {"pad", "70", "80", 1},
    {" pad ", "?", "", 0},
    {"say \"hi\"", "NULL", "n/A", 0},
    {"back\\slash", "-7.25", "nan", 0},
    {"null", "0", "0", 0},
};

std::string trainingCsv()
{
    std::string text = std::string(kHeader).substr(0, std::strlen(kHeader) - 1) + ",class\n";
    for (const auto& row : kTraining)
        text += quotedField(row[0]) + "," + row[1] + "," + row[2] + "," + row[3] + "\n";
    return text;
}

std::string rowsCsv()
{
    std::string text = kHeader;
    for (const RawRow& row : kRows)
        text += quotedField(row.colour) + "," + row.age + "," + row.weight + "\n";
    return text;
}

// Every byte as an octal escape: the test's own literals need no care.
std::string octalLiteral(const std::string& text)
{
    std::string literal = "\"";
    for (unsigned char c : text) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\%03o", unsigned(c));
        literal += escaped;
    }
    return literal + "\"";
}

std::string numberLiteral(const std::string& cell)
{
    if (IsGapText(cell))
        return "NAN";
    char literal[40];
    std::snprintf(literal, sizeof literal, "%a", std::strtod(cell.c_str(), nullptr));
    return literal;
}

// Runs each row through raw_evaluate_row and prints its result, the count
// raw_encode_row gives and the outputs' bits. The empty colour goes in as a
// null pointer, every other cell as the reader gives its text.
std::string rowProgram(int outputs)
{
    std::string rows;
    for (const RawRow& row : kRows) {
        rows += "    {\n        const double numbers[2] = {" + numberLiteral(row.age) + ", " + numberLiteral(row.weight)
              + "};\n        const char *const categories[1] = {"
              + (row.colour.empty() ? std::string("0") : octalLiteral(row.colour))
              + "};\n        show(numbers, categories);\n    }\n";
    }
    const std::string count = std::to_string(outputs);
    return "#include <stdio.h>\n#include \"raw.h\"\n"
           "static void show(const double *numbers, const char *const *categories)\n{\n"
           "    double inputs[RAW_INPUT_COUNT], outputs[" + count + "];\n"
           "    unsigned long long bits;\n"
           "    int j, unknown = raw_encode_row(numbers, categories, inputs);\n"
           "    int ok = raw_evaluate_row(numbers, categories, outputs);\n"
           "    printf(\"%d %d\", ok, unknown);\n"
           "    for (j = 0; j < " + count + "; ++j) {\n"
           "        memcpy(&bits, &outputs[j], sizeof bits);\n"
           "        printf(\" %016llx\", bits);\n    }\n    printf(\"\\n\");\n}\n"
           "int main(void)\n{\n" + rows + "    return 0;\n}\n";
}

// evaluate's lines as the program prints them: 1, the row's count of unknown
// categories, the bits of each output.
std::string expectedLines(const std::string& evaluated, int outputs)
{
    std::istringstream lines(evaluated);
    std::string line, expected;
    std::getline(lines, line);
    for (const RawRow& row : kRows) {
        if (!std::getline(lines, line))
            break;
        expected += "1 " + std::to_string(row.unknown);
        std::istringstream fields(line);
        std::string field;
        for (int j = 0; j < outputs && std::getline(fields, field, ','); ++j) {
            const double v = std::strtod(field.c_str(), nullptr);
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            char hex[24];
            std::snprintf(hex, sizeof hex, " %016llx", static_cast<unsigned long long>(bits));
            expected += hex;
        }
        expected += "\n";
    }
    return expected;
}

void writeText(const std::string& fileName, const std::string& text)
{
    std::ofstream(fileName, std::ios::binary) << text;
}

TEST(RawColumnsExport, TheCRowFunctionAnswersAsEvaluateDoesForTheSameRawRows)
{
    constexpr int kClasses = 3;
    for (const std::string missing : {"fill", "indicator"}) {
        SCOPED_TRACE(missing);
        TempDir dir;
        const std::string training = dir.file("training.csv"), rows = dir.file("rows.csv");
        writeText(training, trainingCsv());
        writeText(rows, rowsCsv());
        const std::string start = dir.file("start.crv"), net = dir.file("raw.crv"), header = dir.file("raw.h");
        ASSERT_EQ(cli("new --from-data " + quoted(training) + " --layers 4 --seed 7 --missing " + missing + " --out "
                      + quoted(start))
                      .status,
                  0);
        ASSERT_EQ(cli("train " + quoted(start) + " " + quoted(training) + " --iterations 3 --quiet --out " + quoted(net))
                      .status,
                  0);
        ASSERT_EQ(cli("export-c " + quoted(net) + " " + quoted(header)).status, 0);
        const Result evaluated = cli("evaluate " + quoted(net) + " " + quoted(rows) + " 2>/dev/null");
        ASSERT_EQ(evaluated.status, 0);

        writeText(dir.file("main.c"), rowProgram(kClasses));
        const Result built = shell("cc -std=c99 -O2 -Wall -Wextra -pedantic -Werror -I" + quoted(dir.path().string())
                                   + " " + quoted(dir.file("main.c")) + " -o " + quoted(dir.file("main"))
                                   + " -lm 2>&1");
        ASSERT_EQ(built.status, 0) << built.out;
        const Result ran = shell(quoted(dir.file("main")));
        ASSERT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, expectedLines(evaluated.out, kClasses)) << evaluated.out;
    }
}

}  // namespace
