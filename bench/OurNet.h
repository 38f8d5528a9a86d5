/*
 * Builds the network of a benchmark shape with repeatable weights. The seed clock returns 7 while
 * the layers draw weights and biases in [-0.5, 0.5], then it is reset, so every call gives the
 * same weights. The last layer takes outputCode and the others hiddenCode.
 */
#pragma once

#include "bench/Shapes.h"
#include "engine/Network.h"
#include "platform/Platform.h"

// Our network of a benchmark shape, with the same weights every time.
inline TNeuroNet buildOurNet(const BenchShape& shape, int hiddenCode, int outputCode)
{
    platform::SetSeedClock([] { return 7u; });
    TNeuroNet net(shape.sizes.front());
    for (std::size_t k = 1; k < shape.sizes.size(); ++k) {
        TLayerParams p;
        p.WeightFrom = p.BiasFrom = -0.5;
        p.WeightTo = p.BiasTo = 0.5;
        SetActivation(p, ActivationFromCode(k + 1 == shape.sizes.size() ? outputCode : hiddenCode));
        net.AddLayer(shape.sizes[k], p);
    }
    platform::SetSeedClock({});
    return net;
}
