#pragma once

#include <cstdint>

#include "engine/Extended.h"

// The program's 32-bit linear congruential generator:
// S = S * 134775813 + 1 (mod 2^32), each draw yielding S / 2^32 in [0, 1).
// A generator of its own gives a caller draws that depend on its seed alone.
class TRandomGenerator {
public:
    explicit TRandomGenerator(std::uint32_t state = 0) : state_(state) {}

    std::uint32_t State() const { return state_; }
    void SetState(std::uint32_t state) { state_ = state; }
    Extended Draw()
    {
        state_ = state_ * 134775813u + 1u;
        return static_cast<Extended>(state_) / 4294967296.0L;
    }

private:
    std::uint32_t state_;
};

// The one generator the whole program shares, which a layer's Initialize
// seeds from the clock and SetInputs without a vector draws from.
namespace random_generator {

TRandomGenerator& Shared();

std::uint32_t State();
void SetState(std::uint32_t state);

// Sets the state from the platform's seed clock.
void SeedFromClock();

Extended Draw();

}  // namespace random_generator
