/*
 * Draws the laid-out network on a widget sized to the diagram, and turns a left press and release
 * into the clicked signal. setNetwork, setLabels and setCompact all go through setView into
 * redraw. redraw asks LayoutDiagram for a new layout, passing the old one, drops the cached line
 * bands of boxes whose lines were not reused, copies the boxes to the public hit-test fields and
 * resizes the widget. paintEvent then draws the labels near the exposed rows, and for each box its
 * weight lines, arrow and outline. Boxes with at least lineCacheFrom_ connections draw their lines
 * from band images kept in bands_; smaller ones draw them line by line.
 */
#include "workbench/gui/NetworkDiagram.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "engine/Network.h"
#include "widgets/BusyPointer.h"
#include "workbench/gui/ActivationPictures.h"

namespace {

const QColor kCaption(255, 255, 255);
const QColor kFrame(0, 0, 0);
const QColor kShadow(70, 70, 70);
const QColor kDarkRed(128, 0, 0);

// Turns edge coordinates, right and bottom exclusive, into QRect's left, top, width and height;
// (10, 20, 50, 21) gives a 40 by 1 rect, one pixel row.
QRect toQRect(int left, int top, int right, int bottom) { return {left, top, right - left, bottom - top}; }

// The connection count of the biggest layer, neurons times inputs, over layers 1 to LayerCount; 0
// for a null network. The product is taken in size_t so that a layer of 100000 by 100000 does not
// overflow an int.
std::size_t largestLayer(const TNeuroNet* net)
{
    std::size_t most = 0;
    for (int i = 1; net && i <= net->LayerCount(); ++i)
        most = std::max(most, std::size_t(net->Layer(i).NeuronCount()) * std::size_t(net->Layer(i).InputCount()));
    return most;
}

// Band b of every box covers rows b * height onward; the bands the exposed
// rows reach, from the first to the last.
std::pair<int, int> bandsOf(const QRect& exposed, int height)
{
    // Rows above zero clamp to band 0; with height 192 and exposed rows 100 to 500 this gives
    // bands 0 to 2.
    return {std::max(exposed.top(), 0) / height, std::max(exposed.bottom(), 0) / height};
}

// Compares the bit patterns, so an identical NaN counts as equal and +0 differs from -0; a NaN
// maximum weight then does not clear every band on each redraw.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace

// DejaVu Sans at 8 points is 13 pixels high, the line height the diagram's
// geometry was laid out for.
QFont DiagramFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

// Mouse tracking delivers moves without a button held, for the pointer shape. WA_OpaquePaintEvent
// fits paintDiagram, which fills every exposed rect itself. Each activation picture is rendered
// once, indexed by its code. The size stays 0 by 0 until the first redraw.
NetworkDiagram::NetworkDiagram(QWidget* parent) : QWidget(parent), font_(DiagramFont())
{
    setObjectName(QStringLiteral("diagram"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int code = 0; code < int(pictures_.size()); ++code)
        pictures_[code] = ActivationPicture(ActivationFromCode(code));
    setFixedSize(0, 0);
}

// Each setter passes the current values of the other two, so every change costs a single redraw.
void NetworkDiagram::setNetwork(const TNeuroNet* net) { setView(net, labels_, compact_); }

void NetworkDiagram::setLabels(bool on) { setView(net_, on, compact_); }

void NetworkDiagram::setCompact(bool on) { setView(net_, labels_, on); }

void NetworkDiagram::setView(const TNeuroNet* net, bool labels, bool compact)
{
    net_ = net;
    labels_ = labels;
    compact_ = compact;
    redraw();
}

int NetworkDiagram::textHeight() const { return QFontMetrics(font_).height(); }

void NetworkDiagram::redraw()
{
    // The busy pointer is asked for when the biggest layer reaches the cache threshold.
    const BusyPointer busy(largestLayer(net_) >= lineCacheFrom_);
    // Passing the old layout lets LayoutDiagram mark boxes whose lines are unchanged as
    // LinesReused. With no network the layout is empty and the widget shrinks to 0 by 0.
    DiagramLayout next = net_ ? LayoutDiagram(*net_, labels_, compact_, textHeight(), &layout_) : DiagramLayout{};
    // A new maximum weight changes every line's grey, so all bands go. Otherwise a box index loses
    // its bands when its new box did not reuse its lines or no longer exists. The loop runs to the
    // larger of the two sizes so that boxes past the new end are forgotten too.
    if (!sameBits(next.MaxWeight, layout_.MaxWeight)) {
        bands_.clear();
    } else {
        for (std::size_t j = 0; j < std::max(next.Items.size(), layout_.Items.size()); ++j)
            if (j >= next.Items.size() || !next.Items[j].LinesReused)
                bands_.forget(int(j));
    }
    layout_ = std::move(next);
    if (net_) {
        Boxes = layout_.Boxes;
        LastBox = layout_.LastBox;
        MaxWeight = layout_.MaxWeight;
    }
    setFixedSize(layout_.Width, layout_.Height);
    update();
}

// The leading :: calls the free HitTest function, not this member.
int NetworkDiagram::HitTest() const { return ::HitTest(Boxes, LastBox, MouseX, MouseY); }

void NetworkDiagram::onMouseMove(int x, int y)
{
    MouseX = x;
    MouseY = y;
    setCursor(HitTest() >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void NetworkDiagram::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintDiagram(painter, event->rect());
}

void NetworkDiagram::paintDiagram(QPainter& painter, const QRect& exposed)
{
    // Antialiasing is off so that the one-pixel lines and frames stay on the pixel grid. The
    // drawing order is input labels, then each box's lines, arrow and box, so a box covers its own
    // lines, and the output labels last.
    const BusyPointer busy(missingBands(exposed));
    painter.fillRect(exposed, kDiagramBackground);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font_);
    // A big network has thousands of labels; only those near the exposed rows can show.
    const int th = textHeight();
    // A label at Y spans rows Y to Y+th; the test allows 2*th above and th below. With th 13 and
    // an exposed top of 100, a label at Y 74 is drawn.
    const auto nearExposed = [&](const DiagramLabel& label) {
        return label.Y + 2 * th >= exposed.top() && label.Y - th <= exposed.bottom();
    };
    for (const DiagramLabel& label : layout_.InputLabels)
        if (nearExposed(label))
            DrawLabel(painter, label);
    for (std::size_t j = 0; j < layout_.Items.size(); ++j) {
        const DiagramBox& box = layout_.Items[j];
        if (box.Connections.size() >= lineCacheFrom_)
            DrawCachedConnections(painter, int(j), box, exposed);
        else
            DrawConnections(painter, box, exposed);
        if (box.HasArrow)
            DrawArrow(painter, box.Arrow);
        DrawBox(painter, box);
    }
    for (const DiagramLabel& label : layout_.OutputLabels)
        if (nearExposed(label))
            DrawLabel(painter, label);
}

void NetworkDiagram::DrawBox(QPainter& painter, const DiagramBox& box)
{
    const DiagramRect& r = box.Rect;
    const QString caption = QString::fromStdString(box.Caption);
    const QFontMetrics metrics(font_);
    // Captions sit on the widget's top row at the box's left edge; the caption's strip is cleared
    // first, so a caption drawn earlier underneath does not show through.
    painter.fillRect(QRect(r.Left, 0, metrics.horizontalAdvance(caption), metrics.height()), kDiagramBackground);
    painter.setPen(kCaption);
    painter.drawText(QPoint(r.Left, metrics.ascent()), caption);

    // The outline, pixel by pixel; the inside stays unfilled.
    painter.fillRect(toQRect(r.Left, r.Top, r.Right, r.Top + 1), kFrame);
    painter.fillRect(toQRect(r.Left, r.Bottom - 1, r.Right, r.Bottom), kFrame);
    painter.fillRect(toQRect(r.Left, r.Top, r.Left + 1, r.Bottom), kFrame);
    painter.fillRect(toQRect(r.Right - 1, r.Top, r.Right, r.Bottom), kFrame);

    painter.fillRect(toQRect(r.Left + 4, r.Bottom, r.Right, r.Bottom + 4), kShadow);
    painter.fillRect(toQRect(r.Right, r.Top + 4, r.Right + 4, r.Bottom + 4), kShadow);

    // Only known activations have a picture; it is placed 4 pixels in from the left and 16 pixels
    // above the box's middle row.
    if (box.Picture && IsKnownActivation(*box.Picture))
        painter.drawPixmap(r.Left + 4, (r.Top + r.Bottom) / 2 - 16, pictures_[ActivationCode(*box.Picture)]);
}

void NetworkDiagram::DrawArrow(QPainter& painter, const DiagramArrow& arrow)
{
    QPolygon outline;
    for (const auto& [x, y] : ArrowOutline(arrow))
        outline << QPoint(x, y);
    // Pen width 0 is Qt's cosmetic one-pixel pen.
    painter.setPen(QPen(kFrame, 0));
    painter.drawPolyline(outline);
}

void NetworkDiagram::DrawConnections(QPainter& painter, const DiagramBox& box, const QRect& exposed)
{
    // A box whose line span lies wholly left or right of the exposed rect is skipped.
    if (box.Connections.empty() || box.LineX2 < exposed.left() || box.LineX1 > exposed.right())
        return;
    // The counter feeds lineRenders.
    ++directLineDraws_;
    int lastGrey = -1;
    for (const DiagramConnection& c : box.Connections) {
        if (std::max(c.Y1, c.Y2) < exposed.top() || std::min(c.Y1, c.Y2) > exposed.bottom())
            continue;
        // A negative grey from WeightGrey means the line is not drawn. The pen changes only when
        // the grey differs from the previous line's.
        const int g = WeightGrey(c.Weight, layout_.MaxWeight);
        if (g < 0)
            continue;
        if (g != lastGrey) {
            painter.setPen(QPen(QColor(g, g, g), 0));
            lastGrey = g;
        }
        painter.drawLine(box.LineX1, c.Y1, box.LineX2, c.Y2);
    }
}

// True when any cached-size box that overlaps the exposed columns has no band yet for an exposed
// row.
bool NetworkDiagram::missingBands(const QRect& exposed) const
{
    for (std::size_t j = 0; j < layout_.Items.size(); ++j) {
        const DiagramBox& box = layout_.Items[j];
        if (box.Connections.size() < lineCacheFrom_ || box.LineX2 < exposed.left() || box.LineX1 > exposed.right())
            continue;
        const auto [first, last] = bandsOf(exposed, bands_.bandHeight());
        for (int b = first; b <= last; ++b)
            if (!bands_.has(int(j), b))
                return true;
    }
    return false;
}

void NetworkDiagram::DrawCachedConnections(QPainter& painter, int boxIndex, const DiagramBox& box,
                                           const QRect& exposed)
{
    if (box.LineX2 < exposed.left() || box.LineX1 > exposed.right())
        return;
    const auto [first, last] = bandsOf(exposed, bands_.bandHeight());
    for (int b = first; b <= last; ++b) {
        // Bands are keyed by box index and band number. The QImage wraps the band's pixels without
        // copying, 4 bytes per pixel per row. Only the part inside the exposed rect is drawn, its
        // source shifted into band coordinates: a band at top 384 with an exposed top of 400 is
        // read from its row 16.
        const LineBand& band = bands_.band(box, boxIndex, b, layout_.MaxWeight);
        const QImage image(reinterpret_cast<const uchar*>(band.Pixels.data()), band.Width, band.Height,
                           band.Width * 4, QImage::Format_ARGB32_Premultiplied);
        const QRect target = QRect(band.Left, band.Top, band.Width, band.Height) & exposed;
        if (!target.isEmpty())
            painter.drawImage(target, image, target.translated(-band.Left, -band.Top));
    }
}

void NetworkDiagram::DrawLabel(QPainter& painter, const DiagramLabel& label)
{
    painter.setPen(label.DarkRed ? kDarkRed : kFrame);
    painter.drawText(QPoint(label.X, label.Y + QFontMetrics(font_).ascent()), QString::fromStdString(label.Text));
}

void NetworkDiagram::mouseMoveEvent(QMouseEvent* event)
{
    // position() is fractional; toPoint rounds it to the pixel.
    const QPoint p = event->position().toPoint();
    onMouseMove(p.x(), p.y());
}

void NetworkDiagram::mousePressEvent(QMouseEvent* event)
{
    // A press is remembered and moves the hit point to itself. The release emits clicked only
    // after such a press, and only inside the widget, so dragging off the widget cancels the
    // click.
    if (event->button() != Qt::LeftButton)
        return;
    // A click acts where the pointer is, even when no move was reported first.
    const QPoint p = event->position().toPoint();
    onMouseMove(p.x(), p.y());
    pressed_ = true;
}

void NetworkDiagram::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}
