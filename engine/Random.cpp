/*
 * Free functions forwarding to one function-local static generator, built on first use with state
 * 0 and shared by every caller.
 */
#include "engine/Random.h"

#include "platform/Platform.h"

namespace random_generator {

TRandomGenerator& Shared()
{
    static TRandomGenerator generator;
    return generator;
}

std::uint32_t State()
{
    return Shared().State();
}

void SetState(std::uint32_t value)
{
    Shared().SetState(value);
}

void SeedFromClock()
{
    Shared().SetState(platform::SeedClock());
}

Extended Draw()
{
    return Shared().Draw();
}

}  // namespace random_generator
