/*
 * Drives the main window's training command from start to finish through scripted dialogs. It
 * checks the results against runs made directly on the training core, and against the command-line
 * tool. The TrainingCommand fixture queues an answer that fills the setup dialog from a Setup
 * value, then triggers the training action, and the tests read the results as soon as train
 * returns. Many tests copy the network with copyOf before training, repeat the same settings
 * through LoadTrainingSet, TTrainingRun and FreeTrainingSet, and require identical weights. Others
 * call the command-line tool through std::system and compare saved network files byte for byte.
 * expectCleanedUp states what every finished, failed or cancelled command must leave behind.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <cmath>

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "data/NumberText.h"
#include "data/gui/DataEditor.h"
#include "files/DatasetFile.h"
#include "files/NetFile.h"
#include "training/gui/ProgressWindow.h"
#include "training/FitMeasures.h"
#include "training/RunSetup.h"
#include "training/TrainingRun.h"
#include "training/gui/TrainingSetupDialog.h"
#include "workbench/gui/InputVectorDialog.h"
#include "widgets/StringGrid.h"
#include "workbench/gui/NetworkDiagram.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

using Rows = std::vector<std::vector<double>>;
// XOR patterns: four two-input rows and their one-column targets, where the target is 1 exactly
// when the two inputs differ.
const Rows kXorInputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
const Rows kXorTargets = {{0}, {1}, {1}, {0}};

// Copies the rows into a TMatrix of rows.size() by rows[0].size(). It reads rows[0], so an empty
// Rows must not be passed, and every row must be at least as wide as the first.
TMatrix matrixOf(const Rows& rows)
{
    TMatrix m(int(rows.size()), int(rows[0].size()));
    for (int r = 0; r < m.Rows(); ++r)
        for (int c = 0; c < m.Cols(); ++c)
            m.SetItem(r, c, rows[r][c]);
    return m;
}

// The same layers, parameters, weights and biases.
TNeuroNet copyOf(const TNeuroNet& net)
{
    // Layers are numbered from 1 to LayerCount. Ranges, inputs and the learning rate are not
    // copied, which is why tests set twin.LearningRate or twin.InputRanges themselves.
    TNeuroNet twin(net.InputCount());
    for (int k = 1; k <= net.LayerCount(); ++k) {
        twin.AddLayer(net.Layer(k).NeuronCount(), net.Layer(k).Params);
        twin.Layer(k).Weights = net.Layer(k).Weights;
        twin.Layer(k).Bias = net.Layer(k).Bias;
    }
    return twin;
}

// Flattens each layer's weights and then its biases, layer by layer. Two networks of the same
// shape compare equal only when every parameter matches exactly, with no tolerance.
std::vector<double> allWeights(const TNeuroNet& net)
{
    std::vector<double> all;
    for (const auto& layer : net.Layers) {
        all.insert(all.end(), layer->Weights.begin(), layer->Weights.end());
        all.insert(all.end(), layer->Bias.begin(), layer->Bias.end());
    }
    return all;
}

// Adds the steps the training tests share to MainWindowFixture: filling and starting the setup
// dialog, writing dataset files into the fixture's folder, building the 2-2-1 XOR network and
// checking the window after a command.
class TrainingCommand : public MainWindowFixture {
protected:
    // What the person chooses in the setup dialog.
    struct Setup {
        QString file;  // browsed for when not empty
        bool editor = false;
        bool fast = false;
        // These are texts typed into the edits as they stand, so a test can give text that no
        // number parser accepts. The speed goes to the plain page's or the fast page's edit,
        // depending on fast.
        QString speed = "0.01", momentum = "0.01", iterations = "1000", acceptable = "0";
        // Sets the window size of the progress charts. For example, 1000 iterations with 250 give
        // 4 chart points.
        int buffer = 250;
        std::function<void(TTrainingSetupDialog&)> before;  // last changes before Start
        // When false, the dialog callback returns false. The tests use this to cancel the dialog
        // without running anything.
        bool start = true;
    };

    // The answers are queued before the action is triggered, because the dialog shows while the
    // action is being handled. With no answer waiting, the dialog would find nothing to fill it.
    void train(const Setup& s)
    {
        // The file answer is queued before the dialog answer so that it is waiting when the browse
        // click inside the callback asks for a file.
        if (!s.file.isEmpty())
            script.answerFile(s.file);
        answerDialog<TTrainingSetupDialog>([this, s](TTrainingSetupDialog& dlg) {
            EXPECT_FALSE(form->progressWindow->isVisible()) << "hidden before the dialog shows";
            EXPECT_EQ(dlg.NetInputs, form->Net->InputCount());
            EXPECT_EQ(dlg.NetOutputs, form->Net->OutputCount());
            if (!s.file.isEmpty())
                dlg.browseButton->click();
            dlg.useEditorCheck->setChecked(s.editor);
            // The selected tab chooses the algorithm. The speed is typed into whichever speed edit
            // belongs to that choice.
            dlg.algorithmTabs->setCurrentWidget(s.fast ? dlg.fastBackPropagationPage : dlg.backPropagationPage);
            (s.fast ? dlg.fastSpeedEdit : dlg.speedEdit)->setText(s.speed);
            dlg.momentumEdit->setText(s.momentum);
            dlg.iterationsEdit->setText(s.iterations);
            dlg.acceptableErrorEdit->setText(s.acceptable);
            dlg.bufferEdit->setValue(s.buffer);
            // before runs after all the standard fields are set, so it can override any of them,
            // switch to another page or change the chosen file.
            if (s.before)
                s.before(dlg);
            // OK has to be enabled for a start. With no file chosen it is off, as the cancel test
            // checks.
            if (s.start) {
                EXPECT_TRUE(dlg.okButton->isEnabled());
            }
            return s.start;
        });
        // Shows the dialog, which the queued answer fills. On Start the run goes to its end before
        // the trigger returns.
        form->trainingAction->trigger();
    }

    // Writes the binary dataset file into the fixture's folder and returns its path. A failed
    // write records a test failure with the writer's message but still returns the path.
    QString dataset(const QString& name, const Rows& inputs, const Rows& targets)
    {
        std::string error;
        EXPECT_TRUE(WriteDatasetFile(path(name).toStdString(), matrixOf(inputs), matrixOf(targets), error)) << error;
        return path(name);
    }

    // Builds 2 inputs, a hidden layer of 2 neurons and an output layer of 1. The loops in the
    // tests call it on each pass so that every pass starts from a new network.
    void xorNetwork()
    {
        newNetwork(2);
        addLayer(2, 2);
        addLayer(1, 0);
    }

    // The window as every end of a command leaves it.
    void expectCleanedUp()
    {
        // Training being false and the toolbar being enabled again mean the window accepts
        // commands once more.
        EXPECT_FALSE(form->Training);
        EXPECT_TRUE(form->mainToolBar->isEnabled());
        EXPECT_TRUE(form->iterationPanel->text().isEmpty());
        EXPECT_TRUE(form->errorPanel->text().isEmpty());
        // The dataset path and FileChecked are reset, so the next showing of the dialog needs a
        // file again, as the cancel test confirms.
        EXPECT_TRUE(form->trainingSetupDialog->datasetFileEdit->text().isEmpty());
        EXPECT_FALSE(form->trainingSetupDialog->FileChecked);
        // The loaded patterns are released. An empty TrainData and no layer holding training
        // buffers mean nothing of the run stays in memory.
        EXPECT_TRUE(form->TrainData.Values.empty());
        for (const auto& layer : form->Net->Layers)
            EXPECT_FALSE(layer->HasTrainingBuffers());
    }

    TProgressWindow& progress() { return *form->progressWindow; }
};

// The fixture's new network has no layers, so the action stops with a single information message
// before any dialog shows.
TEST_F(TrainingCommand, ANetworkWithoutLayersIsRefused)
{
    form->trainingAction->trigger();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].kind, ScriptedPrompts::Kind::Information);
    EXPECT_EQ(script.messages[0].text, "Network contains no neurons!");
    EXPECT_TRUE(script.dialogsShown.empty());
}

TEST_F(TrainingCommand, AWholeRunOnAFileGivesTheCoresNumbersAndShowsThem)
{
    xorNetwork();
    // The copy is taken before training, so it starts from the very weights the window goes on to
    // train.
    TNeuroNet twin = copyOf(*form->Net);
    const QString file = dataset("xor.nld", kXorInputs, kXorTargets);
    form->show();
    {
        Setup s;
        s.file = file;
        train(s);
    }

    EXPECT_TRUE(script.messages.empty());
    expectCleanedUp();
    EXPECT_EQ(form->TrainAlgorithm, TAlgorithm::ErrorBackPropagation);
    EXPECT_EQ(form->Net->LearningRate, 0.01);
    // Momentum stays 0 on the plain back-propagation page, even though the Setup's default
    // momentum text is 0.01.
    EXPECT_EQ(form->Net->Momentum, 0);

    // The same run without windows.
    twin.LearningRate = 0.01;
    TDatasetRows rows;
    ASSERT_TRUE(LoadTrainingSet(file.toStdString(), twin, rows));
    // The ranges come from the data, as they do in the window, so the scaling matches and the
    // weights can be compared exactly.
    SetRangesFromData(twin, rows);
    TMatrix errors;
    // Runs the core with the dialog's values: algorithm, 1000 iterations, acceptable error 0 and
    // buffer 250. It collects each window summary that the progress window would draw.
    TTrainingRun run(twin, rows, errors, {TAlgorithm::ErrorBackPropagation, 1000, 0, 250});
    int stopState = 0;
    std::vector<TWindowSummary> windows;
    run.Run(stopState, {}, [&](const TWindowSummary& w) { windows.push_back(w); });
    FreeTrainingSet(twin, rows);
    // The comparison is exact equality. The window must do the same arithmetic, in the same order,
    // as the core.
    EXPECT_EQ(allWeights(*form->Net), allWeights(twin));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(form->Net->InputRanges[i].Min, 0);
        EXPECT_EQ(form->Net->InputRanges[i].Max, 1);
    }
    // Output targets of 0 and 1 set the output range's maximum to 1.
    EXPECT_EQ(form->Net->OutputRanges[0].Max, 1);
    EXPECT_FALSE(form->Net->Evaluated) << "the outputs shown are of the weights before the last update";

    // The progress window stays open with the final state.
    EXPECT_TRUE(progress().isVisible());
    EXPECT_EQ(progress().windowTitle(), " Training - Error Back Propagation");
    // StopState 2 goes with the iteration limit. Elsewhere, 1 goes with a stop, 0 with a run that
    // never began an epoch, and 4 with an overflow.
    EXPECT_EQ(progress().StopState, 2);
    EXPECT_EQ(progress().stopButton->text(), "Close");
    EXPECT_EQ(progress().outcomeLabel->text(), "Iteration limit achieved");
    EXPECT_EQ(progress().iterationsEdit->text(), " 1000");
    // The maximum error is shown as a percent: 100 times the last epoch's maximum, formatted as
    // the core formats it, after a leading space.
    EXPECT_EQ(progress().maximumErrorEdit->text(), " " + QString::fromStdString(FormatGeneral(100.0L * run.EpochMaxError())));
    // 1000 iterations over a buffer of 250 close 4 windows, at 250, 500, 750 and 1000.
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(progress().averageErrorEdit->text(), " " + QString::fromStdString(FormatGeneral(windows[3].Average)));
    EXPECT_EQ(progress().deviationEdit->text(), " " + QString::fromStdString(FormatGeneral(windows[3].Deviation)));
    for (QLineSeries* series : {progress().maximumSeries, progress().averageSeries, progress().deviationSeries})
        ASSERT_EQ(series->count(), 4);
    for (int k = 0; k < 4; ++k) {
        // Point k sits at x = 250 * (k + 1), the iteration that closed window k. For example, k =
        // 3 gives x = 1000.
        EXPECT_EQ(progress().maximumSeries->at(k), QPointF(250 * (k + 1), windows[k].WindowMax));
        EXPECT_EQ(progress().averageSeries->at(k), QPointF(250 * (k + 1), windows[k].Average));
        EXPECT_EQ(progress().deviationSeries->at(k), QPointF(250 * (k + 1), windows[k].Deviation));
    }
    ASSERT_EQ(progress().outputList->count(), 1);
    EXPECT_EQ(progress().outputList->item(0)->text(), " Output 1");
    QLineSeries* output = progress().OutputSeries(0);
    ASSERT_NE(output, nullptr);
    // The legend name is the window's title with each space replaced by a no-break space.
    EXPECT_EQ(output->name(), QString::fromStdString(windows[3].Titles[0]).replace(' ', QChar(0xA0)));
    ASSERT_EQ(output->count(), 4);
    // The output series has one point per pattern with x counting from 1. The fourth pattern's
    // relative error is therefore the point at x = 4.
    EXPECT_EQ(output->at(3), QPointF(4, windows[3].Percents[3]));

    // Saved and opened again, the network has the trained weights and ranges.
    ASSERT_TRUE(form->WriteNetFile(path("trained.crv")));
    const std::vector<double> trained = allWeights(*form->Net);
    form->ReadNetFile(path("trained.crv"));
    EXPECT_EQ(allWeights(*form->Net), trained);
    EXPECT_EQ(form->Net->InputRanges[1].Max, 1);

    // Close hides the window.
    progress().stopButton->click();
    EXPECT_FALSE(progress().isVisible());
}

// A run that ends before its Buffer fills draws the shorter window it gathered
// instead of leaving the charts empty.
TEST_F(TrainingCommand, ARunShorterThanTheBufferDrawsItsCurve)
{
    xorNetwork();
    Setup s;
    s.file = dataset("xor.nld", kXorInputs, kXorTargets);
    // 83 iterations against the default buffer of 250 mean the only window closes at iteration 83.
    // Each series therefore gets a single point at x = 83.
    s.iterations = "83";
    train(s);
    EXPECT_EQ(progress().iterationsEdit->text(), " 83");
    for (QLineSeries* series : {progress().maximumSeries, progress().averageSeries, progress().deviationSeries,
                                progress().trainingMseSeries}) {
        SCOPED_TRACE(series->objectName().toStdString());
        ASSERT_EQ(series->count(), 1);
        EXPECT_EQ(series->at(0).x(), 83);
    }
    EXPECT_FALSE(progress().averageErrorEdit->text().trimmed().isEmpty());
    QLineSeries* output = progress().OutputSeries(0);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->count(), 4) << "one relative error a pattern";
}

TEST_F(TrainingCommand, AfterARunInputsAreReadAndTypedInTheUsersUnits)
{
    xorNetwork();
    // Inputs of 0..10 and 0..4 give ranges the scaled values cannot be mistaken for.
    const QString file = dataset("wide.nld", {{0, 0}, {0, 4}, {10, 0}, {10, 4}}, kXorTargets);
    Setup s;
    s.file = file;
    train(s);
    // Training set the first input's range from the data, 0..10.
    ASSERT_EQ(form->Net->InputRanges[0].Max, 10);

    // The values are typed in the data's units. 10 is the top of 0..10 and 0 is the bottom of
    // 0..4, so they scale to 1 and -1, the form in which the network stores its inputs.
    typeInputs({"10", "0"});
    EXPECT_EQ(form->Net->Inputs, (std::vector<double>{1, -1})) << "stored scaled";
    // The copy gets the same ranges and takes the raw 10 and 0 through SetInputs. Its outputs
    // agree only if SetInputs scales the way the input dialog did.
    TNeuroNet twin = copyOf(*form->Net);
    twin.InputRanges = form->Net->InputRanges;
    twin.OutputRanges = form->Net->OutputRanges;
    const double pattern[] = {10, 0};
    twin.SetInputs(2, pattern);
    ASSERT_TRUE(twin.Evaluate());
    ASSERT_TRUE(form->Net->Evaluate());
    EXPECT_EQ(form->Net->Outputs, twin.Outputs) << "what the graphs window and the export compute";

    // Opened again, the dialog shows what was typed, and OK keeps every bit.
    const std::vector<double> stored = form->Net->Inputs;
    answerDialog<TInputVectorDialog>([](TInputVectorDialog& dlg) {
        // The grid shows the values back in the data's units, not the stored 1 and -1.
        EXPECT_EQ(cellText(*dlg.valueGrid, 1, 0), "10");
        EXPECT_EQ(cellText(*dlg.valueGrid, 1, 1), "0");
        return true;
    });
    form->inputVectorAction->trigger();
    EXPECT_EQ(form->Net->Inputs, stored);
}

TEST_F(TrainingCommand, ADatasetWithAValueThatIsNotANumberIsRefusedAndTheNetworkKept)
{
    xorNetwork();
    // This rate differs from the Setup's speed. A refused dataset must leave it as it was instead
    // of taking the dialog's 0.1.
    form->Net->LearningRate = 0.5;
    const std::vector<double> before = allWeights(*form->Net);
    Rows targets = kXorTargets;
    // Puts a NaN into the third pattern's target. The message counts from 1, so targets[2][0] is
    // reported as pattern 3, output 1.
    targets[2][0] = std::nan("");
    Setup s;
    s.file = dataset("nan.nld", kXorInputs, targets);
    s.speed = "0.1";
    train(s);
    EXPECT_EQ(script.errors(), std::vector<QString>{s.file + ": Pattern 3, output 1 is not a finite number"});
    EXPECT_EQ(allWeights(*form->Net), before);
    EXPECT_EQ(form->Net->LearningRate, 0.5);
    EXPECT_EQ(progress().outcomeLabel->text(), "Ended by an error");
    expectCleanedUp();
}

// 400 noisy rows of three inputs: where the fixed speed overflows at once, the
// resilient page's defaults train, and a held-back part keeps the best network.
TEST_F(TrainingCommand, ResilientStepsWithHeldBackPartsGiveTheCoresNetworkAndKeepTheBest)
{
    Rows inputs, targets;
    // A fixed-seed linear congruential generator makes the same 400 rows on every run, so the
    // window and the core see identical data.
    std::uint32_t noise = 12345;
    auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        // Keeps the top 24 bits of the 32-bit state and divides them by 2^24, which gives a value
        // in [0, 1).
        return double(noise >> 8) / double(1u << 24);
    };
    for (int p = 0; p < 400; ++p) {
        // a lies in 0..10, b in -2..2 and c in 0..1. The target is 100 + 3a + 20b² + 50c plus up
        // to 5 of noise, so targets run from 100 to below 265.
        const double a = next() * 10, b = next() * 4 - 2, c = next();
        inputs.push_back({a, b, c});
        targets.push_back({3 * a + 20 * b * b + 50 * c + 100 + 5 * next()});
    }
    newNetwork(3);
    addLayer(8, 2);
    addLayer(1, 0);
    TNeuroNet twin = copyOf(*form->Net);
    // The data goes into the editor, so s.editor makes the run read it instead of a file.
    form->dataEditor->InputMatrix().Assign(matrixOf(inputs));
    form->dataEditor->OutputMatrix().Assign(matrixOf(targets));
    Setup s;
    s.editor = true;
    s.iterations = "300";
    s.acceptable = "0";
    // Switches to the resilient page after train's standard fields are set. Decay 0, 15 %
    // validation, 15 % test and split seed 7 are the values the core run below repeats.
    s.before = [](TTrainingSetupDialog& dlg) {
        dlg.algorithmTabs->setCurrentWidget(dlg.resilientPage);
        dlg.rpropDecayEdit->setText("0");
        dlg.validationEdit->setText("15");
        dlg.testEdit->setText("15");
        dlg.seedEdit->setText("7");
    };
    train(s);
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(progress().windowTitle(), " Training - Resilient Back Propagation");
    EXPECT_TRUE(progress().outcomeLabel->text().contains("the network of epoch")) << progress().outcomeLabel->text().toStdString();

    // The same run without windows.
    TTrainingSettings settings(TAlgorithm::Resilient, 300, 0, 250);
    // These settings mirror the dialog: 300 iterations, acceptable error 0, the default buffer of
    // 250, and the two percentages and the seed typed on the page.
    settings.ValidationPercent = settings.TestPercent = 15;
    settings.SplitSeed = 7;
    TDatasetRows rows;
    ASSERT_TRUE(LoadTrainingSet(matrixOf(inputs), matrixOf(targets), twin, rows));
    // The speed and momentum of 0.01 repeat the Setup's default texts, which train typed before
    // the page was switched.
    SetRunSpeed(twin, TAlgorithm::Resilient, 0.01, 0.01);
    // Splits the rows into training, validation and test parts by the percentages and the seed, so
    // the same seed gives the same split as the window.
    const TRunParts parts = PrepareRunParts(twin, rows, settings);
    TMatrix errors;
    // The validation and test parts are passed by address so that the run can measure them and
    // keep the best network.
    TTrainingRun run(twin, parts.Training, errors, settings, &parts.Validation, &parts.Test);
    int stopState = 0;
    double lastTestMse = 0;
    // Only the last window's test error is kept. It must be positive, showing that the test part
    // was measured.
    run.Run(stopState, {}, [&](const TWindowSummary& w) { lastTestMse = w.TestMse; });
    FreeTrainingSet(twin, rows);
    EXPECT_EQ(allWeights(*form->Net), allWeights(twin));
    EXPECT_EQ(progress().outcomeLabel->text().toStdString(), RunOutcomeText(run, stopState));
    EXPECT_LT(MeanSquaredError(twin, parts.Test), 400) << "a useful network: the targets spread over about 100..300";
    EXPECT_GT(lastTestMse, 0);
    // The fields of the parts give the kept network's errors, not the last window's.
    const double keptTest = MeanSquaredError(twin, parts.Test);
    // The field shows the test MSE followed by its unexplained percent of the test targets'
    // variance. Each value is given to 4 significant digits after a leading space.
    const QString expected = QStringLiteral(" %1 (%2 %)")
                                 .arg(keptTest, 0, 'g', 4)
                                 .arg(UnexplainedPercent(keptTest, TargetVariance(parts.Test)), 0, 'g', 4);
    EXPECT_EQ(progress().testPartEdit->text(), expected);
    EXPECT_FALSE(progress().trainingPartEdit->text().isEmpty());
    EXPECT_FALSE(progress().validationPartEdit->text().isEmpty());
}

// The window's Start and corvalith-cli train give the same network file,
// byte for byte, and the record the progress window saves replays.
TEST_F(TrainingCommand, TheWindowAndTheCommandLineTrainTheSameNetworkAndItsRecordReplays)
{
    xorNetwork();
    // The starting network is saved before training, so the command line starts from the same
    // weights the window trains.
    ASSERT_TRUE(form->WriteNetFile(path("start.crv")));
    const QString file = dataset("xor.nld", kXorInputs, kXorTargets);
    Setup s;
    s.file = file;
    s.iterations = "400";
    s.acceptable = "0";
    s.before = [](TTrainingSetupDialog& dlg) {
        // This is the Levenberg page with 25 % validation, seed 11 and 20 failures. The command
        // line below gets --algorithm 4 and the same values.
        dlg.algorithmTabs->setCurrentWidget(dlg.levenbergPage);
        dlg.validationEdit->setText("25");
        dlg.seedEdit->setText("11");
        dlg.failuresEdit->setValue(20);
    };
    train(s);
    ASSERT_TRUE(script.messages.empty());
    ASSERT_TRUE(form->WriteNetFile(path("window.crv")));
    ASSERT_TRUE(progress().saveRecordButton->isEnabled());
    // The save button asks for a file, and the queued answer names run.json in the fixture's
    // folder.
    script.answerFile(path("run.json"));
    progress().saveRecordButton->click();

    auto run = [](const QString& arguments) {
        // The tool path and each file argument are quoted for the shell, and output is discarded.
        // The lambda returns the exit status, or -1 when the process did not exit normally.
        const int status = std::system((QStringLiteral("'%1' ").arg(CORVALITH_CLI) + arguments + " > /dev/null").toLocal8Bit());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto q = [](const QString& name) { return "'" + name + "'"; };
    // Gives the command line the same start, data and settings as the dialog. It must exit with 0
    // before the files are compared.
    ASSERT_EQ(run("train " + q(path("start.crv")) + " " + q(file) + " --algorithm 4 --iterations 400 --acceptable-error 0"
                  " --validation 25 --seed 11 --validation-failures 20 --quiet --out " + q(path("cli.crv"))),
              0);
    auto bytes = [](const QString& name) {
        QFile f(name);
        // An unreadable file gives empty bytes, which is why a non-empty check comes before the
        // equality check.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_FALSE(bytes(path("cli.crv")).isEmpty());
    EXPECT_EQ(bytes(path("cli.crv")), bytes(path("window.crv")));
    // The replay reads the saved record together with the start network and the data, and it must
    // exit with 0.
    EXPECT_EQ(run("replay " + q(path("run.json")) + " " + q(path("start.crv")) + " " + q(file) + " --quiet"), 0);
}

// Each page of codes 3 to 5 has a weight decay of its own, and its run
// takes that page's: the network the command line trains with that decay.
TEST_F(TrainingCommand, EachBatchPagesWeightDecayIsTheDecayOfItsRun)
{
    const QString file = dataset("xor.nld", kXorInputs, kXorTargets);
    auto run = [](const QString& arguments) {
        const int status = std::system((QStringLiteral("'%1' ").arg(CORVALITH_CLI) + arguments + " > /dev/null").toLocal8Bit());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto q = [](const QString& name) { return "'" + name + "'"; };
    auto bytes = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Each code gets its own start, window and command-line files, so a failing pass leaves its
    // files apart from the others.
    for (int code = 3; code <= 5; ++code) {
        SCOPED_TRACE(code);
        xorNetwork();
        const QString start = path(QStringLiteral("start%1.crv").arg(code));
        const QString window = path(QStringLiteral("window%1.crv").arg(code));
        const QString cli = path(QStringLiteral("cli%1.crv").arg(code));
        ASSERT_TRUE(form->WriteNetFile(start));
        Setup s;
        s.file = file;
        s.iterations = "30";
        // Every page's decay edit gets a text. Only the page of this code gets 0.05 and the others
        // get 7, so a run that took another page's decay would differ from the command line's
        // 0.05.
        s.before = [code](TTrainingSetupDialog& dlg) {
            QWidget* pages[] = {dlg.resilientPage, dlg.levenbergPage, dlg.lbfgsPage};
            QLineEdit* decays[] = {dlg.rpropDecayEdit, dlg.levenbergDecayEdit, dlg.lbfgsDecayEdit};
            for (int k = 0; k < 3; ++k) {
                // Each decay edit must sit on its own page.
                EXPECT_EQ(decays[k]->parentWidget(), pages[k]);
                decays[k]->setText(k + 3 == code ? "0.05" : "7");
            }
            // code - 3 maps codes 3, 4 and 5 to pages 0, 1 and 2.
            dlg.algorithmTabs->setCurrentWidget(pages[code - 3]);
        };
        train(s);
        ASSERT_TRUE(script.messages.empty());
        ASSERT_TRUE(form->WriteNetFile(window));
        // The command line gets the same 30 iterations and the 0.05 decay, and it must exit with 0
        // before the comparison.
        ASSERT_EQ(run("train " + q(start) + " " + q(file) + QStringLiteral(" --algorithm %1").arg(code)
                      + " --iterations 30 --acceptable-error 0 --validation 0 --weight-decay 0.05 --quiet --out " + q(cli)),
                  0);
        EXPECT_FALSE(bytes(cli).isEmpty());
        EXPECT_EQ(bytes(cli), bytes(window));
    }
}

TEST_F(TrainingCommand, RunsOnTheEditorsDataWithMomentumAndKeepsTheDialogsValues)
{
    xorNetwork();
    form->dataEditor->InputMatrix().Assign(matrixOf(kXorInputs));
    form->dataEditor->OutputMatrix().Assign(matrixOf(kXorTargets));
    {
        Setup s;
        s.editor = true;
        s.fast = true;
        s.speed = "0.05";
        s.momentum = "0.25";
        s.iterations = "300";
        // 300 iterations over a buffer of 50 close 6 windows, hence 6 points on the average
        // series.
        s.buffer = 50;
        train(s);
    }

    EXPECT_TRUE(script.messages.empty());
    expectCleanedUp();
    EXPECT_EQ(form->TrainAlgorithm, TAlgorithm::FastBackPropagation);
    EXPECT_EQ(form->Net->LearningRate, 0.05);
    EXPECT_EQ(form->Net->Momentum, 0.25);
    EXPECT_EQ(progress().windowTitle(), " Training - Fast Back Propagation");
    EXPECT_EQ(progress().iterationsEdit->text(), " 300");
    EXPECT_EQ(progress().averageSeries->count(), 6);

    // Everything but the file name is kept for the next run.
    answerDialog<TTrainingSetupDialog>([](TTrainingSetupDialog& dlg) {
        // Every field typed before the run shows again. The callback returns false, so this
        // showing runs nothing.
        EXPECT_TRUE(dlg.useEditorCheck->isChecked());
        EXPECT_EQ(dlg.algorithmTabs->currentWidget(), dlg.fastBackPropagationPage);
        EXPECT_EQ(dlg.fastSpeedEdit->text(), "0.05");
        EXPECT_EQ(dlg.momentumEdit->text(), "0.25");
        EXPECT_EQ(dlg.iterationsEdit->text(), "300");
        EXPECT_EQ(dlg.bufferEdit->value(), 50);
        EXPECT_TRUE(dlg.okButton->isEnabled());
        return false;
    });
    // Triggering the command again hides the last run's progress window before the dialog shows.
    form->trainingAction->trigger();
    EXPECT_FALSE(progress().isVisible()) << "hidden again by the next command";
}

TEST_F(TrainingCommand, StopsAtTheEndOfTheEpochOfAButtonOrDiagramClick)
{
    // The two ways to ask for a stop are each run through the same checks.
    const std::pair<const char*, std::function<void(TMainWindow&)>> stops[] = {
        {"the progress window's button", [](TMainWindow& f) { f.progressWindow->stopButton->click(); }},
        {"a click on the diagram", [](TMainWindow& f) { emit f.diagram->clicked(); }},
    };
    for (const auto& [what, stop] : stops) {
        SCOPED_TRACE(what);
        xorNetwork();
        form->show();
        bool checked = false;
        // A zero-delay single shot fires once the run is going and processing events, so the
        // checks inside see the window during training.
        QTimer::singleShot(0, form.get(), [&, stop = stop] {
            // During the run every command is refused and the toolbar stays off.
            EXPECT_TRUE(form->Training);
            EXPECT_FALSE(form->mainToolBar->isEnabled());
            EXPECT_EQ(progress().stopButton->text(), "Stop");
            const QString why = "A training run is going on: stop it in the progress window first";
            // While training, the action is disabled, and its tooltip and status tip carry the
            // reason on both the menu action and the toolbar button's action.
            EXPECT_FALSE(form->trainingAction->isEnabled());
            for (QAction* training : {form->trainingAction, form->trainingButton->defaultAction()}) {
                EXPECT_EQ(training->toolTip(), why);
                EXPECT_EQ(training->statusTip(), why);
            }
            const TNeuroNet* net = form->Net.get();
            // Every command is triggered during the run. None may replace the network, which the
            // pointer comparison after them checks.
            for (QAction* a : {form->newAction, form->openAction, form->addLayerAction, form->trainingDataAction,
                               form->trainingAction, form->evaluateAction, form->exitAction})
                a->trigger();
            // Hiding and then showing the toolbar must not turn it back on in the middle of a run.
            form->toolBarAction->trigger();
            form->toolBarAction->trigger();
            EXPECT_FALSE(form->mainToolBar->isEnabled()) << "showing the toolbar again leaves it off";
            EXPECT_EQ(form->Net.get(), net);
            stop(*form);
            // The stop is only recorded here. The run goes on to the end of its epoch.
            EXPECT_EQ(progress().StopState, 1);
            checked = true;
        });
        {
            Setup s;
            s.file = dataset("xor.nld", kXorInputs, kXorTargets);
            // A limit of a million iterations keeps the run going until the stop arrives.
            s.iterations = "1000000";
            train(s);
        }
        EXPECT_TRUE(checked);
        EXPECT_TRUE(script.messages.empty());
        EXPECT_EQ(progress().StopState, 1);
        EXPECT_EQ(progress().outcomeLabel->text(), "Stopped");
        EXPECT_EQ(progress().stopButton->text(), "Close");
        EXPECT_LT(progress().iterationsEdit->text().trimmed().toInt(), 1000000);
        expectCleanedUp();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->trainingAction->isEnabled());
        // After the run, the tooltip goes back to the action's normal text and the status tip is
        // empty again.
        EXPECT_EQ(form->trainingButton->defaultAction()->toolTip(), " Network training ");
        EXPECT_TRUE(form->trainingAction->statusTip().isEmpty());
    }
}

TEST_F(TrainingCommand, AStopInsideALongEpochTakesEffectAtItsEnd)
{
    // 4-100-1 over 100 patterns: events are processed between patterns.
    newNetwork(4);
    addLayer(100, 2);
    addLayer(1, 0);
    TNeuroNet twin = copyOf(*form->Net);
    Rows inputs, targets;
    for (int p = 0; p < 100; ++p) {
        inputs.push_back({p * 0.1, std::sin(p), 1.0 / (p + 1), double(p % 3)});
        targets.push_back({std::cos(p * 0.2)});
    }
    const QString file = dataset("long.nld", inputs, targets);
    bool midEpoch = false;
    QTimer::singleShot(0, form.get(), [&] {
        // Errors of the first patterns are in, the last pattern's not yet.
        midEpoch = form->TrainErrors.GetItem(0, 0) != 0 && form->TrainErrors.GetItem(0, 99) == 0;
        progress().stopButton->click();
    });
    Setup s;
    s.file = file;
    s.iterations = "1000000";
    train(s);
    EXPECT_TRUE(midEpoch);
    EXPECT_EQ(progress().StopState, 1);
    // The epoch under way still completes, so exactly one iteration is counted.
    EXPECT_EQ(progress().iterationsEdit->text(), " 1");

    twin.LearningRate = 0.01;
    TDatasetRows rows;
    ASSERT_TRUE(LoadTrainingSet(file.toStdString(), twin, rows));
    SetRangesFromData(twin, rows);
    // One row by 100 columns: one error per pattern, as TrainEpoch fills them.
    TMatrix errors(1, 100);
    double epochMax = 0;
    // A single epoch on the core, to show that the stopped run applied that one full epoch and no
    // more.
    ASSERT_TRUE(TrainEpoch(twin, rows, TAlgorithm::ErrorBackPropagation, errors, epochMax));
    FreeTrainingSet(twin, rows);
    EXPECT_EQ(allWeights(*form->Net), allWeights(twin)) << "the whole epoch ran and was applied";
}

TEST_F(TrainingCommand, ClosingTheMainWindowDuringARunStopsItAndThenCloses)
{
    xorNetwork();
    form->show();
    // The close is asked for once the run is going. The window stops the run first and only closes
    // afterwards.
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    {
        Setup s;
        s.file = dataset("xor.nld", kXorInputs, kXorTargets);
        s.iterations = "1000000";
        train(s);
    }
    EXPECT_EQ(progress().StopState, 1);
    expectCleanedUp();
    script.answerChoice(Prompts::Choice::No);  // the trained network is not saved
    // QTRY_VERIFY polls, because the window closes only after the run has wound down and the save
    // question has been answered.
    QTRY_VERIFY(!form->isVisible());
}

TEST_F(TrainingCommand, ACancelRunsNothingAndForgetsTheFile)
{
    xorNetwork();
    const std::vector<double> weights = allWeights(*form->Net);
    {
        Setup s;
        s.file = dataset("xor.nld", kXorInputs, kXorTargets);
        // The callback returns false, which cancels the dialog.
        s.start = false;
        train(s);
    }
    expectCleanedUp();
    EXPECT_FALSE(progress().isVisible());
    EXPECT_EQ(allWeights(*form->Net), weights);
    // No range may have been set: either there are none, or the first one is inactive.
    EXPECT_TRUE(form->Net->InputRanges.empty() || !form->Net->InputRanges[0].active());

    // The next showing needs the file chosen again.
    answerDialog<TTrainingSetupDialog>([](TTrainingSetupDialog& dlg) {
        // The file was forgotten on cancel, and with no file OK stays off.
        EXPECT_FALSE(dlg.okButton->isEnabled());
        return false;
    });
    form->trainingAction->trigger();
}

TEST_F(TrainingCommand, ErrorsAfterTheStartEndTheRunAndCleanUp)
{
    struct Case {
        const char* what;
        std::function<void(TTrainingSetupDialog&)> before;
        std::function<void(TMainWindow&)> network;
        QString error;  // empty: a file error naming the dataset
    };
    // Each case spoils one thing after the dialog has accepted the file: a field's text, the file
    // itself or the network. It names the one error message expected.
    const Case cases[] = {
        {"iterations", [](TTrainingSetupDialog& d) { d.iterationsEdit->setText("1e3"); }, {}, "'1e3' is not a valid integer value"},
        {"acceptable error", [](TTrainingSetupDialog& d) { d.acceptableErrorEdit->setText("1,5"); }, {}, "'1,5' is not a valid floating point value"},
        {"training speed", [](TTrainingSetupDialog& d) { d.speedEdit->setText("fast"); }, {}, "'fast' is not a valid floating point value"},
        {"a training speed no run can take", [](TTrainingSetupDialog& d) { d.speedEdit->setText("1e300"); }, {},
         "Training speed must be a number above 0, at most 1000, not 1e+300"},
        {"a file cut short after it was chosen",
         [](TTrainingSetupDialog& d) {
             // The file is cut short by 8 bytes after it was browsed and checked, so the error
             // comes when the run reads it.
             QFile file(d.datasetFileEdit->text());
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.resize(file.size() - 8);
         },
         {}, ""},
        {"an exponential beyond the extended range",
         {},
         [](TMainWindow& f) {
             // Gives the hidden unit a logistic activation with a weight of -2e4 on the first
             // input and 0 on the second, so evaluation ends in an overflow error.
             SetActivation(f.Net->Layer(1).Params, TActivation::Logistic);
             f.Net->Layer(1).Weight(0, 0) = -2e4;
             f.Net->Layer(1).Weight(0, 1) = 0;
         },
         "Floating point overflow"},
        // Last: the dialog keeps the file for the cases after it.
        {"a validation file gone by the start",
         [](TTrainingSetupDialog& d) { d.validationFileEdit->setText(d.datasetFileEdit->text() + ".gone"); }, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages are cleared for each case, so each case counts only its own error.
        script.messages.clear();
        newNetwork(2);
        addLayer(1, 0);
        if (c.network)
            c.network(*form);
        // A new file is written on each pass, because one case cuts the file short and the cases
        // after it need it whole.
        const QString file = dataset("xor.nld", kXorInputs, kXorTargets);
        {
            Setup s;
            s.file = file;
            s.before = c.before;
            train(s);
        }
        ASSERT_EQ(script.errors().size(), 1u);
        if (c.error.isEmpty())
            EXPECT_TRUE(script.errors()[0].contains(file)) << script.errors()[0].toStdString();
        else
            EXPECT_EQ(script.errors()[0], c.error);
        expectCleanedUp();
        EXPECT_TRUE(progress().isVisible());
        EXPECT_EQ(progress().stopButton->text(), "Close");
        // An overflow of back-propagation says why, what to try and how to go back.
        const QString outcome = progress().outcomeLabel->text();
        // Only the overflow outcome suggests a smaller speed, here 0.01 / 4 = 0.0025, and names
        // Ctrl+Z for going back.
        if (c.error == "Floating point overflow") {
            EXPECT_TRUE(outcome.contains("0.01 / 4 = 0.0025") && outcome.contains("Ctrl+Z")) << outcome.toStdString();
        } else {
            EXPECT_EQ(outcome, "Ended by an error");
        }
    }
}

TEST_F(TrainingCommand, AnOverflowWarnsAndKeepsTheWeights)
{
    newNetwork(1);
    addLayer(1, 0);
    // A weight of 1e60 makes the first evaluation overflow before any update is made.
    form->Net->Layer(1).Weight(0, 0) = 1e60;
    const std::vector<double> weights = allWeights(*form->Net);
    {
        Setup s;
        s.file = dataset("line.nld", {{0}, {1}}, {{0}, {1}});
        train(s);
    }
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].kind, ScriptedPrompts::Kind::Warning);
    EXPECT_EQ(script.messages[0].text, "Overflow while evaluating the outputs!");
    // StopState 4, with one iteration counted and a maximum error of 0 shown, as the checks below
    // require.
    EXPECT_EQ(progress().StopState, 4);
    EXPECT_EQ(progress().iterationsEdit->text(), " 1");
    EXPECT_EQ(progress().maximumErrorEdit->text(), " 0");
    EXPECT_TRUE(progress().outcomeLabel->text().startsWith("Unstable"));
    EXPECT_EQ(allWeights(*form->Net), weights);
    expectCleanedUp();
}

TEST_F(TrainingCommand, UndoTrainingPutsBackTheNetworkOfBeforeTheRunBitForBit)
{
    xorNetwork();
    // The inputs typed before the run are part of what undo must restore.
    typeInputs({"0.5", "0.25"});
    // Encoding the network to file bytes compares every saved value exactly.
    const std::vector<std::uint8_t> before = EncodeNetFile(*form->Net);
    const std::vector<double> inputs = form->Net->Inputs;
    const QString file = dataset("xor.nld", kXorInputs, kXorTargets);
    Setup s;
    s.file = file;
    s.fast = true;
    s.speed = "0.1";
    s.momentum = "0.9";
    s.iterations = "300";
    train(s);
    const std::vector<std::uint8_t> after = EncodeNetFile(*form->Net);
    ASSERT_NE(after, before);
    // The undo entry is named after the command.
    EXPECT_EQ(form->undoAction->text(), "&Undo Network training");

    form->undoAction->trigger();
    EXPECT_EQ(EncodeNetFile(*form->Net), before) << "weights, biases, ranges and inputs";
    EXPECT_EQ(form->Net->Inputs, inputs);
    EXPECT_EQ(form->redoAction->text(), "&Redo Network training");
    form->redoAction->trigger();
    EXPECT_EQ(EncodeNetFile(*form->Net), after);

    // A change after the run is taken back first, then the run.
    typeInputs({"1", "0"});
    form->undoAction->trigger();
    EXPECT_EQ(EncodeNetFile(*form->Net), after);
    form->undoAction->trigger();
    EXPECT_EQ(EncodeNetFile(*form->Net), before);
}

TEST_F(TrainingCommand, AFileGoneBeforeTheStartRunsNoEpochAndSaysNothing)
{
    newNetwork(1);
    addLayer(1, 0);
    const QString file = dataset("gone.nld", {{0}, {1}}, {{0}, {1}});
    {
        Setup s;
        s.file = file;
        // The file passes the browse check and is then removed while the dialog is still open,
        // before Start.
        s.before = [file](TTrainingSetupDialog&) { QFile::remove(file); };
        train(s);
    }
    EXPECT_TRUE(script.messages.empty());
    // StopState 0 and zero iterations: loading failed before the first epoch, and no message is
    // shown.
    EXPECT_EQ(progress().StopState, 0);
    EXPECT_EQ(progress().iterationsEdit->text(), " 0");
    EXPECT_EQ(progress().maximumErrorEdit->text(), " 0");
    EXPECT_EQ(progress().stopButton->text(), "Close");
    EXPECT_TRUE(progress().outcomeLabel->text().startsWith("No epoch ran"));
    expectCleanedUp();
}

}  // namespace

namespace {

// A Start keeps the setup for the next start of the program.
TEST_F(TrainingCommand, AStartKeepsTheSetupForTheNextProgram)
{
    // The settings go to an INI file in a temporary folder, so the run writes there and not to the
    // user's own settings.
    QTemporaryDir folder;
    QSettings settings(folder.filePath("settings.ini"), QSettings::IniFormat);
    form->UseSettings(&settings);
    xorNetwork();
    Setup s;
    s.file = dataset("xor.nld", kXorInputs, kXorTargets);
    s.iterations = "7";
    train(s);
    EXPECT_EQ(settings.value("training/iterations").toString(), "7");
    // Page index 0 goes with the plain back-propagation page that train selects.
    EXPECT_EQ(settings.value("training/page").toInt(), 0);
    // The settings are detached before the QSettings object goes out of scope.
    form->UseSettings(nullptr);
}

// An iteration limit of 0 or below still runs the one epoch every run has.
TEST_F(TrainingCommand, IterationsOfZeroOrBelowRunOneEpoch)
{
    // Both 0 and -5 must still report one iteration and the iteration-limit state 2.
    for (const QString iterations : {"0", "-5"}) {
        SCOPED_TRACE(iterations.toStdString());
        xorNetwork();
        Setup s;
        s.file = dataset("xor.nld", kXorInputs, kXorTargets);
        s.iterations = iterations;
        train(s);
        EXPECT_TRUE(script.messages.empty());
        EXPECT_EQ(progress().StopState, 2);
        EXPECT_EQ(progress().iterationsEdit->text(), " 1");
        // Cleared so that the next value's check of no messages counts only its own run.
        script.messages.clear();
    }
}

}  // namespace

namespace {

// Browse takes text as the command line does, the network's outputs as its
// last columns, and trains the network of the same dataset file.
TEST_F(TrainingCommand, ATextDatasetTrainsAsTheSameDatasetFile)
{
    xorNetwork();
    const std::vector<double> start = allWeights(*form->Net);
    const QString file = dataset("xor.nld", kXorInputs, kXorTargets);
    // The CSV sits beside the binary file, with a header row and the target in the last column.
    const QString text = QFileInfo(file).dir().filePath("xor.csv");
    {
        QFile csv(text);
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("x1,x2,y\n");
        for (std::size_t p = 0; p < kXorInputs.size(); ++p)
            csv.write(QStringLiteral("%1,%2,%3\n").arg(kXorInputs[p][0]).arg(kXorInputs[p][1]).arg(kXorTargets[p][0]).toUtf8());
    }
    std::vector<std::vector<double>> trained;
    // Each dataset trains from the same starting weights. Undo after each run puts them back,
    // which the assertion checks.
    for (const QString& data : {file, text}) {
        Setup s;
        s.file = data;
        train(s);
        ASSERT_TRUE(script.errors().empty()) << script.errors()[0].toStdString();
        trained.push_back(allWeights(*form->Net));
        form->undoAction->trigger();
        ASSERT_EQ(allWeights(*form->Net), start);
    }
    EXPECT_EQ(trained[0], trained[1]);
    EXPECT_NE(trained[0], start);
    EXPECT_EQ(form->LastRunRecord.DataOutputs, 1) << "the record replays the text with its targets last";
}

}  // namespace

namespace {

// A validation or test file may be text, and a path typed into its box is
// the one the run uses, or the run is refused naming it.
TEST_F(TrainingCommand, APathTypedIntoAPartBoxIsUsedOrRefused)
{
    xorNetwork();
    const QString file = dataset("xor.nld", kXorInputs, kXorTargets);
    const QString text = QFileInfo(file).dir().filePath("xor-test.csv");
    {
        QFile csv(text);
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        // Three test rows below a header, with the target in the last column.
        csv.write("x1,x2,y\n0,0,0\n1,1,0\n0,1,1\n");
    }
    Setup s;
    s.file = file;
    s.iterations = "20";
    s.before = [text](TTrainingSetupDialog& dlg) {
        // keyClicks types the path key by key, as a person would, so the box reacts to each edit
        // instead of receiving setText.
        QTest::keyClicks(dlg.testFileEdit, text);
        EXPECT_EQ(dlg.testFileEdit->text(), text);
        EXPECT_FALSE(dlg.testEdit->isEnabled()) << "the file takes the percentage's place";
    };
    train(s);
    ASSERT_TRUE(script.errors().empty()) << script.errors()[0].toStdString();
    EXPECT_FALSE(progress().testPartEdit->text().isEmpty());
    EXPECT_FALSE(std::isnan(form->LastRunRecord.TestMse));
    // A SHA-256 digest written in hex is 64 characters long.
    EXPECT_EQ(form->LastRunRecord.TestFileSha256.size(), 64u);

    // The test box is emptied between the finished run and the refused runs that follow.
    form->trainingSetupDialog->testFileEdit->clear();
    const std::vector<double> start = allWeights(*form->Net);
    // Flattens each range to its minimum and then its maximum, so two range lists compare value by
    // value.
    const auto bounds = [](const std::vector<TRange>& ranges) {
        std::vector<double> values;
        for (const TRange& range : ranges)
            values.insert(values.end(), {range.Min, range.Max});
        return values;
    };
    // The refused run must not clear the scaling the finished one left.
    const std::vector<double> inputRanges = bounds(form->Net->InputRanges), outputRanges = bounds(form->Net->OutputRanges);
    ASSERT_TRUE(!form->Net->InputRanges.empty() && form->Net->InputRanges[0].active());
    // A class name set by hand must also survive the refused runs.
    form->Net->ClassNames = {"odd"};
    // The pointer to member picks the validation box on the first pass and the test box on the
    // second.
    for (QLineEdit* TTrainingSetupDialog::*box : {&TTrainingSetupDialog::validationFileEdit, &TTrainingSetupDialog::testFileEdit}) {
        script.messages.clear();
        const QString gone = QFileInfo(file).dir().filePath("no-such-part.csv");
        s.before = [box, gone](TTrainingSetupDialog& dlg) {
            (dlg.*box)->clear();
            QTest::keyClicks(dlg.*box, gone);
        };
        train(s);
        ASSERT_EQ(script.errors().size(), 1u);
        EXPECT_TRUE(script.errors()[0].contains(gone) && script.errors()[0].contains("No such file"))
            << script.errors()[0].toStdString();
        // StopState 0 shows that the refusal came before the first epoch.
        EXPECT_EQ(progress().StopState, 0);
        EXPECT_EQ(allWeights(*form->Net), start) << "no epoch ran";
        EXPECT_EQ(bounds(form->Net->InputRanges), inputRanges);
        EXPECT_EQ(bounds(form->Net->OutputRanges), outputRanges);
        EXPECT_EQ(form->Net->ClassNames, (std::vector<std::string>{"odd"}));
        expectCleanedUp();
        // Both boxes are emptied so that the next pass starts with only its own bad path.
        form->trainingSetupDialog->validationFileEdit->clear();
        form->trainingSetupDialog->testFileEdit->clear();
    }
}

// The parts' labels are matched to the classes the training data names; a
// label it does not have refuses the run and leaves the network unnamed.
TEST_F(TrainingCommand, APartWithAClassTheTrainingDataLacksIsRefusedAndTheNetworkKept)
{
    // Two outputs, one for each of the two classes in the training file, no and yes.
    newNetwork(2);
    addLayer(2, 0);
    const QString data = path("train.csv"), some = path("some.csv"), unknown = path("unknown.csv");
    // The training file has the classes no and yes. some.csv uses only yes, while unknown.csv adds
    // maybe.
    for (const auto& [file, text] : {std::pair{data, "x,y,class\n0,0,no\n1,1,yes\n0,1,no\n"},
                                     std::pair{some, "x,y,class\n1,0,yes\n"},
                                     std::pair{unknown, "x,y,class\n1,0,yes\n0,0,maybe\n"}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    Setup s;
    s.file = data;
    s.iterations = "5";
    s.before = [unknown](TTrainingSetupDialog& dlg) { dlg.testFileEdit->setText(unknown); };
    train(s);
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(script.errors()[0].contains(unknown + ": The class 'maybe' is not one of the network's classes: no, yes"))
        << script.errors()[0].toStdString();
    // The refused run leaves the network without class names.
    EXPECT_TRUE(form->Net->ClassNames.empty());

    script.messages.clear();
    s.before = [some](TTrainingSetupDialog& dlg) { dlg.testFileEdit->setText(some); };
    train(s);
    EXPECT_TRUE(script.errors().empty());
    // The names come from the training data, no and yes, even though the test part used only yes.
    EXPECT_EQ(form->Net->ClassNames, (std::vector<std::string>{"no", "yes"}));
    EXPECT_FALSE(std::isnan(form->LastRunRecord.TestAccuracy)) << "the part is measured as classes";
}

}  // namespace
