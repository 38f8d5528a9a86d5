#include "engine/Errors.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

template <class Error>
std::exception_ptr raised(Error error)
{
    return std::make_exception_ptr(error);
}

// Every error of the core says its kind, whichever of its names raised it;
// what carries no kind is told apart, and its text is still shown.
TEST(ErrorKind, EachErrorSaysItsKindAndKeepsItsText)
{
    struct Case {
        const char* what;
        std::exception_ptr error;
        std::optional<TErrorKind> kind;
        std::string text;
    };
    const Case cases[] = {
        {"conversion", raised(ConversionError::integer("x1")), TErrorKind::Conversion, "'x1' is not a valid integer value"},
        {"overflow", raised(FloatingPointError::overflow()), TErrorKind::FloatingPoint, "Floating point overflow"},
        {"assertion", raised(AssertionError("Neuran", 434)), TErrorKind::Assertion, "Assertion failure (Neuran, line 434)"},
        {"refusal", raised(TError(TErrorKind::Refused, "L-BFGS keeps from 1 to 100 pairs of changes")),
         TErrorKind::Refused, "L-BFGS keeps from 1 to 100 pairs of changes"},
        {"out of memory", raised(OutOfMemoryError()), TErrorKind::OutOfMemory, std::bad_alloc().what()},
        {"a failed allocation", raised(std::bad_alloc()), TErrorKind::OutOfMemory, std::bad_alloc().what()},
        {"another error", raised(std::runtime_error("disk on fire")), std::nullopt, "disk on fire"},
        {"no error at all", raised(42), std::nullopt, "Unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorKindOf(c.error), c.kind);
        EXPECT_EQ(ErrorText(c.error), c.text);
    }
}

// The kinds' own names are still caught as the runtime errors they were.
TEST(ErrorKind, TheNamedErrorsAreRuntimeErrors)
{
    EXPECT_THROW(throw FloatingPointError::divisionByZero(), std::runtime_error);
    EXPECT_THROW(throw AssertionError("Unit1", 1059), TError);
}

}  // namespace
