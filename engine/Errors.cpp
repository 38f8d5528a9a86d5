/*
 * Builds the errors the core throws and reads back a caught one. The factories compose the text a
 * person reads, and each fixes its own kind. ErrorKindOf and ErrorText rethrow a stored
 * exception_ptr and tell what was caught by its type.
 */
#include "engine/Errors.h"

ConversionError ConversionError::integer(std::string_view text)
{
    return ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

ConversionError ConversionError::floatingPoint(std::string_view text)
{
    return ConversionError("'" + std::string(text) + "' is not a valid floating point value");
}

FloatingPointError FloatingPointError::overflow()
{
    return FloatingPointError("Floating point overflow");
}

FloatingPointError FloatingPointError::divisionByZero()
{
    return FloatingPointError("Floating point division by zero");
}

FloatingPointError FloatingPointError::invalidOperation()
{
    return FloatingPointError("Invalid floating point operation");
}

AssertionError::AssertionError(std::string_view unit, int line)
    : TError(TErrorKind::Assertion, "Assertion failure (" + std::string(unit) + ", line " + std::to_string(line) + ")")
{
}

TError OutOfMemoryError()
{
    // Takes std::bad_alloc's own what(), so the text matches what ErrorText gives for a real
    // failed allocation.
    return TError(TErrorKind::OutOfMemory, std::bad_alloc().what());
}

// error must hold an exception to rethrow. A failed allocation is not a TError, so it is matched
// on its own.
std::optional<TErrorKind> ErrorKindOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TError& e) {
        return e.Kind();
    } catch (const std::bad_alloc&) {
        return TErrorKind::OutOfMemory;
    } catch (...) {
        return std::nullopt;
    }
}

// Any std::exception gives its what(), which covers TError and std::bad_alloc alike.
std::string ErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}
