#include "cli/SweepPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The array follows the lines the manifest holds, not its count of runs:
// were a line ever to break in two, no task would be left without one.
TEST(SweepPlan, TheSlurmArrayIsSizedFromTheManifestsLines)
{
    const struct {
        std::vector<std::string> commands;
        const char* array;
    } cases[] = {
        {{"true"}, "#SBATCH --array=0-0\n"},
        {{"true", "true", "true"}, "#SBATCH --array=0-2\n"},
        {{"echo one\ntouch two"}, "#SBATCH --array=0-1\n"},
        {{"a\nb\nc", "d"}, "#SBATCH --array=0-3\n"},
    };
    for (const auto& c : cases) {
        std::vector<TSweepRun> runs(c.commands.size());
        for (std::size_t i = 0; i < runs.size(); ++i)
            runs[i].Command = c.commands[i];
        const std::string script = SlurmScript("/sweep", "runs-0.txt", ManifestText(runs));
        EXPECT_NE(script.find(c.array), std::string::npos) << c.commands.front() << "\n" << script;
        EXPECT_NE(script.find("'/sweep/runs-0.txt'"), std::string::npos) << script;
    }
}

}  // namespace
