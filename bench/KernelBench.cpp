/*
 * Measures each kernel of every form the processor offers on fixed shapes and prints the rates
 * with their ratios to the SSE2 form. cases builds a list where each entry has a name, an
 * operation count and a closure that owns its buffers through shared pointers. main runs each case
 * under each form from AvailableKernelForms. It turns BestSecondsPerCall into billions of
 * operations a second and divides by the Sse2 rate recorded in the same row.
 */
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Machine.h"
#include "engine/Kernels.h"

// Each kernel of each form on the shapes a training epoch gives them, in
// billions of double operations a second (a multiply and an add are two),
// with the ratio to the baseline form measured in the same run.
namespace {

std::vector<double> randomValues(std::size_t n)
{
    // A fixed seed makes every run use the same values.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<double> v(n);
    for (double& x : v)
        x = uniform(random);
    return v;
}

struct Case {
    std::string name;
    double operations;
    std::function<void(const TKernels&)> run;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    const int count = 64;
    for (auto [neurons, inputs] : {std::pair{64, 64}, std::pair{256, 256}, std::pair{10, 256}, std::pair{64, 8}}) {
        const std::string shape = std::to_string(neurons) + "x" + std::to_string(inputs);
        // The buffers are shared pointers so the lambdas copy the pointers. This keeps the data
        // alive after cases returns and the locals are gone.
        auto w = std::make_shared<std::vector<double>>(randomValues(std::size_t(neurons) * std::size_t(inputs)));
        auto packed = std::make_shared<std::vector<double>>(PackedLayerSize(neurons, inputs));
        // Forward reads this packed form, while Backward reads w unpacked.
        PackLayer(w->data(), w->data(), neurons, inputs, packed->data());
        auto x = std::make_shared<std::vector<double>>(randomValues(std::size_t(inputs) * count));
        auto d = std::make_shared<std::vector<double>>(randomValues(std::size_t(neurons) * count));
        // Sized for the larger side, since Forward writes neurons × count values and Backward
        // writes inputs × count values.
        auto out = std::make_shared<std::vector<double>>(std::size_t(std::max(neurons, inputs)) * count);
        // The weight gradient comes first, then one value per neuron starting at g + w->size().
        auto g = std::make_shared<std::vector<double>>(w->size() + std::size_t(neurons));
        // A multiply and an add count as two operations. For example, 64x64 gives 2 × 64 × 64 × 64
        // = 524,288.
        const double products = 2.0 * neurons * inputs * count;
        all.push_back({"forward " + shape, products, [=](const TKernels& k) {
                           k.Forward(packed->data(), neurons, inputs, x->data(), count, out->data());
                       }});
        all.push_back({"backward " + shape, products, [=](const TKernels& k) {
                           k.Backward(w->data(), neurons, inputs, d->data(), count, out->data());
                       }});
        all.push_back({"gradient " + shape, products, [=](const TKernels& k) {
                           k.Gradient(d->data(), neurons, x->data(), inputs, count, g->data(), g->data() + w->size());
                       }});
    }
    for (int n : {100, 500}) {
        const int columns = 64;
        auto jt = std::make_shared<std::vector<double>>(randomValues(std::size_t(n) * columns));
        auto h = std::make_shared<std::vector<double>>(std::size_t(n) * std::size_t(n));
        // Counts n(n + 1) × columns operations. For example, n = 100 gives 100 × 101 × 64 =
        // 646,400.
        all.push_back({"J^T J " + std::to_string(n) + " by " + std::to_string(columns), double(n) * (n + 1) * columns,
                       [=](const TKernels& k) { k.SymmetricUpdate(jt->data(), n, columns, h->data(), 0, n); }});
    }
    auto z = std::make_shared<std::vector<double>>(randomValues(256 * 64));
    auto y = std::make_shared<std::vector<double>>(z->size());
    all.push_back({"tanh 256x64", double(z->size()), [=](const TKernels& k) {
                       k.Activate(TActivation::Tanh, z->data(), y->data(), z->size());
                   }});
    return all;
}

}  // namespace

int main()
{
    printMachine();
    const std::vector<TKernelForm> forms = AvailableKernelForms();
    std::printf("kernel forms this processor runs:");
    for (TKernelForm form : forms)
        std::printf(" %s", KernelFormName(form).c_str());
    std::printf("\n\nbillions of operations a second (tanh: of values), and each form over sse2\n%-22s", "kernel");
    for (TKernelForm form : forms)
        std::printf(" %10s %7s", KernelFormName(form).c_str(), "/sse2");
    std::printf("\n");
    for (const Case& c : cases()) {
        std::printf("%-22s", c.name.c_str());
        double baseline = 0;
        for (TKernelForm form : forms) {
            const TKernels& kernels = KernelsOf(form);
            // Divides operations by the seconds per call that BestSecondsPerCall returns, then
            // scales to billions a second.
            const double rate = c.operations / BestSecondsPerCall([&] { c.run(kernels); }) / 1e9;
            if (form == TKernelForm::Sse2)
                baseline = rate;
            std::printf(" %10.2f %6.2fx", rate, rate / baseline);
        }
        std::printf("\n");
    }
    return 0;
}
