#pragma once

#include <functional>

#include <QDialog>
#include <QString>

#include "data/PairSource.h"
#include "data/Matrix.h"
#include "engine/InputEncoding.h"

class QAction;
class QFrame;
class QLabel;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;
class TCountEdit;
struct TTextTable;
class TMatrixEditor;

// The training data editor: holds the program's dataset, one row per pair in
// an input matrix and an output matrix with the same number of rows, and lets
// the person type, paste, open and save it.
class TDataEditor : public QDialog, public PairSource {
    Q_OBJECT
public:
    explicit TDataEditor(QWidget* parent = nullptr);
    ~TDataEditor() override;

    TMatrix& InputMatrix() override;
    // The columns' names, from the header line of the text last imported;
    // empty where the data came without names.
    QStringList InputTitles() const;
    QStringList OutputTitles() const;
    std::vector<std::string> ColumnTitles() const override;
    TMatrix& OutputMatrix() override;
    // The classes the outputs stand for, one each, from a text column of
    // class labels or a dataset file that names them; empty when the outputs
    // are not one column of classes.
    std::vector<std::string> ClassNames() const;
    // How the inputs were made from a text's raw columns (categories one
    // input each, gaps filled); empty for data that came as numbers.
    const TInputEncoding& InputEncoding() const { return encoding_; }
    // The window's network's encoding: an import of as many input columns
    // as the network takes raw is encoded as the network encodes it, by
    // position (the person is asked when their names or contents say they
    // are other columns), and inputs without names of their own are titled
    // by it when they fit it.
    std::function<TInputEncoding()> NetworkEncoding;

    // The editor's reader and writer of the dataset file.
    void ReadDataset(const QString& fileName);
    void WriteDataset(const QString& fileName);

    QToolBar* toolBar;
    QAction* newAction;
    QAction* openAction;
    QAction* saveAction;
    QAction* pasteInputsAction;
    QAction* pasteOutputsAction;
    QAction* importTextAction;
    QAction* exportTextAction;
    QAction* closeAction;
    TCountEdit* pairCountEdit;
    TCountEdit* inputCountEdit;
    TCountEdit* outputCountEdit;
    QFrame* inputPanel;
    QFrame* outputPanel;
    QSplitter* splitter;
    QStatusBar* statusBar;
    TMatrixEditor* inputEditor;
    TMatrixEditor* outputEditor;

    void onNew();
    void onOpen();
    void onSave();
    void onPasteInputs();
    void onPasteOutputs();
    void onImportText();
    void onExportText();
    void updatePaste();
    void onClose();
    void onPairCountChange(const QString& text);
    void onInputCountChange(const QString& text);
    void onOutputCountChange(const QString& text);
    void SyncOutputRows();
    void SyncInputRows();

signals:
    // Raw columns came in: InputEncoding holds how. newColumns: the person
    // took them as new columns, for the network to take instead of its own.
    void inputEncodingImported(bool newColumns);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildToolBar();
    void createActions();
    void addCountEdits();
    // titles name the columns, the inputs' first; none for numbers alone.
    // classNames, when given, name the outputs' classes and title them.
    // encoding, when the inputs came from raw columns, says how.
    void takeDataset(TMatrix&& inputs, TMatrix&& outputs, const QStringList& titles = {},
                     std::vector<std::string> classNames = {}, TInputEncoding encoding = {});
    void updateGrids();
    // What an import makes of the table the dialog chose: numbers as they
    // are, or raw columns encoded.
    void takeNumbers(const TTextTable& table, int outputColumns);
    // known, when given, is the network's encoding the table is taken by.
    void takeRawColumns(const TTextTable& table, int outputColumns, bool indicators, const TInputEncoding& known,
                        bool newColumns);
    // Titles the inputs by the network's encoding when they have none of
    // their own and fit it; true when the titles changed.
    bool titleByNetwork();
    QWidget* newCountPanel(const QString& panelName, const QString& labelName, const QString& caption,
                           TCountEdit* edit);
    QFrame* newSidePanel(const QString& panelName, const QString& titleName, const QString& title);

    bool syncing_ = false;  // one grid is being scrolled to follow the other
    QString openFolder_;
    QString saveFolder_;
    QString textFolder_;  // where the text import and export dialogs open
    std::vector<std::string> classNames_;
    TInputEncoding encoding_;
    bool titledByNetwork_ = false;
};
