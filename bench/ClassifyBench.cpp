/*
 * A benchmark program. For each of two synthetic problems and five seeds, it draws the patterns,
 * shuffles them, and splits them 70/30. ours then drives the command-line tool as child processes
 * in a temporary directory named by process id, and reads accuracy back from its evaluate output.
 * peer trains the same split in process. A row is printed per seed, and a mean row closes each
 * problem.
 */
#include <doublefann.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/Machine.h"

// Test accuracy on held-out classification problems: a network made with
// corvalith-cli new and trained with the command line's defaults, beside the
// peer library tuned by hand (one-hot targets, logistic outputs, RPROP, the
// number of epochs chosen on a validation part). Each problem is drawn with
// several seeds; 30 % of its patterns are the test part neither side sees.
namespace {

struct Pattern {
    std::vector<double> x;
    // An index into the problem's classes.
    int label;
};

struct Problem {
    std::string name;
    std::vector<std::string> classes;
    // The hidden-layer width, used by both sides.
    int hidden;
    std::vector<Pattern> patterns;
};

// Three elongated, overlapping clouds in four dimensions, 150 patterns.
Problem clouds(std::mt19937& random)
{
    Problem p{"three clouds, 4 inputs", {"setosa", "versicolor", "virginica"}, 8, {}};
    const double centres[3][4] = {{5.0, 3.4, 1.5, 0.2}, {5.9, 2.8, 4.3, 1.3}, {6.6, 3.0, 5.5, 2.0}};
    const double spread[3][4] = {{0.35, 0.38, 0.17, 0.1}, {0.5, 0.31, 0.47, 0.2}, {0.64, 0.32, 0.55, 0.27}};
    std::normal_distribution<double> normal(0, 1);
    for (int i = 0; i < 150; ++i) {
        // Classes take turns, 50 patterns each, until main shuffles them.
        const int k = i % 3;
        std::vector<double> x;
        const double size = normal(random) * 0.6;  // a shared factor: the features correlate within a class
        for (int j = 0; j < 4; ++j)
            x.push_back(centres[k][j] + spread[k][j] * (0.8 * normal(random) + size));
        p.patterns.push_back({x, k});
    }
    return p;
}

// Two classes parted by a circle, with label noise, 300 patterns.
Problem ring(std::mt19937& random)
{
    Problem p{"ring, 2 inputs", {"faulty", "good"}, 8, {}};
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::bernoulli_distribution flip(0.05);
    for (int i = 0; i < 300; ++i) {
        const double a = uniform(random), b = uniform(random);
        // Class 1 is inside the circle of radius √0.5. Its area, π/2 out of the square's 4, is
        // about 39 % of the patterns.
        int label = a * a + b * b < 0.5 ? 1 : 0;
        if (flip(random))
            label = 1 - label;
        p.patterns.push_back({{a, b}, label});
    }
    return p;
}

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pclose(pipe) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return out;
}

void writeCsv(const std::string& file, const Problem& problem, const std::vector<Pattern>& patterns)
{
    std::ofstream out(file);
    // Header x1..xn then class, with the width taken from the first pattern. Labels are written as
    // class names.
    for (std::size_t j = 0; j < patterns.front().x.size(); ++j)
        out << "x" << j + 1 << ",";
    out << "class\n";
    for (const Pattern& p : patterns) {
        for (double v : p.x)
            out << v << ",";
        out << problem.classes[std::size_t(p.label)] << "\n";
    }
}

// The command line's way: new with a softmax output, train with defaults,
// evaluate's predicted and target columns on the test part.
double ours(const Problem& problem, const std::vector<Pattern>& training, const std::vector<Pattern>& test,
            const std::filesystem::path& dir, unsigned seed)
{
    // A macro supplied by the build, used as the command prefix.
    const std::string cli = CORVALITH_CLI;
    writeCsv(dir / "train.csv", problem, training);
    writeCsv(dir / "test.csv", problem, test);
    // Inputs-hidden-classes, for example 4-8-3 for the clouds.
    const std::string shape = std::to_string(training.front().x.size()) + "-" + std::to_string(problem.hidden) + "-"
                              + std::to_string(problem.classes.size());
    // Paths are single-quoted for the shell.
    run(cli + " new " + shape + " --output softmax --seed " + std::to_string(seed) + " --out '" + (dir / "net.crv").string() + "'");
    run(cli + " train '" + (dir / "net.crv").string() + "' '" + (dir / "train.csv").string() + "' --outputs 1 --quiet --out '"
        + (dir / "trained.crv").string() + "'");
    std::istringstream lines(run(cli + " evaluate '" + (dir / "trained.crv").string() + "' '" + (dir / "test.csv").string()
                                 + "' --outputs 1"));
    std::string line;
    // Skips the header line.
    std::getline(lines, line);
    int right = 0, count = 0;
    while (std::getline(lines, line)) {
        // Compares the last two comma-separated fields as text, predicted against target. Equal
        // text counts as right.
        const std::size_t last = line.rfind(','), before = line.rfind(',', last - 1);
        right += line.substr(before + 1, last - before - 1) == line.substr(last + 1);
        ++count;
    }
    // Empty output scores 0.
    return count ? double(right) / count : 0;
}

// One deleter type serves both owners, chosen by overload on the pointer type.
struct FannDeleter {
    void operator()(fann* ann) const { fann_destroy(ann); }
    void operator()(fann_train_data* data) const { fann_destroy_train(data); }
};
using FannNet = std::unique_ptr<fann, FannDeleter>;
using FannData = std::unique_ptr<fann_train_data, FannDeleter>;

// One-hot targets and inputs scaled to [-1, 1] by the training part's ranges,
// by hand, as the peer needs them.
FannData fannData(const std::vector<Pattern>& patterns, int classes, const std::vector<std::pair<double, double>>& ranges)
{
    const unsigned inputs = unsigned(ranges.size());
    FannData data(fann_create_train(unsigned(patterns.size()), inputs, unsigned(classes)));
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        for (unsigned j = 0; j < inputs; ++j)
            data->input[p][j] = 2 * (patterns[p].x[j] - ranges[j].first) / (ranges[j].second - ranges[j].first) - 1;
        for (int k = 0; k < classes; ++k)
            data->output[p][k] = k == patterns[p].label ? 1 : 0;
    }
    return data;
}

double fannAccuracy(fann* ann, fann_train_data* data)
{
    int right = 0;
    for (unsigned p = 0; p < data->num_data; ++p) {
        const double* out = fann_run(ann, data->input[p]);
        const unsigned outputs = data->num_output;
        // The prediction is the largest output, and it counts when the one-hot target has 1 there.
        const auto best = std::max_element(out, out + outputs) - out;
        right += data->output[p][best] == 1;
    }
    return double(right) / data->num_data;
}

// RPROP on 80 % of the training part; the epoch count of best validation
// accuracy (checked every 10 epochs up to 3000) is then used on all of it.
double peer(const Problem& problem, const std::vector<Pattern>& training, const std::vector<Pattern>& test, unsigned seed)
{
    const int classes = int(problem.classes.size());
    // The extreme starting values let the first pattern set both ends.
    std::vector<std::pair<double, double>> ranges(training.front().x.size(), {1e300, -1e300});
    for (const Pattern& p : training)
        for (std::size_t j = 0; j < p.x.size(); ++j)
            ranges[j] = {std::min(ranges[j].first, p.x[j]), std::max(ranges[j].second, p.x[j])};
    // For example, the clouds' 105 training patterns give 84 to fit and 21 to validate; the ring's
    // 210 give 168 and 42.
    const std::size_t fit = training.size() * 4 / 5;
    const FannData fitData = fannData({training.begin(), training.begin() + std::ptrdiff_t(fit)}, classes, ranges);
    const FannData validationData = fannData({training.begin() + std::ptrdiff_t(fit), training.end()}, classes, ranges);
    // Every part is scaled by the training ranges, so the test part is scaled like the rest.
    const FannData allData = fannData(training, classes, ranges);
    const FannData testData = fannData(test, classes, ranges);
    auto make = [&] {
        const unsigned layers[] = {unsigned(ranges.size()), unsigned(problem.hidden), unsigned(classes)};
        FannNet ann(fann_create_standard_array(3, layers));
        fann_set_activation_function_hidden(ann.get(), FANN_SIGMOID_SYMMETRIC);
        fann_set_activation_function_output(ann.get(), FANN_SIGMOID);
        fann_set_training_algorithm(ann.get(), FANN_TRAIN_RPROP);
        // Reseeding before the weights are randomized gives the probe and the final network the
        // same starting weights.
        srand(seed);
        fann_randomize_weights(ann.get(), -0.5, 0.5);
        return ann;
    };
    FannNet probe = make();
    int bestEpochs = 10;
    double best = -1;
    for (int epoch = 1; epoch <= 3000; ++epoch) {
        fann_train_epoch(probe.get(), fitData.get());
        if (epoch % 10 == 0) {
            const double accuracy = fannAccuracy(probe.get(), validationData.get());
            // Strictly greater keeps the earliest epoch among ties.
            if (accuracy > best) {
                best = accuracy;
                bestEpochs = epoch;
            }
        }
    }
    // A fresh network, trained on all the training patterns for the chosen epoch count.
    FannNet ann = make();
    for (int epoch = 0; epoch < bestEpochs; ++epoch)
        fann_train_epoch(ann.get(), allData.get());
    return fannAccuracy(ann.get(), testData.get());
}

}  // namespace

int main()
{
    printMachine();
    // The process id in the name keeps concurrent runs from sharing files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("corvalith-classify-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::printf("%-24s %5s %10s %10s\n", "problem", "seed", "ours", "peer");
    for (int which = 0; which < 2; ++which) {
        double sumOurs = 0, sumPeer = 0;
        const int seeds = 5;
        for (int seed = 1; seed <= seeds; ++seed) {
            // 100 × which + seed gives seeds 1–5 for the clouds and 101–105 for the ring, the same
            // draws on every run.
            std::mt19937 random(unsigned(100 * which + seed));
            Problem problem = which == 0 ? clouds(random) : ring(random);
            // Needed because the clouds' patterns cycle through the classes in order.
            std::shuffle(problem.patterns.begin(), problem.patterns.end(), random);
            // For example, 150 patterns split into 105 and 45, and 300 into 210 and 90.
            const std::size_t cut = problem.patterns.size() * 7 / 10;
            const std::vector<Pattern> training(problem.patterns.begin(), problem.patterns.begin() + std::ptrdiff_t(cut));
            const std::vector<Pattern> test(problem.patterns.begin() + std::ptrdiff_t(cut), problem.patterns.end());
            const double a = ours(problem, training, test, dir, unsigned(seed));
            const double b = peer(problem, training, test, unsigned(seed));
            sumOurs += a;
            sumPeer += b;
            std::printf("%-24s %5d %9.1f%% %9.1f%%\n", problem.name.c_str(), seed, 100 * a, 100 * b);
        }
        std::printf("%-24s %5s %9.1f%% %9.1f%%\n", "  mean", "", 100 * sumOurs / seeds, 100 * sumPeer / seeds);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
