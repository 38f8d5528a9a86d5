#pragma once

#include <cstdint>
#include <string>

class TNeuroNet;

// A network written as one ONNX model, so that any ONNX runtime computes
// what TNeuroNet::SetInputs followed by Evaluate computes: the input scaling,
// every layer as a Gemm with its activation, and the output scaling back to
// the data's units. The model takes "input", a batch of rows of the network's
// inputs, and gives "output", one row of outputs for each; the batch size is
// left open ("N").
//
// The model is IR version 8 with the default operator set at version 17: the
// newest both Debian's onnx package (1.12) and current ONNX runtimes accept.
inline constexpr std::int64_t kOnnxIrVersion = 8;
inline constexpr std::int64_t kOnnxOpsetVersion = 17;

// A network that takes raw columns (an input encoding) takes one input per
// column instead of "input": a double [N, 1] for a column of numbers, NaN
// for a gap, and a string [N, 1] for a column of categories. Its categories
// are looked up with the LabelEncoder of the ai.onnx.ml operator set, which
// such a model imports besides the default one.
inline constexpr const char* kOnnxMlDomain = "ai.onnx.ml";
inline constexpr std::int64_t kOnnxMlOpsetVersion = 2;

// The model's metadata keys: the program's version, and the class names
// (a JSON array, one name per output) when the network classifies.
inline constexpr const char* kOnnxVersionKey = "corvalith_version";
inline constexpr const char* kOnnxClassNamesKey = "class_names";

// The serialized model.
std::string OnnxModelBytes(const TNeuroNet& net);

// Why net cannot be a faithful model: a category that is not UTF-8 text,
// which the model's strings could not hold apart from another; empty when
// it can.
std::string OnnxExportProblem(const TNeuroNet& net);

// Writes the model for net to fileName through a temporary file, as saves
// do. On failure returns false with the reason in error, and whatever file
// was there is left as it was.
bool ExportNetworkAsOnnx(const TNeuroNet& net, const std::string& fileName, std::string& error);
