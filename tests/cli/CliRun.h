#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Running corvalith-cli from the tests, as a script would: through a shell,
// its exit status and what it wrote to the standard output.
namespace cli_run {

struct Result {
    int status = -1;
    std::string out;
};

// Runs a shell command; the standard error goes where the test's goes.
inline Result shell(const std::string& command)
{
    Result r;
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

// Runs corvalith-cli with the arguments (already quoted for the shell).
inline Result cli(const std::string& arguments)
{
    return shell(std::string("'") + CORVALITH_CLI + "' " + arguments);
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace cli_run
