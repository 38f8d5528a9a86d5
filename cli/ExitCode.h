#pragma once

#include <stdexcept>
#include <string>

// The exit status of corvalith-cli, which scripts may rely on.
enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,       // an output could not be written
    kExitBadArguments = 2,  // the command line itself is wrong
    kExitBadInput = 3,      // a network or dataset that cannot be read or used
    kExitUnstable = 4,      // a run or an evaluation overflowed
    kExitNotReproduced = 5, // a replay gave another network
    kExitRunFailed = 6,     // a run of a sweep failed; the others ran
};

// Ends a command with a message for standard error and an exit status.
class CliError : public std::runtime_error {
public:
    CliError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ExitCode Code() const { return code_; }

private:
    ExitCode code_;
};
