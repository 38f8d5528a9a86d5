/*
 * Opens the output-charts dialog from the main-window fixture and checks what it draws: a
 * network's outputs as one red bar set with categories 1 to n, a value axis that starts at zero
 * and keeps the same range for tiny positive bars, and a warning with no dialog for a one-output
 * network. answerDialog registers the handler before the action is triggered. The charts are read
 * from form->outputChartsDialog after the trigger returns.
 */
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QValueAxis>

#include "analysis/gui/OutputChartsDialog.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

using OutputCharts = MainWindowFixture;

TEST_F(OutputCharts, ANetworkWithoutLayersShowsItsInputsAsRedBarsInOrder)
{
    // Three inputs and no layers, so the bars are the typed inputs themselves.
    newNetwork(3);
    typeInputs({"1.5", "-2", "0.25"});
    // Showing twice checks that the bar series is emptied before each filling; a leftover set
    // would make the count 2.
    for (int showing = 0; showing < 2; ++showing) {
        answerDialog<TOutputChartsDialog>([](TOutputChartsDialog& dlg) {
            EXPECT_EQ(dlg.windowTitle(), " Output charts");
            return true;
        });
        form->outputChartsAction->trigger();
        TOutputChartsDialog& dlg = *form->outputChartsDialog;
        ASSERT_EQ(dlg.barSeries->count(), 1) << "emptied before each filling";
        QBarSet* bars = dlg.barSeries->barSets().front();
        ASSERT_EQ(bars->count(), 3);
        EXPECT_EQ((QList<qreal>{bars->at(0), bars->at(1), bars->at(2)}), (QList<qreal>{1.5, -2, 0.25}));
        EXPECT_EQ(bars->color(), QColor(255, 0, 0));
        // value(0) gives null when there is no horizontal axis, which the ASSERT_NE catches; the
        // categories are numbered from 1.
        auto* x = qobject_cast<QBarCategoryAxis*>(dlg.barChart->chart()->axes(Qt::Horizontal).value(0));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->categories(), (QStringList{"1", "2", "3"}));
    }
    // Showing the charts leaves the network evaluated.
    EXPECT_TRUE(form->Net->Evaluated);
}

TEST_F(OutputCharts, TinyPositiveBarsStandAboveZeroTheSameEveryTime)
{
    newNetwork(3);
    // Values near 1e-14 check that the value axis copes with a tiny range and still stands on
    // zero.
    typeInputs({"1E-14", "2E-14", "3E-14"});
    std::vector<std::pair<qreal, qreal>> ranges;
    for (int showing = 0; showing < 2; ++showing) {
        answerDialog<TOutputChartsDialog>([](TOutputChartsDialog&) { return true; });
        form->outputChartsAction->trigger();
        auto* y = qobject_cast<QValueAxis*>(form->outputChartsDialog->barChart->chart()->axes(Qt::Vertical).value(0));
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->min(), 0) << "the bars stand on the zero line";
        EXPECT_GE(y->max(), 3e-14);
        // Bounds the tick count: a 0 to 3e-14 axis with a 5e-15 interval gives 6 ticks, within the
        // 12 allowed.
        EXPECT_LE((y->max() - y->min()) / y->tickInterval(), 12);
        ranges.emplace_back(y->min(), y->max());
    }
    // Both showings must give the same range for the same values.
    EXPECT_EQ(ranges[0], ranges[1]);
}

TEST_F(OutputCharts, AOneOutputNetworkGetsTheWarningAndNoChart)
{
    // The fixture's untouched network gets one warning prompt, and dialogsShown stays empty.
    form->outputChartsAction->trigger();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].kind, ScriptedPrompts::Kind::Warning);
    EXPECT_EQ(script.messages[0].text, "This could be run only for multiple outputs networks");
    EXPECT_TRUE(script.dialogsShown.empty());
}

}  // namespace
