#pragma once

#include <Eigen/Dense>

#include "engine/FixedBits.h"

// The blocking and the kernels of Eigen's matrix products decide the order of
// their sums, and they change between Eigen's versions; the golden bits were
// taken with this one. Another version must be checked against them (the
// GoldenBits tests) before this line changes.
static_assert(EIGEN_WORLD_VERSION == 3 && EIGEN_MAJOR_VERSION == 4 && EIGEN_MINOR_VERSION == 0,
              "The engine's bits were tested with Eigen 3.4.0");
