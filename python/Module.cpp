// The module _corvalith: networks and training runs of the core for Python,
// numpy arrays in and out. The estimators of the package corvalith are built
// on it; what they train is what corvalith-cli new and train make.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "data/Matrix.h"
#include "engine/Errors.h"
#include "engine/NetworkShape.h"
#include "engine/Workspace.h"
#include "files/DatasetFile.h"
#include "files/NetFile.h"
#include "files/TextDataset.h"
#include "training/FitArrays.h"
#include "training/Replay.h"

namespace py = pybind11;

namespace {

using TArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

struct TNetwork {
    std::unique_ptr<TNeuroNet> Net;
};

[[noreturn]] void refuse(const std::string& reason)
{
    throw py::value_error(reason);
}

// A 2-D array of finite numbers with at least one row; name says which in
// the message.
void requireTable(const TArray& array, const char* name)
{
    if (array.ndim() != 2)
        refuse(std::string(name) + " must be a 2-D array, not " + std::to_string(array.ndim()) + "-D");
    if (array.shape(0) < 1)
        refuse(std::string(name) + " holds no rows");
    const double* values = array.data();
    const std::size_t count = std::size_t(array.size());
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            refuse(std::string(name) + " holds NaN or infinity");
}

TMatrix matrixOf(const TArray& array)
{
    const int rows = int(array.shape(0)), cols = int(array.shape(1));
    TMatrix matrix(rows, cols);
    const double* values = array.data();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            matrix.SetItem(r, c, values[std::size_t(r) * std::size_t(cols) + std::size_t(c)]);
    return matrix;
}

// A file that is not there raises FileNotFoundError, as Python's own readers do.
void requireFile(const std::string& path)
{
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        errno = ENOENT;
        PyErr_SetFromErrnoWithFilename(PyExc_FileNotFoundError, path.c_str());
        throw py::error_already_set();
    }
}

py::array_t<double> arrayOf(const TMatrix& matrix)
{
    py::array_t<double> array({py::ssize_t(matrix.Rows()), py::ssize_t(matrix.Cols())});
    double* values = array.mutable_data();
    for (int r = 0; r < matrix.Rows(); ++r)
        for (int c = 0; c < matrix.Cols(); ++c)
            *values++ = static_cast<double>(matrix.GetItem(r, c));
    return array;
}

TNetwork load(const std::string& path)
{
    requireFile(path);
    std::unique_ptr<TNeuroNet> net;
    if (!ReadNetFile(path, net))
        refuse(path + ": not a network file this program can read");
    return {std::move(net)};
}

void save(const TNetwork& network, const std::string& path)
{
    std::string error;
    if (!WriteNetFile(*network.Net, path, error))
        throw py::value_error(error);
}

py::bytes bytesOf(const TNetwork& network)
{
    const std::vector<std::uint8_t> bytes = EncodeNetFile(*network.Net);
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TNetwork fromBytes(const py::bytes& bytes)
{
    const std::string text = bytes;
    std::unique_ptr<TNeuroNet> net
        = DecodeNetFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!net)
        refuse("not the bytes of a network file");
    return {std::move(net)};
}

// Rows first to last into out; the first row that fails, with its reason,
// ends the block.
struct TBlockFailure {
    py::ssize_t Row = -1;
    std::string Reason;
};

TBlockFailure predictBlock(const TNeuroNet& net, const double* in, double* out, py::ssize_t first, py::ssize_t last)
{
    const std::size_t width = std::size_t(net.InputCount()), outputs = std::size_t(net.OutputCount());
    TWorkspace workspace(net);
    for (py::ssize_t p = first; p < last; ++p) {
        try {
            if (!EvaluateInto(net, std::span(in + std::size_t(p) * width, width), workspace))
                return {p, "the network's outputs leave the range of a double"};
        } catch (const std::exception& error) {
            return {p, error.what()};
        }
        std::copy(workspace.Outputs.begin(), workspace.Outputs.end(), out + std::size_t(p) * outputs);
    }
    return {};
}

// Each pattern evaluated as corvalith-cli evaluate does it, in extended
// precision, reading the array where it lies. Rows are independent, so
// blocks of them on threads of their own give the same bits as one thread.
py::array_t<double> predict(const TNetwork& network, const TArray& inputs, int threads)
{
    const TNeuroNet& net = *network.Net;
    requireTable(inputs, "X");
    if (inputs.shape(1) != net.InputCount())
        refuse("X has " + std::to_string(inputs.shape(1)) + " features, the network takes "
               + std::to_string(net.InputCount()));
    if (threads < 0)
        refuse("threads must be 0 (one per core) or more, not " + std::to_string(threads));
    const py::ssize_t rows = inputs.shape(0);
    py::array_t<double> result({rows, py::ssize_t(net.OutputCount())});
    double* out = result.mutable_data();
    const double* in = inputs.data();
    constexpr py::ssize_t kRowsPerThread = 2048;
    const py::ssize_t cores = threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    const py::ssize_t blocks = std::clamp<py::ssize_t>(rows / kRowsPerThread, 1, cores);
    std::vector<TBlockFailure> failures(std::size_t(blocks), TBlockFailure{});
    {
        py::gil_scoped_release released;
        std::vector<std::thread> helpers;
        const auto range = [&](py::ssize_t b) { return std::pair(rows * b / blocks, rows * (b + 1) / blocks); };
        for (py::ssize_t b = 1; b < blocks; ++b)
            helpers.emplace_back([&, b] {
                const auto [first, last] = range(b);
                failures[std::size_t(b)] = predictBlock(net, in, out, first, last);
            });
        const auto [first, last] = range(0);
        failures[0] = predictBlock(net, in, out, first, last);
        for (std::thread& helper : helpers)
            helper.join();
    }
    for (const TBlockFailure& failure : failures)
        if (failure.Row >= 0)
            refuse("row " + std::to_string(failure.Row) + ": " + failure.Reason);
    return result;
}

py::tuple train(const TArray& inputs, const TArray& targets, const std::vector<int>& hidden,
                const std::string& hiddenActivation, const std::string& outputActivation,
                const std::string& inputScaling, std::uint32_t seed, int algorithm, std::optional<int> maxIterations,
                std::optional<double> weightDecay, std::optional<double> validationPercent, int threads,
                const std::vector<std::string>& classNames)
{
    requireTable(inputs, "X");
    requireTable(targets, "y");
    if (inputs.shape(0) != targets.shape(0))
        refuse("X has " + std::to_string(inputs.shape(0)) + " rows and y " + std::to_string(targets.shape(0)));
    TFitRequest request;
    request.Shape.Sizes.push_back(int(inputs.shape(1)));
    request.Shape.Sizes.insert(request.Shape.Sizes.end(), hidden.begin(), hidden.end());
    request.Shape.Sizes.push_back(int(targets.shape(1)));
    const std::optional<TActivation> hiddenFunction = ActivationFromName(hiddenActivation);
    const std::optional<TActivation> outputFunction = ActivationFromName(outputActivation);
    const std::optional<TInputScaling> scaling = InputScalingFromName(inputScaling);
    if (!hiddenFunction)
        refuse("activation " + hiddenActivation + ": the activations are linear, logistic, tanh, sine, satlin, "
               "symsatlin and relu");
    if (!outputFunction)
        refuse("output activation " + outputActivation + ": the activations are linear, logistic, tanh, sine, "
               "satlin, symsatlin, relu and softmax");
    if (!scaling)
        refuse("input_scaling " + inputScaling + ": the scalings are standard and range");
    request.Shape.Hidden = *hiddenFunction;
    request.Shape.Output = *outputFunction;
    request.Shape.InputScaling = *scaling;
    request.Seed = seed;
    const std::optional<TAlgorithm> code = AlgorithmFromCode(algorithm);
    if (!code)
        refuse("algorithm " + std::to_string(algorithm) + ": the codes are 1 to 5");
    request.Algorithm = *code;
    request.MaxIterations = maxIterations;
    request.WeightDecay = weightDecay;
    request.ValidationPercent = validationPercent;
    request.Threads = threads;
    request.ClassNames = classNames;
    const TMatrix in = matrixOf(inputs), out = matrixOf(targets);
    TFitResult fitted;
    std::string failure;
    {
        py::gil_scoped_release released;
        try {
            fitted = FitArrays(request, in, out);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!failure.empty())
        refuse(failure);
    const py::bytes start(reinterpret_cast<const char*>(fitted.StartBytes.data()), fitted.StartBytes.size());
    return py::make_tuple(TNetwork{std::move(fitted.Net)}, fitted.RecordJson, start);
}

void writeDataset(const std::string& path, const TArray& inputs, const TArray& targets,
                  const std::vector<std::string>& classNames)
{
    requireTable(inputs, "X");
    requireTable(targets, "y");
    if (inputs.shape(0) != targets.shape(0))
        refuse("X has " + std::to_string(inputs.shape(0)) + " rows and y " + std::to_string(targets.shape(0)));
    std::string error;
    if (!WriteDatasetFile(path, matrixOf(inputs), matrixOf(targets), error, classNames))
        throw py::value_error(error);
}

// A dataset as train reads it: a dataset file, or delimited text whose last
// column of class labels, or whose last outputs columns, are the targets.
py::tuple readDataset(const std::string& path, bool classes, bool skipBadRows, int outputs)
{
    requireFile(path);
    TMatrix inputs, targets;
    std::vector<std::string> classNames;
    std::string error;
    if (IsDatasetFile(path)) {
        if (classes || skipBadRows)
            refuse(std::string(classes ? "classes" : "skip_bad_rows") + " reads CSV text: " + path
                   + " is a dataset file (.nld)");
        if (ReadDatasetFile(path, inputs, targets, error, &classNames) != DatasetReadResult::Loaded)
            refuse(error);
    } else {
        TTextTable table;
        if (!ReadTextTable(path, table, error, skipBadRows ? TBadLines::Skip : TBadLines::Refuse, 2,
                           classes ? TLastColumn::Labels : TLastColumn::ByContent))
            refuse(error);
        if (outputs < 1 || outputs >= table.ColumnCount)
            refuse(path + ": outputs must be between 1 and " + std::to_string(table.ColumnCount - 1) + " for its "
                   + std::to_string(table.ColumnCount) + " columns");
        if (!SplitTextTable(table, outputs, inputs, targets, classNames, error))
            refuse(path + ": " + error);
    }
    return py::make_tuple(arrayOf(inputs), arrayOf(targets), classNames);
}

bool replay(const std::string& recordText, const std::string& recordName, const TReplayInput& network,
            const TReplayInput& data, const TReplayInput& validationFile, const TReplayInput& testFile, int threads)
{
    TRunRecord recorded;
    std::string reason;
    if (!ParseRunRecord(recordText, recorded, reason))
        refuse(recordName + ": " + reason);
    TReplayOutcome outcome;
    std::string failure;
    {
        py::gil_scoped_release released;
        try {
            outcome = ReplayRun(recorded, recordName, network, data, validationFile, testFile, threads);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!failure.empty())
        refuse(failure);
    return outcome.Reproduced;
}

TReplayInput replayInput(const std::string& name, const py::bytes& bytes)
{
    const std::string text = bytes;
    return {name, std::vector<std::uint8_t>(text.begin(), text.end())};
}

}  // namespace

PYBIND11_MODULE(_corvalith, m)
{
    m.doc() = "Networks and training runs of Corvalith's core";
    m.attr("__version__") = CORVALITH_VERSION;
    py::class_<TNetwork>(m, "Network", "A network as the program's network files hold it")
        .def_static("load", &load, py::arg("path"), "The network of a network file (.crv)")
        .def("save", &save, py::arg("path"), "Writes the network file, replacing the file there only when whole")
        .def("predict", &predict, py::arg("X"), py::arg("threads") = 0,
             "The outputs for each row of X, in the data's units, over threads threads (0: one per core)")
        .def("to_bytes", &bytesOf, "The bytes of the network's file")
        .def_static("from_bytes", &fromBytes, py::arg("data"), "The network of a network file's bytes")
        .def_property_readonly("input_count", [](const TNetwork& n) { return n.Net->InputCount(); })
        .def_property_readonly("output_count", [](const TNetwork& n) { return n.Net->OutputCount(); })
        .def_property_readonly("class_names", [](const TNetwork& n) { return n.Net->ClassNames; })
        .def_property_readonly("shape", [](const TNetwork& n) { return ShapeText(*n.Net); })
        .def(py::pickle([](const TNetwork& n) { return bytesOf(n); },
                        [](const py::bytes& bytes) { return fromBytes(bytes); }));
    m.def("_train", &train, py::arg("X"), py::arg("Y"), py::arg("hidden"), py::arg("activation"),
          py::arg("output_activation"), py::arg("input_scaling"), py::arg("seed"), py::arg("algorithm"),
          py::arg("max_iter"), py::arg("weight_decay"), py::arg("validation_percent"), py::arg("threads"),
          py::arg("class_names"),
          "Trains the network new would make on X and Y as train would; returns it, the run's record (JSON) and "
          "the starting network's file");
    m.def("_read_dataset", &readDataset, py::arg("path"), py::arg("classes"), py::arg("skip_bad_rows"),
          py::arg("outputs"), "The inputs, the targets and the class names of a dataset file or CSV text");
    m.def(
        "_replay",
        [](const std::string& recordText, const std::string& recordName, const std::string& networkName,
           const py::bytes& network, const std::string& dataName, const py::bytes& data,
           const std::string& validationName, const py::bytes& validation, const std::string& testName,
           const py::bytes& test, int threads) {
            return replay(recordText, recordName, replayInput(networkName, network), replayInput(dataName, data),
                          replayInput(validationName, validation), replayInput(testName, test), threads);
        },
        "Trains a recorded run again from the bytes of its files; whether it gave the same network");
    m.def("write_dataset", &writeDataset, py::arg("path"), py::arg("X"), py::arg("Y"), py::arg("class_names"),
          "Writes a dataset file (.nld) of inputs X and targets Y, the classes they stand for named");
}
