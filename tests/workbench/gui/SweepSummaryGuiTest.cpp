/*
 * Checks the sweep summary dialog on a real sweep made by the command line. makeSweep writes a
 * design of three shapes over the sine example and runs the CLI sweep. The scripted file answer
 * then feeds its runs.txt to the open-summary action. The tests check the table's order and the
 * empty row of a failed shape, and that opening a row loads that run's network. They also check
 * that closing opens nothing and that an empty runs.txt is rejected.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

#include "files/NetFile.h"
#include "workbench/gui/MainWindowFixture.h"
#include "workbench/gui/SweepSummaryDialog.h"

namespace {

using SweepSummary = MainWindowFixture;

// A sweep of the sine example by the command line: two shapes that train
// and one whose runs fail (three inputs for data of one).
QString makeSweep(const QString& folder)
{
    const std::string design = (folder + "/sweep.json").toStdString();
    std::ofstream(design) << R"({"data": ")" << CORVALITH_SOURCE_DIR << R"(/examples/sine.csv",
        "shapes": ["1-2-1", "3-2-1", "1-6-1"], "algorithms": [{"iterations": 80}], "weightSeeds": [4]})";
    const std::string command = std::string("'") + CORVALITH_CLI + "' sweep '" + design + "' --out '"
                                + (folder + "/sweep").toStdString() + "' > /dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 6);  // the failed runs are listed
    return folder + "/sweep/runs.txt";
}

TEST_F(SweepSummary, ShowsTheRunsBestValidationErrorFirstAndOpensTheNetworkOfARow)
{
    script.answerFile(makeSweep(dir.path()));
    QString opened;
    answerDialog<TSweepSummaryDialog>([&](TSweepSummaryDialog& dlg) {
        QTableWidget& table = *dlg.runTable;
        EXPECT_EQ(table.rowCount(), 3);
        EXPECT_EQ(table.horizontalHeaderItem(7)->text(), QStringLiteral("Validation MSE"));
        EXPECT_LE(table.item(0, 7)->text().toDouble(), table.item(1, 7)->text().toDouble());
        EXPECT_EQ(table.item(2, 1)->text(), QStringLiteral("3-2-1"));  // no record: last
        EXPECT_EQ(table.item(2, 7)->text(), QString());
        EXPECT_EQ(table.item(2, 13)->text(), QStringLiteral("no record"));
        // A row without a record has no network to open, so the open button stays disabled until a
        // trained row is selected.
        table.selectRow(2);
        EXPECT_FALSE(dlg.openButton->isEnabled());
        table.selectRow(1);
        EXPECT_TRUE(dlg.openButton->isEnabled());
        // Column 0 holds the run's folder name under sweep/runs, from which the expected network
        // path is built.
        opened = table.item(1, 0)->text();
        dlg.openButton->click();
        return true;
    });
    form->openSweepSummaryAction->trigger();
    EXPECT_TRUE(script.errors().empty());
    const QString network = dir.path() + "/sweep/runs/" + opened + "/network.crv";
    EXPECT_EQ(form->FileName, network);
    std::unique_ptr<TNeuroNet> expected;
    ASSERT_TRUE(ReadNetFile(QFile::encodeName(network).toStdString(), expected));
    // Comparing the encoded files checks that the opened network matches the one on disk, not just
    // its file name.
    EXPECT_EQ(EncodeNetFile(*form->Net), EncodeNetFile(*expected));
}

TEST_F(SweepSummary, ClosingOpensNothingAndAFolderWithoutRunsSaysSo)
{
    script.answerFile(makeSweep(dir.path()));
    answerDialog<TSweepSummaryDialog>([](TSweepSummaryDialog& dlg) {
        dlg.closeButton->click();
        return false;
    });
    form->openSweepSummaryAction->trigger();
    // kUntitledFileName shows that no network was loaded after Close.
    EXPECT_EQ(form->FileName, kUntitledFileName);

    // Creates an empty runs.txt in the test folder, which the action cannot read as a sweep's
    // folder or a folder of records.
    QFile(dir.path() + "/runs.txt").open(QIODevice::WriteOnly);
    script.answerFile(dir.path() + "/runs.txt");
    form->openSweepSummaryAction->trigger();
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(script.errors()[0].contains(QStringLiteral("neither a sweep's folder nor a folder of records"))) << script.errors()[0].toStdString();
}

}  // namespace
