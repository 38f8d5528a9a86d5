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
#include "engine/InputEncoding.h"
#include "engine/NetworkShape.h"
#include "engine/Workspace.h"
#include "files/ColumnTable.h"
#include "files/DatasetFile.h"
#include "files/EncodedTable.h"
#include "files/NetFile.h"
#include "files/TextDataset.h"
#include "training/BatchEngine.h"
#include "training/FitArrays.h"
#include "training/Predictions.h"
#include "training/Replay.h"

namespace py = pybind11;

namespace {

using TArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Owns its network through the unique_ptr, so the Python Network object can be moved but never
// copied. Every method reaches the core's network through Net.
struct TNetwork {
    std::unique_ptr<TNeuroNet> Net;
};

// pybind11 turns py::value_error into ValueError when it reaches Python.
[[noreturn]] void refuse(const std::string& reason)
{
    throw py::value_error(reason);
}

// A 2-D array of finite numbers with at least one row; name says which in
// the message.
void requireTable(const TArray& array, const char* name)
{
    // TArray is C-contiguous float64, with other dtypes converted on the way in, so data() walks
    // every cell row by row. This scan checks the whole table before any of it is used.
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
    // The index r * cols + c depends on the row-major layout that TArray guarantees; the shape is
    // narrowed to int for TMatrix.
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
    // The error_code form never throws; a folder, like a missing path, fails the test. Setting
    // errno to ENOENT makes PyErr_SetFromErrnoWithFilename build FileNotFoundError(2, message,
    // path), and error_already_set carries that pending Python error out through C++ to the
    // caller.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        errno = ENOENT;
        PyErr_SetFromErrnoWithFilename(PyExc_FileNotFoundError, path.c_str());
        throw py::error_already_set();
    }
}

py::array_t<double> arrayOf(const TMatrix& matrix)
{
    // A fresh row-major array filled by a single pointer that moves cell by cell, with each value
    // of GetItem narrowed to double.
    py::array_t<double> array({py::ssize_t(matrix.Rows()), py::ssize_t(matrix.Cols())});
    double* values = array.mutable_data();
    for (int r = 0; r < matrix.Rows(); ++r)
        for (int c = 0; c < matrix.Cols(); ++c)
            *values++ = static_cast<double>(matrix.GetItem(r, c));
    return array;
}

TNetwork load(const std::string& path)
{
    // The file is checked first, so a missing file raises FileNotFoundError, not the ValueError
    // used for unreadable contents.
    requireFile(path);
    std::unique_ptr<TNeuroNet> net;
    if (!ReadNetFile(path, net))
        refuse(path + ": not a network file this program can read");
    return {std::move(net)};
}

void save(const TNetwork& network, const std::string& path)
{
    std::string error;
    // WriteNetFile's message becomes the text of a ValueError.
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
    // Converting py::bytes to std::string copies the bytes, which the span then views for as long
    // as text lives.
    const std::string text = bytes;
    std::unique_ptr<TNeuroNet> net
        = DecodeNetFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // A null network means the bytes did not decode.
    if (!net)
        refuse("not the bytes of a network file");
    return {std::move(net)};
}

// Rows first to last into out; the first row that fails, with its reason,
// ends the block.
struct TBlockFailure {
    // Row stays -1 when every row of the block was answered.
    py::ssize_t Row = -1;
    std::string Reason;
};

// Both arithmetics say this of a row whose sums or outputs leave the guard.
constexpr const char* kBeyondGuard = "the network's outputs leave the range of a double";

// Answers rows [first, last), reusing one workspace for the whole block. A false result from
// EvaluateInto becomes kBeyondGuard, and an exception becomes its own text. Catching here keeps
// exceptions inside the thread, where an escaping one would end the process through
// std::terminate. Each row writes only its own outputs at p × OutputCount, so blocks on different
// threads never write the same cells.
TBlockFailure predictBlock(const TNeuroNet& net, const double* in, double* out, py::ssize_t first, py::ssize_t last)
{
    const std::size_t width = std::size_t(net.InputCount()), outputs = std::size_t(net.OutputCount());
    TWorkspace workspace(net);
    for (py::ssize_t p = first; p < last; ++p) {
        try {
            if (!EvaluateInto(net, std::span(in + std::size_t(p) * width, width), workspace))
                return {p, kBeyondGuard};
        } catch (const std::exception& error) {
            return {p, error.what()};
        }
        std::copy(workspace.Outputs.begin(), workspace.Outputs.end(), out + std::size_t(p) * outputs);
    }
    return {};
}

void requireThreads(int threads)
{
    // Zero stands for one thread per core and is resolved by the callers.
    if (threads < 0)
        refuse("threads must be 0 (one per core) or more, not " + std::to_string(threads));
}

// Each pattern evaluated as corvalith-cli evaluate does it, in extended
// precision, reading the rows where they lie. Rows are independent, so
// blocks of them on threads of their own give the same bits as one thread.
py::array_t<double> predictRows(const TNeuroNet& net, const double* in, py::ssize_t rows, int threads)
{
    // The number of blocks is the row count divided by 2048, kept between 1 and the core count.
    // With 5000 rows on 8 cores, 5000 / 2048 = 2 blocks, [0, 2500) and [2500, 5000); with 1000
    // rows the quotient is 0, so there is one block on the calling thread alone. max with 1 covers
    // hardware_concurrency reporting 0.
    py::array_t<double> result({rows, py::ssize_t(net.OutputCount())});
    double* out = result.mutable_data();
    constexpr py::ssize_t kRowsPerThread = 2048;
    const py::ssize_t cores = threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    const py::ssize_t blocks = std::clamp<py::ssize_t>(rows / kRowsPerThread, 1, cores);
    std::vector<TBlockFailure> failures(std::size_t(blocks), TBlockFailure{});
    {
        // The GIL is released because the threads touch only raw doubles: in points into an array
        // the caller still holds, and out into result, which is alive until this returns.
        py::gil_scoped_release released;
        std::vector<std::thread> helpers;
        // Splitting at rows × b / blocks makes the blocks cover every row with no gaps and differ
        // in size by at most one.
        const auto range = [&](py::ssize_t b) { return std::pair(rows * b / blocks, rows * (b + 1) / blocks); };
        for (py::ssize_t b = 1; b < blocks; ++b)
            helpers.emplace_back([&, b] {
                const auto [first, last] = range(b);
                failures[std::size_t(b)] = predictBlock(net, in, out, first, last);
            });
        const auto [first, last] = range(0);
        // Block 0 runs on the calling thread while the helpers run the rest, and every helper is
        // joined before the GIL is taken back.
        failures[0] = predictBlock(net, in, out, first, last);
        for (std::thread& helper : helpers)
            helper.join();
    }
    // Blocks are in row order and each keeps its first failing row, so the first failure found
    // here is the lowest failing row of all. It is raised only after the GIL is held again.
    for (const TBlockFailure& failure : failures)
        if (failure.Row >= 0)
            refuse("row " + std::to_string(failure.Row) + ": " + failure.Reason);
    return result;
}

// The rows through the batch engine's forward pass, in double precision, as
// a run that trains in batches measures its parts. A row's outputs do not
// depend on the rows beside it, so slabs of rows go to engines of their own
// side by side, and every thread count gives the same bits: an engine scales
// and copies its rows on the thread that makes it, work that one engine for
// all the rows would leave to one thread.
py::array_t<double> predictRowsInBatches(const TNeuroNet& net, const double* in, py::ssize_t rows, int threads)
{
    py::array_t<double> result({rows, py::ssize_t(net.OutputCount())});
    double* out = result.mutable_data();
    const int width = net.InputCount(), outputs = net.OutputCount();
    // Slabs are counted by rounding up: 130 × kBlockPatterns rows make 3 slabs, the last of them 2
    // × kBlockPatterns rows long.
    constexpr py::ssize_t kRowsPerSlab = 64 * kBlockPatterns;
    const int slabs = int((rows + kRowsPerSlab - 1) / kRowsPerSlab);
    // One entry per slab: the first row that got no answer, or -1 when every row was answered.
    std::vector<py::ssize_t> unanswered(std::size_t(slabs), -1);
    std::string raised;
    {
        py::gil_scoped_release released;
        try {
            // Never more threads than slabs; no pool is made when one thread would do.
            const int spread = std::min(threads > 0 ? threads : MachineThreads(), slabs);
            const std::shared_ptr<TThreadPool> pool = spread > 1 ? MakeThreadPool(spread) : nullptr;
            RunTasks(pool.get(), slabs, [&](int s) {
                const py::ssize_t first = s * kRowsPerSlab;
                const int count = int(std::min(kRowsPerSlab, rows - first));
                TDatasetRows slab;
                slab.Header.PatternCount = count;
                slab.Header.InputCount = width;
                slab.Header.OutputCount = outputs;
                // The targets stay zero: predicting reads the inputs alone.
                slab.Values.assign(std::size_t(count) * std::size_t(width + outputs), 0.0);
                for (int p = 0; p < count; ++p)
                    std::copy_n(in + std::size_t(first + p) * std::size_t(width), width,
                                slab.Values.begin() + std::ptrdiff_t(p) * (width + outputs));
                // Answered flags each row of the slab, and its first zero is turned into a row
                // number of the whole array by adding first.
                const TPartOutputs answers = TPartEvaluator(net, slab, TArithmetic::Batch).Outputs(net);
                const auto failed = std::find(answers.Answered.begin(), answers.Answered.end(), 0);
                if (failed != answers.Answered.end())
                    unanswered[std::size_t(s)] = first + (failed - answers.Answered.begin());
                // All the slab's answers are copied even when one is missing; the missing one is
                // refused after the threads finish.
                std::copy(answers.Values.begin(), answers.Values.end(),
                          out + std::size_t(first) * std::size_t(outputs));
            });
        } catch (const std::exception& error) {
            // The exception is kept as text and raised only once the GIL is back, because refuse
            // builds a Python exception. This check comes before the check for unanswered rows.
            raised = error.what();
        }
    }
    if (!raised.empty())
        refuse(raised);
    for (const py::ssize_t row : unanswered)
        if (row >= 0)
            refuse("row " + std::to_string(row) + ": " + kBeyondGuard);
    return result;
}

// The arithmetic named by predict's argument: extended precision pattern by
// pattern, as corvalith-cli evaluate answers, or the batch engine's doubles.
TArithmetic arithmeticNamed(const py::object& name)
{
    // Only a str naming one of the two choices is accepted; anything else, None included, is
    // refused with its repr.
    if (py::isinstance<py::str>(name)) {
        const std::string text = name.cast<std::string>();
        if (text == "extended")
            return TArithmetic::Extended;
        if (text == "double")
            return TArithmetic::Batch;
    }
    refuse("arithmetic " + std::string(py::repr(name)) + ": the choices are 'extended' and 'double'");
}

py::array_t<double> predictIn(TArithmetic arithmetic, const TNeuroNet& net, const double* in, py::ssize_t rows,
                              int threads)
{
    // Batch picks the slab engine; every other value picks extended precision row by row.
    return arithmetic == TArithmetic::Batch ? predictRowsInBatches(net, in, rows, threads)
                                            : predictRows(net, in, rows, threads);
}

py::array_t<double> predict(const TNetwork& network, const TArray& inputs, int threads,
                            const py::object& arithmeticName)
{
    const TNeuroNet& net = *network.Net;
    // The arithmetic name is checked first, so a bad name is refused even when X is also wrong.
    const TArithmetic arithmetic = arithmeticNamed(arithmeticName);
    if (!net.InputEncoding.Empty())
        refuse("the network takes " + std::to_string(net.InputEncoding.Columns.size())
               + " raw columns, categories and gaps among them: give them to predict_raw");
    requireTable(inputs, "X");
    // The column count must equal the network's inputs exactly, because predictRows and the slab
    // copy read width values per row.
    if (inputs.shape(1) != net.InputCount())
        refuse("X has " + std::to_string(inputs.shape(1)) + " features, the network takes "
               + std::to_string(net.InputCount()));
    requireThreads(threads);
    return predictIn(arithmetic, net, inputs.data(), inputs.shape(0), threads);
}

// The cells of a 2-D array of objects, row by row: None a gap, a str a text
// (its UTF-8 kept by the str itself, which Objects holds; a text that reads
// as a number is taken as one where numbers are, see TableFromColumns and
// encodedRows), anything else a number, NaN a gap.
struct TRawRows {
    // The object array is kept here so that the str objects, and with them the UTF-8 bytes each
    // text cell views, stay alive while Cells is in use.
    py::array Objects;
    py::ssize_t Rows = 0, Columns = 0;
    std::vector<TRawCell> Cells;
};

std::string cellName(py::ssize_t r, py::ssize_t c)
{
    return "X[" + std::to_string(r) + ", " + std::to_string(c) + "]";
}

// None is a gap. A str is viewed through the UTF-8 buffer that CPython caches on the object, and
// the conversion can fail, for example on a lone surrogate. Anything else goes through
// PyFloat_AsDouble, which takes floats, ints (True reads as 1) and objects with __float__. A
// result of -1.0 with an error set is its failure signal, and the error is cleared before the
// ValueError replaces it. NaN passes as a value, while infinity is refused.
TRawCell rawCell(PyObject* object, py::ssize_t r, py::ssize_t c)
{
    if (object == Py_None)
        return TRawCell::Gap();
    if (PyUnicode_Check(object)) {
        Py_ssize_t size = 0;
        const char* text = PyUnicode_AsUTF8AndSize(object, &size);
        if (!text) {
            PyErr_Clear();
            refuse(cellName(r, c) + " is text that cannot be written as UTF-8");
        }
        return TRawCell::Of(std::string_view(text, std::size_t(size)));
    }
    const double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        refuse(cellName(r, c) + " is of type " + std::string(Py_TYPE(object)->tp_name)
               + ", neither text (str) nor a number");
    }
    if (std::isinf(value))
        refuse(cellName(r, c) + " is infinite");
    return TRawCell::Of(value);
}

TRawRows rawRows(const py::object& given)
{
    // numpy.ascontiguousarray with dtype object turns lists, nested lists and arrays of any dtype
    // into a C-contiguous array of object pointers, so data() can be walked row by row.
    const py::array array = py::module_::import("numpy").attr("ascontiguousarray")(given, py::arg("dtype") = "O");
    if (array.ndim() != 2)
        refuse("X must be a 2-D array, not " + std::to_string(array.ndim()) + "-D");
    TRawRows raw{array, array.shape(0), array.shape(1), {}};
    if (raw.Rows < 1)
        refuse("X holds no rows");
    const auto* objects = static_cast<PyObject* const*>(array.data());
    // Rows and Columns are at least 1 and 0 here, so the product is not negative.
    raw.Cells.reserve(std::size_t(raw.Rows * raw.Columns));
    for (py::ssize_t r = 0; r < raw.Rows; ++r)
        for (py::ssize_t c = 0; c < raw.Columns; ++c)
            raw.Cells.push_back(rawCell(objects[r * raw.Columns + c], r, c));
    return raw;
}

// The network's inputs for raw rows, row by row, their gaps not numbers. In
// a column of numbers a text that reads as one is that number, as
// corvalith-cli evaluate reads the cell; a column of categories takes texts
// as they are.
std::vector<double> encodedRows(const TNeuroNet& net, const TRawRows& raw, std::vector<std::string>& unseen)
{
    const TInputEncoding& encoding = net.InputEncoding;
    // The count here is the raw columns of the encoding, not the network's input count; the
    // encoded width can differ and is taken from InputCount.
    if (raw.Columns != py::ssize_t(encoding.Columns.size()))
        refuse("X has " + std::to_string(raw.Columns) + " columns, the network takes "
               + std::to_string(encoding.Columns.size()));
    const std::size_t width = std::size_t(net.InputCount());
    std::vector<double> encoded(std::size_t(raw.Rows) * width);
    std::vector<TRawCell> row(std::size_t(raw.Columns));
    std::string reason;
    for (py::ssize_t r = 0; r < raw.Rows; ++r) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            // row is refilled for each raw row, and only a text cell in a number column is
            // replaced by its value. A category column passes texts and numbers to EncodeRow as
            // they are.
            row[c] = raw.Cells[std::size_t(r * raw.Columns) + c];
            double value = 0;
            if (row[c].IsText && encoding.Columns[c].Kind == TColumnKind::Number && CellTextReadsAsNumber(row[c].Text, value))
                row[c] = TRawCell::Of(value);
        }
        // EncodeRow writes row r's encoded inputs at r × width. Its unknown categories collect in
        // unseen across all rows, so a later message can name every one.
        if (!EncodeRow(encoding, row, encoded.data() + std::size_t(r) * width, unseen, reason))
            refuse("row " + std::to_string(r) + ": " + reason);
    }
    return encoded;
}

// Raw rows as corvalith-cli evaluate takes them for a network with an
// encoding: each row encoded, its gaps filled, then evaluated. Categories the
// network does not know are refused when strict, else taken as none of its
// own and named in the message returned beside the outputs.
py::tuple predictRaw(const TNetwork& network, const py::object& array, int threads, bool strict,
                     const py::object& arithmeticName)
{
    const TNeuroNet& net = *network.Net;
    const TArithmetic arithmetic = arithmeticNamed(arithmeticName);
    const TInputEncoding& encoding = net.InputEncoding;
    // A network without an encoding is refused here, the mirror image of the test in predict.
    if (encoding.Empty())
        refuse("the network takes numbers, one per input, and no raw columns: give them to predict");
    requireThreads(threads);
    const TRawRows raw = rawRows(array);
    std::vector<std::string> unseen;
    std::vector<double> encoded = encodedRows(net, raw, unseen);
    const std::size_t width = std::size_t(net.InputCount());
    for (py::ssize_t r = 0; r < raw.Rows; ++r)
        FillGaps(encoding, encoded.data() + std::size_t(r) * width);
    // Unknown categories are refused only after every row has been encoded, so the message lists
    // all of them. When not strict, the same list comes back as the second element of the tuple,
    // empty when there are none.
    if (strict && !unseen.empty())
        refuse(UnseenCategoriesMessage(unseen, true));
    return py::make_tuple(predictIn(arithmetic, net, encoded.data(), raw.Rows, threads),
                          unseen.empty() ? std::string() : UnseenCategoriesMessage(unseen, false));
}

py::list inputColumns(const TNetwork& network)
{
    py::list columns;
    // One dict per raw column; a network without an encoding gives an empty list.
    for (const TInputColumn& column : network.Net->InputEncoding.Columns)
        columns.append(py::dict(py::arg("name") = column.Name,
                                py::arg("kind") = column.Kind == TColumnKind::Category ? "category" : "number",
                                py::arg("categories") = column.Categories, py::arg("fill") = column.Fill,
                                py::arg("indicator") = column.Indicator));
    return columns;
}

// What a fit asks of the core besides its data.
struct TFitSettings {
    std::vector<int> Hidden;
    std::string HiddenActivation, OutputActivation, InputScaling;
    std::uint32_t Seed = 1;
    int Algorithm = 5;
    std::optional<int> MaxIterations;
    std::optional<double> WeightDecay, ValidationPercent;
    int Threads = 0;
    std::vector<std::string> ClassNames;
};

TFitRequest fitRequest(const TFitSettings& settings, int inputs, int outputs)
{
    TFitRequest request;
    // Layer sizes run inputs, hidden…, outputs: 4 inputs, hidden [8, 3] and 2 outputs give [4, 8,
    // 3, 2].
    request.Shape.Sizes.push_back(inputs);
    request.Shape.Sizes.insert(request.Shape.Sizes.end(), settings.Hidden.begin(), settings.Hidden.end());
    request.Shape.Sizes.push_back(outputs);
    const std::optional<TActivation> hiddenFunction = ActivationFromName(settings.HiddenActivation);
    const std::optional<TActivation> outputFunction = ActivationFromName(settings.OutputActivation);
    const std::optional<TInputScaling> scaling = InputScalingFromName(settings.InputScaling);
    // Each name is refused on its own with the choices spelled out, hidden activation first, then
    // output activation, then scaling.
    if (!hiddenFunction)
        refuse("activation " + settings.HiddenActivation + ": the activations are linear, logistic, tanh, sine, satlin, "
               "symsatlin and relu");
    if (!outputFunction)
        refuse("output activation " + settings.OutputActivation + ": the activations are linear, logistic, tanh, sine, "
               "satlin, symsatlin, relu and softmax");
    if (!scaling)
        refuse("input_scaling " + settings.InputScaling + ": the scalings are standard and range");
    request.Shape.Hidden = *hiddenFunction;
    request.Shape.Output = *outputFunction;
    request.Shape.InputScaling = *scaling;
    request.Seed = settings.Seed;
    const std::optional<TAlgorithm> code = AlgorithmFromCode(settings.Algorithm);
    if (!code)
        refuse("algorithm " + std::to_string(settings.Algorithm) + ": the codes are 1 to 5");
    request.Algorithm = *code;
    request.MaxIterations = settings.MaxIterations;
    request.WeightDecay = settings.WeightDecay;
    request.ValidationPercent = settings.ValidationPercent;
    request.Threads = settings.Threads;
    request.ClassNames = settings.ClassNames;
    return request;
}

// The fit with the interpreter let go; the network, the run's record (JSON)
// and the starting network's file.
py::tuple runFit(const TFitRequest& request, const TMatrix& in, const TMatrix& out)
{
    // The fit runs with the GIL released, and its exception text is kept until the GIL is back.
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
    // The starting network's bytes are copied into a py::bytes; the network itself is moved into
    // the returned Network.
    const py::bytes start(reinterpret_cast<const char*>(fitted.StartBytes.data()), fitted.StartBytes.size());
    return py::make_tuple(TNetwork{std::move(fitted.Net)}, fitted.RecordJson, start);
}

py::tuple train(const TArray& inputs, const TArray& targets, const std::vector<int>& hidden,
                const std::string& hiddenActivation, const std::string& outputActivation,
                const std::string& inputScaling, std::uint32_t seed, int algorithm, std::optional<int> maxIterations,
                std::optional<double> weightDecay, std::optional<double> validationPercent, int threads,
                const std::vector<std::string>& classNames)
{
    const TFitSettings settings{hidden,        hiddenActivation, outputActivation,  inputScaling, seed,      algorithm,
                                maxIterations, weightDecay,      validationPercent, threads,      classNames};
    // X is checked before y, and their row counts must match before any setting is parsed.
    requireTable(inputs, "X");
    requireTable(targets, "y");
    if (inputs.shape(0) != targets.shape(0))
        refuse("X has " + std::to_string(inputs.shape(0)) + " rows and y " + std::to_string(targets.shape(0)));
    // Shapes are narrowed to int for the request.
    const TFitRequest request = fitRequest(settings, int(inputs.shape(1)), int(targets.shape(1)));
    return runFit(request, matrixOf(inputs), matrixOf(targets));
}

// A fit on raw columns, as corvalith-cli new --from-data and train make it
// from the same cells written as CSV: the encoding learned from the table
// the columns make, the inputs encoded by it with their gaps left for the
// run to fill.
py::tuple trainRaw(const py::object& array, const std::vector<std::string>& names, bool indicators,
                   const TArray& targets, const std::vector<int>& hidden, const std::string& hiddenActivation,
                   const std::string& outputActivation, const std::string& inputScaling, std::uint32_t seed,
                   int algorithm, std::optional<int> maxIterations, std::optional<double> weightDecay,
                   std::optional<double> validationPercent, int threads, const std::vector<std::string>& classNames)
{
    const TFitSettings settings{hidden,        hiddenActivation, outputActivation,  inputScaling, seed,      algorithm,
                                maxIterations, weightDecay,      validationPercent, threads,      classNames};
    // y is checked before X is converted, so a bad y is reported first.
    requireTable(targets, "y");
    const TRawRows raw = rawRows(array);
    if (raw.Rows != targets.shape(0))
        refuse("X has " + std::to_string(raw.Rows) + " rows and y " + std::to_string(targets.shape(0)));
    // names may be empty, which leaves naming to TableFromColumns; otherwise there must be one
    // name per column.
    if (!names.empty() && py::ssize_t(names.size()) != raw.Columns)
        refuse("X has " + std::to_string(raw.Columns) + " columns and " + std::to_string(names.size()) + " names");
    // The row-major cells are regrouped column by column, the layout TableFromColumns reads.
    std::vector<std::vector<TRawCell>> columns(std::size_t(raw.Columns), std::vector<TRawCell>(std::size_t(raw.Rows)));
    for (py::ssize_t r = 0; r < raw.Rows; ++r)
        for (py::ssize_t c = 0; c < raw.Columns; ++c)
            columns[std::size_t(c)][std::size_t(r)] = raw.Cells[std::size_t(r * raw.Columns + c)];
    TTextTable table;
    TInputEncoding encoding;
    TMatrix inputs, none;
    std::vector<std::string> noClasses, unseen;
    std::string reason;
    // The chain stops at the first step that fails, and reason then holds that step's text. With 0
    // as the start column and no outputs split off, none and noClasses stay unused, and unseen is
    // always empty, since the encoding was learned from this very table.
    if (!TableFromColumns(columns, names, table, reason) || !LearnInputEncoding(table, 0, indicators, encoding, reason)
        || !SplitEncodedTable(table, 0, encoding, inputs, none, noClasses, reason, unseen))
        refuse(reason);
    // The input count comes from the encoded table, and the encoding goes into the request so the
    // fitted network carries it.
    TFitRequest request = fitRequest(settings, inputs.Cols(), int(targets.shape(1)));
    request.Encoding = std::move(encoding);
    return runFit(request, inputs, matrixOf(targets));
}

// The dataset file a fit on raw columns trained on, as its record names it:
// the rows encoded by the network, their gaps left for the run to fill.
void writeRawDataset(const std::string& path, const TNetwork& network, const py::object& array,
                     const TArray& targets, const std::vector<std::string>& classNames)
{
    const TNeuroNet& net = *network.Net;
    if (net.InputEncoding.Empty())
        refuse("the network takes numbers, one per input, and no raw columns: write them with write_dataset");
    requireTable(targets, "y");
    const TRawRows raw = rawRows(array);
    if (raw.Rows != targets.shape(0))
        refuse("X has " + std::to_string(raw.Rows) + " rows and y " + std::to_string(targets.shape(0)));
    std::vector<std::string> unseen;
    const std::vector<double> encoded = encodedRows(net, raw, unseen);
    // Any category the network does not know means these rows are not the ones it was fitted on,
    // so nothing is written.
    if (!unseen.empty())
        refuse("X is not the data of the fit: " + UnseenCategoriesMessage(unseen, true));
    const int width = net.InputCount();
    // The encoded rows are copied into a TMatrix with their gaps left as they are.
    TMatrix inputs(int(raw.Rows), width);
    for (int r = 0; r < inputs.Rows(); ++r)
        for (int i = 0; i < width; ++i)
            inputs.SetItem(r, i, encoded[std::size_t(r) * std::size_t(width) + std::size_t(i)]);
    std::string error;
    if (!WriteDatasetFile(path, inputs, matrixOf(targets), error, classNames))
        throw py::value_error(error);
}

void writeDataset(const std::string& path, const TArray& inputs, const TArray& targets,
                  const std::vector<std::string>& classNames)
{
    // The same checks as train, in the same order: X, y, then equal row counts.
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
    // IsDatasetFile decides the format. classes and skip_bad_rows only make sense for text and are
    // refused for a dataset file, with classes named first when both are set.
    if (IsDatasetFile(path)) {
        if (classes || skipBadRows)
            refuse(std::string(classes ? "classes" : "skip_bad_rows") + " reads CSV text: " + path
                   + " is a dataset file (.nld)");
        if (ReadDatasetFile(path, inputs, targets, error, &classNames) != DatasetReadResult::Loaded)
            refuse(error);
    } else {
        TTextTable table;
        // The 2 passed here is the column minimum for the text reader. Class labels are expected
        // in the last column only when classes is set; otherwise the reader judges that column by
        // its content.
        if (!ReadTextTable(path, table, error, skipBadRows ? TBadLines::Skip : TBadLines::Refuse, 2,
                           classes ? TLastColumn::Labels : TLastColumn::ByContent))
            refuse(error);
        // outputs is checked against the table just read, so 5 columns allow 1 to 4 outputs and
        // leave at least one input.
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
    // The record is parsed while the GIL is still held, and its failure is named after recordName.
    if (!ParseRunRecord(recordText, recorded, reason))
        refuse(recordName + ": " + reason);
    TReplayOutcome outcome;
    std::string failure;
    {
        py::gil_scoped_release released;
        try {
            // Replaying can retrain a whole run, so it runs without the GIL, and its exception
            // text is raised after the GIL is back.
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
    // The Python bytes are copied into a string and then again into the vector that TReplayInput
    // owns.
    const std::string text = bytes;
    return {name, std::vector<std::uint8_t>(text.begin(), text.end())};
}

}  // namespace

PYBIND11_MODULE(_corvalith, m)
{
    m.doc() = "Networks and training runs of Corvalith's core";
    // The version comes from the build's CORVALITH_VERSION macro.
    m.attr("__version__") = CORVALITH_VERSION;
    // Pickling goes through the network file's bytes, so a pickled Network holds exactly what
    // to_bytes returns.
    py::class_<TNetwork>(m, "Network", "A network as the program's network files hold it")
        .def_static("load", &load, py::arg("path"), "The network of a network file (.crv)")
        .def("save", &save, py::arg("path"), "Writes the network file, replacing the file there only when whole")
        .def("predict", &predict, py::arg("X"), py::arg("threads") = 0, py::arg("arithmetic") = "extended",
             "The outputs for each row of X, in the data's units, over threads threads (0: one per core). "
             "arithmetic 'extended' evaluates each row in extended precision, the bits of corvalith-cli evaluate; "
             "'double' takes the rows in blocks through the batch engine, faster, the bits a run that trains in "
             "batches measures its parts with (within about 1e-12 of 'extended'). A row whose outputs leave the "
             "range raises ValueError naming it")
        .def("predict_raw", &predictRaw, py::arg("X"), py::arg("threads") = 0, py::arg("strict_categories") = false,
             py::arg("arithmetic") = "extended",
             "The outputs for raw rows (a 2-D array of objects: str categories, numbers or str that read as numbers, None or NaN gaps) of a network that takes raw columns, and "
             "the warning naming the categories it does not know (empty when it knows them all); the rows are "
             "encoded, then answered in arithmetic as predict answers")
        .def_property_readonly("input_columns", &inputColumns,
                               "The raw columns the network takes (name, kind, categories, fill, indicator); "
                               "none when it takes numbers, one per input")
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
    m.def("_train_raw", &trainRaw, py::arg("X"), py::arg("names"), py::arg("indicators"), py::arg("Y"),
          py::arg("hidden"), py::arg("activation"), py::arg("output_activation"), py::arg("input_scaling"),
          py::arg("seed"), py::arg("algorithm"), py::arg("max_iter"), py::arg("weight_decay"),
          py::arg("validation_percent"), py::arg("threads"), py::arg("class_names"),
          "The same on raw columns (a 2-D array of objects: str categories, numbers or str that read as numbers, None or NaN gaps), as new --from-data and train make it from them written as CSV");
    m.def("_read_dataset", &readDataset, py::arg("path"), py::arg("classes"), py::arg("skip_bad_rows"),
          py::arg("outputs"), "The inputs, the targets and the class names of a dataset file or CSV text");
    // Each file arrives as a name and its bytes, and the lambda pairs them into TReplayInput
    // values before handing them to replay.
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
    m.def("_write_raw_dataset", &writeRawDataset, py::arg("path"), py::arg("network"), py::arg("X"), py::arg("Y"),
          py::arg("class_names"),
          "Writes the dataset file (.nld) a fit on raw columns trained on: X encoded by the network, gaps NaN");
    m.def("write_dataset", &writeDataset, py::arg("path"), py::arg("X"), py::arg("Y"), py::arg("class_names"),
          "Writes a dataset file (.nld) of inputs X and targets Y, the classes they stand for named");
}
