#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include "widgets/CountEdit.h"
#include "data/gui/TextImportDialog.h"
#include "data/gui/DataEditor.h"
#include "data/gui/MatrixEditor.h"
#include "files/TextDataset.h"
#include "platform/gui/Prompts.h"

// The editor's text import and export, beside its dataset file commands.

namespace {

const QString kTextFilter = QStringLiteral("Text Files (*.csv *.txt *.tsv *.dat);;All Files (*)");

std::string localPath(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace

// The whole file is read and checked before the person is asked anything, so
// a file that cannot be imported changes nothing and shows no dialog.
void TDataEditor::onImportText()
{
    if (textFolder_.isEmpty())
        textFolder_ = LastFolder();
    const QString name = prompts().openFileName(kTextFilter, textFolder_);
    if (name.isEmpty())
        return;
    textFolder_ = QFileInfo(name).absolutePath();
    RememberFolder(name);

    TTextTable table;
    std::string error;
    if (!ReadTextTable(localPath(name), table, error)) {
        // Lines with empty or unreadable cells can be left out, if the person
        // says so and some lines remain.
        TTextTable rest;
        std::string ignored;
        if (!ReadTextTable(localPath(name), rest, ignored, TBadLines::Skip) || rest.SkippedLines.empty()) {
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
    dialog.SetTable(table, OutputMatrix().Cols());
    if (!prompts().runModal(dialog))
        return;
    TMatrix inputs, outputs;
    std::vector<std::string> classNames;
    if (!SplitTextTable(table, dialog.OutputColumns(), inputs, outputs, classNames, error)) {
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
