#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include "widgets/CountEdit.h"
#include "data/gui/TextImportDialog.h"
#include "data/gui/DataEditor.h"
#include "data/gui/MatrixEditor.h"
#include "files/EncodedTable.h"
#include "files/TableImport.h"
#include "files/TextDataset.h"
#include "platform/gui/Prompts.h"

// The editor's text import and export, beside its dataset file commands.

namespace {

const TInputCells kRawColumns{true, {}};

const QString kTextFilter = QStringLiteral("Text Files (*.csv *.txt *.tsv *.dat);;All Files (*)");

std::string localPath(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The file read with categories and gaps as cells asks, lines left out or not.
TTextImportDialog::TTableReader fileReader(const std::string& path, TBadLines badLines)
{
    return [path, badLines](const TInputCells& cells, TTextTable& table, std::string& error) {
        return ReadTextTable(path, table, error, badLines, 2, TLastColumn::ByContent, cells);
    };
}

}  // namespace

// The whole file is read and checked before the person is asked anything, so
// a file that cannot be imported changes nothing and shows no dialog. A file
// of numbers alone is read as always; one whose input columns hold text or
// gaps, or are the columns the window's network takes raw, is read again
// with categories and gaps. The network's encoding is never replaced but by
// the person's answer.
void TDataEditor::onImportText()
{
    if (textFolder_.isEmpty())
        textFolder_ = LastFolder();
    const QString name = prompts().openFileName(kTextFilter, textFolder_);
    if (name.isEmpty())
        return;
    textFolder_ = QFileInfo(name).absolutePath();
    RememberFolder(name);

    const std::string path = localPath(name);
    TBadLines badLines = TBadLines::Refuse;
    TTextTable table;
    std::string error;
    if (!ReadTextTable(path, table, error) && !fileReader(path, badLines)(kRawColumns, table, error)) {
        // Lines with an empty target or an unreadable cell can be left out,
        // if the person says so and some lines remain.
        TTextTable rest;
        std::string ignored;
        badLines = TBadLines::Skip;
        if (!fileReader(path, badLines)(kRawColumns, rest, ignored) || rest.SkippedLines.empty()) {
            prompts().error(QString::fromStdString(error));
            return;
        }
        const QString question = QString::fromStdString(error)
                                 + QStringLiteral("\n\nLeave out these %1 lines and import the other %2?")
                                       .arg(rest.SkippedLines.size())
                                       .arg(rest.RowCount);
        if (!prompts().confirm(question))
            return;
        table = std::move(rest);
    }
    TTextImportDialog dialog(this);
    dialog.SetTable(std::move(table), OutputMatrix().Cols(), fileReader(path, badLines));
    // Columns the window's network takes raw are read as it reads them, a
    // code of numbers as its categories.
    const TInputEncoding network = NetworkEncoding ? NetworkEncoding() : TInputEncoding{};
    if (!network.Empty() && int(network.Columns.size()) == dialog.Table().ColumnCount - dialog.OutputColumns())
        dialog.SetColumnKinds(InputCellsFor(network).Kinds);
    if (!prompts().runModal(dialog))
        return;
    const TTextTable& read = dialog.Table();
    const int outputColumns = dialog.OutputColumns();
    // As many input columns as the network takes raw are its columns, by
    // position, unless their names or contents say otherwise; then the
    // person says which they are.
    bool newColumns = false;
    if (FitsInputColumns(read, outputColumns, network)) {
        if (const std::string unlike = ColumnsUnlikeEncoding(read, outputColumns, network); !unlike.empty()) {
            const Prompts::Choice choice = prompts().yesNoCancel(
                QString::fromStdString(unlike)
                + QStringLiteral(".\n\nTake the file's %1 input columns as the network's, in their order, with its "
                                 "categories and fills (Yes), or as new columns with categories and fills of their "
                                 "own, which the network then takes instead of its own (No)?")
                      .arg(network.Columns.size()));
            if (choice == Prompts::Choice::Cancel)
                return;
            newColumns = choice == Prompts::Choice::No;
        }
        if (!newColumns) {
            takeRawColumns(read, outputColumns, false, network, false);
            return;
        }
    }
    if (NeedsInputEncoding(read, outputColumns))
        takeRawColumns(read, outputColumns, dialog.MissingIndicators(), {}, newColumns);
    else
        takeNumbers(read, outputColumns);
}

void TDataEditor::takeNumbers(const TTextTable& table, int outputColumns)
{
    TMatrix inputs, outputs;
    std::vector<std::string> classNames;
    std::string error;
    if (!SplitTextTable(table, outputColumns, inputs, outputs, classNames, error)) {
        prompts().error(QString::fromStdString(error));
        return;
    }
    QStringList titles;
    for (const std::string& name : table.ColumnNames)
        titles << QString::fromUtf8(name.data(), qsizetype(name.size()));
    if (titles.size() != table.ColumnCount)
        titles.clear();
    takeDataset(std::move(inputs), std::move(outputs), titles, std::move(classNames));
}

// The editor holds numbers alone: the gaps are filled at once, by the
// network's fills or those of every row (a run learns its own from its
// training part). New columns that make as many inputs as the window's
// network takes by columns of its own replace them only if the person says
// so; otherwise nothing is imported.
void TDataEditor::takeRawColumns(const TTextTable& table, int outputColumns, bool indicators,
                                 const TInputEncoding& known, bool newColumns)
{
    TEncodedImport imported;
    std::string error;
    if (!ImportEncodedTable(table, outputColumns, indicators, known, imported, error)) {
        prompts().error(QString::fromStdString(error));
        return;
    }
    const TInputEncoding network = NetworkEncoding ? NetworkEncoding() : TInputEncoding{};
    if (!newColumns && !network.Empty() && imported.Encoding != network
        && EncodedWidth(imported.Encoding) == EncodedWidth(network)) {
        if (!prompts().confirm(QStringLiteral("The file's %1 input columns make the network's %2 inputs, but the "
                                              "network takes %3 columns of its own. Import them as new columns, "
                                              "which the network then takes instead of its own?")
                                   .arg(table.ColumnCount - outputColumns)
                                   .arg(EncodedWidth(network))
                                   .arg(network.Columns.size())))
            return;
        newColumns = true;
    }
    if (!imported.Unseen.empty()) {
        QString message = QString::fromStdString(UnseenCategoriesMessage(imported.Unseen, false));
        message[0] = message[0].toUpper();
        prompts().warning(message);
    }
    QStringList titles;
    for (const std::string& title : EncodedInputNames(imported.Encoding))
        titles << QString::fromStdString(title);
    if (table.ColumnNames.size() == std::size_t(table.ColumnCount))
        for (int c = table.ColumnCount - outputColumns; c < table.ColumnCount; ++c)
            titles << QString::fromStdString(table.ColumnNames[std::size_t(c)]);
    takeDataset(std::move(imported.Inputs), std::move(imported.Outputs), titles, std::move(imported.ClassNames),
                std::move(imported.Encoding));
    emit inputEncodingImported(newColumns);
}

void TDataEditor::onExportText()
{
    if (textFolder_.isEmpty())
        textFolder_ = LastFolder();
    const QString name = prompts().saveFileName(textFolder_, QStringLiteral("CSV Files (*.csv);;All Files (*)"),
                                                QStringLiteral("csv"), true);
    if (name.isEmpty())
        return;
    textFolder_ = QFileInfo(name).absolutePath();
    RememberFolder(name);
    std::vector<std::string> names;
    const std::vector<std::string> classNames = ClassNames();
    const QStringList titles = InputTitles() + OutputTitles();
    if (titles.size() == InputMatrix().Cols() + OutputMatrix().Cols())
        for (const QString& title : titles)
            names.push_back(title.toStdString());
    std::string error;
    // Outputs that stand for classes go out as one column of their names.
    if (!WriteTextDataset(localPath(name), InputMatrix(), OutputMatrix(), error, names, classNames))
        prompts().error(QString::fromStdString(error));
}
