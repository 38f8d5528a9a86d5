/*
 * Tests the network file format and the file routines built on it: EncodeNetFile and DecodeNetFile
 * turn a TNeuroNet into bytes and back, and WriteNetFile and ReadNetFile put those bytes on disk.
 * Helpers build a small net with a distinct value in every field, compare two nets field by field,
 * and turn hex or text into bytes, so tests can check exact layouts. The byte offsets used below
 * come from the 302-byte encoding of sampleNet(true). The tests cover round trips, which
 * truncations and damaged bytes are refused, the optional extras section after the ranges, and how
 * a save replaces, follows or keeps the old file. One test swaps the seed clock and the random
 * generator's state and restores the clock at its end.
 */
#include "files/NetFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "engine/Random.h"
#include "files/ByteStream.h"
#include "files/FileExtras.h"
#include "files/TestFiles.h"
#include "platform/Platform.h"

namespace {

// Gives every bound a different value and keeps Reserved as passed, so a swapped or dropped field
// changes the bytes. WeightInit and BiasInit are 4-byte ints and the four bounds are 8-byte
// doubles, as the layout test shows.
TLayerParams params(int activation, std::int32_t reserved = 0)
{
    TLayerParams p;
    p.WeightInit = 0;
    p.BiasInit = 1;
    p.WeightTo = 2;
    p.WeightFrom = -2;
    p.BiasTo = 3;
    p.BiasFrom = -3;
    SetActivation(p, ActivationFromCode(activation));
    p.Reserved = reserved;
    return p;
}

// 2 inputs, a layer of 3 neurons and one of 1, distinct values everywhere.
std::unique_ptr<TNeuroNet> sampleNet(bool withRanges)
{
    // Layer 1 has 3 neurons over 2 inputs, with 3 biases and 6 weights. Layer 2 has 1 neuron over
    // those 3 and 3 weights. That layout places layer 1's count at 44 and layer 2's count at 168.
    auto net = std::make_unique<TNeuroNet>(2);
    net->Inputs = {0.1, -2.5};
    net->AddLayer(3, params(2, 0x7f7f7f7f));
    net->AddLayer(1, params(0));
    // Each bias adds 1/3 and each weight subtracts 0.7, so no two stored values are equal. The
    // first bias is 0.125 + 0.333 = 0.458, and the first weight after the three biases is 1.125 -
    // 0.7 = 0.425.
    double v = 0.125;
    for (auto& layer : net->Layers) {
        for (double& b : layer->Bias)
            b = v += 1.0 / 3;
        for (double& w : layer->Weights)
            w = v -= 0.7;
    }
    if (withRanges) {
        // Each of these lists has exactly one pair per input or output. Lists of any other length
        // are written as absent.
        net->InputRanges = {{-1, 4}, {0, 0.001}};
        net->OutputRanges = {{10, 20}};
    }
    return net;
}

// memcmp compares the whole struct as raw bytes, so Reserved must match as well as the named
// fields.
void expectSameParams(const TLayerParams& a, const TLayerParams& b)
{
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// Compares only what the file stores, so Evaluated, LearningRate, Momentum and Outputs are checked
// separately. The ASSERTs on the counts stop the loops from indexing layers or ranges that one net
// lacks.
void expectSameNet(const TNeuroNet& a, const TNeuroNet& b)
{
    ASSERT_EQ(a.InputCount(), b.InputCount());
    ASSERT_EQ(a.LayerCount(), b.LayerCount());
    EXPECT_EQ(a.OutputCount(), b.OutputCount());
    EXPECT_EQ(a.Inputs, b.Inputs);
    // Layers are numbered from 1.
    for (int k = 1; k <= a.LayerCount(); ++k) {
        EXPECT_EQ(a.Layer(k).NeuronCount(), b.Layer(k).NeuronCount());
        EXPECT_EQ(a.Layer(k).InputCount(), b.Layer(k).InputCount());
        expectSameParams(a.Layer(k).Params, b.Layer(k).Params);
        EXPECT_EQ(a.Layer(k).Bias, b.Layer(k).Bias);
        EXPECT_EQ(a.Layer(k).Weights, b.Layer(k).Weights);
    }
    ASSERT_EQ(a.InputRanges.size(), b.InputRanges.size());
    for (std::size_t i = 0; i < a.InputRanges.size(); ++i) {
        EXPECT_EQ(a.InputRanges[i].Min, b.InputRanges[i].Min);
        EXPECT_EQ(a.InputRanges[i].Max, b.InputRanges[i].Max);
    }
    ASSERT_EQ(a.OutputRanges.size(), b.OutputRanges.size());
    for (std::size_t i = 0; i < a.OutputRanges.size(); ++i) {
        EXPECT_EQ(a.OutputRanges[i].Min, b.OutputRanges[i].Min);
        EXPECT_EQ(a.OutputRanges[i].Max, b.OutputRanges[i].Max);
    }
}

// Every call writes net.crv in dir, overwriting the previous one. When reading fails, read stays
// null and the caller's ASSERT catches it.
std::unique_ptr<TNeuroNet> saveAndRead(const TNeuroNet& net, const TempDir& dir)
{
    std::string name = dir.file("net.crv");
    std::string error;
    EXPECT_TRUE(WriteNetFile(net, name, error)) << error;
    std::unique_ptr<TNeuroNet> read;
    EXPECT_TRUE(ReadNetFile(name, read));
    return read;
}

// Splits on whitespace and parses each token in base 16, so "E0 3F" gives 0xE0, 0x3F. Because of
// this, the literal pieces joined below must each start with a blank, or two tokens would fuse.
std::vector<std::uint8_t> hexBytes(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return bytes;
}

// Copies the characters with no terminator, so the 16-character signature becomes 16 bytes,
// trailing blanks included.
std::vector<std::uint8_t> textBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

}  // namespace

// Each pass saves a net that has been evaluated and has non-zero rates. The read copy comes back
// unevaluated, with zero rates and one zero output, which shows that none of these are stored.
TEST(NetFile, RoundTripKeepsEveryStoredField)
{
    TempDir dir;
    for (bool withRanges : {true, false}) {
        auto net = sampleNet(withRanges);
        net->LearningRate = 0.5;
        net->Momentum = 0.9;
        ASSERT_TRUE(net->Evaluate());
        auto read = saveAndRead(*net, dir);
        ASSERT_TRUE(read);
        expectSameNet(*net, *read);
        EXPECT_FALSE(read->Evaluated);
        EXPECT_EQ(read->LearningRate, 0);
        EXPECT_EQ(read->Momentum, 0);
        EXPECT_EQ(read->Outputs, std::vector<double>{0.0});
    }
}

TEST(NetFile, NetworkWithoutLayersIsHeaderInputsCountAndTwoRangeBytes)
{
    TempDir dir;
    TNeuroNet net(5);
    net.Inputs = {1, 2, 3, 4, 5};
    std::string error;
    ASSERT_TRUE(WriteNetFile(net, dir.file("empty.crv"), error)) << error;
    // 16 signature + 4 version + 4 input count = 24, then 8 per input, 4 for a layer count of 0,
    // and one flag byte for each range list: 24 + 40 + 4 + 2 = 70.
    EXPECT_EQ(readBytes(dir.file("empty.crv")).size(), 24u + 8 * 5 + 4 + 2);

    std::unique_ptr<TNeuroNet> read;
    ASSERT_TRUE(ReadNetFile(dir.file("empty.crv"), read));
    expectSameNet(net, *read);
    // With no layers, the output count equals the 5 inputs.
    EXPECT_EQ(read->OutputCount(), 5);
}

TEST(NetFile, SmallestNetworkIsExactly106BytesInTheFixedLayout)
{
    TNeuroNet net(1);
    net.Inputs = {0.5};
    net.AddLayer(1, params(1, 0x11223344));
    net.Layer(1).Bias = {0.25};
    net.Layer(1).Weights = {-1.5};
    // As read from a file of before: its logistic outputs keep the symmetric scale, which needs no extras.
    net.SymmetricTargets = true;

    // The total is 16 + 4 + 4 + 8 + 4 + 4 + 8 + 16 + 16 + 8 + 16 + 2 = 106. Integers and doubles
    // are little-endian, so reserved 0x11223344 is stored as 44 33 22 11.
    std::vector<std::uint8_t> expected = textBytes("Corvalith File  ");
    auto tail = hexBytes(
        "02 00 00 00  01 00 00 00  00 00 00 00 00 00 E0 3F  01 00 00 00"  // version, n, input 0.5, L
        "  01 00 00 00"                                                    // m
        "  00 00 00 00  01 00 00 00"                                       // WeightInit, BiasInit
        "  00 00 00 00 00 00 00 40  00 00 00 00 00 00 00 C0"               // WeightTo 2, WeightFrom -2
        "  00 00 00 00 00 00 08 40  00 00 00 00 00 00 08 C0"               // BiasTo 3, BiasFrom -3
        "  01 00 00 00  44 33 22 11"                                       // Activation, reserved
        "  00 00 00 00 00 00 D0 3F  00 00 00 00 00 00 F8 BF"               // bias 0.25, weight -1.5
        "  00 00");                                                        // no ranges
    expected.insert(expected.end(), tail.begin(), tail.end());
    ASSERT_EQ(expected.size(), 106u);
    // Checks the in-memory encoding and then the bytes actually written to disk, so both paths
    // share one layout.
    EXPECT_EQ(EncodeNetFile(net), expected);

    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteNetFile(net, dir.file("small.crv"), error)) << error;
    EXPECT_EQ(readBytes(dir.file("small.crv")), expected);
}

TEST(NetFile, RangesOfTheWrongLengthAreSavedAsAbsent)
{
    auto net = sampleNet(true);
    // Three inputs no longer match the two stored input pairs, so the input ranges are dropped.
    // The single output pair still matches and is kept.
    net->SetInputCount(3);  // the two input pairs no longer match
    TempDir dir;
    auto read = saveAndRead(*net, dir);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->InputRanges.empty());
    ASSERT_EQ(read->OutputRanges.size(), 1u);
    EXPECT_EQ(read->OutputRanges[0].Max, 20);
}

TEST(NetFile, FilesEndingBeforeTheRangeSectionsLoadWithoutThoseRanges)
{
    auto net = sampleNet(true);
    auto full = EncodeNetFile(*net);
    // 302 - 33 for the input flag and two pairs - 17 for the output flag and one pair = 252, the
    // end of layer 2's weights.
    const std::size_t afterLayers = full.size() - (1 + 16 * 2) - (1 + 16 * 1);

    auto noRanges = DecodeNetFile(std::span(full).first(afterLayers));
    ASSERT_TRUE(noRanges);
    EXPECT_TRUE(noRanges->InputRanges.empty());
    EXPECT_TRUE(noRanges->OutputRanges.empty());
    EXPECT_EQ(noRanges->Layer(2).Weights, net->Layer(2).Weights);

    // 252 + 33 = 285: the file ends after the input pairs, just before the output flag.
    auto inputRangesOnly = DecodeNetFile(std::span(full).first(afterLayers + 1 + 16 * 2));
    ASSERT_TRUE(inputRangesOnly);
    EXPECT_EQ(inputRangesOnly->InputRanges.size(), 2u);
    EXPECT_EQ(inputRangesOnly->InputRanges[1].Max, 0.001);
    EXPECT_TRUE(inputRangesOnly->OutputRanges.empty());

    // Any non-zero flag announces the pairs; 2 also announces extras, which
    // AFileWhoseRangesAnnounceExtrasIsRefusedWithoutThem takes.
    auto otherFlag = full;
    // Byte 252 is the input range flag.
    otherFlag[afterLayers] = 7;
    auto read = DecodeNetFile(otherFlag);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->InputRanges.size(), 2u);
}

TEST(NetFile, EveryTruncationIsRejectedExceptAtTheOptionalSections)
{
    auto full = EncodeNetFile(*sampleNet(true));
    // The layout adds up to 302 bytes: 252 for the header and layers, 33 for the input ranges, 17
    // for the output ranges.
    ASSERT_EQ(full.size(), 302u);
    for (std::size_t length = 0; length < full.size(); ++length) {
        // Only the two places the format lets a file end early decode: 252, before any range flag,
        // and 285, before the output flag. The full length of 302 is outside this loop.
        bool optionalEnd = length == 252 || length == 285;
        EXPECT_EQ(DecodeNetFile(std::span(full).first(length)) != nullptr, optionalEnd) << "length " << length;
    }
}

TEST(NetFile, MalformedFilesAreRejectedAndTheNetworkStaysAsItWas)
{
    // Offsets in the 302-byte file of sampleNet(true): n at 20, L at 40,
    // layer 1 m at 44 and its activation at 88, layer 2 m at 168 and its
    // activation at 212, input range flag at 252, output range flag at 285.
    using Mutation = std::function<void(std::vector<std::uint8_t>&)>;
    // Overwrites the 4-byte integer at offset with value.
    auto setInt = [](std::size_t offset, std::int32_t value) {
        return Mutation([=](std::vector<std::uint8_t>& b) { putInt32(b, offset, value); });
    };
    auto truncateTo = [](std::size_t length) { return Mutation([=](std::vector<std::uint8_t>& b) { b.resize(length); }); };
    // Each case starts from a fresh 302-byte encoding. Cut-short cases: 253 keeps the input flag
    // but no pairs, 284 stops one byte before the output flag, and 286 keeps the output flag but
    // no pair. Raising layer 2 at 168 to 2 neurons, or the layer count at 40 to 3, asks for more
    // bytes than the file has.
    const std::vector<std::pair<std::string, Mutation>> cases = {
        {"signature without its last blank", [](auto& b) { b[15] = 'X'; }},
        {"signature in lower case", [](auto& b) { b[0] = 'c'; }},
        {"version 1", setInt(16, 1)},
        {"version 3", setInt(16, 3)},
        {"no inputs", setInt(20, 0)},
        {"negative inputs", setInt(20, -1)},
        {"2049 inputs", setInt(20, 2049)},
        {"2^31-1 inputs", setInt(20, 0x7fffffff)},
        {"negative layer count", setInt(40, -1)},
        {"33 layers", setInt(40, 33)},
        {"layer count 2^31-1", setInt(40, 0x7fffffff)},
        {"layer without neurons", setInt(44, 0)},
        {"negative neurons", setInt(44, -5)},
        {"1025 neurons", setInt(44, 1025)},
        {"1024 neurons in a short file", setInt(44, 1024)},
        {"last layer larger than the file", setInt(168, 2)},
        {"one layer more than stored", setInt(40, 3)},
        {"input range flag without pairs", truncateTo(253)},
        {"input pairs cut short", truncateTo(284)},
        {"output range flag without pairs", truncateTo(286)},
        {"empty file", truncateTo(0)},
        {"header only", truncateTo(20)},
    };

    TempDir dir;
    for (const auto& [label, mutate] : cases) {
        auto bytes = EncodeNetFile(*sampleNet(true));
        mutate(bytes);
        writeBytes(dir.file("bad.crv"), bytes);
        // A 7-input net stands in for whatever the caller held. After a refusal, both the pointer
        // and its input count must be unchanged.
        auto current = std::make_unique<TNeuroNet>(7);
        TNeuroNet* before = current.get();
        EXPECT_FALSE(ReadNetFile(dir.file("bad.crv"), current)) << label;
        EXPECT_EQ(current.get(), before) << label;
        EXPECT_EQ(current->InputCount(), 7) << label;
    }
}

TEST(NetFile, UnknownActivationCodesAreKept)
{
    // The engine evaluates an unknown code as linear, so such a file still loads.
    auto bytes = EncodeNetFile(*sampleNet(true));
    // Offset 88 is layer 1's activation code.
    putInt32(bytes, 88, 9);
    auto net = DecodeNetFile(bytes);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->Layer(1).Params.Activation, 9);
    // Layer 2 and the output ranges after it still decode, so the unknown code did not shift the
    // layout.
    EXPECT_EQ(net->OutputRanges.size(), std::size_t(net->OutputCount()));
}

// Class names, the scale of one-sided outputs and standardised inputs go into
// the extras after the ranges; a network that needs none is written as it
// always was, and a file without them reads as one of before.
TEST(NetFile, ClassNamesTheTargetScaleAndStandardizedInputsTravelInTheExtrasOnlyWhenNeeded)
{
    struct Case {
        const char* name;
        int output;                     // the last layer's activation
        bool symmetric;                 // SymmetricTargets
        std::vector<std::string> classes;
        bool standardized;              // StandardizedInputs
        bool extras;                    // written with extras
    };
    const Case cases[] = {
        {"tanh", 2, false, {}, false, false},
        {"linear with classes", 0, false, {"no"}, false, true},
        {"new logistic", 1, false, {}, false, true},
        {"logistic of before", 1, true, {}, false, false},
        {"softmax with names", 7, false, {"set,osa", "vers\"icolor", "caf\xc3\xa9"}, false, true},
        {"tanh with standardised inputs", 2, false, {}, true, true},
        {"logistic of before with standardised inputs", 1, true, {}, true, true},
        {"softmax with names and standardised inputs", 7, false, {"a", "b"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto net = sampleNet(true);
        // Layer 2 gets one neuron per class name, with at least one. The output ranges are then
        // rebuilt to match, so they are still written.
        net->SetLayerSize(2, int(std::max<std::size_t>(1, c.classes.size())));
        net->Layer(2).Params.Activation = c.output;
        net->OutputRanges.assign(std::size_t(net->OutputCount()), TRange{10, 20});
        net->ClassNames = c.classes;
        net->SymmetricTargets = c.symmetric;
        net->StandardizedInputs = c.standardized;
        // plain drops names and standardisation and sets SymmetricTargets, which the cases show
        // needs no extras. Its encoding is therefore the baseline: a longer file means extras were
        // written.
        auto plain = net->Clone();
        plain->ClassNames.clear();
        plain->SymmetricTargets = true;
        plain->StandardizedInputs = false;
        const std::vector<std::uint8_t> bytes = EncodeNetFile(*net);
        EXPECT_EQ(bytes.size() > EncodeNetFile(*plain).size(), c.extras);
        auto read = DecodeNetFile(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ClassNames, c.classes);
        // A read net can have SymmetricTargets set only when its last layer is one-sided.
        EXPECT_EQ(read->SymmetricTargets, c.symmetric && IsOneSided(ActivationOf(read->Layer(2).Params)));
        EXPECT_EQ(read->StandardizedInputs, c.standardized);
        // Re-encoding, directly and after Clone, reproduces the exact bytes, so the read net and
        // its clone keep every field the extras carry.
        EXPECT_EQ(EncodeNetFile(*read), bytes);
        EXPECT_EQ(EncodeNetFile(*read->Clone()), bytes);
    }

}

namespace {

// A classifier whose extras matter: named classes, and a logistic output
// whose scale changes when the section is lost.
std::unique_ptr<TNeuroNet> namedLogisticNet()
{
    // Two outputs, two names and SymmetricTargets false: both the names and the target scale force
    // the extras.
    auto net = sampleNet(true);
    net->SetLayerSize(2, 2);
    net->Layer(2).Params.Activation = ActivationCode(TActivation::Logistic);
    net->OutputRanges = {{10, 20}, {-1, 3}};
    net->ClassNames = {"setosa", "versicolor"};
    net->SymmetricTargets = false;
    return net;
}

// Appends exactly one section built by PutExtras after whatever bytes are passed in.
std::vector<std::uint8_t> withExtras(std::vector<std::uint8_t> bytes, const TFileExtras& extras)
{
    ByteWriter out;
    PutExtras(out, extras);
    const std::vector<std::uint8_t> section = out.Take();
    bytes.insert(bytes.end(), section.begin(), section.end());
    return bytes;
}

}  // namespace

// Whatever damage the extras take, the file reads exactly as it was written
// or not at all. The only shorter file read is the one the format itself lets
// end early without a word on what follows: after the layers, as files
// written before the ranges existed; its range bytes say that extras follow.
TEST(NetFile, EveryCutAndEveryFlippedBitOfTheExtrasReadsAsWrittenOrIsRefused)
{
    auto net = namedLogisticNet();
    const std::vector<std::uint8_t> full = EncodeNetFile(*net);
    auto plain = net->Clone();
    plain->ClassNames.clear();
    plain->SymmetricTargets = true;
    // A file without extras ends where the extras would begin.
    const std::size_t extrasAt = EncodeNetFile(*plain).size();
    // This net has two outputs, so both range blocks take 1 + 32 bytes. afterLayers is therefore
    // extrasAt - 66.
    const std::size_t afterLayers = extrasAt - (1 + 16 * 2) - (1 + 16 * 2);
    ASSERT_GT(full.size(), extrasAt + kExtrasHeaderSize);

    // Only the cut right after the layers decodes. The cuts at the end of the input ranges and at
    // extrasAt are refused, because their range flags announce extras.
    std::vector<std::size_t> readLengths;
    for (std::size_t length = 0; length < full.size(); ++length)
        if (DecodeNetFile(std::span(full).first(length)))
            readLengths.push_back(length);
    EXPECT_EQ(readLengths, (std::vector<std::size_t>{afterLayers}));

    // Every single-bit flip inside the extras is either refused or decodes to a net that
    // re-encodes to the original bytes.
    for (std::size_t byte = extrasAt; byte < full.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<std::uint8_t> flipped = full;
            flipped[byte] ^= std::uint8_t(1u << bit);
            const auto read = DecodeNetFile(flipped);
            EXPECT_TRUE(!read || EncodeNetFile(*read) == full) << "byte " << byte << ", bit " << bit;
        }
    }
    auto read = DecodeNetFile(full);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ClassNames, net->ClassNames);
    EXPECT_FALSE(read->SymmetricTargets);
}

// A file cut exactly where its extras begin is refused when a range byte says
// that they follow (2 where a reader before them takes any byte but 0 for
// ranges present, so they read the file as it is); one without ranges cannot
// say it, and reads as a file without extras. Files that say nothing read
// with or without extras, as before.
TEST(NetFile, AFileWhoseRangesAnnounceExtrasIsRefusedWithoutThem)
{
    struct Case {
        const char* what;
        bool inputRanges, outputRanges;
        bool cutReads;
    };
    const Case cases[] = {
        {"both ranges", true, true, false},
        {"input ranges", true, false, false},
        {"output ranges", false, true, false},
        {"no ranges", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto net = namedLogisticNet();
        if (!c.inputRanges)
            net->InputRanges.clear();
        if (!c.outputRanges)
            net->OutputRanges.clear();
        const std::vector<std::uint8_t> full = EncodeNetFile(*net);
        auto plain = net->Clone();
        plain->ClassNames.clear();
        plain->SymmetricTargets = true;
        const std::vector<std::uint8_t> before = EncodeNetFile(*plain);
        const std::size_t extrasAt = before.size();
        // Walks back from extrasAt over the output pairs and flag, then the input pairs and flag.
        // With both lists present, inputByte = extrasAt - 66 and outputByte = inputByte + 33.
        const std::size_t inputByte = extrasAt - 1 - (c.outputRanges ? 16 * 2 : 0) - 1 - (c.inputRanges ? 16 * 2 : 0);
        const std::size_t outputByte = inputByte + 1 + (c.inputRanges ? 16 * 2 : 0);
        EXPECT_EQ(full[inputByte], c.inputRanges ? 2 : 0);
        EXPECT_EQ(full[outputByte], c.outputRanges ? 2 : 0);
        EXPECT_EQ(before[inputByte], c.inputRanges ? 1 : 0) << "a network without extras is written as before";

        // Only the case without ranges has no flag able to say that extras follow, so only its cut
        // reads.
        const auto cut = DecodeNetFile(std::span(full).first(extrasAt));
        EXPECT_EQ(cut != nullptr, c.cutReads);
        if (cut) {
            EXPECT_TRUE(cut->ClassNames.empty());
        }

        // As the version before wrote it: ranges marked 1, with and without the extras.
        std::vector<std::uint8_t> older = full;
        // Flags set to 1 say nothing about extras. The file then reads with its names, re-encodes
        // with flags of 2, and also reads when cut at extrasAt.
        older[inputByte] = c.inputRanges ? 1 : 0;
        older[outputByte] = c.outputRanges ? 1 : 0;
        const auto read = DecodeNetFile(older);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ClassNames, net->ClassNames);
        EXPECT_EQ(EncodeNetFile(*read), full);
        EXPECT_NE(DecodeNetFile(std::span(older).first(extrasAt)), nullptr);
    }
}

TEST(NetFile, AfterTheRangesOnlyOneWholeValidExtrasSectionIsAccepted)
{
    using Mutation = std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)>;
    auto extras = [](std::int32_t flags, std::vector<std::string> names) {
        return Mutation([=](std::vector<std::uint8_t> b) { return withExtras(std::move(b), TFileExtras{flags, names}); });
    };
    auto append = [](std::vector<std::uint8_t> tail) {
        return Mutation([=](std::vector<std::uint8_t> b) {
            b.insert(b.end(), tail.begin(), tail.end());
            return b;
        });
    };
    // The section as the first program to write it did: no checksum.
    auto unchecked = [](std::int32_t flags, std::string name) {
        return Mutation([=](std::vector<std::uint8_t> b) {
            ByteWriter out;
            out.PutBytes(kExtrasTag);
            out.PutInt32(std::int32_t(12 + name.size()));
            out.PutInt32(flags);
            out.PutInt32(1);
            out.PutInt32(std::int32_t(name.size()));
            out.PutBytes({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
            const std::vector<std::uint8_t> section = out.Take();
            b.insert(b.end(), section.begin(), section.end());
            return b;
        });
    };
    struct Case {
        std::string label;
        Mutation mutate;
        bool accepted;
    };
    // sampleNet has one output, so exactly one name fits. The cases sit on either side of each
    // limit: 256 bytes is accepted and 257 refused, an empty name or one holding line ends, NUL,
    // DEL or escape bytes is refused, and UTF-8 and blanks are accepted. Unknown flag bits are
    // refused whether or not a checksum is present.
    const std::vector<Case> cases = {
        {"nothing after the ranges", [](auto b) { return b; }, true},
        {"a name and the target flag", extras(kTargetsFollowOutputFunction, {"one"}), true},
        {"a section written without a checksum", unchecked(0, "one"), true},
        {"a zero byte", append({0}), false},
        {"the tag alone", append({'C', 'V', 'L', 'X'}), false},
        {"another tag", [&](auto b) { auto w = withExtras(b, {0, {"one"}}); w[b.size() + 3] = 'Y'; return w; }, false},
        {"a whole section and one byte more", [&](auto b) { auto w = withExtras(b, {0, {"one"}}); w.push_back(0); return w; }, false},
        {"two sections", [&](auto b) { return withExtras(withExtras(b, {0, {"one"}}), {0, {"one"}}); }, false},
        {"the standardised inputs flag", extras(kStandardizedInputs, {"one"}), true},
        {"an unknown flag", extras(16, {"one"}), false},
        {"an unknown flag without a checksum", unchecked(32, "one"), false},
        {"names for two outputs of one", extras(0, {"a", "b"}), false},
        {"an empty name", extras(0, {""}), false},
        {"a name of 257 bytes", extras(0, {std::string(257, 'n')}), false},
        {"a name of 256 bytes", extras(0, {std::string(256, 'n')}), true},
        {"a name holding a line end", extras(0, {"a\nb"}), false},
        {"a name holding a NUL", extras(0, {std::string("a\0b", 3)}), false},
        {"a name holding DEL", extras(0, {"a\x7f"}), false},
        {"a name without a checksum holding an escape", unchecked(0, "a\x1b[2J"), false},
        {"UTF-8 and blanks", extras(0, {" caf\xc3\xa9 "}), true},
    };
    const std::vector<std::uint8_t> plain = EncodeNetFile(*sampleNet(true));
    for (const Case& c : cases) {
        const auto read = DecodeNetFile(c.mutate(plain));
        EXPECT_EQ(read != nullptr, c.accepted) << c.label;
    }
    // Every cut inside the section header, from 1 byte up to one short of kExtrasHeaderSize, is
    // refused. A cut of 0 would be the plain file, which is accepted.
    for (std::size_t cut = 1; cut < kExtrasHeaderSize; ++cut) {
        const std::vector<std::uint8_t> whole = withExtras(plain, {0, {"one"}});
        EXPECT_EQ(DecodeNetFile(std::span(whole).first(plain.size() + cut)), nullptr) << "header cut to " << cut;
    }

    // Two classes of one name are refused too.
    auto twoOutputs = sampleNet(true);
    twoOutputs->SetLayerSize(2, 2);
    // The single output pair no longer matches two outputs, so it is cleared.
    twoOutputs->OutputRanges.clear();
    const std::vector<std::uint8_t> bytes = EncodeNetFile(*twoOutputs);
    EXPECT_NE(DecodeNetFile(withExtras(bytes, {0, {"a", "b"}})), nullptr);
    EXPECT_EQ(DecodeNetFile(withExtras(bytes, {0, {"a", "a"}})), nullptr);
}

TEST(NetFile, ThingsThatAreNotNetworkFilesAreRejected)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.crv");
    // A file of some other format, used to check that the signature is tested.
    auto dataset = hexBytes("4E 4C 44 20 01 00 00 00 01 00 00 00 01 00 00 00 08 00 00 00 08 00 00 00"
                            " FF FF FF FF FF FF FF FF 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40");
    writeBytes(dir.file("data.nld"), dataset);
    // A folder, a missing file and a foreign file all fail, and the caller's 3-input net stays as
    // it was.
    for (std::string name : {"folder.crv", "missing.crv", "data.nld"}) {
        auto current = std::make_unique<TNeuroNet>(3);
        EXPECT_FALSE(ReadNetFile(dir.file(name), current)) << name;
        EXPECT_EQ(current->InputCount(), 3) << name;
    }
}

TEST(NetFile, SavingReplacesTheOldFileAndLeavesNoTemporaryFile)
{
    TempDir dir;
    std::string name = dir.file("net.crv");
    // The old 3-byte file has mode 0640, and that mode must survive the replacement.
    writeBytes(name, {1, 2, 3});
    std::filesystem::permissions(name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                           | std::filesystem::perms::group_read);
    auto net = sampleNet(false);
    std::string error;
    ASSERT_TRUE(WriteNetFile(*net, name, error)) << error;
    EXPECT_EQ(readBytes(name), EncodeNetFile(*net));
    // Only net.crv is left in the folder, so no temporary file remains after a successful save.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"net.crv"});
    EXPECT_EQ(std::filesystem::status(name).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
}

TEST(NetFile, SavingThroughALinkUpdatesTheFileItPointsTo)
{
    TempDir dir;
    writeBytes(dir.file("real.crv"), {1});
    std::filesystem::create_symlink(dir.file("real.crv"), dir.file("link.crv"));
    auto net = sampleNet(false);
    std::string error;
    ASSERT_TRUE(WriteNetFile(*net, dir.file("link.crv"), error)) << error;
    // The link is still a link, and the new bytes reach the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.crv")));
    EXPECT_EQ(readBytes(dir.file("real.crv")), EncodeNetFile(*net));
}

TEST(NetFile, AFailedSaveSaysWhyAndLeavesWhatWasThere)
{
    TempDir dir;
    auto net = sampleNet(true);
    std::string error;

    // A folder of that name: the finished temporary file cannot replace it.
    std::filesystem::create_directory(dir.path() / "taken.crv");
    writeBytes(dir.file("taken.crv/inside"), {9, 9});
    EXPECT_FALSE(WriteNetFile(*net, dir.file("taken.crv"), error));
    // The message is the quoted path followed by the system's reason. The folder and the file
    // inside it are untouched, and no temporary file remains.
    EXPECT_EQ(error, "Cannot create file \"" + dir.file("taken.crv") + "\". Is a directory");
    EXPECT_EQ(readBytes(dir.file("taken.crv/inside")), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"taken.crv"});

    EXPECT_FALSE(WriteNetFile(*net, dir.file("nowhere/net.crv"), error));
    EXPECT_EQ(error, "Cannot create file \"" + dir.file("nowhere/net.crv") + "\". No such file or directory");
}

TEST(NetFile, AFailedSaveInAReadOnlyFolderKeepsTheOldFile)
{
    TempDir dir;
    // Some users can write where permissions forbid it, so the test has nothing to show for them.
    if (!permissionsAreEnforced(dir))
        GTEST_SKIP() << "file permissions do not apply to this user";
    auto folder = dir.path() / "locked";
    std::filesystem::create_directory(folder);
    std::string name = (folder / "net.crv").string();
    writeBytes(name, {4, 5, 6});
    // With only read and execute, no file can be created in the folder, but the old file can still
    // be read afterwards.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    std::string error;
    EXPECT_FALSE(WriteNetFile(*sampleNet(true), name, error));
    EXPECT_EQ(error, "Cannot create file \"" + name + "\". Permission denied");
    EXPECT_EQ(readBytes(name), (std::vector<std::uint8_t>{4, 5, 6}));
    // Makes the folder writable again once the checks are done.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

TEST(NetFile, ARejectedFileLeavesTheRandomGeneratorAsItWas)
{
    // Building a layer reseeds the generator from the clock; the clock here
    // gives a value that shows whether that happened.
    constexpr std::uint32_t kState = 0x12345678, kClock = 0x0badf00d;
    // Every reseed now yields kClock, so a state of kClock after a read shows that layers were
    // built.
    platform::SetSeedClock([] { return kClock; });
    const auto full = EncodeNetFile(*sampleNet(true));
    auto lastLayerTooLarge = full;
    putInt32(lastLayerTooLarge, 168, 2);
    // The file whose last layer is too large for its bytes, plus every prefix from 0 bytes up to
    // the whole file. Only the prefixes of 252, 285 and 302 bytes are accepted.
    std::vector<std::vector<std::uint8_t>> files = {lastLayerTooLarge};
    for (std::size_t length = 0; length <= full.size(); ++length)
        files.emplace_back(full.begin(), full.begin() + std::ptrdiff_t(length));

    TempDir dir;
    for (const auto& bytes : files) {
        writeBytes(dir.file("net.crv"), bytes);
        // The state is reset before each read, so each file is judged on its own.
        random_generator::SetState(kState);
        std::unique_ptr<TNeuroNet> net;
        bool accepted = ReadNetFile(dir.file("net.crv"), net);
        EXPECT_EQ(random_generator::State(), accepted ? kClock : kState) << bytes.size() << " bytes";
    }
    // Clears the clock override so later tests reseed as usual.
    platform::SetSeedClock({});
}

TEST(NetFile, AHugeTailIsRefusedWithoutBeingRead)
{
    // A network followed by a sparse tail far larger than the machine's memory:
    // the tail is no extras section, so the file is damaged, and the reader
    // says so without reading or allocating it.
    TempDir dir;
    auto net = sampleNet(true);
    writeBytes(dir.file("tail.crv"), EncodeNetFile(*net));
    // 1 << 40 bytes, about a terabyte, added as a sparse tail after the 302 bytes of the net.
    std::filesystem::resize_file(dir.file("tail.crv"), std::uint64_t(1) << 40);
    std::unique_ptr<TNeuroNet> read;
    EXPECT_FALSE(ReadNetFile(dir.file("tail.crv"), read));
    // On refusal, the caller's pointer stays null.
    EXPECT_EQ(read, nullptr);
}
