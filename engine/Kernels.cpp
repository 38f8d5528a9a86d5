#include "engine/Kernels.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "engine/KernelsForms.h"

namespace {

bool runs(TKernelForm form)
{
    switch (form) {
    case TKernelForm::Avx512: return __builtin_cpu_supports("avx512f");
    case TKernelForm::Avx2: return __builtin_cpu_supports("avx2");
    default: return true;
    }
}

const TKernels& chosen()
{
    const std::vector<TKernelForm> forms = AvailableKernelForms();
    if (const char* wanted = std::getenv("CORVALITH_KERNELS"))
        for (TKernelForm form : forms)
            if (KernelFormName(form) == wanted)
                return KernelsOf(form);
    return KernelsOf(forms.back());
}

}  // namespace

std::string KernelFormName(TKernelForm form)
{
    switch (form) {
    case TKernelForm::Avx512: return "avx512";
    case TKernelForm::Avx2: return "avx2";
    default: return "sse2";
    }
}

std::vector<TKernelForm> AvailableKernelForms()
{
    std::vector<TKernelForm> forms;
    for (TKernelForm form : {TKernelForm::Sse2, TKernelForm::Avx2, TKernelForm::Avx512})
        if (runs(form))
            forms.push_back(form);
    return forms;
}

const TKernels& KernelsOf(TKernelForm form)
{
    if (!runs(form))
        throw std::logic_error("This processor cannot run the " + KernelFormName(form) + " kernels");
    switch (form) {
    case TKernelForm::Avx512: return Avx512Kernels();
    case TKernelForm::Avx2: return Avx2Kernels();
    default: return Sse2Kernels();
    }
}

namespace {

std::atomic<const TKernels*>& current()
{
    static std::atomic<const TKernels*> kernels{&chosen()};
    return kernels;
}

}  // namespace

const TKernels& Kernels()
{
    return *current().load();
}

TKernelFormChoice::TKernelFormChoice(TKernelForm form) : previous_(current().exchange(&KernelsOf(form)))
{
}

TKernelFormChoice::~TKernelFormChoice()
{
    current().store(previous_);
}

std::size_t PackedLayerSize(int neurons, int inputs)
{
    return std::size_t((neurons + 7) / 8 * 8) * std::size_t(inputs + 1);
}

void PackLayer(const double* w, const double* b, int neurons, int inputs, double* packed)
{
    const std::size_t padded = std::size_t((neurons + 7) / 8 * 8);
    std::fill(packed, packed + PackedLayerSize(neurons, inputs), 0.0);
    for (int n = 0; n < neurons; ++n) {
        for (int i = 0; i < inputs; ++i)
            packed[std::size_t(i) * padded + std::size_t(n)] = w[std::size_t(n) * std::size_t(inputs) + std::size_t(i)];
        packed[std::size_t(inputs) * padded + std::size_t(n)] = b[n];
    }
}
