/*
 * Checks, case by case, what ExitCodeOf returns for each kind of thrown error. A CliError keeps
 * the code it carries. A floating-point overflow and an Unstable error give kExitUnstable, and a
 * BadArgument error gives kExitBadArguments. Each of the other listed cases gives kExitBadInput,
 * down to a thrown int.
 */
#include "cli/ExitCode.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>

namespace {

// How a command ends is decided here alone: a command-line error by its own
// code, the core's errors by their kind, anything else as bad input.
TEST(ExitCode, EveryErrorEndsTheCommandWithTheStatusOfItsKind)
{
    struct Case {
        const char* what;
        // Each error is held as an exception_ptr, so errors of unrelated types, and a plain int,
        // fit in one array of cases.
        std::exception_ptr error;
        ExitCode code;
    };
    const Case cases[] = {
        {"a command-line error", std::make_exception_ptr(CliError(kExitFailure, "Cannot write")), kExitFailure},
        {"an overflow", std::make_exception_ptr(FloatingPointError::overflow()), kExitUnstable},
        {"a relative error beyond a double", std::make_exception_ptr(TError(TErrorKind::Unstable, "Pattern 1")),
         kExitUnstable},
        {"an option's value not taken", std::make_exception_ptr(TError(TErrorKind::BadArgument, "--group-by")),
         kExitBadArguments},
        {"refused settings", std::make_exception_ptr(TError(TErrorKind::Refused, "Layer 1 is a softmax layer")),
         kExitBadInput},
        {"a file that cannot be read", std::make_exception_ptr(TError(TErrorKind::BadInput, "x.nld")), kExitBadInput},
        {"a text that is no number", std::make_exception_ptr(ConversionError::floatingPoint("1e")), kExitBadInput},
        {"a broken precondition", std::make_exception_ptr(AssertionError("Neuran", 412)), kExitBadInput},
        {"no memory", std::make_exception_ptr(std::bad_alloc()), kExitBadInput},
        {"an error of no kind", std::make_exception_ptr(std::runtime_error("?")), kExitBadInput},
        {"no error at all", std::make_exception_ptr(7), kExitBadInput},
    };
    for (const Case& c : cases) {
        // The trace labels any failing EXPECT_EQ in the loop with the case's description, so a
        // wrong mapping names its error.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExitCodeOf(c.error), c.code);
    }
}

}  // namespace
