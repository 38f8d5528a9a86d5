/*
 * Checks the main window's Save Report command against the command-line report. The fixture trains
 * a small two-input network from a dataset file through the scripted training dialog, and runs the
 * CLI as a shell child process. The tests check that the action is disabled before any run. They
 * check that its page equals the CLI report of the same record, network and data past the header.
 * They also check that a network edited after the run is reported from the record alone.
 */
#include <cmath>
#include <cstdlib>

#include <sys/wait.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "data/Matrix.h"
#include "files/DatasetFile.h"
#include "training/gui/ProgressWindow.h"
#include "training/gui/TrainingSetupDialog.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

class SaveReport : public MainWindowFixture {
protected:
    // y = x1 - x2 over 20 patterns, trained briefly with a fifth held out for the test.
    QString trainOnAFile()
    {
        newNetwork(2);
        addLayer(3, 2);
        addLayer(1, 0);
        // Each target is the first input minus the second: for p = 0 the inputs are sin 0 = 0 and
        // cos 0 = 1, so the target is -1.
        TMatrix inputs(20, 2), targets(20, 1);
        for (int p = 0; p < 20; ++p) {
            inputs.SetItem(p, 0, std::sin(p * 1.3));
            inputs.SetItem(p, 1, std::cos(p * 0.7));
            targets.SetItem(p, 0, std::sin(p * 1.3) - std::cos(p * 0.7));
        }
        std::string error;
        EXPECT_TRUE(WriteDatasetFile(path("rule.nld").toStdString(), inputs, targets, error)) << error;
        script.answerFile(path("rule.nld"));
        answerDialog<TTrainingSetupDialog>([](TTrainingSetupDialog& dlg) {
            dlg.browseButton->click();
            dlg.useEditorCheck->setChecked(false);
            dlg.algorithmTabs->setCurrentWidget(dlg.backPropagationPage);
            dlg.iterationsEdit->setText("30");
            dlg.acceptableErrorEdit->setText("0");
            // Taken as the share held out for testing: 20 percent of 20 patterns is the 4 test
            // patterns the report later names.
            dlg.testEdit->setText("20");
            dlg.seedEdit->setText("3");
            return true;
        });
        form->trainingAction->trigger();
        return path("rule.nld");
    }

    static QByteArray bytes(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The page from its first section on: the title and the list of sources
    // name where the report was made.
    static QByteArray sections(const QByteArray& html) { return html.mid(html.indexOf("<h2")); }

    static int cli(const QString& arguments)
    {
        // Only the CLI path is quoted here and its standard output discarded; callers must quote
        // their own arguments.
        const int status =
            std::system((QStringLiteral("'%1' ").arg(CORVALITH_CLI) + arguments + " > /dev/null").toLocal8Bit());
        // A child that did not exit normally, such as one killed by a signal, is reported as -1
        // rather than an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(SaveReport, IsOfferedOnlyAfterARunAndSaysWhy)
{
    EXPECT_FALSE(form->saveReportAction->isEnabled());
    EXPECT_TRUE(form->saveReportAction->toolTip().startsWith("No run yet")) << form->saveReportAction->toolTip().toStdString();
    form->saveReportAction->trigger();
    EXPECT_TRUE(script.messages.empty());
    trainOnAFile();
    // messages[0] is read only on failure, because the text streamed into a gtest assertion is
    // evaluated only when it fails.
    ASSERT_TRUE(script.messages.empty()) << script.messages[0].text.toStdString();
    EXPECT_TRUE(form->saveReportAction->isEnabled());
}

// The report of the window's last run is the one corvalith-cli report makes
// of the run's record, network and data.
TEST_F(SaveReport, WritesTheCommandLinesReportOfTheLastRun)
{
    const QString data = trainOnAFile();
    ASSERT_TRUE(script.messages.empty()) << script.messages[0].text.toStdString();
    ASSERT_TRUE(form->WriteNetFile(path("trained.crv")));
    script.answerFile(path("run.json"));
    // The progress window's record button saves the run's record to run.json, the file the CLI
    // report reads.
    form->progressWindow->saveRecordButton->click();
    script.answerFile(path("window.html"));
    form->saveReportAction->trigger();
    ASSERT_TRUE(script.messages.empty()) << script.messages[0].text.toStdString();

    const QByteArray window = bytes(path("window.html"));
    EXPECT_TRUE(window.contains("the test part (4 patterns)"));
    EXPECT_TRUE(window.contains("Input importance")) << "the network and its data are measured";
    EXPECT_TRUE(window.contains("Data: " + data.toUtf8()));
    auto q = [](const QString& name) { return "'" + name + "'"; };
    ASSERT_EQ(cli("report " + q(path("run.json")) + " --network " + q(path("trained.crv")) + " --data " + q(data)
                  + " --out " + q(path("cli.html"))),
              0);
    const QByteArray command = bytes(path("cli.html"));
    ASSERT_FALSE(command.isEmpty());
    // sections drops everything before the first h2, so the title and source list, which name
    // different places for the two pages, are not compared.
    EXPECT_TRUE(sections(window) == sections(command)) << "the pages differ after their sources";
}

TEST_F(SaveReport, ANetworkChangedSinceTheRunIsNotMeasuredUnderItsName)
{
    trainOnAFile();
    // Nudging one weight after training makes the network differ from the run's, so the page must
    // say so and use the record alone.
    form->Net->Layer(1).Weight(0, 0) += 1;
    script.answerFile(path("changed.html"));
    form->saveReportAction->trigger();
    ASSERT_TRUE(script.messages.empty()) << script.messages[0].text.toStdString();
    const QByteArray page = bytes(path("changed.html"));
    EXPECT_TRUE(page.contains("changed since the run"));
    EXPECT_TRUE(page.contains("made from the record alone"));
}

}  // namespace
