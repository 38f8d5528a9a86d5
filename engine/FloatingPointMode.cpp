/*
 * Reads, sets and checks the floating-point control state of the calling thread.
 * CurrentFloatingPointMode takes MXCSR without its exception flags, together with the x87 control
 * word. SetFloatingPointMode writes both back and keeps the flags the thread has already raised.
 * FloatingPointModeProblem compares each field with the standard settings and names every one that
 * differs. RequireStandardFloatingPointMode throws that text as a Refused error.
 */
#include "engine/FloatingPointMode.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <xmmintrin.h>

#include "engine/Errors.h"

namespace {

// The exceptions raised so far: the thread's own history, not its mode.
constexpr std::uint32_t kSseFlags = 0x003f;
// Fields of MXCSR and of the x87 control word, as masks over their bits.
constexpr std::uint32_t kFlushToZero = 0x8000;
constexpr std::uint32_t kDenormalsAreZero = 0x0040;
constexpr std::uint32_t kSseRounding = 0x6000;
constexpr std::uint32_t kSseMasks = 0x1f80;
constexpr std::uint16_t kX87Rounding = 0x0c00;
constexpr std::uint16_t kX87Precision = 0x0300;
constexpr std::uint16_t kX87Masks = 0x003f;

// Takes the two-bit rounding field after it is shifted down to 0 through 3. It serves both units'
// fields.
const char* roundingName(unsigned bits)
{
    switch (bits) {
    case 1: return "rounds down";
    case 2: return "rounds up";
    case 3: return "rounds toward zero";
    default: return "rounds to nearest";
    }
}

// Prints at least four hex digits, so 0x37f shows as "0x037f".
std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

}  // namespace

TFloatingPointMode CurrentFloatingPointMode()
{
    TFloatingPointMode mode;
    // Dropping the flags lets two modes compare equal whatever exceptions have been raised.
    mode.Mxcsr = _mm_getcsr() & ~kSseFlags;
    asm volatile("fnstcw %0" : "=m"(mode.X87));
    return mode;
}

void SetFloatingPointMode(const TFloatingPointMode& mode)
{
    // The live flags are kept, so setting a mode neither clears raised exceptions nor sets new
    // ones.
    _mm_setcsr((mode.Mxcsr & ~kSseFlags) | (_mm_getcsr() & kSseFlags));
    asm volatile("fldcw %0" : : "m"(mode.X87));
}

std::optional<std::string> FloatingPointModeProblem(const TFloatingPointMode& mode)
{
    const std::uint32_t sse = mode.Mxcsr;
    const std::uint16_t x87 = mode.X87;
    std::vector<std::string> faults;
    // Each differing field adds its own phrase, so one message names all of them.
    if (sse & kFlushToZero)
        faults.emplace_back("flush-to-zero is on");
    if (sse & kDenormalsAreZero)
        faults.emplace_back("denormals-are-zero is on");
    if (sse & kSseRounding)
        faults.emplace_back(std::string("the SSE unit ") + roundingName((sse & kSseRounding) >> 13));
    // A single cleared mask bit is enough to report trapping.
    if ((sse & kSseMasks) != kSseMasks)
        faults.emplace_back("SSE floating-point exceptions trap");
    if (x87 & kX87Rounding)
        faults.emplace_back(std::string("the x87 unit ") + roundingName((x87 & kX87Rounding) >> 10));
    // Only both precision bits set counts as full precision.
    if ((x87 & kX87Precision) != kX87Precision)
        faults.emplace_back("the x87 unit rounds to less than its 64-bit mantissa");
    if ((x87 & kX87Masks) != kX87Masks)
        faults.emplace_back("x87 floating-point exceptions trap");
    if (faults.empty())
        return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < faults.size(); ++i)
        text += (i == 0 ? "" : ", ") + faults[i];
    // For MXCSR 0x9f80 and control word 0x037f this gives "flush-to-zero is on (MXCSR 0x9f80, x87
    // control word 0x037f)".
    return text + " (MXCSR " + hex(sse) + ", x87 control word " + hex(x87) + ")";
}

void RequireStandardFloatingPointMode()
{
    // Only the calling thread's mode is read.
    const std::optional<std::string> problem = FloatingPointModeProblem(CurrentFloatingPointMode());
    if (problem)
        throw TError(TErrorKind::Refused,
                     "Training needs the processor's standard floating-point mode, and in this program "
                     + *problem
                     + ": a library loaded into it may have changed the mode. The run would give other "
                     "numbers than the same run elsewhere, so it does not start.");
}
