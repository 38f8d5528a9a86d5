#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/Errors.h"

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

// The exit status of a command that error ended: a CliError's own, a core
// error's by its kind, and bad input for anything else.
inline ExitCode ExitCodeOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CliError& e) {
        return e.Code();
    } catch (...) {
    }
    const std::optional<TErrorKind> kind = ErrorKindOf(error);
    if (!kind)
        return kExitBadInput;
    switch (*kind) {
    case TErrorKind::FloatingPoint:
    case TErrorKind::Unstable: return kExitUnstable;
    case TErrorKind::BadArgument: return kExitBadArguments;
    case TErrorKind::Conversion:
    case TErrorKind::Assertion:
    case TErrorKind::BadInput:
    case TErrorKind::Refused:
    case TErrorKind::OutOfMemory: return kExitBadInput;
    }
    return kExitBadInput;
}
