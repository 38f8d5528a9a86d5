/*
 * Drives the text import dialog through its public widgets: each test passes SetTable a parsed
 * table, a proposed number of output columns and, optionally, a reader, then checks the preview,
 * the labels, the per-column table and the OK button. When a reader is given, changing a column's
 * kind or the output count makes the dialog read the text again through it, so the tests compare
 * what the labels show before and after. When no reader is given, the kind boxes are disabled and
 * SetColumnKind leaves the shown kinds as read. The helpers build tables either with default
 * parsing or through the same reader the dialog calls.
 */
#include "data/gui/TextImportDialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "files/TextDataset.h"

namespace {

TTextTable parsed(const std::string& text)
{
    TTextTable table;
    std::string reason;
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a failed parse is still reported with the parser's reason.
    EXPECT_TRUE(ParseTextTable(text, table, reason)) << reason;
    return table;
}

// Reads text as the import reads a file again, with the kinds asked for.
TTextImportDialog::TTableReader readerOf(std::string text)
{
    // The text is captured by value, so the reader stays usable after the caller's string is gone;
    // each call parses it afresh, refusing bad lines and judging the last column by content, with
    // the cell kinds the dialog asks for.
    return [text](const TInputCells& cells, TTextTable& table, std::string& error) {
        return ParseTextTable(text, table, error, TBadLines::Refuse, 2, TLastColumn::ByContent, cells);
    };
}

TTextTable rawParsed(const std::string& text)
{
    TTextTable table;
    std::string reason;
    // The first table comes from the reader path too, so what SetTable receives matches what a
    // later re-read produces.
    EXPECT_TRUE(readerOf(text)(TInputCells{true, {}}, table, reason)) << reason;
    return table;
}

// Each column's row of the table: its title, kind, categories and missing cells.
QStringList columnRow(const TTextImportDialog& dialog, int c)
{
    // A column whose kind may be changed holds a combo box in cell 1, and other columns hold plain
    // text, so the helper reads whichever is present.
    const auto* kind = qobject_cast<QComboBox*>(dialog.columnTable->cellWidget(c, 1));
    return {dialog.columnTable->item(c, 0)->text(), kind ? kind->currentText() : dialog.columnTable->item(c, 1)->text(),
            dialog.columnTable->item(c, 2)->text(), dialog.columnTable->item(c, 3)->text()};
}

// The type column has one empty cell, and the temp column has one empty cell and one NA, which
// counts as a second missing cell; state holds text in the last column, so it is read as class
// labels.
const std::string kMachines = "site,type,temp,state\n3,lathe,20.5,good\n1,mill,,faulty\n3,,22,good\n2,lathe,NA,good\n";

TEST(TextImportDialog, ShowsTheFileAndProposesTheOutputColumns)
{
    TTextImportDialog dialog;
    dialog.SetTable(parsed("a;b;c;d;e\n1;2;3;4;5\n6;7;8;9;10\n"), 1);
    EXPECT_EQ(dialog.previewText->toPlainText(), "a;b;c;d;e\n1;2;3;4;5\n6;7;8;9;10");
    EXPECT_EQ(dialog.columnsLabel->text(), "5 columns, 2 lines of values; the first line, of column names, is skipped");
    EXPECT_EQ(dialog.outputsEdit->minimum(), 1);
    // Five columns allow at most four outputs, leaving at least one input.
    EXPECT_EQ(dialog.outputsEdit->maximum(), 4);
    EXPECT_EQ(dialog.OutputColumns(), 1);
    EXPECT_EQ(dialog.splitLabel->text(), "Inputs: columns 1 to 4; outputs: column 5");

    dialog.outputsEdit->setValue(3);
    EXPECT_EQ(dialog.OutputColumns(), 3);
    EXPECT_EQ(dialog.splitLabel->text(), "Inputs: columns 1 to 2; outputs: columns 3 to 5");

    // A proposal the file cannot meet is brought within its columns.
    dialog.SetTable(parsed("1 2\n3 4\n"), 7);
    // The proposal of 7 is clamped to the only valid value, 1, since two columns leave room for a
    // single output.
    EXPECT_EQ(dialog.columnsLabel->text(), "2 columns, 2 lines of values");
    EXPECT_EQ(dialog.OutputColumns(), 1);
    EXPECT_EQ(dialog.splitLabel->text(), "Inputs: column 1; outputs: column 2");

    // A spreadsheet's export where the comma is the decimal mark says so.
    dialog.SetTable(parsed("1,5;2\n3;4,25\n"), 1);
    // Semicolons separate the cells, so the commas in 1,5 and 4,25 can only be decimal marks.
    EXPECT_EQ(dialog.columnsLabel->text(), "2 columns, 2 lines of values; the comma is read as the decimal mark");
}

TEST(TextImportDialog, ListsEachColumnsKindCategoriesAndMissingCells)
{
    TTextImportDialog dialog;
    dialog.SetTable(rawParsed(kMachines), 1, readerOf(kMachines));
    ASSERT_EQ(dialog.columnTable->rowCount(), 4);
    EXPECT_EQ(columnRow(dialog, 0), (QStringList{"1 site", "number", "", "0"}));
    EXPECT_EQ(columnRow(dialog, 1), (QStringList{"2 type", "category", "2: lathe, mill", "1"}));
    EXPECT_EQ(columnRow(dialog, 2), (QStringList{"3 temp", "number", "", "2"}));
    EXPECT_EQ(columnRow(dialog, 3), (QStringList{"4 state", "class labels (output)", "2 classes", "0"}));
    EXPECT_TRUE(dialog.findChild<QComboBox*>("kindEdit1")->isEnabled());
    EXPECT_EQ(dialog.columnTable->cellWidget(3, 1), nullptr) << "an output's kind is the reader's";
    EXPECT_EQ(dialog.classesLabel->text(), "column 4: 2 classes: faulty, good");
    // Network inputs are 1 for site, 2 for the two categories of type and 1 for temp, giving 4.
    EXPECT_EQ(dialog.splitLabel->text(), "Inputs: columns 1 to 3; outputs: column 4, one output for each of its 2 classes; "
                                         "the input columns make 4 network inputs");
    EXPECT_TRUE(dialog.missingEdit->isEnabled());
    EXPECT_FALSE(dialog.MissingIndicators());
    dialog.missingEdit->setCurrentIndex(1);
    EXPECT_TRUE(dialog.MissingIndicators());
    // With indicators switched on, the two input columns that have missing cells, type and temp,
    // each add one input: 4 + 2 = 6.
    EXPECT_TRUE(dialog.splitLabel->text().endsWith("the input columns make 6 network inputs"));

    // Numbers alone: nothing to encode, nothing missing.
    dialog.SetTable(rawParsed("a,b\n1,2\n3,4\n"), 1, readerOf("a,b\n1,2\n3,4\n"));
    EXPECT_EQ(dialog.columnTable->rowCount(), 2);
    EXPECT_EQ(columnRow(dialog, 1), (QStringList{"2 b", "number (output)", "", "0"}));
    EXPECT_EQ(dialog.splitLabel->text(), "Inputs: column 1; outputs: column 2");
    EXPECT_FALSE(dialog.missingEdit->isEnabled());

    // Without a reader the kinds stay as read.
    dialog.SetTable(rawParsed(kMachines), 1);
    EXPECT_FALSE(dialog.findChild<QComboBox*>("kindEdit1")->isEnabled());
    dialog.SetColumnKind(0, TColumnReading::Category);
    EXPECT_EQ(columnRow(dialog, 0)[1], "number");
}

// A numeric code becomes categories, and text back to numbers is refused
// with the reader's message until the kind is changed again.
TEST(TextImportDialog, AColumnsKindChangedReadsTheFileAgain)
{
    TTextImportDialog dialog;
    dialog.SetTable(rawParsed(kMachines), 1, readerOf(kMachines));
    dialog.SetColumnKind(0, TColumnReading::Category);
    // As categories, site contributes its 3 codes, so the inputs become 3 + 2 + 1 = 6.
    EXPECT_EQ(columnRow(dialog, 0), (QStringList{"1 site", "category", "3: 1, 2, 3", "0"}));
    EXPECT_EQ(dialog.Table().ClassColumns.size(), 3u);
    EXPECT_TRUE(dialog.splitLabel->text().endsWith("the input columns make 6 network inputs"));

    dialog.SetColumnKind(1, TColumnReading::Number);
    // The label shows only the first failure followed by an ellipsis, while the tooltip lists all
    // three.
    EXPECT_EQ(dialog.splitLabel->text(), "Line 2, column 2: 'lathe' is not a valid floating point value ...");
    EXPECT_EQ(dialog.splitLabel->toolTip(), "Line 2, column 2: 'lathe' is not a valid floating point value\n"
                                            "Line 3, column 2: 'mill' is not a valid floating point value\n"
                                            "Line 5, column 2: 'lathe' is not a valid floating point value");
    EXPECT_FALSE(dialog.okButton->isEnabled());
    EXPECT_EQ(columnRow(dialog, 1), (QStringList{"2 type", "number", "2: lathe, mill", "1"}))
        << "the kind chosen, beside the table as last read";
    dialog.SetColumnKind(1, TColumnReading::Category);
    EXPECT_TRUE(dialog.okButton->isEnabled());
    EXPECT_EQ(columnRow(dialog, 0)[2], "3: 1, 2, 3");

    // The box itself does the same, once it has let go.
    auto* kind = dialog.findChild<QComboBox*>("kindEdit1");
    // The change is applied only after pending events run, so the queue is flushed before the
    // check.
    kind->setCurrentIndex(0);
    emit kind->activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(columnRow(dialog, 0), (QStringList{"1 site", "number", "", "0"}));

    // A column asked to be categories that becomes an output is a target
    // again, whose empty cells are no gaps but lines to leave out.
    dialog.SetColumnKind(2, TColumnReading::Category);
    EXPECT_EQ(columnRow(dialog, 2)[1], "category");
    // Two outputs make temp an output column again, and its empty cell is then a line the reader
    // refuses, not a gap to fill.
    dialog.outputsEdit->setValue(2);
    EXPECT_TRUE(dialog.splitLabel->text().startsWith("Line ")) << dialog.splitLabel->text().toStdString();
    EXPECT_TRUE(dialog.splitLabel->toolTip().contains("column 3: the cell is empty"))
        << dialog.splitLabel->toolTip().toStdString();
    EXPECT_FALSE(dialog.okButton->isEnabled());

    // A target nobody filled in.
    const std::string gaps = "x,y1,y2\n1,,3\n4,5,6\n";
    dialog.SetTable(rawParsed(gaps), 2, readerOf(gaps));
    // With 2 outputs, y1 is a target, and its empty cell blocks OK instead of being counted as
    // missing.
    EXPECT_EQ(dialog.splitLabel->text(), "Column 2 (y1) is an output column with 1 missing cell: each pattern needs "
                                         "all its targets");
    EXPECT_FALSE(dialog.okButton->isEnabled());
}

}  // namespace
