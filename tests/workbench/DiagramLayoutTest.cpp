/*
 * Checks the diagram geometry that LayoutDiagram derives from a TNeuroNet: box rectangles,
 * captions, connection lines, arrows, value labels, hit testing, grey levels and the arrow
 * outline. Each test builds a small network with the local helpers and calls LayoutDiagram with a
 * labels flag, a compact flag and a text height. The expected numbers follow from a 136-pixel
 * column pitch, boxes 40 pixels wide, rows 39 pixels apart and a 16-pixel margin at the right and
 * bottom. The last test passes a previous layout and checks when its connection lines may be taken
 * over and when they must be rebuilt.
 */
#include <functional>

#include <gtest/gtest.h>

#include "engine/Network.h"
#include "workbench/DiagramLayout.h"

namespace {

// Text height given to every layout here; most expected positions are written relative to it, e.g.
// the tallest column starts at kTH + 8 = 21.
constexpr int kTH = 13;

// Builds layer parameters with WeightInit and BiasInit set to 1 and the activation chosen by its
// numeric code; the tests then set the weights they care about and expect the rest to be zero.
TLayerParams zeroParams(int activation = 0)
{
    TLayerParams p;
    p.WeightInit = 1;
    p.BiasInit = 1;
    SetActivation(p, ActivationFromCode(activation));
    return p;
}

// 1 input, one layer of one neuron with weight w.
TNeuroNet tinyNet(double w)
{
    TNeuroNet net(1);
    // Activation code 2 is the one the first test expects to be pictured as TActivation::Tanh.
    net.AddLayer(1, zeroParams(2));
    net.Layer(1).Weight(0, 0) = w;
    return net;
}

}  // namespace

TEST(DiagramLayout, OneInputOneNeuronWithoutLabels)
{
    const TNeuroNet net = tinyNet(0.5);
    // Arguments after the network are the labels flag, the compact flag and the text height.
    const DiagramLayout d = LayoutDiagram(net, false, false, kTH);
    // Three items: the inputs box, the single layer and the outputs box, so LastBox is index 2.
    ASSERT_EQ(d.Items.size(), 3u);
    EXPECT_EQ(d.LastBox, 2);
    // A one-row box is 38 pixels tall and starts at kTH + 8 = 21, so its centre is 21 + 19 = 40.
    EXPECT_EQ(d.CenterY, kTH + 27);
    const int lefts[] = {0, 136, 272};
    for (int j = 0; j < 3; ++j) {
        // Each box is 40 wide at left 136 * j and spans 19 pixels either side of the centre line.
        EXPECT_EQ(d.Boxes[j], (DiagramRect{lefts[j], 40 - 19, lefts[j] + 40, 40 + 19})) << j;
        EXPECT_EQ(d.Items[j].Rect, d.Boxes[j]);
    }
    // Width is the last box's right edge plus 16 (272 + 40 + 16 = 328); height is the bottom edge
    // plus 16 (59 + 16 = 75).
    EXPECT_EQ(d.Width, 328);
    EXPECT_EQ(d.Height, 75);
    EXPECT_EQ(d.Items[0].Caption, "Inputs (1)");
    EXPECT_EQ(d.Items[1].Caption, "Layer 1 (1)");
    EXPECT_EQ(d.Items[2].Caption, "Outputs");
    EXPECT_EQ(d.Items[0].Picture, std::nullopt);
    EXPECT_EQ(d.Items[1].Picture, TActivation::Tanh);
    EXPECT_EQ(d.Items[2].Picture, std::nullopt);
    EXPECT_TRUE(d.InputLabels.empty());
    EXPECT_TRUE(d.OutputLabels.empty());

    // One line from the inputs box into the layer, an arrow into the outputs.
    const DiagramBox& layer = d.Items[1];
    EXPECT_FALSE(layer.HasArrow);
    // The layer's lines run from the right edge of the inputs box to the left edge of the layer
    // box.
    EXPECT_EQ(layer.LineX1, 40);
    EXPECT_EQ(layer.LineX2, 136);
    ASSERT_EQ(layer.Connections.size(), 1u);
    // With one input and one neuron both ends of the line sit on the centre line.
    EXPECT_EQ(layer.Connections[0].Y1, 40);
    EXPECT_EQ(layer.Connections[0].Y2, 40);
    EXPECT_EQ(layer.Connections[0].Weight, 0.5);
    EXPECT_DOUBLE_EQ(d.MaxWeight, 0.5);
    const DiagramBox& outputs = d.Items[2];
    ASSERT_TRUE(outputs.HasArrow);
    // The outputs arrow runs from the layer box's right edge (136 + 40) to the outputs box's left
    // edge.
    EXPECT_EQ(outputs.Arrow.X1, 176);
    EXPECT_EQ(outputs.Arrow.X2, 272);
    EXPECT_EQ(outputs.Arrow.Y, 40);
}

TEST(DiagramLayout, LabelsShiftEverythingAndWidenTheSurface)
{
    TNeuroNet net = tinyNet(1);
    // Inputs are numbered from 1 here; Evaluate makes the outputs current so the output label is
    // not marked stale.
    net.SetInput(1, 0.5);
    ASSERT_TRUE(net.Evaluate());
    const DiagramLayout plain = LayoutDiagram(net, false, false, kTH);
    const DiagramLayout d = LayoutDiagram(net, true, false, kTH);
    for (int j = 0; j < 3; ++j) {
        // Labels push every box 100 pixels to the right without moving it vertically.
        EXPECT_EQ(d.Boxes[j].Left, plain.Boxes[j].Left + 100);
        EXPECT_EQ(d.Boxes[j].Top, plain.Boxes[j].Top);
    }
    // The outputs box now ends at 412 and the surface leaves another 100 pixels after it for the
    // output label: 412 + 100 = 512.
    EXPECT_EQ(d.Width, 512);
    EXPECT_EQ(d.Height, 75);

    ASSERT_EQ(d.InputLabels.size(), 1u);
    EXPECT_EQ(d.InputLabels[0].X, 0);
    // A label sits 9 pixels below the top of its row, 21 + 9 = 30.
    EXPECT_EQ(d.InputLabels[0].Y, 21 + 9);
    // Values are written with four decimals and a signed three-digit exponent.
    EXPECT_EQ(d.InputLabels[0].Text, "5.0000E-001");
    EXPECT_FALSE(d.InputLabels[0].DarkRed);
    ASSERT_EQ(d.OutputLabels.size(), 1u);
    EXPECT_EQ(d.OutputLabels[0].X, 412 + 16);
    EXPECT_EQ(d.OutputLabels[0].Y, 30);
    EXPECT_EQ(d.OutputLabels[0].Text, "4.6212E-001");  // tanh(0.5)
    EXPECT_FALSE(d.OutputLabels[0].DarkRed);

    // Changing an input without calling Evaluate leaves the stored outputs behind the inputs.
    net.SetInput(1, 2);  // outputs now out of date
    const DiagramLayout stale = LayoutDiagram(net, true, false, kTH);
    // The stale output keeps its old text but is flagged DarkRed, while the input label already
    // shows the new value.
    EXPECT_TRUE(stale.OutputLabels[0].DarkRed);
    EXPECT_EQ(stale.OutputLabels[0].Text, "4.6212E-001");
    EXPECT_EQ(stale.InputLabels[0].Text, "2.0000E+000");
}

TEST(DiagramLayout, NetworkWithoutLayers)
{
    // A network with three inputs and no layers lays out only the inputs and outputs boxes.
    TNeuroNet net(3);
    const DiagramLayout d = LayoutDiagram(net, false, false, kTH);
    ASSERT_EQ(d.Items.size(), 2u);
    EXPECT_EQ(d.LastBox, 1);
    // Three rows: 58 pixels either side of the centre line.
    EXPECT_EQ(d.CenterY, kTH + 8 + 58);
    // A column of n rows is 39 * n - 1 pixels tall, here 3 * 39 - 1 = 116, so its centre is 58
    // below its top.
    EXPECT_EQ(d.Boxes[0], (DiagramRect{0, kTH + 8, 40, kTH + 8 + 116}));
    EXPECT_EQ(d.Boxes[1], (DiagramRect{136, kTH + 8, 176, kTH + 8 + 116}));
    ASSERT_TRUE(d.Items[1].HasArrow);
    EXPECT_EQ(d.Items[1].Arrow.X1, 40);
    EXPECT_EQ(d.Items[1].Arrow.X2, 136);
    EXPECT_EQ(d.Items[1].Arrow.Y, d.CenterY);
    // With no weights at all MaxWeight stays at 1.
    EXPECT_DOUBLE_EQ(d.MaxWeight, 1);
    EXPECT_EQ(d.Width, 192);
    EXPECT_EQ(d.Height, kTH + 8 + 116 + 16);
}

TEST(DiagramLayout, TallestColumnSetsTheCentreAndEveryRowHasItsLine)
{
    TNeuroNet net(2);
    net.AddLayer(5, zeroParams());
    net.AddLayer(1, zeroParams());
    // Neuron n gets n + 1 from input 0 and -(n + 1) from input 1, so the largest magnitude is 5,
    // which MaxWeight reports.
    for (int n = 0; n < 5; ++n)
        for (int k = 0; k < 2; ++k)
            net.Layer(1).Weight(n, k) = (n + 1) * (k == 0 ? 1 : -1);
    net.Layer(2).Weight(0, 3) = 2;  // the only non-zero weight into layer 2
    const DiagramLayout d = LayoutDiagram(net, false, false, kTH);

    // The five-row layer column is 5 * 39 - 1 = 194 tall and sets the centre line at half of that,
    // 97 below its top.
    EXPECT_EQ(d.CenterY, kTH + 8 + 97);
    EXPECT_EQ(d.Boxes[1].Top, kTH + 8);  // the tallest column starts at TH + 8
    EXPECT_EQ(d.Boxes[1].Bottom, kTH + 8 + 194);
    // The two-row inputs column is 77 tall and starts 39 above the centre line.
    EXPECT_EQ(d.Boxes[0].Top, d.CenterY - 39);
    EXPECT_EQ(d.Boxes[2].Top, d.CenterY - 19);
    EXPECT_EQ(d.Boxes[3].Top, d.CenterY - 19);  // one output
    EXPECT_EQ(d.Height, d.Boxes[1].Bottom + 16);
    EXPECT_DOUBLE_EQ(d.MaxWeight, 5);

    const auto& into1 = d.Items[1].Connections;
    // Five neurons with two non-zero weights each give ten lines.
    ASSERT_EQ(into1.size(), 10u);
    // Drawn neuron by neuron, input by input.
    EXPECT_EQ(into1[0].Y1, d.Boxes[0].Top + 19);
    EXPECT_EQ(into1[1].Y1, d.Boxes[0].Top + 39 + 19);
    // Index 3 is neuron 1, input 1: it ends at the middle of row 1 of the layer box and carries
    // weight -2.
    EXPECT_EQ(into1[3].Y2, d.Boxes[1].Top + 39 + 19);
    EXPECT_EQ(into1[3].Weight, -2);

    const auto& into2 = d.Items[2].Connections;
    // Only one line reaches layer 2, because zero weights are not drawn.
    ASSERT_EQ(into2.size(), 1u);
    // Weight(0, 3) comes from neuron 3 of layer 1, so the line starts at the middle of that box's
    // row 3.
    EXPECT_EQ(into2[0].Y1, d.Boxes[1].Top + 3 * 39 + 19);
    EXPECT_EQ(into2[0].Y2, d.Boxes[2].Top + 19);
}

TEST(DiagramLayout, CompactViewHasEqualBoxesAndArrows)
{
    TNeuroNet net(4);
    net.AddLayer(7, zeroParams(1));
    net.AddLayer(2, zeroParams(5));
    net.Layer(1).Weight(0, 0) = 1;
    const DiagramLayout d = LayoutDiagram(net, false, true, kTH);
    // In the compact view every column is a single 38-pixel box, whatever its neuron count.
    EXPECT_EQ(d.CenterY, kTH + 27);
    for (int j = 0; j <= d.LastBox; ++j) {
        EXPECT_EQ(d.Boxes[j].Bottom - d.Boxes[j].Top, 38) << j;
        EXPECT_EQ(d.Boxes[j].Top, kTH + 8) << j;
        EXPECT_TRUE(d.Items[j].Connections.empty()) << j;
        // Compact boxes carry no connection lines; every box after the first gets an arrow from
        // its left neighbour.
        EXPECT_EQ(d.Items[j].HasArrow, j > 0) << j;
        if (j > 0) {
            EXPECT_EQ(d.Items[j].Arrow.X1, d.Boxes[j - 1].Right);
            EXPECT_EQ(d.Items[j].Arrow.X2, d.Boxes[j].Left);
        }
    }
    EXPECT_EQ(d.Height, kTH + 46 + 16);
    // Four boxes (inputs, two layers, outputs) put the last left edge at 3 * 136; add the box
    // width and the margin.
    EXPECT_EQ(d.Width, 3 * 136 + 40 + 16);
}

TEST(DiagramLayout, FollowsTheTextHeight)
{
    const TNeuroNet net = tinyNet(1);
    const DiagramLayout d = LayoutDiagram(net, false, false, 16);
    // With text height 16 the centre is 16 + 8 + 19 = 43 and the height 43 + 19 + 16 = 78.
    EXPECT_EQ(d.CenterY, 43);
    EXPECT_EQ(d.Height, 78);
}

TEST(DiagramLayout, HitTestIsStrictOnEverySide)
{
    const TNeuroNet net = tinyNet(1);
    const DiagramLayout d = LayoutDiagram(net, false, false, kTH);
    const DiagramRect& b = d.Boxes[1];  // 136..175 x 21..58
    struct Case {
        int x, y, expected;
    };
    // Points on the left, top, right or bottom edge miss the box, points one pixel inside hit it;
    // (1, 22) falls in the inputs box, (273, 22) in the outputs box and (100, 40) in the gap
    // between boxes.
    const Case cases[] = {
        {b.Left, b.Top + 5, -1},          {b.Left + 1, b.Top + 5, 1},
        {b.Left + 5, b.Top, -1},          {b.Left + 5, b.Top + 1, 1},
        {b.Right - 1, b.Bottom - 1, 1},   {b.Right, b.Top + 5, -1},
        {b.Left + 5, b.Bottom, -1},       {1, 22, 0},
        {273, 22, 2},                     {100, 40, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTest(d.Boxes, d.LastBox, c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(HitTest(d.Boxes, -1, 1, 22), -1);  // before the first drawing
    EXPECT_EQ(HitTest(d.Boxes, 1, 273, 22), -1);  // only boxes up to lastBox count
}

TEST(DiagramLayout, WeightGreyLevels)
{
    struct Case {
        double w, m;
        int grey;
    };
    // The expected greys match 127 plus 127 * w / m truncated toward zero, kept to its low eight
    // bits: 2.5 / 5 gives 127 + 63 = 190, -2.5 / 5 gives 127 - 63 = 64, and 2 / 1 gives 381, whose
    // low byte is 125.
    const Case cases[] = {
        {5, 5, 254},   {-5, 5, 0},      {1e-9, 5, 127},   {-1e-9, 5, 127}, {2.5, 5, 190},
        {-2.5, 5, 64}, {0.999, 1, 253}, {-0.999, 1, 1},   {2, 1, 125},  // low eight bits of 381
        {-2, 1, 129},                                                   // of -127
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeightGrey(c.w, c.m), c.grey) << c.w << "/" << c.m;
    // A zero weight, positive or negative, gives -1 rather than a grey level.
    EXPECT_EQ(WeightGrey(0, 5), -1);
    EXPECT_EQ(WeightGrey(-0.0, 5), -1);
    EXPECT_GE(WeightGrey(1, 0), 0);  // a broken maximum still gives a colour
}

TEST(DiagramLayout, ArrowOutline)
{
    // The arrow's argument is X1, X2 and Y.
    const auto points = ArrowOutline({176, 272, 40});
    // The shaft is 8 pixels tall (Y ± 4) from X1 to 19 pixels before X2; the head spans Y ± 8 and
    // its tip is at X2 - 1.
    const std::vector<std::array<int, 2>> expected = {{176, 36}, {253, 36}, {253, 32}, {271, 40},
                                                      {253, 48}, {253, 44}, {176, 44}};
    EXPECT_EQ(points, expected);
}

namespace {

// Three inputs into a layer of two neurons with exactly two non-zero weights, 0.5 and -1.
TNeuroNet threeIntoTwo()
{
    TNeuroNet net(3);
    net.AddLayer(2, zeroParams());
    net.Layer(1).Weight(0, 1) = 0.5;
    net.Layer(1).Weight(1, 2) = -1;
    return net;
}

}  // namespace

TEST(DiagramLayout, UnchangedLinesAreTakenOverFromThePreviousLayout)
{
    TNeuroNet net = threeIntoTwo();
    // This layout is built with labels on and no previous layout, so its lines are computed
    // afresh.
    DiagramLayout previous = LayoutDiagram(net, true, false, kTH);
    const std::vector<DiagramConnection> lines = previous.Items[1].Connections;
    EXPECT_FALSE(previous.Items[1].LinesReused);

    net.SetInput(1, 3);  // only the labels change
    // Passing the previous layout lets the layer's lines be taken over when only the label values
    // differ.
    DiagramLayout again = LayoutDiagram(net, true, false, kTH, &previous);
    EXPECT_TRUE(again.Items[1].LinesReused);
    ASSERT_EQ(again.Items[1].Connections.size(), lines.size());
    EXPECT_EQ(again.Items[1].Connections[1].Y2, lines[1].Y2);
    // The labels themselves are still rebuilt from the current inputs.
    EXPECT_EQ(again.InputLabels[0].Text, LayoutDiagram(net, true, false, kTH).InputLabels[0].Text);

    struct Case {
        const char* what;
        std::function<void(TNeuroNet&)> change;
        bool labels;
    };
    // Each case changes something the lines depend on: a weight, a zero weight becoming non-zero,
    // a line's weight becoming zero, labels turned off so the boxes shift 100 pixels, or an added
    // input that moves the rows.
    const Case cases[] = {
        {"weight", [](TNeuroNet& n) { n.Layer(1).Weight(0, 1) = 0.25; }, true},
        {"zero becomes a line", [](TNeuroNet& n) { n.Layer(1).Weight(0, 0) = 1; }, true},
        {"line becomes zero", [](TNeuroNet& n) { n.Layer(1).Weight(1, 2) = 0; }, true},
        {"labels move the boxes", [](TNeuroNet&) {}, false},
        {"more inputs move the rows", [](TNeuroNet& n) { n.SetInputCount(4); }, true},
    };
    for (const Case& c : cases) {
        TNeuroNet changed = threeIntoTwo();
        // The old layout always has labels on, so in the label case the only difference is the
        // labels flag passed below.
        DiagramLayout old = LayoutDiagram(changed, true, false, kTH);
        c.change(changed);
        const DiagramLayout fresh = LayoutDiagram(changed, c.labels, false, kTH);
        // Whatever the change, the lines must not be reused and must equal those of a layout made
        // without a previous one.
        const DiagramLayout next = LayoutDiagram(changed, c.labels, false, kTH, &old);
        EXPECT_FALSE(next.Items[1].LinesReused) << c.what;
        ASSERT_EQ(next.Items[1].Connections.size(), fresh.Items[1].Connections.size()) << c.what;
        for (std::size_t i = 0; i < fresh.Items[1].Connections.size(); ++i) {
            EXPECT_EQ(next.Items[1].Connections[i].Y1, fresh.Items[1].Connections[i].Y1) << c.what;
            EXPECT_EQ(next.Items[1].Connections[i].Weight, fresh.Items[1].Connections[i].Weight) << c.what;
        }
        EXPECT_EQ(next.Items[1].LineX1, fresh.Items[1].LineX1) << c.what;
    }
}
