#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/Activation.h"

// The batch engine's matrix products and neuron functions, built once for
// each vector width of x86-64 processors and chosen when the program starts.
// Every element of every product is one sum, begun at zero and taken in the
// order of its terms, each term a product rounded before it is added: a lane
// computes one element from first term to last, so the width of the lanes
// never changes an element's bits, and every form gives the baseline's bits.
// The neuron functions are plain IEEE operations element by element.
// Matrices are column by column (each pattern's values together) unless
// said otherwise.

// The bound of the evaluation: a sum or an output beyond it is an overflow,
// as it is for a network evaluated pattern by pattern.
inline constexpr double kEvaluationGuard = 1e50;

enum class TKernelForm { Sse2, Avx2, Avx512 };

struct TKernels {
    TKernelForm Form;
    // z (neurons x count) = w x + b, where x is inputs x count and w, b are
    // as PackLayer left them: z(n, c) = (sum over i of w(n, i) x(i, c)) + b(n).
    void (*Forward)(const double* packed, int neurons, int inputs, const double* x, int count, double* z);
    // p (inputs x count) = w^T d, w (neurons x inputs) row by row, d
    // neurons x count: p(i, c) = sum over n of w(n, i) d(n, c).
    void (*Backward)(const double* w, int neurons, int inputs, const double* d, int count, double* p);
    // g (neurons x inputs, row by row) += d x^T and bias += the row sums of
    // d: each element gains the sum over the count patterns, taken apart and
    // added last.
    void (*Gradient)(const double* d, int neurons, const double* x, int inputs, int count, double* g, double* bias);
    // h(p, q) += sum over columns k of jt(k, p) jt(k, q) for the rows p in
    // [first, last) and the columns q <= p: h is n x n, column by column, and
    // jt columns x n, row by row (one Jacobian column's derivatives together).
    // Elements above the diagonal near it may be written too.
    void (*SymmetricUpdate)(const double* jt, int n, int columns, double* h, int first, int last);
    // y = f(z) over n values for every activation but the sine and the
    // softmax, which the engine computes itself (given either, these compute
    // the linear function); false when a sum or an output leaves +-1e50 or is
    // not a number. The outputs y, and below d, must not overlap the inputs.
    bool (*Activate)(TActivation activation, const double* z, double* y, std::size_t n);
    // d *= f'(z) at output y over n values, for the same activations; the
    // piecewise functions take it from z, and clip takes the slope of a
    // logistic or tanh unit at y clipped into [0.01, 0.99] or [-0.98, 0.98].
    void (*MultiplySlopes)(TActivation activation, const double* z, const double* y, double* d, std::size_t n,
                           bool clip);
};

// The forms' names as the environment and the benchmarks spell them.
std::string KernelFormName(TKernelForm form);

// The forms this processor runs, the baseline first.
std::vector<TKernelForm> AvailableKernelForms();

// The form CORVALITH_KERNELS would choose with the text wanted (null when
// unset) among the available forms: the one it names, or else the widest,
// with a note for the person who set it when it names none of them.
TKernelForm KernelFormNamed(const char* wanted, const std::vector<TKernelForm>& available, std::string& note);

// One form's kernels; the processor must run it.
const TKernels& KernelsOf(TKernelForm form);

// The kernels the engine computes with: the widest form the processor runs,
// or the one CORVALITH_KERNELS names (sse2, avx2 or avx512) when it runs it.
const TKernels& Kernels();

// While it lives, Kernels() answers form's kernels (which the processor must
// run): the tests and benchmarks compare the forms with it. Engines made
// before or after keep the kernels they were made with.
class TKernelFormChoice {
public:
    explicit TKernelFormChoice(TKernelForm form);
    ~TKernelFormChoice();
    TKernelFormChoice(const TKernelFormChoice&) = delete;
    TKernelFormChoice& operator=(const TKernelFormChoice&) = delete;

private:
    const TKernels* previous_;
};

// Forward's copy of a layer's weights w (neurons x inputs, row by row) and
// biases: the weights input by input, then the biases, each row padded with
// zeros to a multiple of kPackedNeurons neurons, so that a vector of every
// form reads whole within it.
inline constexpr int kPackedNeurons = 8;
std::size_t PackedLayerSize(int neurons, int inputs);
void PackLayer(const double* w, const double* b, int neurons, int inputs, double* packed);
