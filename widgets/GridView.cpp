/*
 * Implements TGridView, a table view whose header views serve as its fixed first column and fixed
 * first row. TGridHeader sizes itself from the grid and paints each section through
 * TGridView::paintSection, which turns a section number into grid coordinates and calls
 * drawFixedCell; the corner button is painted the same way through an event filter. TGridDelegate
 * sends the painting of every data cell to drawDataCell. It also reports the opening of its
 * editor, and each keystroke in it, as signals in grid coordinates. Grid coordinates are model
 * coordinates plus fixedCols_ and fixedRows_, each clamped to 0 or 1.
 */
#include "widgets/GridView.h"

#include <algorithm>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

// Paints data cells through the grid and tells it of every keystroke in the
// in-place editor.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TGridView* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // Saving and restoring the painter keeps pen, brush and font changes made by an overriding
    // drawDataCell from reaching the next cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        grid_->drawDataCell(*painter, option, index);
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // editor_ is a QPointer, so it becomes null once the editor is destroyed.
        grid_->editor_ = editor;
        // Model coordinates become grid coordinates: with a fixed row and a fixed column, model
        // cell (0, 0) opens as grid cell (1, 1).
        const int col = index.column() + grid_->fixedCols();
        const int row = index.row() + grid_->fixedRows();
        emit grid_->editorOpened(col, row);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // textEdited fires only for typed changes, not for text the editor is given. col and
            // row are copied into the lambda, so each editor reports its own cell.
            connect(line, &QLineEdit::textEdited, grid_,
                    [grid = grid_, col, row](const QString& text) { emit grid->cellTextEdited(col, row, text); });
        }
        return editor;
    }

private:
    TGridView* grid_;
};

TGridHeader::TGridHeader(Qt::Orientation orientation, TGridView* grid) : QHeaderView(orientation, grid), grid_(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    // A minimum of 1 lets a column be sized down to a single pixel rather than to the style's
    // minimum.
    setMinimumSectionSize(1);
    if (orientation == Qt::Vertical) {
        setSectionResizeMode(QHeaderView::Fixed);
        // The row sections all take the height set through setGridRowHeight.
        setDefaultSectionSize(grid->gridRowHeight());
    } else {
        setSectionResizeMode(QHeaderView::Interactive);
    }
}

QSize TGridHeader::sizeHint() const
{
    // The toolkit's hint measures the sections' texts, which is slow on a
    // million rows and not the width the grid asks for.
    if (orientation() == Qt::Vertical)
        return {grid_->gridColumnWidth(0), 0};
    return {0, grid_->gridRowHeight()};
}

void TGridHeader::paintEvent(QPaintEvent* event)
{
    // Beyond the last section the grid's empty ground shows, as it does
    // below and right of the last data cell.
    QPainter painter(viewport());
    painter.fillRect(event->rect(), grid_->palette().base());
    const bool across = orientation() == Qt::Horizontal;
    const int extent = across ? viewport()->width() : viewport()->height();
    // visualIndexAt gives -1 outside every section. A start before the first section becomes 0 and
    // an end past the last becomes the last, so the loop covers every section that meets the
    // rectangle.
    int first = visualIndexAt(across ? event->rect().left() : event->rect().top());
    int last = visualIndexAt(across ? event->rect().right() : event->rect().bottom());
    if (first < 0)
        first = 0;
    if (last < 0)
        last = count() - 1;
    for (int visual = first; visual <= last && visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        const int position = sectionViewportPosition(logical);
        // Sections lie in order along the header, so the first one starting past the viewport ends
        // the loop.
        if (position >= extent)
            break;
        const QRect rect = across ? QRect(position, 0, sectionSize(logical), viewport()->height())
                                  : QRect(0, position, viewport()->width(), sectionSize(logical));
        paintSection(&painter, rect, logical);
    }
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    grid_->paintSection(*painter, rect, orientation(), logicalIndex);
    painter->restore();
}

TGridView::TGridView(QWidget* parent, int fixedCols, int fixedRows)
    : QTableView(parent), fixedCols_(std::clamp(fixedCols, 0, 1)), fixedRows_(std::clamp(fixedRows, 0, 1)),
      standard_(new QStyledItemDelegate(this))
{
    setHorizontalHeader(new TGridHeader(Qt::Horizontal, this));
    setVerticalHeader(new TGridHeader(Qt::Vertical, this));
    // A header is shown only where its fixed row or column exists. Fixed counts above 1 were
    // clamped to 1, and negative ones to 0.
    horizontalHeader()->setVisible(fixedRows_ > 0);
    verticalHeader()->setVisible(fixedCols_ > 0);
    setItemDelegate(new TGridDelegate(this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling rows by whole items makes the vertical scroll bar's value a row number, which
    // setTopRow relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The corner button is a direct child button of QTableView. Filtering its events lets it be
    // painted as the fixed corner cell.
    corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (corner_)
        corner_->installEventFilter(this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TGridView::topLeftChanged);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TGridView::topLeftChanged);
}

int TGridView::gridColumnCount() const { return fixedCols_ + (model() ? model()->columnCount() : 0); }

int TGridView::gridRowCount() const { return fixedRows_ + (model() ? model()->rowCount() : 0); }

int TGridView::gridColumnWidth(int col) const
{
    if (col < fixedCols_)
        return firstColumnWidth_;
    return columnWidth(col - fixedCols_);
}

void TGridView::setGridColumnWidth(int col, int width)
{
    if (col < fixedCols_) {
        // An unchanged width returns without redoing the layout.
        if (width == firstColumnWidth_)
            return;
        firstColumnWidth_ = width;
        // The row header's width comes from its sizeHint, which reads firstColumnWidth_. So the
        // geometry is redone and the header is repainted.
        updateGeometries();
        verticalHeader()->viewport()->update();
        return;
    }
    setColumnWidth(col - fixedCols_, width);
}

void TGridView::setDefaultColumnWidth(int width) { horizontalHeader()->setDefaultSectionSize(width); }

void TGridView::setGridRowHeight(int height)
{
    // rowHeight_ also sets the column header's height, through that header's sizeHint.
    rowHeight_ = height;
    verticalHeader()->setDefaultSectionSize(height);
    updateGeometries();
}

QPoint TGridView::cellAt(QPoint widgetPos) const
{
    const QRect cells = viewport()->geometry();
    int col = -1;
    int row = -1;
    // Points over the row header strip are column 0. Points over the viewport go through columnAt
    // relative to the viewport, plus the fixed column; with a fixed column, a point over model
    // column 2 gives grid column 3.
    if (fixedCols_ > 0 && widgetPos.x() >= verticalHeader()->geometry().left() && widgetPos.x() < cells.left())
        col = 0;
    else if (widgetPos.x() >= cells.left() && widgetPos.x() <= cells.right()) {
        const int c = columnAt(widgetPos.x() - cells.left());
        col = c < 0 ? -1 : c + fixedCols_;
    }
    if (fixedRows_ > 0 && widgetPos.y() >= horizontalHeader()->geometry().top() && widgetPos.y() < cells.top())
        row = 0;
    else if (widgetPos.y() >= cells.top() && widgetPos.y() <= cells.bottom()) {
        const int r = rowAt(widgetPos.y() - cells.top());
        row = r < 0 ? -1 : r + fixedRows_;
    }
    // A point that is in no cell on one axis, such as a point on a scroll bar, gives (-1, -1)
    // rather than half a cell.
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

QRect TGridView::cellRect(int col, int row) const
{
    const QRect cells = viewport()->geometry();
    QRect r;
    // Fixed parts take their position from the header geometry and their size from
    // firstColumnWidth_ or rowHeight_. Data parts take theirs from viewport positions, which move
    // as the view scrolls.
    if (col < fixedCols_) {
        r.setLeft(verticalHeader()->geometry().left());
        r.setWidth(firstColumnWidth_);
    } else {
        r.setLeft(cells.left() + columnViewportPosition(col - fixedCols_));
        r.setWidth(columnWidth(col - fixedCols_));
    }
    if (row < fixedRows_) {
        r.setTop(horizontalHeader()->geometry().top());
        r.setHeight(rowHeight_);
    } else {
        r.setTop(cells.top() + rowViewportPosition(row - fixedRows_));
        r.setHeight(rowHeight(row - fixedRows_));
    }
    return r;
}

QModelIndex TGridView::modelIndex(int col, int row) const
{
    if (!model())
        return {};
    return model()->index(row - fixedRows_, col - fixedCols_);
}

int TGridView::topRow() const
{
    // rowAt gives -1 when no row is at the top, as with an empty model; that case counts as the
    // first data row.
    const int r = rowAt(0);
    return (r < 0 ? 0 : r) + fixedRows_;
}

void TGridView::setTopRow(int row)
{
    // A row above the first data row, such as the fixed one, scrolls to the first data row.
    const int target = std::max(row - fixedRows_, 0);
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        verticalScrollBar()->setValue(target);
    else
        verticalScrollBar()->setValue(rowViewportPosition(target) + verticalOffset());
}

QString TGridView::fixedText(int col, int row) const
{
    // The corner cell has no text, and neither does any cell while there is no model.
    if (!model() || (col < fixedCols_ && row < fixedRows_))
        return {};
    if (row < fixedRows_)
        return model()->headerData(col - fixedCols_, Qt::Horizontal).toString();
    return model()->headerData(row - fixedRows_, Qt::Vertical).toString();
}

void TGridView::drawFixedCell(QPainter& painter, const QRect& rect, int col, int row)
{
    painter.fillRect(rect, palette().button());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, fixedText(col, row));
}

void TGridView::drawDataCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    paintStandardDataCell(painter, option, index);
}

void TGridView::paintStandardDataCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // standard_ is a plain delegate of its own. Painting through the view's installed delegate
    // would call drawDataCell again.
    standard_->paint(&painter, option, index);
}

void TGridView::repaintAll()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    if (corner_)
        corner_->update();
}

QWidget* TGridView::openEditor() const
{
    // editor_ can still point to the editor of an ended edit until that editor is destroyed, so it
    // counts only in the editing state.
    return state() == QAbstractItemView::EditingState ? editor_.data() : nullptr;
}

void TGridView::paintSection(QPainter& painter, const QRect& rect, Qt::Orientation orientation, int section)
{
    // A horizontal section is a cell of fixed row 0, and a vertical one a cell of fixed column 0.
    // The corner passes -fixedCols_ as its section, so its column comes out as 0.
    const int col = orientation == Qt::Horizontal ? section + fixedCols_ : 0;
    const int row = orientation == Qt::Vertical ? section + fixedRows_ : 0;
    // The cell is painted one pixel short on the right and at the bottom, leaving room for the
    // grid lines drawn next.
    drawFixedCell(painter, rect.adjusted(0, 0, -1, -1), col, row);
    // The lines between the cells, as the table draws them between data cells.
    const int gridHint = style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, this);
    painter.setPen(QColor::fromRgba(static_cast<QRgb>(gridHint)));
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

bool TGridView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == corner_ && event->type() == QEvent::Paint) {
        QPainter painter(corner_);
        paintSection(painter, corner_->rect(), Qt::Horizontal, -fixedCols_);
        // Returning true keeps the button's own painting from drawing over the cell.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
