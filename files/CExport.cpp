#include "files/CExport.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Errors.h"
#include "engine/ExtendedMath.h"
#include "engine/Network.h"
#include "engine/Workspace.h"
#include "files/FileAccess.h"

namespace {

constexpr std::string_view kNanMacro = "CORVALITH_NAN_(";
constexpr std::string_view kSignalingNanMacro = "CORVALITH_SNAN_(";

// Hexadecimal literals carry every bit. C has no literal for an infinity or a
// NaN: HUGE_VAL stands in for the one, and a macro over the compiler's NaN
// builtins for the other, so that a NaN the workbench computed (the x86 default
// NaN has its sign bit set) keeps its sign and payload in the test vectors.
std::string hexLiteral(double v)
{
    if (std::isnan(v)) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        const bool quiet = (bits >> 51) & 1;
        char payload[24];
        std::snprintf(payload, sizeof payload, "\"0x%llx\")",
                      static_cast<unsigned long long>(bits & ((std::uint64_t(1) << 51) - 1)));
        return (std::signbit(v) ? "-" : "") + std::string(quiet ? kNanMacro : kSignalingNanMacro) + payload;
    }
    if (std::isinf(v))
        return v < 0 ? "-HUGE_VAL" : "HUGE_VAL";
    char digits[40];
    auto end = std::to_chars(digits, digits + sizeof digits, std::fabs(v), std::chars_format::hex).ptr;
    return (std::signbit(v) ? "-0x" : "0x") + std::string(digits, end);
}

std::string hexLiteral(Extended v)
{
    char digits[48];
    auto end = std::to_chars(digits, digits + sizeof digits, std::fabs(v), std::chars_format::hex).ptr;
    return (std::signbit(v) ? "-0x" : "0x") + std::string(digits, end) + "L";
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// The shortest text that reads back as v, for comments.
std::string shortestText(double v)
{
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

// The C text with each ${name} in it replaced by the value given for that
// name, so that the C reads here as it will in the header.
std::string fill(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("${", from)) != std::string_view::npos;) {
        const std::size_t end = text.find('}', at);
        const std::string_view key = text.substr(at + 2, end - at - 2);
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == key; });
        if (value == values.end())
            throw TError(TErrorKind::Assertion, "no value for ${" + std::string(key) + "} in the C text");
        out += text.substr(from, at - from);
        out += value->second;
        from = end + 1;
    }
    out += text.substr(from);
    return out;
}

constexpr std::string_view kNanMacros = R"C(/* NaNs with their sign and payload, as the workbench holds them. */
#ifndef CORVALITH_NAN_
#if defined(__GNUC__)
#define CORVALITH_NAN_(payload) __builtin_nan(payload)
#define CORVALITH_SNAN_(payload) __builtin_nans(payload)
#else
#define CORVALITH_NAN_(payload) NAN
#define CORVALITH_SNAN_(payload) NAN
#endif
#endif

)C";

// The values as the body of an array initializer, four to a line.
void appendValues(std::string& out, std::span<const double> values, const char* indent = "    ")
{
    for (std::size_t n = 0; n < values.size(); ++n) {
        if (n % 4 == 0)
            out += n == 0 ? indent : std::string("\n") + indent;
        else
            out += ' ';
        out += hexLiteral(values[n]);
        if (n + 1 < values.size())
            out += ',';
    }
}

void appendArray(std::string& out, const std::string& declaration, std::span<const double> values)
{
    out += "static const double " + declaration + " = {\n";
    appendValues(out, values);
    out += "\n};\n";
}

// The range pairs as the engine applies them, one {min, max} to a line: an
// array whose length is not the count scales nothing, so it is written as off pairs.
void appendRangePairs(std::string& out, const std::string& declaration, const std::vector<TRange>& ranges, int count)
{
    out += "static const double " + declaration + "[2] = {\n";
    for (int j = 0; j < count; ++j) {
        TRange r = ranges.size() == std::size_t(count) ? ranges[j] : TRange{};
        out += "    {" + hexLiteral(r.Min) + ", " + hexLiteral(r.Max) + "}";
        out += j + 1 < count ? ",\n" : "\n";
    }
    out += "};\n";
}

bool hasSigmoidLayer(const TNeuroNet& net)
{
    return std::any_of(net.Layers.begin(), net.Layers.end(),
                       [](const auto& layer) { const TActivation a = ActivationOf(layer->Params);
                           return a == TActivation::Logistic || a == TActivation::Tanh || a == TActivation::Softmax; });
}

bool hasSoftmaxLayer(const TNeuroNet& net)
{
    return std::any_of(net.Layers.begin(), net.Layers.end(),
                       [](const auto& layer) { return ActivationOf(layer->Params) == TActivation::Softmax; });
}

int widestLayer(const TNeuroNet& net)
{
    int widest = 1;
    for (const auto& layer : net.Layers)
        widest = std::max(widest, layer->NeuronCount());
    return widest;
}

std::size_t weightCount(const TNeuroNet& net)
{
    std::size_t count = 0;
    for (const auto& layer : net.Layers)
        count += layer->Weights.size();
    return count;
}

bool takesRawColumns(const TNeuroNet& net)
{
    return !net.InputEncoding.Empty() && EncodedWidth(net.InputEncoding) == net.InputCount();
}

int columnCount(const TInputEncoding& encoding, TColumnKind kind)
{
    return int(std::count_if(encoding.Columns.begin(), encoding.Columns.end(),
                             [kind](const TInputColumn& column) { return column.Kind == kind; }));
}

// The engine's exponential, step for step in scalar double arithmetic: its
// SSE2 lanes are independent and exactly rounded, so a lone double operation
// gives each lane's bits. Contraction into fused multiply-adds would change
// them, hence the pragmas.
void appendExp(std::string& out, const std::string& n)
{
    using namespace extended_math;
    std::string table;
    for (std::size_t j = 0; j < kPowersOfTwo.size(); ++j)
        table += fill("    {${hi}, ${lo}}${comma}\n", {{"hi", hexLiteral(kPowersOfTwo[j].hi)},
                                                       {"lo", hexLiteral(kPowersOfTwo[j].lo)},
                                                       {"comma", j + 1 < kPowersOfTwo.size() ? "," : ""}});
    out += fill(R"C(/* 2^(j/256) as a head of 26 significant bits and a tail. */
static const double ${n}_exp_table_[256][2] = {
${table}};

/* e^t into *e in the workbench's arithmetic; 0 when it overflows the long double range. */
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("fp-contract=off")))
#endif
static inline int ${n}_exp_(long double t, long double *e)
{
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif
    const double hi = (double)t;
    double lo, z, kd, a, w, rhi, back, rlo, r2, poly, plow, p1, p2, ph, pl, product, head, tail, scale;
    uint64_t bits;
    int k, m;
    unsigned j;
    if (!(fabs(hi) < ${limit})) {
        *e = expl(t);
        return !(isinf(*e) && isfinite(t));
    }
    lo = (double)(t - hi);
    z = hi * ${invLn2} + 0x1.8p+52;
    kd = z - 0x1.8p+52;
    k = (int)kd;
    j = (unsigned)k & 255u;
    m = (k - (int)j) / 256;
    a = hi - kd * ${ln2Hi};
    w = lo - kd * ${ln2Lo};
    rhi = a + w;
    back = rhi - a;
    rlo = (a - (rhi - back)) + (w - back);
    r2 = rhi * rhi;
    poly = (${c3} + rhi * ${c4}) + r2 * (${c5} + rhi * ${c6});
    plow = ((rlo + rhi * rlo) + r2 * 0x1p-1) + r2 * rhi * poly;
    memcpy(&bits, &rhi, sizeof bits);
    bits &= 0xFFFFFFFFFC000000u;
    memcpy(&p1, &bits, sizeof p1);
    p2 = (rhi - p1) + plow;
    ph = ${n}_exp_table_[j][0];
    pl = ${n}_exp_table_[j][1];
    product = ph * p1;
    head = ph + product;
    tail = (((product - (head - ph)) + ph * p2) + pl * (rhi + plow)) + pl;
    bits = (uint64_t)(m + 1023) << 52;
    memcpy(&scale, &bits, sizeof scale);
    *e = ((long double)head + tail) * scale;
    return 1;
}

)C",
                {{"n", n},
                 {"table", table},
                 {"limit", hexLiteral(kFastLimit)},
                 {"invLn2", hexLiteral(kInvLn2)},
                 {"ln2Hi", hexLiteral(kLn2Hi)},
                 {"ln2Lo", hexLiteral(kLn2Lo)},
                 {"c3", hexLiteral(1.0 / 6)},
                 {"c4", hexLiteral(1.0 / 24)},
                 {"c5", hexLiteral(1.0 / 120)},
                 {"c6", hexLiteral(1.0 / 720)}});
}

void appendLayerFunction(std::string& out, const std::string& n, const std::string& N, bool sigmoid, bool softmax)
{
    const std::string sigmoidCases = fill(R"C(        case 1:
            if (!${n}_exp_(-s, &v))
                return 0;
            v = 1.0L / (v + 1.0L);
            break;
        case 2:
            if (!${n}_exp_(-2.0L * s, &v))
                return 0;
            v = 2.0L / (v + 1.0L) - 1.0L;
            break;
)C",
                                          {{"n", n}});
    const std::string softmaxPass = fill(R"C(    if (code == 7) {
        /* Softmax: the sums' exponentials, less the largest sum, over their total. */
        long double largest = y[0], total = 0, e;
        for (i = 1; i < neurons; ++i)
            if (y[i] > largest)
                largest = y[i];
        for (i = 0; i < neurons; ++i) {
            ${n}_exp_((long double)y[i] - largest, &e);
            total += e;
        }
        if (!(total >= 1))
            return 0;
        for (i = 0; i < neurons; ++i) {
            ${n}_exp_((long double)y[i] - largest, &e);
            y[i] = (double)(e / total);
        }
    }
)C",
                                         {{"n", n}});
    out += fill(R"C(/* One layer: each neuron's weighted sum in long double, inputs in order, the
   guard on the sum, the bias, the activation, the guard on the result. */
static inline int ${n}_layer_(int code, int neurons, int inputs, const double *w, const double *b,
    const double *x, double *y)
{
    int i, j;
    for (i = 0; i < neurons; ++i) {
        const double *row = w + (long)i * inputs;
        long double s = 0, v;
        for (j = 0; j < inputs; ++j)
            s += (long double)row[j] * x[j];
        if (!(fabsl(s) <= ${N}_GUARD_))
            return 0;
        s += b[i];
        switch (code) {
${sigmoidCases}        case 3: v = fabsl(s) >= ${sineLimit} ? 0.0L : sinl(s); break;
        case 4: v = s < 0 ? 0.0L : (s > 1 ? 1.0L : s); break;
        case 5: v = s < -1 ? -1.0L : (s > 1 ? 1.0L : s); break;
        case 6: v = s < 0 ? 0.0L : s; break;
        default: v = s; break;
        }
        if (!(fabsl(v) <= ${N}_GUARD_))
            return 0;
        y[i] = (double)v;
    }
${softmaxPass}    return 1;
}

)C",
                {{"n", n},
                 {"N", N},
                 {"sigmoidCases", sigmoid ? sigmoidCases : ""},
                 {"sineLimit", hexLiteral(9223372036854775808.0L)},
                 {"softmaxPass", softmax ? softmaxPass : ""}});
}

// The arrays of the evaluation: the inputs, then two layers' outputs taking
// turns and the outputs before scaling.
std::string evaluateArrays(const TNeuroNet& net, const std::string& N)
{
    std::string arrays = "    double x[" + N + "_INPUT_COUNT];\n";
    if (net.LayerCount() == 0)
        return arrays;
    const std::string width = std::to_string(widestLayer(net));
    arrays += "    double a[" + width + "]";
    if (net.LayerCount() > 1)
        arrays += ", b[" + width + "]";
    return arrays + ", y[" + N + "_OUTPUT_COUNT];\n";
}

// One call of the layer function a layer, from x through a and b in turn;
// source is left naming the array of the last layer's outputs.
std::string layerCalls(const TNeuroNet& net, const std::string& n, std::string& source)
{
    std::string calls;
    source = "x";
    for (int k = 1; k <= net.LayerCount(); ++k) {
        const TLayer& layer = net.Layer(k);
        const std::string target = k % 2 ? "a" : "b";
        calls += fill("    if (!${n}_layer_(${code}, ${neurons}, ${inputs}, ${n}_weights_${k}, ${n}_bias_${k}, ${source}, ${target}))\n"
                      "        return 0;\n",
                      {{"n", n},
                       {"code", std::to_string(layer.Params.Activation)},
                       {"neurons", std::to_string(layer.NeuronCount())},
                       {"inputs", std::to_string(layer.InputCount())},
                       {"k", std::to_string(k)},
                       {"source", source},
                       {"target", target}});
        source = target;
    }
    return calls;
}

void appendEvaluate(std::string& out, const TNeuroNet& net, const std::string& n, const std::string& N)
{
    out += fill(R"C(static inline int ${n}_evaluate(const double *inputs, double *outputs)
{
${arrays}    int j;
    for (j = 0; j < ${N}_INPUT_COUNT; ++j) {
        const double *r = ${n}_input_ranges[j];
        double v = inputs[j];
        if (r[0] < r[1]) {
            long double s = (((long double)v - r[0]) * 2) / ((long double)r[1] - r[0]) + (-1.0L);
            v = (double)s;
            if (isinf(v) && isfinite(s))
                return 0;
        }
        x[j] = v;
    }
)C",
                {{"n", n}, {"N", N}, {"arrays", evaluateArrays(net, N)}});
    if (net.LayerCount() == 0) {
        out += "    memcpy(outputs, x, sizeof x);\n    return 1;\n}\n\n";
        return;
    }
    std::string source;
    out += layerCalls(net, n, source);
    const TTargetInterval interval = net.TargetInterval();
    out += fill(R"C(    for (j = 0; j < ${N}_OUTPUT_COUNT; ++j) {
        const double *r = ${n}_output_ranges[j];
        double v = ${source}[j];
        if (r[0] < r[1]) {
            long double s = (((long double)r[1] - r[0]) * ((long double)v - (${low}))) / ${width} + r[0];
            v = (double)s;
            if (isinf(v) && isfinite(s))
                return 0;
        }
        y[j] = v;
    }
    memcpy(outputs, y, sizeof y);
    return 1;
}

)C",
                {{"n", n},
                 {"N", N},
                 {"source", source},
                 {"low", hexLiteral(interval.Low)},
                 {"width", hexLiteral(interval.High - interval.Low)}});
}

// Every '?' is escaped, so no two of them begin a trigraph ("??/" would
// swallow the closing quote where trigraphs are on, as under -std=c99).
std::string cStringLiteral(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '?') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", unsigned(c));
            out += escaped;
        }
    }
    return out + "\"";
}

// A classifier's reading of its outputs: the most probable class and its name.
void appendClasses(std::string& out, const TNeuroNet& net, const std::string& n, const std::string& N)
{
    if (!net.Classifies() || net.LayerCount() == 0)
        return;
    out += fill(R"C(/* The class of the largest output (0-based; the first of equal ones). */
static inline int ${n}_class(const double *outputs)
{
    int j, best = 0;
    for (j = 1; j < ${N}_OUTPUT_COUNT; ++j)
        if (outputs[j] > outputs[best])
            best = j;
    return best;
}

)C",
                {{"n", n}, {"N", N}});
    if (net.ClassNames.size() != std::size_t(net.OutputCount()))
        return;
    std::string names;
    for (std::size_t j = 0; j < net.ClassNames.size(); ++j)
        names += "        " + cStringLiteral(net.ClassNames[j]) + (j + 1 < net.ClassNames.size() ? ",\n" : "\n");
    out += fill(R"C(/* The name of class k (0-based, as ${n}_class gives it), UTF-8. */
static inline const char *${n}_class_name(int k)
{
    static const char *const names[${N}_OUTPUT_COUNT] = {
${names}    };
    return k >= 0 && k < ${N}_OUTPUT_COUNT ? names[k] : 0;
}

)C",
                {{"n", n}, {"N", N}, {"names", names}});
}

struct TestVectors {
    std::vector<double> inputs, outputs;  // one row per vector
    std::vector<int> results;
};

// A fixed generator, so that one network always gets the same vectors.
class VectorRandom {
public:
    double uniform(double from, double to)
    {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return from + double(state_ >> 11) * 0x1p-53 * (to - from);
    }

private:
    std::uint64_t state_ = 0x853c49e6748fea9bu;
};

// Inputs over each input's range (or [-3, 3] without one), and some far
// beyond it: saturated neurons, exponentials off the fast path, tripped guards.
std::vector<double> vectorInputs(const TNeuroNet& net, int n, VectorRandom& random)
{
    std::vector<double> x(net.InputCount());
    double factor = 1;
    switch (n % 16) {
    case 12: case 13: factor = std::ldexp(1.0, int(random.uniform(1, 13))); break;
    case 14: factor = std::pow(10.0, random.uniform(2.5, 6)); break;
    case 15: factor = std::pow(10.0, random.uniform(30, 60)); break;
    default: break;
    }
    const bool ranged = net.InputRanges.size() == net.Inputs.size();
    for (int j = 0; j < net.InputCount(); ++j) {
        double from = -3, to = 3;
        if (ranged && net.InputRanges[j].active() && std::isfinite(net.InputRanges[j].Max - net.InputRanges[j].Min)) {
            const TRange& r = net.InputRanges[j];
            double margin = (r.Max - r.Min) / 8;
            from = r.Min - margin;
            to = r.Max + margin;
        }
        x[j] = n == 0 ? 0.0 : random.uniform(from, to) * factor;
    }
    return x;
}

TestVectors testVectors(const TNeuroNet& net)
{
    const std::size_t perVector = std::size_t(net.InputCount()) + std::size_t(net.OutputCount());
    std::size_t count = 256;
    count = std::min(count, std::max<std::size_t>(8, 65536 / perVector));
    count = std::min(count, std::max<std::size_t>(8, 50'000'000 / std::max<std::size_t>(1, weightCount(net))));

    TWorkspace workspace(net);
    VectorRandom random;
    TestVectors vectors;
    for (std::size_t n = 0; n < count; ++n) {
        std::vector<double> x = vectorInputs(net, int(n), random);
        bool ok = false;
        try {
            ok = EvaluateInto(net, x, workspace);
        } catch (const FloatingPointError&) {
            ok = false;
        }
        vectors.inputs.insert(vectors.inputs.end(), x.begin(), x.end());
        if (ok)
            vectors.outputs.insert(vectors.outputs.end(), workspace.Outputs.begin(), workspace.Outputs.end());
        else
            vectors.outputs.insert(vectors.outputs.end(), net.OutputCount(), 0.0);
        vectors.results.push_back(ok ? 1 : 0);
    }
    return vectors;
}

// The results, 0 or 1, thirty-two to a line.
std::string resultList(const std::vector<int>& results)
{
    std::string list;
    for (std::size_t v = 0; v < results.size(); ++v) {
        list += v % 32 == 0 ? (v == 0 ? "    " : "\n    ") : " ";
        list += std::to_string(results[v]);
        if (v + 1 < results.size())
            list += ',';
    }
    return list;
}

// Raw rows for the self-test: each column's cells in turn through its
// categories, gaps written every way (a null pointer among them), a text of
// no category (a control character, which no category holds), and numbers
// about each column's fill.
struct RawTestRows {
    std::vector<double> numbers;
    std::vector<const char*> categories;
    std::vector<double> outputs;
    std::vector<int> results;
};

const char* rawTestCategory(const TInputColumn& column, int row)
{
    static const char* const gaps[] = {"", "NA", " n/A\t", "nan", "NULL", "?", nullptr};
    const int count = int(column.Categories.size());
    const int at = row % (count + 2);
    if (at < count)
        return column.Categories[std::size_t(at)].c_str();
    return at == count ? gaps[std::size_t(row / (count + 2)) % std::size(gaps)] : "\x01";
}

RawTestRows rawTestRows(const TNeuroNet& net, int count)
{
    const TInputEncoding& encoding = net.InputEncoding;
    TWorkspace workspace(net);
    VectorRandom random;
    RawTestRows rows;
    std::vector<double> x(std::size_t(net.InputCount()));
    for (int r = 0; r < count; ++r) {
        std::vector<TRawCell> cells;
        for (const TInputColumn& column : encoding.Columns) {
            if (column.Kind == TColumnKind::Category) {
                const char* text = rawTestCategory(column, r);
                rows.categories.push_back(text);
                cells.push_back(text ? TRawCell::Of(std::string_view(text)) : TRawCell::Gap());
            } else {
                const double spread = std::max(1.0, std::fabs(column.Fill));
                const double v = r % 4 == 1 ? std::numeric_limits<double>::quiet_NaN()
                                            : column.Fill + random.uniform(-2, 2) * spread;
                rows.numbers.push_back(v);
                cells.push_back(TRawCell::Of(v));
            }
        }
        std::vector<std::string> unseen;
        std::string reason;
        bool ok = EncodeRow(encoding, cells, x.data(), unseen, reason);
        FillGaps(encoding, x.data());
        try {
            ok = ok && EvaluateInto(net, x, workspace);
        } catch (const FloatingPointError&) {
            ok = false;
        }
        if (ok)
            rows.outputs.insert(rows.outputs.end(), workspace.Outputs.begin(), workspace.Outputs.end());
        else
            rows.outputs.insert(rows.outputs.end(), net.OutputCount(), 0.0);
        rows.results.push_back(ok ? 1 : 0);
    }
    return rows;
}

std::string cTextArray(const std::vector<const char*>& texts)
{
    std::string body;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        body += k % 4 == 0 ? (k == 0 ? "    " : "\n    ") : " ";
        body += texts[k] ? cStringLiteral(texts[k]) : "0";
        if (k + 1 < texts.size())
            body += ',';
    }
    return body;
}

// The raw rows' data and the loop that checks them, for the self-test.
void appendRawTestRows(std::string& data, std::string& check, const TNeuroNet& net, const std::string& n,
                       const std::string& N)
{
    const RawTestRows rows = rawTestRows(net, 32);
    data += fill("\n/* Raw rows: numbers, categories (0 for none), and the outputs and result the workbench computed. */\n"
                 "#define ${N}_RAW_TEST_COUNT_ ${count}\n",
                 {{"N", N}, {"count", std::to_string(rows.results.size())}});
    if (!rows.numbers.empty())
        appendArray(data, n + "_raw_test_numbers_[" + N + "_RAW_TEST_COUNT_ * " + N + "_NUMBER_COUNT]", rows.numbers);
    if (!rows.categories.empty())
        data += fill("static const char *const ${n}_raw_test_categories_[${N}_RAW_TEST_COUNT_ * ${N}_CATEGORY_COUNT] = {\n"
                     "${texts}\n};\n",
                     {{"n", n}, {"N", N}, {"texts", cTextArray(rows.categories)}});
    appendArray(data, n + "_raw_test_outputs_[" + N + "_RAW_TEST_COUNT_ * " + N + "_OUTPUT_COUNT]", rows.outputs);
    data += fill("static const unsigned char ${n}_raw_test_results_[${N}_RAW_TEST_COUNT_] = {\n${results}\n};\n",
                 {{"n", n}, {"N", N}, {"results", resultList(rows.results)}});
    check = fill(R"C(    for (v = 0; v < ${N}_RAW_TEST_COUNT_; ++v) {
        double outputs[${N}_OUTPUT_COUNT] = {0};
        const double *expected = ${n}_raw_test_outputs_ + (long)v * ${N}_OUTPUT_COUNT;
        int result = ${n}_evaluate_row(${numbers}, ${categories}, outputs);
        if (result != ${n}_raw_test_results_[v] || (result && memcmp(outputs, expected, sizeof outputs) != 0)) {
            if (rawFailures < 5)
                fprintf(stderr, "${n}: raw row %d gives a different result\n", v + 1);
            ++rawFailures;
        }
    }
    printf("${n}: %d of %d raw rows match\n", ${N}_RAW_TEST_COUNT_ - rawFailures, ${N}_RAW_TEST_COUNT_);
    failures += rawFailures;
)C",
                 {{"n", n},
                  {"N", N},
                  {"numbers", rows.numbers.empty() ? "0" : n + "_raw_test_numbers_ + (long)v * " + N + "_NUMBER_COUNT"},
                  {"categories",
                   rows.categories.empty() ? "0" : n + "_raw_test_categories_ + (long)v * " + N + "_CATEGORY_COUNT"}});
}

void appendSelfTest(std::string& out, const TNeuroNet& net, const std::string& n, const std::string& N)
{
    TestVectors vectors = testVectors(net);
    out += fill(R"C(#ifdef ${N}_SELF_TEST
#include <stdio.h>

/* Test vectors: inputs, and the outputs and result the workbench computed for them. */
#define ${N}_TEST_COUNT_ ${count}
)C",
                {{"N", N}, {"count", std::to_string(vectors.results.size())}});
    appendArray(out, n + "_test_inputs_[" + N + "_TEST_COUNT_ * " + N + "_INPUT_COUNT]", vectors.inputs);
    appendArray(out, n + "_test_outputs_[" + N + "_TEST_COUNT_ * " + N + "_OUTPUT_COUNT]", vectors.outputs);
    std::string rawData, rawCheck;
    if (takesRawColumns(net) && net.LayerCount() > 0)
        appendRawTestRows(rawData, rawCheck, net, n, N);
    out += fill(R"C(static const unsigned char ${n}_test_results_[${N}_TEST_COUNT_] = {
${results}
};
${rawData}
/* 1 when every test vector gives the workbench's result and outputs bit for bit. */
static inline int ${n}_self_test(void)
{
    int v, failures = 0${rawFailures};
    for (v = 0; v < ${N}_TEST_COUNT_; ++v) {
        double outputs[${N}_OUTPUT_COUNT];
        const double *expected = ${n}_test_outputs_ + (long)v * ${N}_OUTPUT_COUNT;
        int result = ${n}_evaluate(${n}_test_inputs_ + (long)v * ${N}_INPUT_COUNT, outputs);
        if (result != ${n}_test_results_[v] || (result && memcmp(outputs, expected, sizeof outputs) != 0)) {
            if (failures < 5)
                fprintf(stderr, "${n}: test vector %d gives a different result\n", v + 1);
            ++failures;
        }
    }
    printf("${n}: %d of %d test vectors match\n", ${N}_TEST_COUNT_ - failures, ${N}_TEST_COUNT_);
${rawCheck}    return failures == 0;
}

/* Compiled on its own (cc -x c), the header is the self-test program. */
#if defined(__INCLUDE_LEVEL__) && __INCLUDE_LEVEL__ == 0
int main(void)
{
    return ${n}_self_test() ? 0 : 1;
}
#endif
#endif /* ${N}_SELF_TEST */

)C",
                {{"n", n}, {"N", N}, {"results", resultList(vectors.results)}, {"rawData", rawData},
                 {"rawCheck", rawCheck},
                 {"rawFailures", rawCheck.empty() ? "" : ", rawFailures = 0"}});
}

// A name or category inside a comment: as a C string, with no "*/" to end the comment early.
std::string commentText(const std::string& text)
{
    std::string literal = cStringLiteral(text);
    for (std::size_t at; (at = literal.find("*/")) != std::string::npos;)
        literal.replace(at, 2, "*\\057");
    return literal;
}

// The comment's list of the raw columns: where each goes and what a gap becomes.
std::string columnList(const TInputEncoding& encoding, const std::string& n)
{
    constexpr std::size_t shown = 12;
    std::string list;
    int numbers = 0, categories = 0;
    for (const TInputColumn& column : encoding.Columns) {
        std::string line;
        if (column.Kind == TColumnKind::Number) {
            line = "numbers[" + std::to_string(numbers++) + "]     " + commentText(column.Name) + "; a gap is "
                + shortestText(column.Fill);
        } else {
            line = "categories[" + std::to_string(categories) + "]  " + commentText(column.Name) + ": ";
            for (std::size_t k = 0; k < column.Categories.size() && k < shown; ++k)
                line += (k ? ", " : "") + commentText(column.Categories[k]);
            if (column.Categories.size() > shown)
                line += ", ... (" + std::to_string(column.Categories.size()) + " in " + n + "_categories_"
                    + std::to_string(categories) + "_)";
            line += "; a gap is " + commentText(column.Categories[std::size_t(column.Fill)]);
            ++categories;
        }
        if (column.Indicator)
            line += "; one more input is 1 for a gap";
        list += "     " + line + "\n";
    }
    return list;
}

std::string rawRowComment(const TNeuroNet& net, const std::string& n, const std::string& N)
{
    return fill(R"C(
   The inputs come from columns as a person has them, numbers and categories:
   int ${n}_evaluate_row(const double *numbers, const char *const *categories,
       double *outputs);
     numbers: the ${N}_NUMBER_COUNT number columns below, in order, NaN for a gap;
     categories: the ${N}_CATEGORY_COUNT category columns below, in order, each a
     UTF-8 text matched byte for byte; NULL, "", NA, N/A, nan, null or ? (any
     case, blanks around them ignored) for a gap. A gap takes what the training
     data held most (a number column's mean, a category column's most frequent
     category); a category the network does not know gives its column's inputs
     all 0. Then as ${n}_evaluate: 1, or 0 when a value overflows.
   int ${n}_encode_row(const double *numbers, const char *const *categories,
       double *inputs);
     Writes the ${N}_INPUT_COUNT inputs ${n}_evaluate takes for the row and returns
     the number of its categories the network does not know, 0 when it knows
     them all: to refuse such rows, encode first.
   The columns:
${columns})C",
                {{"n", n}, {"N", N}, {"columns", columnList(net.InputEncoding, n)}});
}

std::string cStringArray(const std::vector<std::string>& texts)
{
    std::string body;
    for (std::size_t k = 0; k < texts.size(); ++k)
        body += "    " + cStringLiteral(texts[k]) + (k + 1 < texts.size() ? ",\n" : "\n");
    return body;
}

void appendRawRowHelpers(std::string& out, const TInputEncoding& encoding, const std::string& n)
{
    int m = 0;
    for (const TInputColumn& column : encoding.Columns) {
        if (column.Kind != TColumnKind::Category)
            continue;
        out += fill("/* ${name}'s categories, in the order of its inputs. */\n"
                    "static const char *const ${n}_categories_${m}_[${count}] = {\n${texts}};\n",
                    {{"name", commentText(column.Name)},
                     {"n", n},
                     {"m", std::to_string(m++)},
                     {"count", std::to_string(column.Categories.size())},
                     {"texts", cStringArray(column.Categories)}});
    }
    if (m == 0)
        return;
    out += fill(R"C(
/* 1 for a text that stands for a gap: none, or "", NA, N/A, nan, null or ? in
   any case (" NA " is a text of its own, as the program reads it). */
static inline int ${n}_is_gap_(const char *text)
{
    static const char *const gaps[6] = {"", "na", "n/a", "nan", "null", "\?"};
    size_t from = 0, to, k, g;
    if (!text)
        return 1;
    to = strlen(text);
    for (g = 0; g < 6; ++g) {
        if (strlen(gaps[g]) != to - from)
            continue;
        for (k = 0; k < to - from; ++k) {
            char c = text[from + k];
            if (c >= 'A' && c <= 'Z')
                c = (char)(c - 'A' + 'a');
            if (c != gaps[g][k])
                break;
        }
        if (k == to - from)
            return 1;
    }
    return 0;
}

/* The input of a category column that is 1 for text: its category's place,
   fill for a gap (*gap set), -1 for a text that is no category of the column. */
static inline int ${n}_category_input_(const char *const *known, int count, const char *text, int fill, int *gap)
{
    int k;
    *gap = ${n}_is_gap_(text);
    if (*gap)
        return fill;
    for (k = 0; k < count; ++k)
        if (strcmp(known[k], text) == 0)
            return k;
    return -1;
}

)C",
                {{"n", n}});
}

// Each column's inputs in turn, as EncodeRow and FillGaps make them.
std::string encodeColumns(const TInputEncoding& encoding, const std::string& n)
{
    std::string code;
    int first = 0, numbers = 0, categories = 0;
    for (const TInputColumn& column : encoding.Columns) {
        const std::string at = std::to_string(first);
        code += "    /* " + commentText(column.Name) + " */\n";
        if (column.Kind == TColumnKind::Number) {
            code += fill("    gap = isnan(numbers[${m}]);\n"
                         "    inputs[${at}] = gap ? ${fill} : numbers[${m}];\n",
                         {{"m", std::to_string(numbers++)}, {"at", at}, {"fill", hexLiteral(column.Fill)}});
        } else {
            const std::string count = std::to_string(column.Categories.size());
            const std::string m = std::to_string(categories++);
            code += fill("    place = ${n}_category_input_(${n}_categories_${m}_, ${count}, categories[${m}], ${fill}, &gap);\n"
                         "    unknown += place < 0;\n"
                         "    for (k = 0; k < ${count}; ++k)\n"
                         "        inputs[${at} + k] = k == place ? 1.0 : 0.0;\n",
                         {{"n", n}, {"m", m}, {"count", count}, {"at", at},
                          {"fill", std::to_string(int(column.Fill))}});
        }
        if (column.Indicator)
            code += "    inputs[" + std::to_string(first + EncodedWidth(column) - 1) + "] = gap ? 1.0 : 0.0;\n";
        first += EncodedWidth(column);
    }
    return code;
}

void appendRawRow(std::string& out, const TNeuroNet& net, const std::string& n, const std::string& N)
{
    const TInputEncoding& encoding = net.InputEncoding;
    const bool numbers = columnCount(encoding, TColumnKind::Number) > 0;
    const bool categories = columnCount(encoding, TColumnKind::Category) > 0;
    appendRawRowHelpers(out, encoding, n);
    out += fill(R"C(/* A row of raw columns as the inputs ${n}_evaluate takes; the number of
   categories the network does not know. */
static inline int ${n}_encode_row(const double *numbers, const char *const *categories, double *inputs)
{
${declarations}${encode}    return unknown;
}

/* A row of raw columns through the network. */
static inline int ${n}_evaluate_row(const double *numbers, const char *const *categories, double *outputs)
{
    double inputs[${N}_INPUT_COUNT];
    ${n}_encode_row(numbers, categories, inputs);
    return ${n}_evaluate(inputs, outputs);
}

)C",
                {{"n", n},
                 {"N", N},
                 {"declarations", std::string("    int gap, unknown = 0;\n") + (categories ? "    int place, k;\n" : "")
                                      + (numbers ? "" : "    (void)numbers;\n")
                                      + (categories ? "" : "    (void)categories;\n")},
                 {"encode", encodeColumns(encoding, n)}});
}

// The file name as one shell word, for the command a reader copies: quoted
// when it holds anything but the plainest characters, and never read as an option.
std::string shellWord(const std::string& word)
{
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
            || c == '-' || c == '+';
    });
    const std::string path = !word.empty() && word.front() == '-' ? "./" + word : word;
    if (plain)
        return path;
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string columnCountMacros(const TInputEncoding& encoding, const std::string& N)
{
    return "#define " + N + "_NUMBER_COUNT " + std::to_string(columnCount(encoding, TColumnKind::Number)) + "\n#define "
        + N + "_CATEGORY_COUNT " + std::to_string(columnCount(encoding, TColumnKind::Category)) + "\n";
}

void appendPreamble(std::string& out, const TNeuroNet& net, const std::string& n, const std::string& N,
                    const std::string& fileName, bool nanMacro)
{
    const bool raw = takesRawColumns(net);
    out += fill(R"C(/* ${file}: a network of ${layers} layer(s), written by Corvalith as C.

   int ${n}_evaluate(const double *inputs, double *outputs);
     Reads ${N}_INPUT_COUNT inputs and writes ${N}_OUTPUT_COUNT outputs, as the workbench's
     Evaluate does with the same inputs. Returns 1, or 0 when a value overflows;
     the outputs are then left as they were. No allocation, no global state.

   On x86-64 with gcc or clang (no -ffast-math) the outputs are the workbench's
   bit for bit; long double must be the 80-bit type and double arithmetic SSE2.
   To check it on your machine:
     cc -O2 -D${N}_SELF_TEST -x c ${word} -o ${n}_test -lm && ./${n}_test
   or define ${N}_SELF_TEST and call ${n}_self_test() (1 when all match).${rawRow} */
#ifndef ${N}_H_INCLUDED
#define ${N}_H_INCLUDED

#include <math.h>
#include <stdint.h>
#include <string.h>

${nanMacro}#define ${N}_INPUT_COUNT ${inputs}
#define ${N}_OUTPUT_COUNT ${outputs}
${columnCounts}#define ${N}_GUARD_ ${guard}

)C",
                {{"file", fileName},
                 {"layers", std::to_string(net.LayerCount())},
                 {"n", n},
                 {"N", N},
                 {"word", shellWord(fileName)},
                 {"nanMacro", nanMacro ? kNanMacros : ""},
                 {"rawRow", raw ? rawRowComment(net, n, N) : ""},
                 {"columnCounts", raw ? columnCountMacros(net.InputEncoding, N) : ""},
                 {"inputs", std::to_string(net.InputCount())},
                 {"outputs", std::to_string(net.OutputCount())},
                 {"guard", hexLiteral(Extended(1e50L))}});
}

void appendData(std::string& out, const TNeuroNet& net, const std::string& n, const std::string& N)
{
    out += "/* Range pairs (min, max); a pair scales its value only when min < max. */\n";
    appendRangePairs(out, n + "_input_ranges[" + N + "_INPUT_COUNT]", net.InputRanges, net.InputCount());
    if (net.LayerCount() > 0)
        appendRangePairs(out, n + "_output_ranges[" + N + "_OUTPUT_COUNT]", net.OutputRanges, net.OutputCount());
    out += "\n";
    for (int k = 1; k <= net.LayerCount(); ++k) {
        const TLayer& layer = net.Layer(k);
        const std::string suffix = std::to_string(k);
        out += "/* Layer " + suffix + ": " + std::to_string(layer.NeuronCount()) + " neuron(s) of "
            + std::to_string(layer.InputCount()) + " input(s), activation " + std::to_string(layer.Params.Activation);
        if (const TActivation a = ActivationOf(layer.Params); IsKnownActivation(a))
            out += " (" + std::string(ActivationNames[ActivationCode(a)].substr(1)) + ")";
        out += "; weights one neuron's row after another. */\n";
        appendArray(out, n + "_weights_" + suffix + "[" + std::to_string(layer.Weights.size()) + "]", layer.Weights);
        appendArray(out, n + "_bias_" + suffix + "[" + std::to_string(layer.Bias.size()) + "]", layer.Bias);
        out += "\n";
    }
}

}  // namespace

std::string CIdentifierForFile(const std::string& fileName)
{
    const std::filesystem::path path(fileName);
    const std::string base = path.filename().string();
    const std::string stem = path.stem().string();
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const bool plain = path.extension() == ".h" && !stem.empty() && lower(stem[0])
        && std::all_of(stem.begin(), stem.end(), [&](char c) { return lower(c) || (c >= '0' && c <= '9') || c == '_'; });
    if (plain)
        return stem;

    std::string name;
    for (char c : stem) {
        bool valid = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        name += valid ? c : '_';
    }
    if (name.empty() || !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
        name = "net_" + name;
    // FNV-1a of the exact name: stable across runs and machines.
    std::uint32_t hash = 2166136261u;
    for (char c : base)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%08x", static_cast<unsigned>(hash));
    return name + suffix;
}

std::string CHeaderText(const TNeuroNet& net, const std::string& fileName)
{
    const std::string name = CIdentifierForFile(fileName);
    const std::string N = upper(name);
    const bool sigmoid = hasSigmoidLayer(net);
    std::string body;
    appendData(body, net, name, N);
    if (net.LayerCount() > 0) {
        if (sigmoid)
            appendExp(body, name);
        appendLayerFunction(body, name, N, sigmoid, hasSoftmaxLayer(net));
    }
    appendEvaluate(body, net, name, N);
    if (takesRawColumns(net))
        appendRawRow(body, net, name, N);
    appendClasses(body, net, name, N);
    appendSelfTest(body, net, name, N);
    body += "#endif /* " + N + "_H_INCLUDED */\n";
    std::string out;
    appendPreamble(out, net, name, N, std::filesystem::path(fileName).filename().string(),
                   body.find(kNanMacro) != std::string::npos || body.find(kSignalingNanMacro) != std::string::npos);
    return out + body;
}

bool ExportNetworkAsC(const TNeuroNet& net, const std::string& fileName, std::string& error)
{
    std::string text = CHeaderText(net, fileName);
    return WriteFileAtomically(fileName, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}
