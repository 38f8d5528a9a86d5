#include <cstdio>
#include <functional>
#include <string>

#include <Eigen/Dense>

#include "bench/Machine.h"

// Eigen's own products on the shapes of corvalith_kernel_bench, in billions
// of operations a second: the floor the kernels are held to. The build makes
// one program of this file for each instruction set (the baseline, AVX2 with
// and without fused multiply-adds, AVX-512 with them), each with Eigen's best
// code for its instructions.
namespace {

using Matrix = Eigen::MatrixXd;

void print(const std::string& name, double operations, const std::function<void()>& call)
{
    std::printf("%-22s %10.2f\n", name.c_str(), operations / BestSecondsPerCall(call) / 1e9);
}

}  // namespace

int main()
{
    printMachine();
    std::printf("Eigen %d.%d.%d built for %s\n%-22s %10s\n", EIGEN_WORLD_VERSION, EIGEN_MAJOR_VERSION,
                EIGEN_MINOR_VERSION, CORVALITH_FLOOR_INSTRUCTIONS, "product", "Gop/s");
    Eigen::setCpuCacheSizes(32 * 1024, 256 * 1024, 2 * 1024 * 1024);
    const int count = 64;
    for (auto [neurons, inputs] : {std::pair{64, 64}, std::pair{256, 256}, std::pair{10, 256}, std::pair{64, 8}}) {
        const std::string shape = std::to_string(neurons) + "x" + std::to_string(inputs);
        const Matrix w = Matrix::Random(neurons, inputs), x = Matrix::Random(inputs, count),
                     d = Matrix::Random(neurons, count);
        Matrix z(neurons, count), p(inputs, count), g = Matrix::Zero(neurons, inputs);
        const double products = 2.0 * neurons * inputs * count;
        print("forward " + shape, products, [&] { z.noalias() = w * x; });
        print("backward " + shape, products, [&] { p.noalias() = w.transpose() * d; });
        print("gradient " + shape, products, [&] { g.noalias() += d * x.transpose(); });
    }
    for (int n : {100, 500}) {
        const int columns = 64;
        const Matrix j = Matrix::Random(n, columns);
        Matrix h = Matrix::Zero(n, n);
        print("J^T J " + std::to_string(n) + " by " + std::to_string(columns), double(n) * (n + 1) * columns,
              [&] { h.triangularView<Eigen::Lower>() += j * j.transpose(); });
    }
    return 0;
}
