// Writes a few valid files of each format as the fuzzers' starting corpus:
// corvalith_fuzz_seeds <network folder> <dataset folder>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "files/DatasetFile.h"
#include "files/NetFile.h"

namespace {

// Writes the bytes unchanged; a file already at the path is replaced, because an ofstream opened
// for output truncates it.
void save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void networkSeeds(const std::filesystem::path& folder)
{
    // Three inputs and no layers, then a network of one input and one neuron with default layer
    // parameters.
    TNeuroNet empty(3);
    save(folder / "no-layers.crv", EncodeNetFile(empty));

    TNeuroNet small(1);
    small.AddLayer(1, TLayerParams{});
    save(folder / "one-neuron.crv", EncodeNetFile(small));

    // Two layers, the first with tanh, and ranges for both of its 2 inputs and both of its 2
    // outputs, so the encoded file carries both range lists.
    TNeuroNet ranged(2);
    TLayerParams tanh;
    SetActivation(tanh, TActivation::Tanh);
    ranged.AddLayer(3, tanh);
    ranged.AddLayer(2, TLayerParams{});
    ranged.InputRanges = {{0, 1}, {-5, 5}};
    ranged.OutputRanges = {{1, 2}, {3, 4}};
    auto bytes = EncodeNetFile(ranged);
    save(folder / "ranges.crv", bytes);
    // Cuts the last 33 bytes (1 + 2 × 16) from the same encoding, so this seed ends after the
    // input ranges, as its file name says.
    bytes.resize(bytes.size() - 1 - 2 * 16);
    save(folder / "input-ranges-only.crv", bytes);
}

void datasetSeeds(const std::filesystem::path& folder)
{
    // Each triple is patterns, inputs and outputs, and also names the file: {3, 2, 1} becomes
    // 3x2x1.nld.
    int shapes[][3] = {{1, 1, 1}, {3, 2, 1}, {2, 3, 2}};
    for (auto [patterns, inputs, outputs] : shapes) {
        TMatrix in(patterns, inputs), out(patterns, outputs);
        in.Fill(0.25L);
        out.Fill(-3);
        std::vector<std::uint8_t> bytes;
        std::string reason;
        EncodeDataset(in, out, bytes, reason);
        char name[32];
        std::snprintf(name, sizeof name, "%dx%dx%d.nld", patterns, inputs, outputs);
        save(folder / name, bytes);
    }
    // One that names the classes of its outputs.
    TMatrix in(2, 1), out(2, 2);
    // Row 0 stands for the first class and row 1 for the second, with one output column per class
    // name.
    out.SetItem(0, 0, 1);
    out.SetItem(1, 1, 1);
    std::vector<std::uint8_t> bytes;
    std::string reason;
    EncodeDataset(in, out, bytes, reason, {"good", "faulty"});
    save(folder / "classes.nld", bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <network folder> <dataset folder>\n", argv[0]);
        return 2;
    }
    // The folders need not exist yet; create_directories makes them along with any missing
    // parents.
    std::filesystem::create_directories(argv[1]);
    std::filesystem::create_directories(argv[2]);
    networkSeeds(argv[1]);
    datasetSeeds(argv[2]);
    return 0;
}
