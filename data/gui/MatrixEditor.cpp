/*
 * Shows one owned matrix in a grid and edits it. TMatrixEditor puts the matrix behind a
 * TMatrixModel for a TMatrixGrid, and the grid hands back the painting of every cell, headers
 * included, to GridDrawCell. The view's own selection is turned off. The editor keeps its own
 * rectangle in selection_, with an Anchor corner, and updates it from three sources: an event
 * filter on the grid, its viewports and corner, key presses, and changes of the current cell.
 * Typed text goes to the model as it is typed. Escape restores a snapshot taken when the cell
 * editor opened, and Enter rebuilds every cell from the matrix. Repaints after selection changes
 * are merged into one queued call.
 */
#include "data/gui/MatrixEditor.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "data/gui/MatrixModel.h"
#include "data/MatrixText.h"
#include "data/Colors.h"
#include "platform/gui/QtPlatform.h"

namespace {

// Shared by every editor in the process, so each one gets its own object name: MatEdit1, MatEdit2
// and so on.
int frameCount = 0;

constexpr int kDefaultColumnWidth = 50;
constexpr int kRowHeight = 20;
constexpr int kColumnEdgeGrip = 3;

TRGB rgbOf(const QColor& c) { return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}; }
QColor colourOf(TRGB c) { return QColor(c.R, c.G, c.B); }

QFont gridFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    return font;
}

// Paints a flat cell with one fill. Otherwise it paints one 1-pixel row per y, each coloured by
// GradientColor for its offset out of the height, so a 20-pixel cell takes 20 fills.
void fillCell(QPainter& painter, const QRect& rect, TRGB top, TRGB bottom)
{
    if (top == bottom) {
        painter.fillRect(rect, colourOf(top));
        return;
    }
    for (int y = 0; y < rect.height(); ++y)
        painter.fillRect(QRect(rect.left(), rect.top() + y, rect.width(), 1),
                         colourOf(GradientColor(top, bottom, y, rect.height())));
}

}  // namespace

TMatrixGrid::TMatrixGrid(TMatrixEditor* owner) : TGridView(owner, 1, 1), owner_(owner) {}

void TMatrixGrid::drawFixedCell(QPainter& painter, const QRect& rect, int col, int row)
{
    owner_->GridDrawCell(painter, rect, col, row, true);
}

void TMatrixGrid::drawDataCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Model indices count from 0 and grid cells count from 1, past the header row and column, so
    // model (0, 0) is painted as grid cell (1, 1).
    owner_->GridDrawCell(painter, option.rect, index.column() + 1, index.row() + 1, false);
}

TMatrixEditor::TMatrixEditor(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("MatEdit%1").arg(++frameCount));
    grid = new TMatrixGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setFont(gridFont());
    grid->setGridRowHeight(kRowHeight);
    grid->setDefaultColumnWidth(kDefaultColumnWidth);
    // Selection highlighting comes only from selection_, which GridDrawCell paints. The view never
    // marks cells itself.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->setTabKeyNavigation(true);
    // The model holds a reference to matrix_. matrix_ is declared before model_, so it is built
    // first.
    model_ = new TMatrixModel(matrix_, this);
    grid->setModel(model_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);

    connect(grid, &TGridView::cellTextEdited, this, &TMatrixEditor::GridSetEditText);
    connect(grid, &TGridView::editorOpened, this, [this](int col, int row) {
        // Records the cell in matrix coordinates. Its typed text and value are read only when the
        // cell lies inside the matrix; otherwise the snapshot stays untyped with value 0.
        editStart_ = {row - 1, col - 1, false, QString(), 0};
        if (row >= 1 && col >= 1 && row <= matrix_.Rows() && col <= matrix_.Cols()) {
            editStart_.typed = model_->typedText(row - 1, col - 1, editStart_.text);
            editStart_.value = matrix_.GetItem(row - 1, col - 1);
        }
    });
    connect(grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    UpdateGrid();  // Enter in the cell editor
                else if (hint == QAbstractItemDelegate::RevertModelCache)  // Escape: as before the editing
                    model_->restore(editStart_.row, editStart_.col, editStart_.typed, editStart_.text,
                                    editStart_.value);
            });
    // Runs when the current cell moves. If gridKeyPress saw Shift, the selection is stretched from
    // the anchor, and std::exchange clears the flag so that each key acts once. A plain move
    // collapses the selection to the new cell and moves the anchor there. During a mouse drag,
    // Selecting leaves the selection to the mouse code.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid())
            return;
        const QPoint cell(current.column() + 1, current.row() + 1);
        if (!Selecting && std::exchange(shiftKey_, false)) {
            SelectRange(cell, false);  // Shift with the arrows stretches the selection from the anchor
        } else if (!Selecting) {
            selection_ = {cell.x(), cell.y(), cell.x(), cell.y()};
            Anchor = cell;
        }
        requestRepaint();
    });
    // Mouse events arrive at the viewports and the corner, not at the view, so those widgets get
    // the filter too. The grid itself gets it for keys.
    grid->installEventFilter(this);
    for (QWidget* part : {grid->viewport(), grid->rowHeader()->viewport(), grid->columnHeader()->viewport()})
        part->installEventFilter(this);
    if (grid->cornerCell())
        grid->cornerCell()->installEventFilter(this);
    UpdateGrid();
}

TMatrixEditor::~TMatrixEditor() = default;

void TMatrixEditor::UpdateGrid()
{
    if (matrix_.Rows() < 1)
        matrix_.SetSize(1, 1);
    model_->rebuild();
    const QFontMetrics metrics(grid->font());
    const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
    // Column 0 is made as wide as the row count with two leading spaces; with 150 rows, that is
    // the width of "  150".
    grid->setGridColumnWidth(0, metrics.horizontalAdvance(QStringLiteral("  %1").arg(matrix_.Rows())));
    const std::vector<int> longest = LongestColumnTexts(matrix_);
    // A column named by its title (colour=red) is as wide as the title, too.
    const bool titled = !model_->columnTitles().isEmpty();
    for (int c = 1; c <= matrix_.Cols(); ++c) {
        // Each column is at least 50 px wide, or the longest text plus two characters, measured in
        // widths of '0'. For example, 9 characters at 8 px give (9 + 2) * 8 = 88.
        int w = std::max(kDefaultColumnWidth, (longest[std::size_t(c - 1)] + 2) * advance);
        if (titled)
            w = std::max(w, metrics.horizontalAdvance(grid->fixedText(c, 0)) + 2 * advance);
        // Columns are only ever widened here, so a width the person dragged larger is kept.
        if (grid->gridColumnWidth(c) < w)
            grid->setGridColumnWidth(c, w);
    }
    keepSelectionInGrid();
    grid->repaintAll();
}

// Clamps every edge to the data cells after the matrix changes size. For example, a Bottom of 10
// becomes 4 when only 4 rows remain. The max with 1 keeps each clamp range valid even when there
// are no rows or columns.
void TMatrixEditor::keepSelectionInGrid()
{
    const int lastCol = std::max(matrix_.Cols(), 1);
    const int lastRow = std::max(matrix_.Rows(), 1);
    selection_.Left = std::clamp(selection_.Left, 1, lastCol);
    selection_.Right = std::clamp(selection_.Right, 1, lastCol);
    selection_.Top = std::clamp(selection_.Top, 1, lastRow);
    selection_.Bottom = std::clamp(selection_.Bottom, 1, lastRow);
}

bool TMatrixEditor::CanPaste() const { return !platform::ClipboardText().isEmpty(); }

void TMatrixEditor::Paste()
{
    const QString text = platform::ClipboardText();
    if (text.isEmpty())
        return;
    // PasteText writes straight into matrix_, starting from the selection, so the grid must be
    // rebuilt afterwards.
    PasteText(text.toStdString(), selection_, matrix_);
    UpdateGrid();
}

// Header cells have 0 in the coordinate they span. Pressing on a row header selects columns 1 to
// the last in that row, and pressing on a column header selects rows 1 to the last. The corner
// selects everything, which is how Select all works. In each case the anchor moves to the far
// corner. A drag takes the rectangle between the anchor and the cell, with each edge kept at least
// 1. For example, anchor (3, 5) dragged to (0, 2) gives Left 1, Right 3, Top 2, Bottom 5.
void TMatrixEditor::SelectRange(QPoint cell, bool start)
{
    const int lastCol = grid->gridColumnCount() - 1;
    const int lastRow = grid->gridRowCount() - 1;
    TGridRect r;
    if (start) {
        r = {cell.x(), cell.y(), cell.x(), cell.y()};
        Anchor = cell;
        if (cell.x() < 1) {
            r.Left = 1;
            r.Right = lastCol;
            Anchor = {r.Right, r.Bottom};
        }
        if (cell.y() < 1) {
            r.Top = 1;
            r.Bottom = lastRow;
            Anchor = {r.Right, r.Bottom};
        }
    } else {
        r.Left = std::max(std::min(cell.x(), Anchor.x()), 1);
        r.Right = std::max(std::max(cell.x(), Anchor.x()), 1);
        r.Top = std::max(std::min(cell.y(), Anchor.y()), 1);
        r.Bottom = std::max(std::max(cell.y(), Anchor.y()), 1);
    }
    // An unchanged rectangle causes no repaint, so moving the mouse inside a cell costs nothing.
    if (r == selection_)
        return;
    selection_ = r;
    requestRepaint();
}

// Runs on each keystroke in a cell editor. The model keeps the text, and stores the value only
// when the text is a number. The editor's text turns red until the text becomes a number.
void TMatrixEditor::GridSetEditText(int col, int row, const QString& text)
{
    model_->setTyped(row - 1, col - 1, text);
    const bool number = model_->isNumber(row - 1, col - 1);
    if (QWidget* editor = grid->openEditor()) {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Text, number ? grid->palette().color(QPalette::Text) : QColor(255, 0, 0));
        editor->setPalette(palette);
    }
}

// Only repaints. Column widths take the titles into account at the next UpdateGrid.
void TMatrixEditor::SetColumnTitles(const QStringList& titles)
{
    model_->setColumnTitles(titles);
    requestRepaint();
}

QStringList TMatrixEditor::ColumnTitles() const
{
    return model_->columnTitles();
}

// The cell's fill is chosen in a fixed order. First come header cells whose column or row falls
// within the selection, then other headers. Then come selected cells, which look different for
// numbers and non-numbers, then unselected non-numbers. The remaining cells alternate: odd grid
// rows, starting with the first data row, take the palette's base colour.
void TMatrixEditor::GridDrawCell(QPainter& painter, const QRect& rect, int col, int row, bool fixed)
{
    const TGridRect& s = selection_;
    const QString text = fixed ? grid->fixedText(col, row) : model_->text(row - 1, col - 1);
    const bool number = fixed || model_->isNumber(row - 1, col - 1);
    const bool selected = !fixed && col >= s.Left && col <= s.Right && row >= s.Top && row <= s.Bottom;
    TRGB top, bottom;
    if (fixed && ((col >= s.Left && col <= s.Right) || (row >= s.Top && row <= s.Bottom))) {
        top = {255, 192, 64};
        bottom = ScaleColor(top, 0.7f, 1);
    } else if (fixed) {
        top = rgbOf(grid->palette().color(QPalette::Button));
        bottom = ScaleColor(top, 0.75f, 1);
    } else if (selected && number) {
        top = {166, 202, 240};
        bottom = ScaleColor(top, 0.9f, 1);
    } else if (selected) {
        top = {255, 192, 255};
        bottom = ScaleColor(top, 0.8f, 1);
    } else if (!number) {
        top = bottom = {255, 192, 192};
    } else if (row % 2 == 1) {
        top = bottom = rgbOf(grid->palette().color(QPalette::Base));
    } else {
        top = bottom = ScaleColor({255, 251, 240}, 0.9f, 1);
    }
    fillCell(painter, rect, top, bottom);

    painter.setFont(grid->font());
    painter.setPen(grid->palette().color(QPalette::WindowText));
    const QFontMetrics metrics(grid->font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    const int right = rect.left() + rect.width();
    const int bottomEdge = rect.top() + rect.height();
    // The text's right end sits 4 px from the cell's right edge, and the baseline is placed so
    // that the text is centred vertically. Clipping is set up only when the text would not fit.
    const QPoint origin(right - w - 4, (rect.top() + bottomEdge - h) / 2 + metrics.ascent());
    if (w < rect.width() - 4) {
        painter.drawText(origin, text);
        return;
    }
    painter.save();
    painter.setClipRect(rect.adjusted(1, 1, -1, -1));
    painter.drawText(origin, text);
    painter.restore();
}

// However many calls arrive before the event loop runs, the grid is repainted once. Repainting
// stops a repaint that requests another from starting inside itself.
void TMatrixEditor::requestRepaint()
{
    if (repaintPending_)
        return;
    repaintPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            repaintPending_ = false;
            if (Repainting)
                return;
            Repainting = true;
            grid->repaintAll();
            Repainting = false;
        },
        Qt::QueuedConnection);
}

// A point counts as an edge when it is within 3 px of a section's right edge. It also counts when
// it is within 3 px of the left edge of any section but the first, because that is the right edge
// of the column before it.
bool TMatrixEditor::isOnColumnEdge(QPoint headerPos) const
{
    const QHeaderView* header = grid->columnHeader();
    const int section = header->logicalIndexAt(headerPos.x());
    if (section < 0)
        return false;
    const int left = header->sectionViewportPosition(section);
    const int right = left + header->sectionSize(section);
    return headerPos.x() >= right - kColumnEdgeGrip || (section > 0 && headerPos.x() <= left + kColumnEdgeGrip);
}

// The grid itself is filtered only for key presses. Events on the viewports and the corner go to
// the mouse selection code.
bool TMatrixEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid)
        return event->type() == QEvent::KeyPress && gridKeyPress(static_cast<QKeyEvent*>(event));
    return selectionMouseEvent(watched, event);
}

// A key in the grid: the arrows with Shift extend the selection; Paste,
// Select all and Return act on the grid unless a cell is being edited. True
// when the key was taken here.
bool TMatrixEditor::gridKeyPress(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Shift is recorded only for keys that move the current cell. The currentChanged handler
        // reads the flag and clears it.
        shiftKey_ = key->modifiers() & Qt::ShiftModifier;
        break;
    default:
        shiftKey_ = false;
    }
    if (key->matches(QKeySequence::Paste) && !grid->isEditing()) {
        Paste();
        return true;
    }
    if (key->matches(QKeySequence::SelectAll) && !grid->isEditing()) {
        SelectRange({0, 0}, true);
        return true;
    }
    // UpdateGrid first drops any pending typed texts and shows the matrix's values. Then the
    // current cell's editor opens.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !grid->isEditing()) {
        UpdateGrid();
        grid->edit(grid->currentIndex());
        return true;
    }
    return false;
}

// A press, a move or a release of the mouse over the grid or its headers
// selects cells by dragging; true when a header's own handling is to be skipped.
bool TMatrixEditor::selectionMouseEvent(QObject* watched, QEvent* event)
{
    // mapTo converts the position from the watched viewport to grid coordinates, which cellAt
    // needs.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    const bool header = watched == grid->columnHeader()->viewport() || watched == grid->rowHeader()->viewport() ||
                        watched == grid->cornerCell();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint pos = mouse->position().toPoint();
        if (watched == grid->columnHeader()->viewport() && isOnColumnEdge(pos))
            return false;  // the header resizes the column
        // A double click is handled like a press, so it starts a selection too.
        MouseCell = grid->cellAt(widget->mapTo(grid, pos));
        SelectRange(MouseCell, true);
        Selecting = true;
        // Focus moves to the grid so that later keys pass through its filter. Returning true keeps
        // the header from handling the press itself. A press on a data cell returns false, so the
        // view still sets the current cell and opens editors.
        if (header)
            grid->setFocus();
        return header;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The selection is extended only when the mouse enters a different cell.
        const QPoint cell = grid->cellAt(widget->mapTo(grid, mouse->position().toPoint()));
        if (cell != MouseCell) {
            MouseCell = cell;
            if (Selecting)
                SelectRange(MouseCell, false);
        }
        return header && Selecting;
    }
    case QEvent::MouseButtonRelease:
        Selecting = false;
        return false;
    default:
        return false;
    }
}
