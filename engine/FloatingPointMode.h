#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The processor's floating-point control state on the calling thread: the
// SSE unit's MXCSR without its exception flags, and the x87 unit's control
// word. Setting it leaves the thread's exception flags as they were.
struct TFloatingPointMode {
    std::uint32_t Mxcsr = 0;
    std::uint16_t X87 = 0;

    bool operator==(const TFloatingPointMode&) const = default;
};

// The state every x86-64 program starts in: round to nearest, subnormal
// numbers kept (no flush-to-zero, no denormals-are-zero), every exception
// masked, and x87 sums in the full 64-bit mantissa.
inline constexpr TFloatingPointMode kStandardFloatingPointMode{0x1f80, 0x037f};

TFloatingPointMode CurrentFloatingPointMode();
void SetFloatingPointMode(const TFloatingPointMode& mode);

// What differs from the standard state, as the person reads it; none in it.
std::optional<std::string> FloatingPointModeProblem(const TFloatingPointMode& mode);

// Raises an error naming what differs when the calling thread is not in the
// standard state. A run checks this before its first epoch: flush-to-zero or
// another rounding, set by some library loaded into the program, would give
// it other bits than every other run of the same record.
void RequireStandardFloatingPointMode();
