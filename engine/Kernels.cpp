/*
 * Picks which instruction-set form of the batch kernels the engine uses, and packs layer weights
 * for Forward. runs asks the processor about a form, chosen resolves CORVALITH_KERNELS through
 * KernelFormNamed and prints any note to standard error, and one atomic pointer holds the pick,
 * read by Kernels and swapped by TKernelFormChoice.
 */
#include "engine/Kernels.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/KernelsForms.h"
#include "files/TextDataset.h"

namespace {

bool runs(TKernelForm form)
{
    switch (form) {
    case TKernelForm::Avx512: return __builtin_cpu_supports("avx512f");
    case TKernelForm::Avx2: return __builtin_cpu_supports("avx2");
    // SSE2 is part of every x86-64 processor, so the baseline needs no check.
    default: return true;
    }
}

const TKernels& chosen()
{
    std::string note;
    const TKernelForm form = KernelFormNamed(std::getenv("CORVALITH_KERNELS"), AvailableKernelForms(), note);
    if (!note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
    return KernelsOf(form);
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

TKernelForm KernelFormNamed(const char* wanted, const std::vector<TKernelForm>& available, std::string& note)
{
    note.clear();
    // Unset means the widest; back() is that because AvailableKernelForms appends in widening
    // order and always includes SSE2.
    if (!wanted)
        return available.back();
    for (TKernelForm form : available)
        if (KernelFormName(form) == wanted)
            return form;
    std::string names;
    for (TKernelForm form : available)
        names += (names.empty() ? "" : ", ") + KernelFormName(form);
    // For example, avx512 on a processor running only sse2 and avx2 gives a note listing "sse2,
    // avx2" and computing with avx2.
    note = "CORVALITH_KERNELS=" + ShownText(wanted) + " names none of the kernels this processor runs (" + names
           + "): computing with " + KernelFormName(available.back()) + ", which gives the same bits";
    return available.back();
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
    // Initialised on the first call, once even under threads, so the environment is read and the
    // note printed only once.
    static std::atomic<const TKernels*> kernels{&chosen()};
    return kernels;
}

}  // namespace

const TKernels& Kernels()
{
    return *current().load();
}

// The destructor puts back the pointer this replaced, so overlapping choices must end in reverse
// order of creation.
TKernelFormChoice::TKernelFormChoice(TKernelForm form) : previous_(current().exchange(&KernelsOf(form)))
{
}

TKernelFormChoice::~TKernelFormChoice()
{
    current().store(previous_);
}

namespace {

std::size_t paddedNeurons(int neurons)
{
    // Rounds up to a multiple of kPackedNeurons: 13 neurons become 16, and 8 stay 8.
    return std::size_t((neurons + kPackedNeurons - 1) / kPackedNeurons * kPackedNeurons);
}

}  // namespace

std::size_t PackedLayerSize(int neurons, int inputs)
{
    // One extra row after the inputs holds the biases: 13 neurons with 5 inputs take 16 x 6 = 96
    // doubles.
    return paddedNeurons(neurons) * std::size_t(inputs + 1);
}

void PackLayer(const double* w, const double* b, int neurons, int inputs, double* packed)
{
    const std::size_t padded = paddedNeurons(neurons);
    std::fill(packed, packed + PackedLayerSize(neurons, inputs), 0.0);
    for (int n = 0; n < neurons; ++n) {
        for (int i = 0; i < inputs; ++i)
            packed[std::size_t(i) * padded + std::size_t(n)] = w[std::size_t(n) * std::size_t(inputs) + std::size_t(i)];
        packed[std::size_t(inputs) * padded + std::size_t(n)] = b[n];
    }
}
