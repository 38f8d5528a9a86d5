#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Kernels.h"

// Every form of the kernels against the sums written out plainly, bit for
// bit, on shapes whose sides are no multiple of any vector width. The values
// span many magnitudes, so a sum taken in another order gives other bits.
// Forms this processor lacks run when .ci/run repeats these tests under the
// emulator's processor models.
namespace {

struct Shape {
    int neurons, inputs, count;
};

const Shape kShapes[] = {{1, 1, 1},   {2, 3, 1},    {3, 2, 5},    {7, 9, 3},    {8, 8, 8},   {9, 17, 13}, {15, 1, 64},
                         {16, 31, 7}, {17, 33, 64}, {33, 65, 11}, {64, 64, 64}, {5, 100, 2}, {100, 5, 63}};

std::vector<double> values(std::size_t n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<double> v(n);
    for (double& x : v)
        x = std::ldexp(mantissa(random), exponent(random));
    return v;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::string formName(const TKernels& k)
{
    return KernelFormName(k.Form);
}

TEST(Kernels, EveryFormGivesThePlainSumsBits)
{
    for (TKernelForm form : AvailableKernelForms()) {
        const TKernels& kernels = KernelsOf(form);
        for (const Shape& s : kShapes) {
            SCOPED_TRACE(formName(kernels) + " " + std::to_string(s.neurons) + "x" + std::to_string(s.inputs) + " by " +
                         std::to_string(s.count));
            const std::size_t N = std::size_t(s.neurons), I = std::size_t(s.inputs), C = std::size_t(s.count);
            const std::vector<double> w = values(N * I, 1), b = values(N, 2), x = values(I * C, 3),
                                      d = values(N * C, 4);

            std::vector<double> packed(PackedLayerSize(s.neurons, s.inputs));
            PackLayer(w.data(), b.data(), s.neurons, s.inputs, packed.data());
            std::vector<double> z(N * C), zPlain(N * C);
            kernels.Forward(packed.data(), s.neurons, s.inputs, x.data(), s.count, z.data());
            for (std::size_t c = 0; c < C; ++c)
                for (std::size_t n = 0; n < N; ++n) {
                    double sum = 0;
                    for (std::size_t i = 0; i < I; ++i)
                        sum += w[n * I + i] * x[c * I + i];
                    zPlain[c * N + n] = sum + b[n];
                }
            EXPECT_TRUE(sameBits(z, zPlain)) << "forward";

            std::vector<double> p(I * C), pPlain(I * C);
            kernels.Backward(w.data(), s.neurons, s.inputs, d.data(), s.count, p.data());
            for (std::size_t c = 0; c < C; ++c)
                for (std::size_t i = 0; i < I; ++i) {
                    double sum = 0;
                    for (std::size_t n = 0; n < N; ++n)
                        sum += w[n * I + i] * d[c * N + n];
                    pPlain[c * I + i] = sum;
                }
            EXPECT_TRUE(sameBits(p, pPlain)) << "backward";

            std::vector<double> g = values(N * I, 5), gb = values(N, 6);
            std::vector<double> gPlain = g, gbPlain = gb;
            kernels.Gradient(d.data(), s.neurons, x.data(), s.inputs, s.count, g.data(), gb.data());
            for (std::size_t n = 0; n < N; ++n) {
                for (std::size_t i = 0; i < I; ++i) {
                    double sum = 0;
                    for (std::size_t c = 0; c < C; ++c)
                        sum += d[c * N + n] * x[c * I + i];
                    gPlain[n * I + i] += sum;
                }
                double sum = 0;
                for (std::size_t c = 0; c < C; ++c)
                    sum += d[c * N + n];
                gbPlain[n] += sum;
            }
            EXPECT_TRUE(sameBits(g, gPlain)) << "gradient";
            EXPECT_TRUE(sameBits(gb, gbPlain)) << "bias gradient";
        }
    }
}

// J^T J in bands of rows, as the Levenberg-Marquardt step spreads it over
// threads: each band writes its own rows of the lower triangle and nothing
// else, and every element there is the plain sum added to what it held.
TEST(Kernels, TheSymmetricUpdateGivesThePlainSumsBitsInAnyBands)
{
    for (TKernelForm form : AvailableKernelForms()) {
        const TKernels& kernels = KernelsOf(form);
        // 300 rows pass more than one slice of rows, whole or from within a band.
        for (const auto& [n, columns] :
             std::vector<std::pair<int, int>>{{1, 1}, {5, 3}, {13, 64}, {37, 9}, {70, 20}, {300, 5}}) {
            SCOPED_TRACE(formName(kernels) + " " + std::to_string(n) + " by " + std::to_string(columns));
            const std::size_t N = std::size_t(n);
            const std::vector<double> jt = values(std::size_t(columns) * N, 7);
            const std::vector<double> start = values(N * N, 8);
            std::vector<std::pair<int, int>> bands = {{0, n}};
            for (int first = 0; first < n; first += 6)
                bands.emplace_back(first, std::min(n, first + 6));
            if (n > 100)
                bands.emplace_back(100, n);
            for (const auto& [first, last] : bands) {
                std::vector<double> h = start;
                kernels.SymmetricUpdate(jt.data(), n, columns, h.data(), first, last);
                for (std::size_t q = 0; q < N; ++q)
                    for (std::size_t p = 0; p < N; ++p) {
                        const bool inBand = int(p) >= first && int(p) < last;
                        if (inBand && p < q)
                            continue;  // above the diagonal: free to hold partial sums
                        double expected = start[q * N + p];
                        if (inBand) {
                            double sum = 0;
                            for (std::size_t k = 0; k < std::size_t(columns); ++k)
                                sum += jt[k * N + p] * jt[k * N + q];
                            expected += sum;
                        }
                        ASSERT_EQ(std::memcmp(&h[q * N + p], &expected, sizeof expected), 0)
                            << "band " << first << "-" << last << ", element " << p << ", " << q;
                    }
            }
        }
    }
}

// The neuron functions run as wide as the products; each value is still
// computed on its own, by the same operations, in every form: sums around
// zero, large and saturating, beyond the guard, infinite and not a number.
TEST(Kernels, EveryFormGivesTheBaselinesNeuronFunctions)
{
    std::vector<double> z = values(1000, 9);
    for (double x : {0.0, -0.0, 1e-300, 0.5, 1.0, -1.0, 19.0, -19.0, 40.0, -40.0, 354.0, -354.0, 710.0, -746.0, 1e49,
                     2e50, -2e50, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        z.push_back(x);
    const std::vector<double> d = values(z.size(), 10);
    const TKernels& baseline = KernelsOf(TKernelForm::Sse2);
    for (TKernelForm form : AvailableKernelForms()) {
        const TKernels& kernels = KernelsOf(form);
        for (TActivation activation : {TActivation::Linear, TActivation::Logistic, TActivation::Tanh,
                                       TActivation::SaturatingLinear, TActivation::SymmetricSaturatingLinear,
                                       TActivation::PositiveLinear}) {
            SCOPED_TRACE(formName(kernels) + ", activation " + std::to_string(int(activation)));
            // Each length leaves another tail beyond the vectors.
            for (std::size_t n : {std::size_t(1), std::size_t(7), std::size_t(1000), z.size()}) {
                std::vector<double> y(n), yBaseline(n);
                EXPECT_EQ(kernels.Activate(activation, z.data(), y.data(), n),
                          baseline.Activate(activation, z.data(), yBaseline.data(), n));
                EXPECT_TRUE(sameBits(y, yBaseline)) << n << " values";
                for (bool clip : {false, true}) {
                    std::vector<double> slopes(d.begin(), d.begin() + long(n)), slopesBaseline = slopes;
                    kernels.MultiplySlopes(activation, z.data(), y.data(), slopes.data(), n, clip);
                    baseline.MultiplySlopes(activation, z.data(), y.data(), slopesBaseline.data(), n, clip);
                    EXPECT_TRUE(sameBits(slopes, slopesBaseline)) << n << " values, clip " << clip;
                }
            }
        }
    }
}

// CORVALITH_KERNELS chooses among the forms the processor runs; any other
// text leaves the widest and says so.
TEST(Kernels, TheEnvironmentChoosesAmongTheFormsTheProcessorRuns)
{
    using enum TKernelForm;
    const std::vector<TKernelForm> all = {Sse2, Avx2, Avx512}, old = {Sse2};
    const struct {
        const char* wanted;
        std::vector<TKernelForm> available;
        TKernelForm chosen;
        bool noted;
    } cases[] = {
        {nullptr, all, Avx512, false}, {"sse2", all, Sse2, false},  {"avx2", all, Avx2, false},
        {"avx512", old, Sse2, true},   {"AVX2", all, Avx512, true}, {"", all, Avx512, true},
        {"avx2\n; rm -rf /", all, Avx512, true},
    };
    for (const auto& c : cases) {
        std::string note;
        EXPECT_EQ(KernelFormNamed(c.wanted, c.available, note), c.chosen) << (c.wanted ? c.wanted : "unset");
        EXPECT_EQ(!note.empty(), c.noted) << note;
        EXPECT_EQ(note.find('\n'), std::string::npos) << "the note stays on one line: " << note;
    }
    ASSERT_EQ(AvailableKernelForms().front(), Sse2);
}

// The forms the processor has by the kernel's own account, or by
// CORVALITH_EXPECT_KERNELS: .ci/run names those of each emulated model, as an
// emulator shows the host's /proc/cpuinfo.
std::string expectedForms()
{
    if (const char* named = std::getenv("CORVALITH_EXPECT_KERNELS"))
        return named;
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
    }
    std::istringstream words(line);
    std::set<std::string> flags{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    return std::string("sse2") + (flags.count("avx2") ? " avx2" : "") + (flags.count("avx512f") ? " avx512" : "");
}

// A form the processor has but the program does not offer would leave the
// comparison of the forms above without it, and no test would fail.
TEST(Kernels, TheProgramOffersEveryFormTheProcessorHas)
{
    std::string offered;
    for (TKernelForm form : AvailableKernelForms())
        offered += (offered.empty() ? "" : " ") + KernelFormName(form);
    EXPECT_EQ(offered, expectedForms());
}

}  // namespace
