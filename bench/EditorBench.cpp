// The training data editor on large datasets: the time from opening a file
// until both grids are drawn, a scroll step, and the peak memory, for 8
// inputs and 2 outputs per pair. Each size runs in a child process of its
// own, so the peak memory of one size is not that of the previous one.
// Beside it, a text import of 100,000 lines of 10 values from the toolbar
// button until both grids are drawn, against opening the same dataset from
// its binary file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include <QApplication>
#include <QAction>
#include <QScrollBar>

#include "bench/Machine.h"
#include "data/gui/DataEditor.h"
#include "data/gui/MatrixEditor.h"
#include "files/DatasetFile.h"
#include "files/TextDataset.h"
#include "platform/gui/Prompts.h"

namespace {

// Each pair holds ten doubles. For example, 1,000,000 pairs gives 10,000,000 × 8 / 1,048,576,
// about 76.3 MiB, in file_MiB.
constexpr int kInputs = 8;
constexpr int kOutputs = 2;

// Sent raw through a pipe from the forked child to its parent, so it must stay a plain struct with
// no pointers or owning members.
struct Figures {
    double readSeconds = 0;    // the file into two matrices, nothing else
    double openSeconds = 0;    // the editor's open until both grids are drawn
    double scrollSeconds = 0;  // one scroll step to the middle, drawn
    long baseKiB = 0;          // peak resident size before the open
    long peakKiB = 0;          // peak resident size after it
    // Set true only after the bare reader has loaded the file, the editor holds rows, and both
    // grids share a top row.
    bool ok = false;
};

// ru_maxrss is a high-water mark that never falls (kilobytes on Linux). Taking it before and after
// the open therefore gives the growth the open caused.
long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Writes a dataset file to a fixed /tmp name for each size. The values repeat with p % 1000 and p
// % 997. For example, p = 1500 and c = 3 gives an input of 500/7 + 3 ≈ 74.43, and p = 1500 and c =
// 0 gives an output of -503/3 ≈ -167.67.
std::string datasetFile(int pairs)
{
    const std::string name = "/tmp/corvalith-editor-bench-" + std::to_string(pairs) + ".nld";
    TMatrix inputs(pairs, kInputs), outputs(pairs, kOutputs);
    for (int p = 0; p < pairs; ++p) {
        for (int c = 0; c < kInputs; ++c)
            inputs.SetItem(p, c, (p % 1000) / 7.0L + c);
        for (int c = 0; c < kOutputs; ++c)
            outputs.SetItem(p, c, -(p % 997) / 3.0L - c);
    }
    std::string error;
    if (!WriteDatasetFile(name, inputs, outputs, error))
        std::fprintf(stderr, "%s\n", error.c_str());
    return name;
}

// repaint draws both grid viewports immediately. processEvents then runs any queued work, so the
// time ends only when the grids are drawn.
void drawn(TDataEditor& form)
{
    form.inputEditor->grid->viewport()->repaint();
    form.outputEditor->grid->viewport()->repaint();
    QApplication::processEvents();
}

// Runs only in a forked child. main makes no QApplication, so the child builds the only one. The
// empty editor is shown and drawn first, so the baseline memory already includes the window.
Figures measureInChild(const std::string& file)
{
    Figures f;
    int argc = 1;
    char name[] = "corvalith_editor_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    TDataEditor form;
    form.show();
    drawn(form);
    f.baseKiB = peakKiB();
    auto start = std::chrono::steady_clock::now();
    form.ReadDataset(QString::fromStdString(file));
    drawn(form);
    f.openSeconds = seconds(start);
    QScrollBar* bar = form.inputEditor->grid->verticalScrollBar();
    start = std::chrono::steady_clock::now();
    // Half the maximum puts the view in the middle of the data.
    bar->setValue(bar->maximum() / 2);
    drawn(form);
    f.scrollSeconds = seconds(start);
    f.peakKiB = peakKiB();
    // The bare reader last, so that its memory is not in the editor's peak.
    TMatrix in, out;
    std::string error;
    start = std::chrono::steady_clock::now();
    // Returning here leaves ok false, so the parent skips the benchmark.
    if (ReadDatasetFile(file, in, out, error) != DatasetReadResult::Loaded)
        return f;
    f.readSeconds = seconds(start);
    // Only the input grid was scrolled, so a matching top row shows the output grid followed it.
    f.ok = form.InputMatrix().Rows() > 0 && form.outputEditor->grid->topRow() == form.inputEditor->grid->topRow();
    return f;
}

void BM_EditorOpenToDrawn(benchmark::State& state)
{
    const int pairs = int(state.range(0));
    const std::string file = datasetFile(pairs);
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        // The child measures and writes its figures, while the parent only reads them. As a
        // result, each size's memory and Qt state start fresh.
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            const Figures f = measureInChild(file);
            const ssize_t written = write(pipeEnds[1], &f, sizeof f);
            // _exit ends the child without running exit handlers or returning into the benchmark
            // loop. A short write exits with 1.
            _exit(written == ssize_t(sizeof f) ? 0 : 1);
        }
        // Closing the parent's copy of the write end lets read return 0 if the child dies before
        // writing. That short count then skips the benchmark.
        close(pipeEnds[1]);
        Figures f;
        const ssize_t got = read(pipeEnds[0], &f, sizeof f);
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != ssize_t(sizeof f) || !f.ok) {
            state.SkipWithError("the child did not finish");
            return;
        }
        // With manual time, the reported time is the child's open-to-drawn time, not the fork and
        // wait.
        state.SetIterationTime(f.openSeconds);
        const double dataMiB = double(pairs) * (kInputs + kOutputs) * sizeof(double) / (1 << 20);
        state.counters["file_MiB"] = dataMiB;
        state.counters["read_ms"] = f.readSeconds * 1e3;
        // For example, an open of 0.5 s and a read of 0.1 s gives 5: the editor's cost over the
        // bare file read.
        state.counters["open_per_read"] = f.openSeconds / f.readSeconds;
        state.counters["scroll_ms"] = f.scrollSeconds * 1e3;
        state.counters["peak_MiB"] = f.peakKiB / 1024.0;
        state.counters["growth_MiB"] = (f.peakKiB - f.baseKiB) / 1024.0;
        // Only sizes of 100,000 pairs or more report growth per file MiB; smaller sizes give 0.
        state.counters["growth_per_file"] = pairs >= 100000 ? (f.peakKiB - f.baseKiB) / 1024.0 / dataMiB : 0;
    }
    std::remove(file.c_str());
}

// One iteration per size, so each size forks exactly one child.
BENCHMARK(BM_EditorOpenToDrawn)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Answers the import's questions at once: the file, then OK in the dialog.
class ImportPrompts : public Prompts {
public:
    // Stands in for the user during the import. Every file question gets the CSV path, each
    // confirmation says yes, yes/no/cancel says No, input queries are declined, and modal dialogs
    // are accepted. Error texts are kept in errors.
    explicit ImportPrompts(QString file) : file_(std::move(file)) {}
    void error(const QString& text) override { errors += text; }
    void warning(const QString&) override {}
    void information(const QString&) override {}
    bool confirm(const QString&) override { return true; }
    Choice yesNoCancel(const QString&) override { return Choice::No; }
    bool inputQuery(const QString&, const QString&, QString&) override { return false; }
    QString openFileName(const QString&, const QString&) override { return file_; }
    QString saveFileName(const QString&, const QString&, const QString&, bool) override { return {}; }
    bool runModal(QDialog&) override { return true; }
    // Stays empty unless the import reported an error, and ok depends on that.
    QString errors;

private:
    QString file_;
};

// Crosses the pipe raw like Figures, so the same plain-struct rule holds.
struct ImportFigures {
    double importSeconds = 0;  // the button until both grids are drawn
    double parseSeconds = 0;   // the text into two matrices, nothing else
    double openSeconds = 0;    // the binary file's open until both grids are drawn
    bool ok = false;
};

// Each editor lives in its own block, so the import editor is destroyed before the binary file is
// opened in a fresh one.
ImportFigures measureImportInChild(const std::string& csv, const std::string& nld)
{
    ImportFigures f;
    int argc = 1;
    char name[] = "corvalith_editor_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    {
        TDataEditor form;
        form.show();
        drawn(form);
        ImportPrompts prompts(QString::fromStdString(csv));
        // The previous prompts are restored right after the import, so only the import answers
        // automatically.
        Prompts* previous = installPrompts(&prompts);
        auto start = std::chrono::steady_clock::now();
        // Triggering the toolbar action starts the whole import, just as a click would.
        form.importTextAction->trigger();
        drawn(form);
        f.importSeconds = seconds(start);
        installPrompts(previous);
        f.ok = prompts.errors.isEmpty() && form.InputMatrix().Rows() > 0;
    }
    {
        TDataEditor form;
        form.show();
        drawn(form);
        auto start = std::chrono::steady_clock::now();
        form.ReadDataset(QString::fromStdString(nld));
        drawn(form);
        f.openSeconds = seconds(start);
    }
    TTextTable table;
    TMatrix in, out;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    // Parsing runs only if the import succeeded. Its time covers reading the text table and
    // splitting off the two output columns.
    f.ok = f.ok && ReadTextTable(csv, table, error) && SplitTextTable(table, kOutputs, in, out);
    f.parseSeconds = seconds(start);
    return f;
}

void BM_EditorImportTextToDrawn(benchmark::State& state)
{
    const int pairs = int(state.range(0));
    const std::string nld = datasetFile(pairs);
    const std::string csv = "/tmp/corvalith-editor-bench-" + std::to_string(pairs) + ".csv";
    {
        TMatrix in, out;
        std::string error;
        // The CSV is written from the dataset file just read, so the text import and the binary
        // open load the same data.
        if (ReadDatasetFile(nld, in, out, error) != DatasetReadResult::Loaded || !WriteTextDataset(csv, in, out, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            const ImportFigures f = measureImportInChild(csv, nld);
            const ssize_t written = write(pipeEnds[1], &f, sizeof f);
            _exit(written == ssize_t(sizeof f) ? 0 : 1);
        }
        close(pipeEnds[1]);
        ImportFigures f;
        const ssize_t got = read(pipeEnds[0], &f, sizeof f);
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != ssize_t(sizeof f) || !f.ok) {
            state.SkipWithError("the child did not finish");
            return;
        }
        state.SetIterationTime(f.importSeconds);
        std::FILE* file = std::fopen(csv.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        // Seeking to the end makes ftell give the CSV's size in bytes.
        state.counters["csv_MiB"] = double(std::ftell(file)) / (1 << 20);
        std::fclose(file);
        state.counters["parse_ms"] = f.parseSeconds * 1e3;
        state.counters["nld_open_ms"] = f.openSeconds * 1e3;
        // For example, an import of 3 s against an open of 0.5 s gives 6.
        state.counters["import_per_nld_open"] = f.importSeconds / f.openSeconds;
    }
    std::remove(nld.c_str());
    std::remove(csv.c_str());
}

BENCHMARK(BM_EditorImportTextToDrawn)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // An overwrite flag of 0 keeps any platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    printMachine();
    benchmark::AddCustomContext("cpu", cpuDescription());
    benchmark::AddCustomContext("qt_platform", "offscreen");
    // Consumes the benchmark's own flags from argc and argv before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
