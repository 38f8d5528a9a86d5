#pragma once

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// What kind of failure an error reports, which decides how the command line
// ends and nothing else: the text the person reads is the error's what().
enum class TErrorKind {
    Conversion,     // a text that is not the number asked for
    FloatingPoint,  // an overflow, a division by zero or an invalid operation
    Assertion,      // a broken precondition
    BadInput,       // a network, dataset, record or file that cannot be read or used
    Refused,        // settings or a request that make no sense, or that an algorithm refuses
    BadArgument,    // an argument a function does not take, such as an unknown field's name
    Unstable,       // a value of a run or an evaluation beyond what a double holds
    OutOfMemory,    // memory the system would not give
};

// The one error type of the core.
class TError : public std::runtime_error {
public:
    TError(TErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    TErrorKind Kind() const { return kind_; }

private:
    TErrorKind kind_;
};

// Memory the system would not give, with the text a failed allocation shows.
TError OutOfMemoryError();

// The kind of the error in error: a TError's own, out of memory for a failed
// allocation, none for anything else.
std::optional<TErrorKind> ErrorKindOf(std::exception_ptr error);

// What the person reads of error: its own text, or "Unknown error" for what
// carries none.
std::string ErrorText(std::exception_ptr error);

// A text that is not the number a command asked for.
class ConversionError : public TError {
public:
    explicit ConversionError(const std::string& message) : TError(TErrorKind::Conversion, message) {}
    static ConversionError integer(std::string_view text);
    static ConversionError floatingPoint(std::string_view text);
};

// Overflow, division by zero or an invalid operation, detected explicitly
// where the hardware would have trapped.
class FloatingPointError : public TError {
public:
    explicit FloatingPointError(const std::string& message) : TError(TErrorKind::FloatingPoint, message) {}
    static FloatingPointError overflow();
    static FloatingPointError divisionByZero();
    static FloatingPointError invalidOperation();
};

// A broken precondition, named by unit and line like the program's asserts.
class AssertionError : public TError {
public:
    AssertionError(std::string_view unit, int line);
};
