#include "files/OnnxExport.h"

#include <cmath>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/InputEncoding.h"
#include "engine/Network.h"
#include "files/FileAccess.h"
#include "onnx/onnx.pb.h"

namespace {

constexpr const char* kPlainDoc = "A multilayer perceptron: input is a batch of rows of the network's inputs in the "
                                  "data's units, output the network's outputs for each row in the same units.";
constexpr const char* kRawColumnsDoc =
    "A multilayer perceptron on raw columns: one input per column, named after it, a batch of one value per row: "
    "a number column's doubles, NaN for a gap; a category column's texts, matched byte for byte, a gap being "
    "\"\", NA, N/A, nan, null or ? in any case, with no blanks around them. A gap takes the fill learned in "
    "training (the mean, the most frequent category); a category the network does not know makes its column's "
    "inputs all 0. Output is the network's outputs for each row in the data's units.";

// Every tensor is double. The engine stores weights, ranges and outputs as
// double and sums in extended precision, so a float model would differ from
// it by about 1e-7; onnxruntime's CPU kernels take double for every operator
// used here, and the model then matches the engine to about 1e-15.
constexpr auto kTensorType = onnx::TensorProto::DOUBLE;

// The nodes and initializers of one graph. A constant that several nodes use
// (the Clip bounds) is made once.
class TGraphBuilder {
public:
    explicit TGraphBuilder(onnx::GraphProto& graph) : graph_(graph) {}

    // An initializer: a vector, or a scalar when values has one element and
    // asScalar is set.
    std::string Constant(const std::string& name, std::span<const double> values, bool asScalar = false)
    {
        if (!made_.insert(name).second)
            return name;
        onnx::TensorProto& tensor = *graph_.add_initializer();
        tensor.set_name(name);
        tensor.set_data_type(kTensorType);
        if (!asScalar)
            tensor.add_dims(std::int64_t(values.size()));
        tensor.mutable_double_data()->Add(values.begin(), values.end());
        return name;
    }

    std::string Scalar(const std::string& name, double value) { return Constant(name, std::span(&value, 1), true); }

    // An int64 initializer: a vector, or a scalar when asScalar is set.
    std::string Int64Constant(const std::string& name, std::span<const std::int64_t> values, bool asScalar = false)
    {
        if (!made_.insert(name).second)
            return name;
        onnx::TensorProto& tensor = *graph_.add_initializer();
        tensor.set_name(name);
        tensor.set_data_type(onnx::TensorProto::INT64);
        if (!asScalar)
            tensor.add_dims(std::int64_t(values.size()));
        tensor.mutable_int64_data()->Add(values.begin(), values.end());
        return name;
    }

    std::string Int64Scalar(const std::string& name, std::int64_t value)
    {
        return Int64Constant(name, std::span(&value, 1), true);
    }

    // A neurons x inputs matrix, row-major as the layer keeps it.
    std::string Matrix(const std::string& name, const TLayer& layer)
    {
        onnx::TensorProto& tensor = *graph_.add_initializer();
        tensor.set_name(name);
        tensor.set_data_type(kTensorType);
        tensor.add_dims(layer.NeuronCount());
        tensor.add_dims(layer.InputCount());
        tensor.mutable_double_data()->Add(layer.Weights.begin(), layer.Weights.end());
        return name;
    }

    // A node of the default domain whose one output is named output.
    onnx::NodeProto& Node(const std::string& op, std::vector<std::string> inputs, const std::string& output)
    {
        onnx::NodeProto& node = *graph_.add_node();
        node.set_op_type(op);
        node.set_name(output);
        for (std::string& input : inputs)
            node.add_input(std::move(input));
        node.add_output(output);
        return node;
    }

    std::string Apply(const std::string& op, std::vector<std::string> inputs, const std::string& output)
    {
        Node(op, std::move(inputs), output);
        return output;
    }

private:
    onnx::GraphProto& graph_;
    std::set<std::string> made_;
};

void addIntAttribute(onnx::NodeProto& node, const std::string& name, std::int64_t value)
{
    onnx::AttributeProto& attribute = *node.add_attribute();
    attribute.set_name(name);
    attribute.set_type(onnx::AttributeProto::INT);
    attribute.set_i(value);
}

// A tensor of rows of width values, double unless said otherwise; the batch
// dimension is open.
void describeRows(onnx::ValueInfoProto& info, const std::string& name, int width,
                  onnx::TensorProto::DataType type = kTensorType)
{
    info.set_name(name);
    onnx::TypeProto_Tensor& tensor = *info.mutable_type()->mutable_tensor_type();
    tensor.set_elem_type(type);
    tensor.mutable_shape()->add_dim()->set_dim_param("N");
    tensor.mutable_shape()->add_dim()->set_dim_value(width);
}

bool takesRawColumns(const TNeuroNet& net)
{
    return !net.InputEncoding.Empty() && EncodedWidth(net.InputEncoding) == net.InputCount();
}

// Text for a name the model holds: protobuf's readers take only UTF-8, so a
// byte that is not is replaced, as the class names' are.
std::string utf8Text(const std::string& text)
{
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

void addStringsAttribute(onnx::NodeProto& node, const std::string& name, const std::vector<std::string>& values)
{
    onnx::AttributeProto& attribute = *node.add_attribute();
    attribute.set_name(name);
    attribute.set_type(onnx::AttributeProto::STRINGS);
    for (const std::string& value : values)
        attribute.add_strings(value);
}

void addIntsAttribute(onnx::NodeProto& node, const std::string& name, const std::vector<std::int64_t>& values)
{
    onnx::AttributeProto& attribute = *node.add_attribute();
    attribute.set_name(name);
    attribute.set_type(onnx::AttributeProto::INTS);
    for (std::int64_t value : values)
        attribute.add_ints(value);
}

// Where a category's text leads: the gap texts, in every mix of cases, to
// kGapPlace; a category to its place; anything else to kUnknownPlace.
constexpr std::int64_t kGapPlace = -2;
constexpr std::int64_t kUnknownPlace = -1;

std::vector<std::string> gapTextsInEveryCase()
{
    std::vector<std::string> texts;
    for (const std::string lower : {"", "na", "n/a", "nan", "null", "?"}) {
        std::vector<std::string> cased = {""};
        for (char c : lower) {
            std::vector<std::string> next;
            for (const std::string& head : cased) {
                next.push_back(head + c);
                if (c >= 'a' && c <= 'z')
                    next.push_back(head + char(c - 'a' + 'A'));
            }
            cased = std::move(next);
        }
        texts.insert(texts.end(), cased.begin(), cased.end());
    }
    return texts;
}

// A category column's text as the place of its one input that is 1: the
// fill's for a gap, none (every input 0) for a text the column does not know.
std::vector<std::string> encodeCategory(TGraphBuilder& builder, const TInputColumn& column, const std::string& input,
                                        const std::string& prefix)
{
    std::vector<std::string> keys = gapTextsInEveryCase();
    std::vector<std::int64_t> places(keys.size(), kGapPlace);
    std::set<std::string> known(keys.begin(), keys.end());
    for (std::size_t k = 0; k < column.Categories.size(); ++k) {
        std::string key = utf8Text(column.Categories[k]);
        if (known.insert(key).second) {
            keys.push_back(std::move(key));
            places.push_back(std::int64_t(k));
        }
    }
    onnx::NodeProto& lookUp = builder.Node("LabelEncoder", {input}, prefix + "place");
    lookUp.set_domain(kOnnxMlDomain);
    addStringsAttribute(lookUp, "keys_strings", keys);
    addIntsAttribute(lookUp, "values_int64s", places);
    addIntAttribute(lookUp, "default_int64", kUnknownPlace);
    const std::string gap = builder.Apply("Equal", {prefix + "place", builder.Int64Scalar("gap_place", kGapPlace)},
                                          prefix + "gap");
    const std::string filled = builder.Apply(
        "Where", {gap, builder.Int64Scalar(prefix + "fill", std::int64_t(column.Fill)), prefix + "place"},
        prefix + "filled");
    std::vector<std::int64_t> each(column.Categories.size());
    for (std::size_t k = 0; k < each.size(); ++k)
        each[k] = std::int64_t(k);
    const std::string hot = builder.Apply("Equal", {filled, builder.Int64Constant(prefix + "categories", each)},
                                          prefix + "is_category");
    onnx::NodeProto& cast = builder.Node("Cast", {hot}, prefix + "one_hot");
    addIntAttribute(cast, "to", kTensorType);
    return {prefix + "one_hot", gap};
}

// A number column's value, its gap (not a number) replaced by the fill.
std::vector<std::string> encodeNumber(TGraphBuilder& builder, const TInputColumn& column, const std::string& input,
                                      const std::string& prefix)
{
    const std::string gap = builder.Apply("IsNaN", {input}, prefix + "gap");
    const std::string filled =
        builder.Apply("Where", {gap, builder.Scalar(prefix + "fill", column.Fill), input}, prefix + "filled");
    return {filled, gap};
}

// The raw columns as the network's inputs, side by side in one tensor, as
// EncodeRow and FillGaps make them.
std::string encodeColumns(TGraphBuilder& builder, const TInputEncoding& encoding,
                          const std::vector<std::string>& inputs)
{
    std::vector<std::string> parts;
    for (std::size_t c = 0; c < encoding.Columns.size(); ++c) {
        const TInputColumn& column = encoding.Columns[c];
        const std::string prefix = "column" + std::to_string(c + 1) + "_";
        const std::vector<std::string> made = column.Kind == TColumnKind::Category
                                                  ? encodeCategory(builder, column, inputs[c], prefix)
                                                  : encodeNumber(builder, column, inputs[c], prefix);
        parts.push_back(made[0]);
        if (column.Indicator) {
            onnx::NodeProto& cast = builder.Node("Cast", {made[1]}, prefix + "missing");
            addIntAttribute(cast, "to", kTensorType);
            parts.push_back(prefix + "missing");
        }
    }
    onnx::NodeProto& concat = builder.Node("Concat", parts, "inputs_encoded");
    addIntAttribute(concat, "axis", 1);
    return "inputs_encoded";
}

// Every name the graph gives a value.
std::set<std::string> valueNames(const onnx::GraphProto& graph)
{
    std::set<std::string> names;
    for (const onnx::TensorProto& tensor : graph.initializer())
        names.insert(tensor.name());
    for (const onnx::NodeProto& node : graph.node())
        for (const std::string& output : node.output())
            names.insert(output);
    return names;
}

// The inputs take their columns' names; one that another input or a value
// of the graph already has gets "_2", "_3", ... until it is its own.
void nameRawInputs(onnx::GraphProto& graph, const TInputEncoding& encoding, const std::vector<std::string>& provisional)
{
    std::set<std::string> taken = valueNames(graph);
    for (std::size_t c = 0; c < encoding.Columns.size(); ++c) {
        const std::string base = utf8Text(encoding.Columns[c].Name.empty() ? "x" + std::to_string(c + 1)
                                                                            : encoding.Columns[c].Name);
        std::string name = base;
        for (int k = 2; taken.count(name); ++k)
            name = base + "_" + std::to_string(k);
        taken.insert(name);
        for (onnx::NodeProto& node : *graph.mutable_node())
            for (std::string& input : *node.mutable_input())
                if (input == provisional[c])
                    input = name;
        const bool category = encoding.Columns[c].Kind == TColumnKind::Category;
        describeRows(*graph.add_input(), name, 1, category ? onnx::TensorProto::STRING : kTensorType);
    }
}

bool scalesInputs(const TNeuroNet& net)
{
    if (net.InputRanges.size() != net.Inputs.size())
        return false;
    for (const TRange& range : net.InputRanges)
        if (range.active())
            return true;
    return false;
}

bool scalesOutputs(const TNeuroNet& net)
{
    if (net.LayerCount() == 0 || net.OutputRanges.size() != net.Outputs.size())
        return false;
    for (const TRange& range : net.OutputRanges)
        if (range.active())
            return true;
    return false;
}

// The factor a range's arithmetic runs at: one half for a range with a bound
// beyond 1 in size, so that no difference of a bound and a value overflows
// even for bounds near the largest doubles (where the program's extended
// precision does not overflow either); 1 otherwise, so that no bound below 1
// loses a bit of a subnormal. Halving is exact for every other double, so
// where nothing overflows both give the bits of the plain formula.
double workingFactor(const TRange& range)
{
    return std::fabs(range.Min) > 1 || std::fabs(range.Max) > 1 ? 0.5 : 1.0;
}

// ScaledInput's ((x - Min) * 2) / (Max - Min) - 1 as ((x*f - Min*f) /
// (Max*f - Min*f)) * 2 - 1, f from workingFactor. An input without an active
// range gets f 1, Min 0, width 1, factor 1 and no -1, which leave it exactly
// as it was.
std::string scaleInputs(TGraphBuilder& builder, const TNeuroNet& net, const std::string& x)
{
    std::vector<double> factors, mins, widths, doublings, offsets;
    for (const TRange& range : net.InputRanges) {
        const bool active = range.active();
        const double f = active ? workingFactor(range) : 1.0;
        factors.push_back(f);
        mins.push_back(active ? range.Min * f : 0.0);
        widths.push_back(active ? range.Max * f - range.Min * f : 1.0);
        doublings.push_back(active ? 2.0 : 1.0);
        offsets.push_back(active ? -1.0 : 0.0);
    }
    std::string v = builder.Apply("Mul", {x, builder.Constant("input_factor", factors)}, "input_reduced");
    v = builder.Apply("Sub", {v, builder.Constant("input_min", mins)}, "input_shifted");
    v = builder.Apply("Div", {v, builder.Constant("input_width", widths)}, "input_divided");
    v = builder.Apply("Mul", {v, builder.Constant("input_doubling", doublings)}, "input_doubled");
    return builder.Apply("Add", {v, builder.Constant("input_offset", offsets)}, "input_scaled");
}

// On the output side the width is multiplied by y - Low, which reaches the
// span (up to 1.8) before the division brings it back: a quarter keeps that
// product below the largest double wherever the answer itself is finite.
double outputWorkingFactor(const TRange& range)
{
    return workingFactor(range) * workingFactor(range);
}

// ScaledOutput's ((Max - Min) * (y - Low)) / (High - Low) + Min as
// (((Max*f - Min*f) * (y - Low)) / (High - Low) + Min*f) / f, Low and High
// being where the network maps its targets, f from outputWorkingFactor. An
// output without an active range gets f 1, Low 0, width 1, span 1 and Min 0,
// which leave it exactly as it was.
std::string scaleOutputs(TGraphBuilder& builder, const TNeuroNet& net, const std::string& y)
{
    const TTargetInterval interval = net.TargetInterval();
    const double low = static_cast<double>(interval.Low);
    const double span = static_cast<double>(interval.High - interval.Low);
    std::vector<double> lows, widths, spans, mins, restores;
    for (const TRange& range : net.OutputRanges) {
        const bool active = range.active();
        const double f = active ? outputWorkingFactor(range) : 1.0;
        lows.push_back(active ? low : 0.0);
        widths.push_back(active ? range.Max * f - range.Min * f : 1.0);
        spans.push_back(active ? span : 1.0);
        mins.push_back(active ? range.Min * f : 0.0);
        restores.push_back(1.0 / f);
    }
    std::string v = builder.Apply("Sub", {y, builder.Constant("output_low", lows)}, "output_shifted");
    v = builder.Apply("Mul", {builder.Constant("output_width", widths), v}, "output_stretched");
    v = builder.Apply("Div", {v, builder.Constant("output_span", spans)}, "output_divided");
    v = builder.Apply("Add", {v, builder.Constant("output_min", mins)}, "output_moved");
    return builder.Apply("Mul", {v, builder.Constant("output_restore", restores)}, "output_scaled");
}

// The activation as ONNX operators applied to x; linear, and a code of no
// known function (which computes as linear), add nothing.
std::string activate(TGraphBuilder& builder, TActivation activation, const std::string& x, const std::string& output)
{
    switch (activation) {
    case TActivation::Logistic: return builder.Apply("Sigmoid", {x}, output);
    case TActivation::Tanh: return builder.Apply("Tanh", {x}, output);
    case TActivation::Sine: return builder.Apply("Sin", {x}, output);
    case TActivation::SaturatingLinear:
        return builder.Apply("Clip", {x, builder.Scalar("zero", 0.0), builder.Scalar("one", 1.0)}, output);
    case TActivation::SymmetricSaturatingLinear:
        return builder.Apply("Clip", {x, builder.Scalar("minus_one", -1.0), builder.Scalar("one", 1.0)}, output);
    case TActivation::PositiveLinear: return builder.Apply("Relu", {x}, output);
    case TActivation::Softmax: {
        // Over each row's neurons: the layer's outputs are e^(z_i - max z) / sum_j e^(z_j - max z).
        onnx::NodeProto& node = builder.Node("Softmax", {x}, output);
        addIntAttribute(node, "axis", -1);
        return output;
    }
    default: return x;
    }
}

std::string addLayer(TGraphBuilder& builder, const TLayer& layer, int k, const std::string& x)
{
    const std::string prefix = "layer" + std::to_string(k);
    // Gemm computes x * W^T + b: the layer keeps W as neurons x inputs.
    onnx::NodeProto& gemm = builder.Node(
        "Gemm", {x, builder.Matrix(prefix + "_weights", layer), builder.Constant(prefix + "_bias", layer.Bias)},
        prefix + "_sum");
    addIntAttribute(gemm, "transB", 1);
    return activate(builder, ActivationOf(layer.Params), prefix + "_sum", prefix + "_output");
}

void addMetadata(onnx::ModelProto& model, const char* key, const std::string& value)
{
    onnx::StringStringEntryProto& entry = *model.add_metadata_props();
    entry.set_key(key);
    entry.set_value(value);
}

void buildGraph(onnx::GraphProto& graph, const TNeuroNet& net)
{
    graph.set_name("network");
    const bool raw = takesRawColumns(net);
    // Until every value has its name, a raw column's input goes by one that
    // no name of the graph can be: it holds a control character.
    std::vector<std::string> provisional;
    for (std::size_t c = 0; raw && c < net.InputEncoding.Columns.size(); ++c)
        provisional.push_back("\x01" + std::to_string(c));
    if (!raw)
        describeRows(*graph.add_input(), "input", net.InputCount());
    TGraphBuilder builder(graph);
    std::string v = raw ? encodeColumns(builder, net.InputEncoding, provisional) : "input";
    if (scalesInputs(net))
        v = scaleInputs(builder, net, v);
    for (int k = 1; k <= net.LayerCount(); ++k)
        v = addLayer(builder, net.Layer(k), k, v);
    if (scalesOutputs(net))
        v = scaleOutputs(builder, net, v);
    builder.Apply("Identity", {v}, "output");
    describeRows(*graph.add_output(), "output", net.OutputCount());
    if (raw)
        nameRawInputs(graph, net.InputEncoding, provisional);
}

}  // namespace

std::string OnnxExportProblem(const TNeuroNet& net)
{
    if (!takesRawColumns(net))
        return {};
    for (const TInputColumn& column : net.InputEncoding.Columns)
        for (const std::string& category : column.Categories)
            if (utf8Text(category) != category)
                return "the category '" + utf8Text(category) + "' of the column '" + utf8Text(column.Name)
                       + "' is not UTF-8 text, and an ONNX model's texts must be: write the data as UTF-8";
    return {};
}

std::string OnnxModelBytes(const TNeuroNet& net)
{
    onnx::ModelProto model;
    model.set_ir_version(kOnnxIrVersion);
    model.add_opset_import()->set_version(kOnnxOpsetVersion);
    if (takesRawColumns(net)) {
        onnx::OperatorSetIdProto& ml = *model.add_opset_import();
        ml.set_domain(kOnnxMlDomain);
        ml.set_version(kOnnxMlOpsetVersion);
    }
    model.set_producer_name("Corvalith");
    model.set_producer_version(CORVALITH_VERSION);
    model.set_doc_string(takesRawColumns(net) ? kRawColumnsDoc : kPlainDoc);
    addMetadata(model, kOnnxVersionKey, CORVALITH_VERSION);
    // Labels read from text in another encoding than UTF-8 keep their place,
    // their stray bytes replaced, rather than failing the export.
    if (!net.ClassNames.empty())
        addMetadata(model, kOnnxClassNamesKey,
                    nlohmann::json(net.ClassNames).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    buildGraph(*model.mutable_graph(), net);
    return model.SerializeAsString();
}

bool ExportNetworkAsOnnx(const TNeuroNet& net, const std::string& fileName, std::string& error)
{
    error = OnnxExportProblem(net);
    if (!error.empty())
        return false;
    const std::string bytes = OnnxModelBytes(net);
    return WriteFileAtomically(fileName, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                               error);
}
