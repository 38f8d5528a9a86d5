#pragma once

#include "engine/Kernels.h"

// Each form's kernels, from its own file built for its instruction set.
const TKernels& Sse2Kernels();
const TKernels& Avx2Kernels();
const TKernels& Avx512Kernels();
