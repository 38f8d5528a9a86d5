#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/CliRun.h"

namespace {

using cli_run::cli;

// The names --help lists under a heading, one an indented line.
std::vector<std::string> namesUnder(const std::string& help, const std::string& heading, const std::regex& name)
{
    std::vector<std::string> names;
    const std::size_t start = help.find(heading + ":\n");
    if (start == std::string::npos)
        return names;
    const std::size_t end = help.find("\n\n", start);
    const std::string section = help.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (std::sregex_iterator m(section.begin(), section.end(), name), none; m != none; ++m)
        names.push_back((*m)[1]);
    return names;
}

// The page as man shows it: an escaped minus is a minus.
std::string pageText()
{
    std::string page = cli_run::readAll(std::string(CORVALITH_SOURCE_DIR) + "/desktop/corvalith-cli.1");
    for (std::size_t at; (at = page.find("\\-")) != std::string::npos;)
        page.erase(at, 1);
    return page;
}

bool mentions(const std::string& page, const std::string& word)
{
    static const std::string wordChars = "abcdefghijklmnopqrstuvwxyz0123456789-";
    for (std::size_t at = page.find(word); at != std::string::npos; at = page.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        const bool startsWord = at == 0 || wordChars.find(page[at - 1]) == std::string::npos;
        const bool endsWord = after == page.size() || wordChars.find(page[after]) == std::string::npos;
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

}  // namespace

// man corvalith-cli covers every command and every option the program's
// --help lists, so a new option cannot be left out of the page.
TEST(ManualPage, NamesEveryCommandAndEveryOption)
{
    const std::string page = pageText();
    ASSERT_FALSE(page.empty());
    const cli_run::Result top = cli("--help");
    ASSERT_EQ(top.status, 0);
    const std::vector<std::string> commands = namesUnder(top.out, "Subcommands", std::regex(R"(\n  ([a-z][a-z-]*) )"));
    ASSERT_GE(commands.size(), 9u) << top.out;
    std::vector<std::string> missing;
    for (const std::string& command : commands) {
        if (page.find(".B " + command + "\n") == std::string::npos)
            missing.push_back(command);
        const cli_run::Result help = cli(command + " --help");
        ASSERT_EQ(help.status, 0) << command;
        const std::vector<std::string> listed = namesUnder(help.out, "Options", std::regex(R"((--[a-z][a-z0-9-]*))"));
        for (const std::string& option : std::set<std::string>(listed.begin(), listed.end()))
            if (option != "--help" && !mentions(page, option))
                missing.push_back(command + " " + option);
    }
    EXPECT_TRUE(missing.empty()) << "not in desktop/corvalith-cli.1: " << testing::PrintToString(missing);
}

// What a log holds is named column by column, as train --log writes it.
TEST(ManualPage, NamesTheColumnsOfTheLog)
{
    const std::string page = pageText();
    for (const char* column : {"epoch", "training_mse", "validation_mse", "largest_relative_error"})
        EXPECT_TRUE(mentions(page, column)) << column;
}
