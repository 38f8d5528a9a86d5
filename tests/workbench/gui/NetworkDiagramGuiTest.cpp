/*
 * Renders NetworkDiagram to an RGB32 image and checks pixels at positions taken from its Boxes and
 * layout, alongside its size, hit testing and clicked signal. The DiagramPixels fixture builds a
 * net from two inputs to two neurons with hand-set weights. It turns labels off, sets the network,
 * renders once and keeps the first two boxes. The remaining tests build a one-input, one-neuron
 * net. The file also checks ActivationPicture and ToolbarIcon for every code. Fixed offsets rely
 * on the font and sizes asserted in SizesItselfFromTheFont.
 */
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/Network.h"
#include "workbench/gui/ActivationPictures.h"
#include "workbench/gui/NetworkDiagram.h"
#include "widgets/ToolbarIcons.h"

namespace {

TLayerParams zeroParams(int activation)
{
    // WeightInit and BiasInit are set to 1, and the activation comes from the given code.
    TLayerParams p;
    p.WeightInit = 1;
    p.BiasInit = 1;
    SetActivation(p, ActivationFromCode(activation));
    return p;
}

QRgb grey(int g) { return qRgb(g, g, g); }

// Converting to RGB32 gives opaque pixels, so they compare equal to qRgb values.
QImage render(NetworkDiagram& diagram) { return diagram.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Whether any pixel of the rectangle satisfies the test.
template <class Test>
bool anyPixel(const QImage& image, const QRect& rect, Test test)
{
    // Both edges are inclusive, and points outside the image are skipped by valid().
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.valid(x, y) && test(QColor(image.pixel(x, y))))
                return true;
    return false;
}

// Grey tests are exact: all three channels must be equal.
bool reddish(const QColor& c) { return c.red() > c.green() + 30; }
bool darkGrey(const QColor& c) { return c.red() == c.green() && c.green() == c.blue() && c.red() < 60; }
bool nearWhite(const QColor& c) { return c.red() == c.green() && c.green() == c.blue() && c.red() > 200; }

// Two inputs into two neurons: both columns are two rows tall, so input k
// and neuron k share a row and their line is horizontal.
class DiagramPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        net.AddLayer(2, zeroParams(1));
        // Layer(1) is the layer just added, with one weight per neuron and input.
        TLayer& layer = net.Layer(1);
        layer.Weight(0, 0) = 2;     // +M, row 1
        layer.Weight(1, 1) = -2;    // -M, row 2
        layer.Weight(0, 1) = 0.5;   // input 2 to neuron 1, rising
        layer.Weight(1, 0) = 0;     // input 1 to neuron 2: no line
        // Labels change the diagram's width, as the size test shows, so these offsets assume
        // labels are off.
        diagram.setLabels(false);
        diagram.setNetwork(&net);
        image = render(diagram);
        in = diagram.Boxes[0];
        // Boxes[0] is the input column and Boxes[1] the neuron column, and each test reads the
        // same rendering.
        box = diagram.Boxes[1];
    }

    TNeuroNet net{2};
    NetworkDiagram diagram;
    QImage image;
    DiagramRect in, box;
};

}  // namespace

TEST_F(DiagramPixels, WeightLinesInGreyLevels)
{
    const int row1 = box.Top + 19;
    const int row2 = box.Top + 58;
    // With MaxWeight 2 the grey is 127 plus w*127/2: weight 2 gives 254 and weight -2 gives 0.
    EXPECT_EQ(image.pixel(88, row1), grey(254));
    EXPECT_EQ(image.pixel(88, row2), grey(0));
    // 0.5 * 127 / 2 = 31.75 gives 31, so 158, on the line rising from row 2.
    const QRect onRising(60, row2 - 8 - 2, 1, 5);
    EXPECT_TRUE(anyPixel(image, onRising, [](const QColor& c) { return c.rgb() == grey(158); }));
    // Where the zero weight would run from row 1 down to row 2 there is only ground.
    const QRect onFalling(60, row1 + 8 - 2, 1, 5);
    // Grey 127 is the ground, so any other value in this strip would be a line.
    EXPECT_FALSE(anyPixel(image, onFalling, [](const QColor& c) { return c.rgb() != grey(127); }));
    EXPECT_DOUBLE_EQ(diagram.MaxWeight, 2);
}

TEST_F(DiagramPixels, FramesShadowsAndCaptions)
{
    // The outline is black at opposite corners and the inside stays ground grey.
    EXPECT_EQ(image.pixel(box.Left, box.Top), grey(0));
    EXPECT_EQ(image.pixel(box.Right - 1, box.Bottom - 1), grey(0));
    EXPECT_EQ(image.pixel(box.Left + 2, box.Top + 2), grey(127));  // not filled
    // The shadow is grey 70 and runs from Bottom to Bottom+3 and from Right to Right+3. It starts
    // four pixels in from the left and top ends, and one step past each range is ground.
    EXPECT_EQ(image.pixel(box.Left + 4, box.Bottom), grey(70));
    EXPECT_EQ(image.pixel(box.Right - 1, box.Bottom + 3), grey(70));
    EXPECT_EQ(image.pixel(box.Left + 3, box.Bottom), grey(127));
    EXPECT_EQ(image.pixel(box.Right, box.Top + 4), grey(70));
    EXPECT_EQ(image.pixel(box.Right + 3, box.Top + 10), grey(70));
    EXPECT_EQ(image.pixel(box.Right, box.Top + 3), grey(127));
    EXPECT_EQ(image.pixel(box.Right + 4, box.Top + 10), grey(127));

    // The activation picture sits inside the box: its axes are black.
    const int pictureTop = (box.Top + box.Bottom) / 2 - 16;
    // The picture is 32 pixels tall, so its top is the box's middle minus 16. Its column 16 is the
    // y axis.
    EXPECT_EQ(image.pixel(box.Left + 4 + 16, pictureTop + 3), grey(0));

    const int th = diagram.textHeight();
    for (int j = 0; j <= diagram.LastBox; ++j) {
        const DiagramRect& b = diagram.Boxes[j];
        // Each column's caption, drawn near white within one text height from the top, shows even
        // with labels off.
        EXPECT_TRUE(anyPixel(image, QRect(b.Left, 0, 40, th), nearWhite)) << j;
    }
    // The six rows below the captions hold no near-white pixel.
    EXPECT_FALSE(anyPixel(image, QRect(0, th, image.width(), 6), nearWhite));
}

TEST_F(DiagramPixels, OutputsAreReachedByAnArrow)
{
    const DiagramRect& out = diagram.Boxes[2];
    const int y = diagram.layout().CenterY;
    // Black above and below the centre row with ground between shows an outlined arrow.
    EXPECT_EQ(image.pixel(box.Right + 20, y - 4), grey(0));
    EXPECT_EQ(image.pixel(box.Right + 20, y + 4), grey(0));
    EXPECT_EQ(image.pixel(box.Right + 20, y), grey(127));  // an outline, not filled
    EXPECT_EQ(image.pixel(out.Left - 19, y - 8), grey(0));
    EXPECT_EQ(image.pixel(out.Left - 1, y), grey(0));
}

TEST(NetworkDiagram, SizesItselfFromTheFont)
{
    TNeuroNet net(1);
    net.AddLayer(1, zeroParams(0));
    NetworkDiagram diagram;
    // Before setNetwork there are no boxes and nothing is hit.
    EXPECT_EQ(diagram.LastBox, -1);
    EXPECT_EQ(diagram.HitTest(), -1);
    const int th = diagram.textHeight();
    EXPECT_EQ(th, QFontMetrics(DiagramFont()).height());
    EXPECT_EQ(DiagramFont().family(), "DejaVu Sans");
    EXPECT_EQ(DiagramFont().pointSize(), 8);
    // The pixel offsets in this file depend on this 13-pixel text height.
    EXPECT_EQ(th, 13);

    diagram.setLabels(false);
    diagram.setNetwork(&net);
    EXPECT_EQ(diagram.size(), QSize(328, 75));
    // 13 + 27 gives 40, the centre row used by the click test below.
    EXPECT_EQ(diagram.layout().CenterY, th + 27);
    EXPECT_EQ(diagram.LastBox, 2);
    diagram.setLabels(true);
    // Labels widen the diagram by 184 pixels (328 to 512) and move the first box to x 100.
    EXPECT_EQ(diagram.size(), QSize(512, 75));
    EXPECT_EQ(diagram.Boxes[0].Left, 100);
    diagram.setCompact(true);
    EXPECT_EQ(diagram.Boxes[1].Bottom - diagram.Boxes[1].Top, 38);
}

TEST(NetworkDiagram, OutputLabelsTurnDarkRedWhenNotEvaluated)
{
    TNeuroNet net(1);
    net.AddLayer(1, zeroParams(0));
    net.Layer(1).Weight(0, 0) = 1;
    // Evaluating after setting the input marks the shown outputs as current, so their labels are
    // dark grey.
    net.SetInput(1, 0.25);
    ASSERT_TRUE(net.Evaluate());
    NetworkDiagram diagram;
    diagram.setNetwork(&net);
    const DiagramLabel input = diagram.layout().InputLabels.at(0);
    const DiagramLabel output = diagram.layout().OutputLabels.at(0);
    const int th = diagram.textHeight();
    const QRect inputRect(input.X, input.Y, 90, th);
    const QRect outputRect(output.X, output.Y, 90, th);

    QImage image = render(diagram);
    EXPECT_TRUE(anyPixel(image, inputRect, darkGrey));
    EXPECT_TRUE(anyPixel(image, outputRect, darkGrey));
    EXPECT_FALSE(anyPixel(image, outputRect, reddish));

    // Changing the input without evaluating makes the output stale. After redraw its label is
    // drawn in qRgb(128, 0, 0) while the input label is not.
    net.SetInput(1, 0.5);
    diagram.redraw();
    image = render(diagram);
    EXPECT_TRUE(anyPixel(image, outputRect, reddish));
    EXPECT_FALSE(anyPixel(image, outputRect, darkGrey));
    EXPECT_FALSE(anyPixel(image, inputRect, reddish));
    EXPECT_TRUE(anyPixel(image, outputRect, [](const QColor& c) { return c.rgb() == qRgb(128, 0, 0); }));
}

TEST(NetworkDiagram, PointerAndClicks)
{
    TNeuroNet net(1);
    net.AddLayer(1, zeroParams(0));
    NetworkDiagram diagram;
    diagram.setLabels(false);
    diagram.setNetwork(&net);
    QSignalSpy clicks(&diagram, &NetworkDiagram::clicked);

    diagram.onMouseMove(150, 40);
    EXPECT_EQ(diagram.HitTest(), 1);
    EXPECT_EQ(diagram.cursor().shape(), Qt::PointingHandCursor);
    // A point on the outline counts as outside the box.
    diagram.onMouseMove(diagram.Boxes[1].Left, 40);  // on the outline
    EXPECT_EQ(diagram.HitTest(), -1);
    EXPECT_EQ(diagram.cursor().shape(), Qt::ArrowCursor);

    // The click on the output box emits clicked once and leaves HitTest at 2.
    QTest::mouseClick(&diagram, Qt::LeftButton, {}, QPoint(280, 40));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(diagram.HitTest(), 2);
    // Right clicks emit nothing.
    QTest::mouseClick(&diagram, Qt::RightButton, {}, QPoint(150, 40));
    EXPECT_EQ(clicks.count(), 1);
    // A left click off every box still emits clicked, with HitTest -1.
    QTest::mouseClick(&diagram, Qt::LeftButton, {}, QPoint(100, 40));  // between boxes
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(diagram.HitTest(), -1);
}

TEST(ActivationPictures, ATransparentPlotForEveryFunction)
{
    std::vector<QImage> pictures;
    // Each code's picture is 32 by 32 with transparent corners and black axes, and differs from
    // every earlier code's picture.
    for (int code = 0; code < kActivationCount; ++code) {
        const QImage picture = ActivationPicture(ActivationFromCode(code)).toImage();
        ASSERT_EQ(picture.size(), QSize(32, 32)) << code;
        EXPECT_TRUE(picture.hasAlphaChannel());
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << code;
        EXPECT_EQ(qAlpha(picture.pixel(31, 31)), 0) << code;
        EXPECT_EQ(picture.pixel(16, 2), qRgb(0, 0, 0)) << code;  // the y axis
        EXPECT_EQ(picture.pixel(30, 16), qRgb(0, 0, 0)) << code;  // the x axis
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << code;
        pictures.push_back(picture);
    }
    // Returns the first and last rows holding an opaque near-white pixel.
    const auto whiteRows = [](const QImage& picture) {
        std::vector<int> rows;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (qAlpha(picture.pixel(x, y)) > 200 && qRed(picture.pixel(x, y)) > 200)
                    rows.push_back(y);
        return std::pair(*std::min_element(rows.begin(), rows.end()), *std::max_element(rows.begin(), rows.end()));
    };
    const auto [logTop, logBottom] = whiteRows(pictures[1]);  // 0..1: above the axis only
    EXPECT_LE(logTop, 5);
    // Row 16 is the x axis, so a bottom of at most 17 keeps code 1's curve in the upper half. Code
    // 2's bottom of at least 27 reaches well below the axis.
    EXPECT_LE(logBottom, 17);
    const auto [tanTop, tanBottom] = whiteRows(pictures[2]);  // -1..1
    EXPECT_LE(tanTop, 5);
    EXPECT_GE(tanBottom, 27);
    EXPECT_FALSE(ActivationPicture(TActivation::Softmax).isNull());
    // A code one past the last valid one gives a null picture.
    EXPECT_TRUE(ActivationPicture(ActivationFromCode(kActivationCount)).isNull());
}

TEST(ToolbarIcons, TenIconsAtTwoSizes)
{
    // Codes 0 to 9 each give a non-null icon at 16 and 32 pixels with at least one opaque pixel at
    // 16. Codes 10 and -1 give null icons.
    for (int i = 0; i < 10; ++i) {
        const QIcon icon = ToolbarIcon(i);
        ASSERT_FALSE(icon.isNull()) << i;
        EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16))) << i;
        EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32))) << i;
        const QImage small = icon.pixmap(16, 16).toImage();
        EXPECT_TRUE(anyPixel(small, small.rect(), [](const QColor& c) { return c.alpha() == 255; })) << i;
    }
    EXPECT_TRUE(ToolbarIcon(10).isNull());
    EXPECT_TRUE(ToolbarIcon(-1).isNull());
    EXPECT_FALSE(ProgramIcon().isNull());
}
