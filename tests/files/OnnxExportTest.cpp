/*
 * Tests the ONNX export by reading the model's bytes back with the ONNX schema and checking what
 * they hold: the operators each activation and each scaling makes, the initializer values, the
 * metadata, and the names, types and shapes of the graph's inputs and outputs. modelOf, opTypes
 * and initializers turn a network into a parsed model, its operator types in node order, and its
 * constants by name. runLinearModel executes a graph of linear layers on one row, so several tests
 * compare its answers with TNeuroNet::Evaluate, including for ranges up to the largest doubles.
 * The last tests cover class-name metadata, a failed write, and raw columns, whose categories go
 * through a LabelEncoder of the ML operator set.
 */
#include "files/OnnxExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "onnx/onnx.pb.h"
#include "tests/files/TestFiles.h"
#include "training/TrainingRun.h"

// What the model holds, read back with the same schema. That the models
// compute what the engine computes is shown by tests/onnx/check_export.py,
// which runs them in an ONNX runtime.
namespace {

// Serialises the network with OnnxModelBytes and parses the bytes back; a failed parse is marked
// as a test failure, but the model is returned anyway so the caller's checks still run and show
// what came out.
onnx::ModelProto modelOf(const TNeuroNet& net)
{
    onnx::ModelProto model;
    EXPECT_TRUE(model.ParseFromString(OnnxModelBytes(net)));
    return model;
}

// The order of the list is the graph's node order, which is what the tests compare against.
std::vector<std::string> opTypes(const onnx::ModelProto& model)
{
    std::vector<std::string> ops;
    for (const onnx::NodeProto& node : model.graph().node())
        ops.push_back(node.op_type());
    return ops;
}

// Every initializer must be stored as DOUBLE in double_data, and a tensor of another type is
// reported under its name. Keying by name lets a test follow a node's input names, such as a
// Clip's bounds, to their values.
std::map<std::string, std::vector<double>> initializers(const onnx::ModelProto& model)
{
    std::map<std::string, std::vector<double>> values;
    for (const onnx::TensorProto& tensor : model.graph().initializer()) {
        EXPECT_EQ(tensor.data_type(), onnx::TensorProto::DOUBLE) << tensor.name();
        values[tensor.name()].assign(tensor.double_data().begin(), tensor.double_data().end());
    }
    return values;
}

// The network has 2 inputs, a hidden layer of 3 neurons with the given activation code, and an
// output layer of 2 neurons with code 0, which the first case shows adds no operator of its own.
TNeuroNet twoLayers(std::int32_t hiddenCode)
{
    TNeuroNet net(2);
    TLayerParams params;
    params.Activation = hiddenCode;
    net.AddLayer(3, params);
    params.Activation = 0;
    net.AddLayer(2, params);
    return net;
}

TEST(OnnxExport, EachActivationBecomesItsOperators)
{
    struct Case {
        std::int32_t code;
        std::vector<std::string> ops;  // between the two layers' Gemm
        std::vector<double> clip;      // the Clip's bounds
    };
    // For each code the expected graph is Gemm, the listed operators, Gemm and a closing Identity.
    // Codes 0 and 42 add nothing, and codes 4 and 5 both make a Clip, told apart only by its
    // bounds, 0..1 and -1..1.
    const std::vector<Case> cases = {
        {0, {}, {}},
        {1, {"Sigmoid"}, {}},
        {2, {"Tanh"}, {}},
        {3, {"Sin"}, {}},
        {4, {"Clip"}, {0, 1}},
        {5, {"Clip"}, {-1, 1}},
        {6, {"Relu"}, {}},
        {7, {"Softmax"}, {}},
        {42, {}, {}},  // a code of no known function computes as linear
    };
    for (const Case& c : cases) {
        const onnx::ModelProto model = modelOf(twoLayers(c.code));
        std::vector<std::string> expected = {"Gemm"};
        expected.insert(expected.end(), c.ops.begin(), c.ops.end());
        expected.insert(expected.end(), {"Gemm", "Identity"});
        EXPECT_EQ(opTypes(model), expected) << c.code;
        if (!c.clip.empty()) {
            // The activation's node comes straight after the first Gemm, at index 1. Its second
            // and third inputs name the initializers that hold the lower and upper bound, one
            // value each.
            const onnx::NodeProto& clip = model.graph().node(1);
            const auto values = initializers(model);
            ASSERT_EQ(clip.input_size(), 3) << c.code;
            EXPECT_EQ(values.at(clip.input(1)), std::vector<double>{c.clip[0]}) << c.code;
            EXPECT_EQ(values.at(clip.input(2)), std::vector<double>{c.clip[1]}) << c.code;
        }
        // The axis is checked because a Softmax over the batch dimension would mix the rows of
        // different patterns.
        if (c.code == 7) {
            const onnx::NodeProto& softmax = model.graph().node(1);
            ASSERT_EQ(softmax.attribute_size(), 1);
            EXPECT_EQ(softmax.attribute(0).name(), "axis");
            EXPECT_EQ(softmax.attribute(0).i(), -1) << "over each row's neurons";
        }
    }
}

TEST(OnnxExport, LayersGoOutBitForBitWithAnOpenBatchAndTheProgramsVersion)
{
    TNeuroNet net = twoLayers(2);
    // These hex literals use all 52 fraction bits, so any rounding on the way out, to float or to
    // a shorter decimal, makes the vector comparisons below fail.
    net.Layer(1).Weights[1] = 0x1.23456789abcdfp-3;
    net.Layer(2).Bias[1] = -0x1.fffffffffffffp+1;
    const onnx::ModelProto model = modelOf(net);
    // The IR and opset versions are the program's constants, and there is a single opset import,
    // the default operator set.
    EXPECT_EQ(model.ir_version(), kOnnxIrVersion);
    ASSERT_EQ(model.opset_import_size(), 1);
    EXPECT_EQ(model.opset_import(0).domain(), "");
    EXPECT_EQ(model.opset_import(0).version(), kOnnxOpsetVersion);
    EXPECT_EQ(model.producer_name(), "Corvalith");
    // With no class names the metadata holds one entry: the program's version under
    // kOnnxVersionKey.
    ASSERT_EQ(model.metadata_props_size(), 1);
    EXPECT_EQ(model.metadata_props(0).key(), kOnnxVersionKey);
    EXPECT_EQ(model.metadata_props(0).value(), CORVALITH_VERSION);

    const auto values = initializers(model);
    // Initializers are named layer1_… and layer2_…, counted from 1 as Layer(k) is. Comparing whole
    // vectors with EXPECT_EQ demands each double exactly.
    for (int k = 1; k <= 2; ++k) {
        const std::string prefix = "layer" + std::to_string(k);
        EXPECT_EQ(values.at(prefix + "_weights"), net.Layer(k).Weights) << k;
        EXPECT_EQ(values.at(prefix + "_bias"), net.Layer(k).Bias) << k;
    }
    // With transB = 1, Gemm computes input × Wᵀ + bias, so the stored matrix goes out without
    // being transposed. runLinearModel reads it the same way.
    const onnx::NodeProto& gemm = model.graph().node(0);
    ASSERT_EQ(gemm.attribute_size(), 1);
    EXPECT_EQ(gemm.attribute(0).name(), "transB") << "the layer keeps its weights as neurons x inputs";
    EXPECT_EQ(gemm.attribute(0).i(), 1);

    // Both the graph's input and its output are doubles shaped N x 2. The batch dimension is the
    // symbolic "N", so a runtime takes any number of rows; the width is the network's 2 inputs and
    // 2 outputs.
    for (const auto& [info, width] : {std::pair(model.graph().input(0), 2), std::pair(model.graph().output(0), 2)}) {
        const auto& shape = info.type().tensor_type().shape();
        EXPECT_EQ(info.type().tensor_type().elem_type(), onnx::TensorProto::DOUBLE);
        ASSERT_EQ(shape.dim_size(), 2);
        EXPECT_EQ(shape.dim(0).dim_param(), "N");
        EXPECT_EQ(shape.dim(1).dim_value(), width);
    }
}

TEST(OnnxExport, OnlyActiveRangesScaleAndTheOthersPassUnchanged)
{
    TNeuroNet net = twoLayers(1);
    EXPECT_EQ(opTypes(modelOf(net)).front(), "Gemm") << "no ranges, no scaling";
    // Only the first input and the second output get an active range. A default TRange is inactive
    // and must leave its value alone.
    net.InputRanges = {TRange{-2, 6}, TRange{}};
    net.OutputRanges = {TRange{}, TRange{10, 30}};
    const onnx::ModelProto model = modelOf(net);
    // Input scaling is five operators before the first Gemm, and output scaling is five after the
    // last one, before the closing Identity.
    EXPECT_EQ(opTypes(model), (std::vector<std::string>{"Mul", "Sub", "Div", "Mul", "Add", "Gemm", "Sigmoid", "Gemm",
                                                         "Sub", "Mul", "Div", "Add", "Mul", "Identity"}));
    const auto values = initializers(model);
    // An inactive input gets 1, 0, 1, 1, 0, so x*1 - 0, /1, *1 + 0 gives back x. For -2..6 the
    // factor 0.5 and min -1 are halves of the bounds, and width 4 is half their difference. Taken
    // with the operators in order, 6 gives 3, then 3 + 1 = 4, 4/4 = 1, 1*2 = 2, 2 - 1 = 1, and -2
    // gives -1.
    EXPECT_EQ(values.at("input_factor"), (std::vector<double>{0.5, 1}));
    EXPECT_EQ(values.at("input_min"), (std::vector<double>{-1, 0}));
    EXPECT_EQ(values.at("input_width"), (std::vector<double>{4, 1}));
    EXPECT_EQ(values.at("input_doubling"), (std::vector<double>{2, 1}));
    EXPECT_EQ(values.at("input_offset"), (std::vector<double>{-1, 0}));
    // The inactive first output gets 0, 1, 1, 0, 1 and passes unchanged. For 10..30, -0.9 goes to
    // (0*5/1.8 + 2.5)*4 = 10, and 0.9 goes to (1.8*5/1.8 + 2.5)*4 = 30.
    EXPECT_EQ(values.at("output_low"), (std::vector<double>{0, -0.9}));
    EXPECT_EQ(values.at("output_width"), (std::vector<double>{1, 5}));
    EXPECT_EQ(values.at("output_span"), (std::vector<double>{1, 1.8}));
    EXPECT_EQ(values.at("output_min"), (std::vector<double>{0, 2.5}));
    EXPECT_EQ(values.at("output_restore"), (std::vector<double>{1, 4}));

    // A one-sided output layer maps its targets inside what it reaches.
    net.Layer(2).Params.Activation = ActivationCode(TActivation::Logistic);
    const auto oneSided = initializers(modelOf(net));
    EXPECT_EQ(oneSided.at("output_low"), (std::vector<double>{0, double(net.TargetInterval().Low)}));
    EXPECT_EQ(oneSided.at("output_span"),
              (std::vector<double>{1, double(net.TargetInterval().High - net.TargetInterval().Low)}));
    EXPECT_EQ(oneSided.at("output_low")[1], 0.05);

    // Without layers the network's outputs are its scaled inputs.
    TNeuroNet empty(2);
    empty.InputRanges = net.InputRanges;
    // The five input operators feed the closing Identity directly.
    EXPECT_EQ(opTypes(modelOf(empty)), (std::vector<std::string>{"Mul", "Sub", "Div", "Mul", "Add", "Identity"}));
}

// The graph of a model of linear layers run on one row, as a runtime runs it:
// each operator in double precision, vectors broadcast along the row.
std::vector<double> runLinearModel(const onnx::ModelProto& model, const std::vector<double>& input)
{
    // Values are held by name as flat vectors: the initializers first, then the row under "input".
    // Each node reads its inputs by name and stores its first output under its name, so every
    // value must be made by an earlier node before it is read.
    std::map<std::string, std::vector<double>> values = initializers(model);
    values["input"] = input;
    for (const onnx::NodeProto& node : model.graph().node()) {
        const std::vector<double>& a = values.at(node.input(0));
        std::vector<double> out;
        if (node.op_type() == "Identity") {
            out = a;
        } else if (node.op_type() == "Gemm") {
            // The weights are read row-major as neurons x inputs, w[i * inputs + j], as transB = 1
            // asks of Gemm. The number of neurons is taken from the bias length.
            const std::vector<double>& w = values.at(node.input(1));
            const std::vector<double>& b = values.at(node.input(2));
            for (std::size_t i = 0; i < b.size(); ++i) {
                double sum = 0;
                for (std::size_t j = 0; j < a.size(); ++j)
                    sum += a[j] * w[i * a.size() + j];
                out.push_back(sum + b[i]);
            }
        } else if (node.op_type() == "Clip") {
            // Each Clip bound is a one-value tensor.
            const double low = values.at(node.input(1)).at(0), high = values.at(node.input(2)).at(0);
            for (double x : a)
                out.push_back(std::clamp(x, low, high));
        } else {
            // Every other node is taken as a binary operator on one row. An operand of one value
            // is repeated across the other, and otherwise the two are paired element by element.
            // Any operator but Add, Sub, Mul or Div fails the test, and is computed as a division
            // meanwhile.
            const std::vector<double>& b = values.at(node.input(1));
            for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
                const double x = a[a.size() == 1 ? 0 : i], y = b[b.size() == 1 ? 0 : i];
                const std::string& op = node.op_type();
                out.push_back(op == "Add" ? x + y : op == "Sub" ? x - y : op == "Mul" ? x * y : x / y);
                EXPECT_TRUE(op == "Add" || op == "Sub" || op == "Mul" || op == "Div") << op;
            }
        }
        values[node.output(0)] = out;
    }
    // The graph's result is read by its name, "output".
    return values.at("output");
}

// A network that standardises its inputs holds their means and deviations as
// ranges, which the model scales by as the program does.
TEST(OnnxExport, AStandardizedNetworkAnswersAsTheProgramDoes)
{
    TNeuroNet net(3);
    TLayerParams params;
    params.Activation = ActivationCode(TActivation::Linear);
    net.AddLayer(2, params);
    // Two neurons of 3 weights each, row by row, as the export stores them.
    net.Layer(1).Weights = {0.5, -1.25, 2, 0.75, 0.3, -0.6};
    net.Layer(1).Bias = {0.1, -0.4};
    net.StandardizedInputs = true;
    net.ResetRanges(3, 2);
    TDatasetRows rows;
    rows.Header.PatternCount = 4;
    rows.Header.InputCount = 3;
    rows.Header.OutputCount = 2;
    // Four patterns of 3 inputs and 2 outputs. The third input is 7 in every pattern, so it has no
    // spread and its range stays inactive, as the asserts check.
    rows.Values = {1, 200, 7, 0, 1, 4, 260, 7, 1, 0, 2, 150, 7, 0, 1, 9, 310, 7, 1, 0};
    SetRangesFromData(net, rows);
    ASSERT_TRUE(net.InputRanges[0].active());
    ASSERT_FALSE(net.InputRanges[2].active());
    const onnx::ModelProto model = modelOf(net);
    // The rows go beyond the data: -3 and 500 lie outside the values seen, and 0 and 7.5 fall
    // where the data held only 7, which the inactive range passes through unscaled.
    for (const std::vector<double>& row : std::vector<std::vector<double>>{{1, 200, 7}, {-3, 500, 0}, {4, 230, 7.5}}) {
        net.SetInputs(3, row.data());
        ASSERT_TRUE(net.Evaluate());
        const std::vector<double> answered = runLinearModel(model, row);
        ASSERT_EQ(answered.size(), net.Outputs.size());
        for (std::size_t j = 0; j < answered.size(); ++j)
            EXPECT_NEAR(answered[j], net.Outputs[j], 1e-12 * std::max(1.0, std::fabs(net.Outputs[j]))) << row[0];
    }
}

// Ranges up to the largest doubles: the program scales them in extended
// precision, and the model, in double, must neither overflow nor drift.
TEST(OnnxExport, ScalingStaysFiniteForRangesNearTheLargestDoubles)
{
    const double top = std::numeric_limits<double>::max();
    TNeuroNet net(5);
    TLayerParams params;
    params.Activation = ActivationCode(TActivation::Linear);
    net.AddLayer(3, params);
    for (std::size_t k = 0; k < net.Layer(1).Weights.size(); ++k)
        net.Layer(1).Weights[k] = 0.05 * double(int(k % 7) - 3);
    net.Layer(1).Bias = {0.1, -0.2, 0.05};
    // -1e308..1e308 and -DBL_MAX..DBL_MAX span more than the largest double, 0..1.7e308 comes near
    // it, and -1.5e308..-1e308 lies wholly below zero. The fifth input has no range.
    net.InputRanges = {TRange{-1e308, 1e308}, TRange{-top, top}, TRange{0, 1.7e308}, TRange{-1.5e308, -1e308},
                       TRange{}};
    // Output ranges: one whose span exceeds DBL_MAX, the whole double range, and a narrow one.
    net.OutputRanges = {TRange{-1e308, 1.6e308}, TRange{-top, top}, TRange{0.25, 0.5}};
    // The rows hit each range's ends and points inside it, and give the unranged input small
    // values, down to -1e-300.
    const std::vector<std::vector<double>> rows = {
        {1e308, top, 1.7e308, -1e308, 0.5},
        {-1e308, -top, 0, -1.5e308, -2},
        {0.3e308, 0.9 * top, 1e308, -1.2e308, 1},
        {0, 0, 0.5e308, -1.25e308, -1e-300},
    };
    const onnx::ModelProto model = modelOf(net);
    for (const std::vector<double>& row : rows) {
        net.SetInputs(5, row.data());
        ASSERT_TRUE(net.Evaluate());
        const std::vector<double> answered = runLinearModel(model, row);
        ASSERT_EQ(answered.size(), net.Outputs.size());
        for (std::size_t j = 0; j < answered.size(); ++j) {
            EXPECT_TRUE(std::isfinite(answered[j])) << row[0] << ", output " << j;
            // The bound is relative to the program's own answer, so at these magnitudes the model
            // must agree to about twelve digits.
            EXPECT_LE(std::fabs(answered[j] - net.Outputs[j]), 1e-12 * std::fabs(net.Outputs[j]))
                << row[0] << ", output " << j << ": " << answered[j] << " vs " << net.Outputs[j];
        }
    }
}

// The last layer's outputs driven across the whole target interval, up to
// next to its ends, where the program's answers come next to the range's
// bounds: an output range of -DBL_MAX..DBL_MAX answers near DBL_MAX there, and
// the model must give that answer, not overflow on the way.
TEST(OnnxExport, OutputScalingStaysFiniteAcrossTheWholeTargetInterval)
{
    const double top = std::numeric_limits<double>::max();
    struct Case {
        TActivation output;
        std::vector<double> ys;
    };
    // The ys come within 1e-7 of the ends of each activation's target interval: -0.9..0.9 for
    // linear and 0.05..0.95 for saturating linear.
    const Case cases[] = {
        {TActivation::Linear, {-0.8999999, -0.8999, -0.89, -0.5, -0.1, 0.1, 0.48, 0.5, 0.7, 0.89, 0.8999, 0.8999999}},
        {TActivation::SaturatingLinear, {0.0500001, 0.06, 0.3, 0.7, 0.9, 0.94, 0.9499999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ActivationCode(c.output));
        TNeuroNet net(1);
        TLayerParams params;
        params.Activation = ActivationCode(c.output);
        // One input fans out to four neurons with weight 1 and bias 0, so each neuron's sum is y
        // itself and every output range is probed at the same point.
        net.AddLayer(4, params);
        net.Layer(1).Weights = {1, 1, 1, 1};
        net.Layer(1).Bias = {0, 0, 0, 0};
        // The four ranges are one with a span above DBL_MAX, the whole double range, 0..DBL_MAX
        // and a narrow one.
        net.OutputRanges = {TRange{-1e308, 1.6e308}, TRange{-top, top}, TRange{0, top}, TRange{0.25, 0.5}};
        const onnx::ModelProto model = modelOf(net);
        for (double y : c.ys) {
            net.SetInputs(1, &y);
            ASSERT_TRUE(net.Evaluate());
            const std::vector<double> answered = runLinearModel(model, {y});
            ASSERT_EQ(answered.size(), net.Outputs.size());
            for (std::size_t j = 0; j < answered.size(); ++j) {
                const TRange& range = net.OutputRanges[j];
                // Near a range's end the answer is itself near a bound, so the allowed error grows
                // with the largest of the answer and the range's bounds.
                const double scale = std::max({std::fabs(net.Outputs[j]), std::fabs(range.Min), std::fabs(range.Max)});
                EXPECT_TRUE(std::isfinite(answered[j])) << "y " << y << ", output " << j;
                EXPECT_LE(std::fabs(answered[j] - net.Outputs[j]), 1e-12 * scale)
                    << "y " << y << ", output " << j << ": " << answered[j] << " vs " << net.Outputs[j];
            }
        }
    }
}

TEST(OnnxExport, AClassifierNamesItsClassesInTheMetadata)
{
    TNeuroNet net = twoLayers(2);
    net.Layer(2).Params.Activation = ActivationCode(TActivation::Softmax);
    // The second name holds a quote, a comma and a non-ASCII letter. The JSON must escape the
    // quote and keep the rest as it is.
    net.ClassNames = {"setosa", "vers\"icolor, \u00e9"};
    const onnx::ModelProto model = modelOf(net);
    // The class names come second, after the version entry.
    ASSERT_EQ(model.metadata_props_size(), 2);
    EXPECT_EQ(model.metadata_props(1).key(), kOnnxClassNamesKey);
    EXPECT_EQ(model.metadata_props(1).value(), "[\"setosa\",\"vers\\\"icolor, \u00e9\"]")
        << "a JSON array, whatever the names hold";
}

TEST(OnnxExport, AFailedWriteSaysWhyAndLeavesNothing)
{
    TempDir dir;
    std::string error;
    // The folder "missing" does not exist, so the file cannot be created.
    EXPECT_FALSE(ExportNetworkAsOnnx(twoLayers(0), dir.file("missing/net.onnx"), error));
    // rfind from position 0 checks that the message starts with that text.
    EXPECT_EQ(error.rfind("Cannot create file", 0), 0u) << error;
    // The failed export leaves no partial file or folder in the directory.
    EXPECT_TRUE(dir.names().empty());
}


// A network whose inputs come from raw columns: a number column, a category
// column, and the inputs that say a cell was missing.
TNeuroNet rawColumnsNet(std::vector<TInputColumn> columns)
{
    // The first layer's width is the encoded width of all the columns, and the encoding is stored
    // on the network, so the export makes raw-column inputs.
    TInputEncoding encoding{std::move(columns)};
    TNeuroNet net(EncodedWidth(encoding));
    net.AddLayer(2, TLayerParams{});
    net.InputEncoding = std::move(encoding);
    return net;
}

TEST(OnnxExport, RawColumnsAreInputsNamedForTheirColumnsEachItsOwn)
{
    // Names that the graph's own values or other columns already have.
    const TNeuroNet net = rawColumnsNet({
        {"output", TColumnKind::Number, {}, 1.5, true},
        {"output", TColumnKind::Category, {"a", "b"}, 1, false},
        {"column1_gap", TColumnKind::Number, {}, 0, false},
        {"input", TColumnKind::Category, {"x"}, 0, true},
    });
    // Each column becomes its own N x 1 input: a double for a number, a string for a category. A
    // taken name gets the next free suffix. The graph's "output" makes the first column output_2
    // and the second output_3, and column1_gap becomes column1_gap_2, while "input" is kept as it
    // is.
    const onnx::ModelProto model = modelOf(net);
    const std::pair<std::string, int> wanted[] = {
        {"output_2", onnx::TensorProto::DOUBLE},
        {"output_3", onnx::TensorProto::STRING},
        {"column1_gap_2", onnx::TensorProto::DOUBLE},
        {"input", onnx::TensorProto::STRING},
    };
    ASSERT_EQ(model.graph().input_size(), 4);
    for (int c = 0; c < 4; ++c) {
        const onnx::ValueInfoProto& input = model.graph().input(c);
        EXPECT_EQ(input.name(), wanted[c].first);
        EXPECT_EQ(input.type().tensor_type().elem_type(), wanted[c].second) << input.name();
        ASSERT_EQ(input.type().tensor_type().shape().dim_size(), 2);
        EXPECT_EQ(input.type().tensor_type().shape().dim(0).dim_param(), "N");
        EXPECT_EQ(input.type().tensor_type().shape().dim(1).dim_value(), 1);
    }
    // Every column's input must be read by some node, so none is left out of the computation.
    std::set<std::string> used;
    for (const onnx::NodeProto& node : model.graph().node())
        used.insert(node.input().begin(), node.input().end());
    for (const auto& [name, type] : wanted)
        EXPECT_TRUE(used.count(name)) << name << " feeds no node";

    // A category column brings in the ML operator set alongside the default one.
    std::map<std::string, std::int64_t> opsets;
    for (const onnx::OperatorSetIdProto& opset : model.opset_import())
        opsets[opset.domain()] = opset.version();
    EXPECT_EQ(opsets, (std::map<std::string, std::int64_t>{{"", kOnnxOpsetVersion}, {kOnnxMlDomain, kOnnxMlOpsetVersion}}));
    EXPECT_EQ(modelOf(twoLayers(0)).opset_import_size(), 1) << "a network of numbers imports the default set alone";
}

// A category that reads as a gap is one, as the program reads it, and the
// look-up holds each text once, as the runtime requires.
TEST(OnnxExport, ACategoryColumnLooksUpEachTextOnceAGapInEveryCase)
{
    // "NA" is listed as a category, but as a gap text it must map to -2 like the other gaps.
    const TNeuroNet net = rawColumnsNet({{"colour", TColumnKind::Category, {"NA", "blue", "red"}, 2, false}});
    const onnx::ModelProto model = modelOf(net);
    const auto lookUp = std::find_if(model.graph().node().begin(), model.graph().node().end(),
                                     [](const onnx::NodeProto& node) { return node.op_type() == "LabelEncoder"; });
    ASSERT_NE(lookUp, model.graph().node().end());
    EXPECT_EQ(lookUp->domain(), kOnnxMlDomain);
    std::map<std::string, std::vector<std::string>> strings;
    std::map<std::string, std::vector<std::int64_t>> ints;
    // Each attribute is gathered both as a string list and as an integer list, and only the
    // matching one fills.
    for (const onnx::AttributeProto& attribute : lookUp->attribute()) {
        strings[attribute.name()].assign(attribute.strings().begin(), attribute.strings().end());
        ints[attribute.name()].assign(attribute.ints().begin(), attribute.ints().end());
        // default_int64 is a single integer, held in i rather than in ints.
        if (attribute.name() == "default_int64")
            ints[attribute.name()] = {attribute.i()};
    }
    const std::vector<std::string>& keys = strings["keys_strings"];
    const std::vector<std::int64_t>& places = ints["values_int64s"];
    ASSERT_EQ(keys.size(), places.size());
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "a text looked up twice";
    std::map<std::string, std::int64_t> placeOf;
    for (std::size_t k = 0; k < keys.size(); ++k)
        placeOf[keys[k]] = places[k];
    for (const std::string text : {"", "NA", "na", "nA", "N/a", "NaN", "nan", "NULL", "nUlL", "?"})
        EXPECT_EQ(placeOf.at(text), -2) << "'" << text << "' is a gap";
    // Categories map to their place in the list: blue 1 and red 2. The 0 of "NA" is never given,
    // since that text reads as a gap.
    EXPECT_EQ(placeOf.at("blue"), 1);
    EXPECT_EQ(placeOf.at("red"), 2);
    // Each gap text appears in every letter case, 2^letters forms: NA and N/A give 4 each, NaN 8
    // and NULL 16, and the empty text and "?" one each. With blue and red that makes 36 keys.
    EXPECT_EQ(keys.size(), 2u + 1 + 4 + 4 + 8 + 16 + 1) << "the categories and the gap texts in every case";
    EXPECT_EQ(ints["default_int64"], std::vector<std::int64_t>{-1}) << "a text of no category";
}

}  // namespace
