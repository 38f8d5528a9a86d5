/*
 * Checks the HTML reports: escaping of text and of JSON placed in scripts, parsing and matching of
 * the training log, and joining Vega modules into one script. It also checks the charts in run and
 * sweep reports. drawingsOf pulls each chart's Vega JSON from the page, count counts occurrences
 * and dataNamed finds a named data set. twoClasses and classRows make a small classifier with a
 * known confusion, and someRecord a run record with falling epoch errors.
 */
#include "analysis/Report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/Matrix.h"
#include "engine/Errors.h"
#include "engine/NetworkShape.h"

using nlohmann::json;

namespace {

// Markup, a closing script tag, a comment opener, both quote kinds, an entity and a control byte,
// for tests that text reaches the page escaped.
const std::string kHostile = "</script><img src=x onerror=alert(1)><!-- \"q\" 'a' &amp;\x01";

// The charts' Vega descriptions as the page carries them, in order.
std::vector<json> drawingsOf(const std::string& page)
{
    std::vector<json> drawings;
    const std::string open = "<script type=\"application/json\" id=\"drawing-";
    // Each drawing's JSON runs from the end of its opening tag to the next closing script tag,
    // which works only if the JSON itself never contains one.
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const std::size_t start = page.find('>', at) + 1;
        drawings.push_back(json::parse(page.substr(start, page.find("</script>", start) - start)));
    }
    return drawings;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // Restarting one past each match counts overlapping occurrences too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

const json& dataNamed(const json& drawing, const std::string& name)
{
    for (const json& data : drawing["data"])
        if (data["name"] == name)
            return data;
    // Throwing makes a missing data set fail the test instead of reading a null element.
    throw std::runtime_error("no data " + name);
}

// Two softmax outputs that copy the two inputs: the class is the larger input.
std::unique_ptr<TNeuroNet> twoClasses(std::vector<std::string> names)
{
    TNetworkShape shape;
    shape.Sizes = {2, 2};
    shape.Output = TActivation::Softmax;
    std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 1);
    // Weight 4 on matching inputs and 0 across, so softmax picks the class of the larger input.
    net->Layer(1).Weight(0, 0) = 4;
    net->Layer(1).Weight(0, 1) = 0;
    net->Layer(1).Weight(1, 0) = 0;
    net->Layer(1).Weight(1, 1) = 4;
    net->ResetRanges(2, 2);
    net->ClassNames = std::move(names);
    return net;
}

// Eight patterns: six right, and two of the second class the network calls the first.
TDatasetRows classRows()
{
    // Patterns 6 and 7 are of class 1 but have the larger first input, so the network calls them
    // class 0.
    const double x[8][2] = {{1, 0}, {0.9, 0.2}, {0.8, 0.1}, {0, 1}, {0.2, 0.9}, {0.1, 0.7}, {0.7, 0.3}, {0.6, 0.5}};
    const int cls[8] = {0, 0, 0, 1, 1, 1, 1, 1};
    TMatrix inputs(8, 2), targets(8, 2);
    for (int p = 0; p < 8; ++p) {
        inputs.SetItem(p, 0, x[p][0]);
        inputs.SetItem(p, 1, x[p][1]);
        targets.SetItem(p, cls[p], 1);
    }
    return RowsFromMatrices(inputs, targets);
}

TRunRecord someRecord(int epochs)
{
    TRunRecord record;
    record.Version = "1.10";
    record.Outcome = "Stopped";
    record.Epochs = epochs;
    record.TrainingMse = 0.25;
    record.DataSha256 = std::string(64, 'a');
    record.ResultSha256 = std::string(64, 'b');
    // Epoch e has error 1 / (e + 1), so the first epoch's error is 1, shown as 100 on the curve.
    for (int e = 0; e < epochs; ++e)
        record.EpochErrors.push_back(1.0 / (e + 1));
    return record;
}

}  // namespace

TEST(ReportText, EscapesEveryCharacterThatMeansSomethingToHtml)
{
    const struct {
        std::string In, Out;
    } cases[] = {
        {"plain", "plain"},
        {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
        {"</script>", "&lt;/script&gt;"},
        {"a & b", "a &amp; b"},
        {"\"quoted\" 'too'", "&quot;quoted&quot; &#39;too&#39;"},
        {std::string("bell\x07 and nul\0", 14), "bell\xEF\xBF\xBD and nul\xEF\xBF\xBD"},
        {"line\nand\ttab", "line\nand\ttab"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlEscaped(c.In), c.Out) << c.In;
}

TEST(ReportText, JsonInsideAScriptNeitherEndsNorHidesItAndReadsBackTheSame)
{
    const json value = {{"name", kHostile}, {"list", {"</SCRIPT>", "<!--", "-->", "a>b&c"}}};
    const std::string safe = ScriptSafeJson(value.dump());
    for (const char* forbidden : {"</", "<!--", "<", ">", "&"})
        EXPECT_EQ(safe.find(forbidden), std::string::npos) << forbidden;
    EXPECT_EQ(json::parse(safe), value);
}

TEST(ReportText, ReadsTheLogTrainWritesAndRefusesWhatIsNone)
{
    const std::string header = "epoch,training_mse,validation_mse,largest_relative_error\n";
    // A CRLF line end is accepted and an empty validation cell reads as NaN.
    const std::vector<TEpochLogLine> log = ParseEpochLog(header + "1,0.5,,0.9\r\n2,0.25,0.3,0.5\n");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Epoch, 1);
    EXPECT_TRUE(std::isnan(log[0].ValidationMse));
    EXPECT_EQ(log[1].ValidationMse, 0.3);
    EXPECT_EQ(log[1].LargestRelativeError, 0.5);

    const struct {
        std::string Text, Says;
    } refused[] = {
        {"", "empty"},
        {"epoch,mse\n1,2\n", "Line 1 of the log is not the header"},
        {header + "1,0.5,0.4\n", "Line 2 of the log does not hold the four columns"},
        {header + "1,0.5,0.4,0.3,9\n", "Line 2 of the log does not hold the four columns"},
        {header + "1,0.5,x,0.3\n", "Line 2 of the log holds a cell that is not a number"},
        {header + "1.5,0.5,0.4,0.3\n", "Line 2 of the log holds a cell that is not a number"},
    };
    for (const auto& c : refused) {
        try {
            ParseEpochLog(c.Text);
            ADD_FAILURE() << "accepted: " << c.Text;
        } catch (const TError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
    }
}

TEST(ReportText, ALogIsTheRunsOnlyWhenEveryEpochHasTheRecordsError)
{
    const TRunRecord record = someRecord(3);
    std::vector<TEpochLogLine> log;
    for (int e = 0; e < 3; ++e)
        log.push_back({e + 1, 0.1, 0.2, record.EpochErrors[std::size_t(e)]});
    // The MSE columns, 0.1 and 0.2, differ from the record's 0.25 and still match: only the epoch
    // count and each epoch's largest relative error are compared.
    EXPECT_EQ(EpochLogMismatch(log, record), "");
    std::vector<TEpochLogLine> shorter(log.begin(), log.end() - 1);
    EXPECT_EQ(EpochLogMismatch(shorter, record), "it holds 2 epochs and the record 3");
    std::vector<TEpochLogLine> other = log;
    other[1].LargestRelativeError += 0.01;
    EXPECT_EQ(EpochLogMismatch(other, record), "its epoch 2 has another largest relative error than the record's");
}

TEST(ReportVega, JoinsTheModulesSafelyAndNamesTheMissingPackage)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvalith-report-vega";
    // The folder is cleared first so files from another run cannot satisfy the missing-module
    // check.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    try {
        VegaScript(folder.string());
        ADD_FAILURE() << "no modules, yet a script";
    } catch (const TError& e) {
        // The error names the first module file looked for and the package to install.
        EXPECT_NE(std::string(e.what()).find("vega-util.min.js"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("libjs-vega"), std::string::npos) << e.what();
    }
    // Each module holds a closing script tag, a comment opener and a source map line, all of which
    // the joined script must lose.
    for (const char* module : {"vega-util", "vega-canvas", "vega-format", "vega-time", "vega-loader", "vega-dataflow",
                               "vega-scale", "vega-scenegraph", "vega-expression", "vega-selection", "vega-statistics",
                               "vega-functions", "vega-event-selector", "vega-parser", "vega-runtime", "vega-view",
                               "vega-encode", "vega-transforms", "vega-view-transforms"})
        std::ofstream(folder / (std::string(module) + ".min.js"))
            << "var s='</script><!--';\n//# sourceMappingURL=" << module << ".min.js.map\n";
    const std::string script = VegaScript(folder.string());
    EXPECT_EQ(script.find("</script"), std::string::npos);
    EXPECT_EQ(script.find("<!--"), std::string::npos);
    EXPECT_EQ(script.find("sourceMappingURL"), std::string::npos);
    // Each of the 19 modules appears once, marked by its current= assignment.
    EXPECT_EQ(count(script, "current='vega-"), 19u);
    std::filesystem::remove_all(folder);
}

TEST(RunReport, TextsFromTheRecordTheFilesAndTheClassesReachThePageEscaped)
{
    const std::unique_ptr<TNeuroNet> net = twoClasses({kHostile, "<b>bold</b>"});
    const TDatasetRows rows = classRows();
    TRunReport report;
    report.Title = kHostile;
    report.Record = someRecord(4);
    report.Record.Outcome = kHostile;
    report.Record.NetworkShape = kHostile;
    report.Sources = {"Record: " + kHostile};
    report.Net = net.get();
    report.Rows = &rows;
    report.RowsName = "the data (8 patterns)";
    report.InputNames = {kHostile, "x2"};
    const std::string page = RunReportHtml(report, "/*vega*/");
    // The library, one description per chart, and the drawing: no script of the texts'.
    const std::vector<json> drawings = drawingsOf(page);
    // Only the library script, the drawing script and one description per chart may open a script
    // element; none comes from the texts.
    EXPECT_EQ(count(page, "<script"), drawings.size() + 2);
    EXPECT_EQ(count(page, "</script>"), drawings.size() + 2);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<!--"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find('\x01'), std::string::npos);
    EXPECT_NE(page.find("<title>Corvalith run report: &lt;/script&gt;&lt;img"), std::string::npos);
    // The charts' data keep the names as they are.
    bool named = false;
    for (const json& drawing : drawings)
        for (const json& data : drawing["data"])
            for (const json& value : data["values"])
                named = named || (value.contains("true") && value["true"] == kHostile)
                        || (value.contains("label") && value["label"] == kHostile);
    // The chart data keep the raw names, since the JSON is escaped for the script element rather
    // than as HTML.
    EXPECT_TRUE(named);
}

TEST(RunReport, AClassifiersChartsHoldItsConfusionAndACurvePerClass)
{
    const std::unique_ptr<TNeuroNet> net = twoClasses({"alba", "rubra"});
    const TDatasetRows rows = classRows();
    TRunReport report;
    report.Title = "run.json";
    report.Record = someRecord(3);
    report.Net = net.get();
    report.Rows = &rows;
    report.RowsName = "the data (8 patterns)";
    const std::string page = RunReportHtml(report, "");
    const std::vector<json> drawings = drawingsOf(page);
    // The learning curve, the confusion, the ROC curves and the importance.
    ASSERT_EQ(drawings.size(), 4u);
    std::map<std::pair<std::string, std::string>, int> counts;
    for (const json& cell : dataNamed(drawings[1], "cells")["values"])
        counts[{cell["true"], cell["predicted"]}] = cell["count"];
    // Rows are true classes, columns predicted: the two misread rubra patterns fall in rubra by
    // alba.
    EXPECT_EQ(counts, (std::map<std::pair<std::string, std::string>, int>{
                          {{"alba", "alba"}, 3}, {{"alba", "rubra"}, 0}, {{"rubra", "alba"}, 2}, {{"rubra", "rubra"}, 3}}));
    // Every class keeps its label, however long: none is dropped as overlapping.
    for (const json& axis : drawings[1]["axes"])
        EXPECT_EQ(axis["labelOverlap"], false) << axis;
    std::set<std::string> curves;
    for (const json& point : dataNamed(drawings[2], "points")["values"])
        curves.insert(point["series"].get<std::string>());
    EXPECT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves.begin()->rfind("alba (area ", 0), 0u) << *curves.begin();
    // Curves on top of one another stay apart by their dashes, and tied scores
    // join their points straight, as a diagonal, never as a step.
    const json& line = drawings[2]["marks"].back()["marks"][0]["encode"]["enter"];
    EXPECT_EQ(line["strokeDash"], (json{{"scale", "dash"}, {"field", "series"}}));
    EXPECT_FALSE(line.contains("interpolate")) << line;
    // Precision of rubra 3/3, recall 3/5; accuracy 6/8.
    EXPECT_NE(page.find("<td>rubra</td><td class=\"n\">5</td><td class=\"n\">3</td><td class=\"n\">1</td>"
                        "<td class=\"n\">0.6</td>"),
              std::string::npos);
    EXPECT_NE(page.find("accuracy 75 %"), std::string::npos);
    std::set<std::string> columns;
    for (const json& bar : dataNamed(drawings[3], "bars")["values"])
        columns.insert(bar["label"].get<std::string>());
    // Without InputNames the importance bars use x1 and x2.
    EXPECT_EQ(columns, (std::set<std::string>{"x1", "x2"}));
}

TEST(RunReport, ARegressionPlotsEveryAnswerAgainstItsTargetAndItsResidual)
{
    TNetworkShape shape;
    shape.Sizes = {1, 1};
    std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 1);
    net->Layer(1).Weight(0, 0) = 2;
    net->Layer(1).Bias[0] = 0;
    net->ResetRanges(1, 1);
    TMatrix inputs(5, 1), targets(5, 1);
    // The network doubles its input; only pattern 3 is off, with target 7 against output 6.
    for (int p = 0; p < 5; ++p) {
        inputs.SetItem(p, 0, p);
        targets.SetItem(p, 0, 2 * p + (p == 3 ? 1 : 0));
    }
    const TDatasetRows rows = RowsFromMatrices(inputs, targets);
    TRunReport report;
    report.Record = someRecord(2);
    report.Net = net.get();
    report.Rows = &rows;
    const std::string page = RunReportHtml(report, "");
    // A network that does not classify has no accuracy to show.
    EXPECT_NE(page.find("<th>mse</th>"), std::string::npos);
    EXPECT_EQ(page.find("<th>accuracy</th>"), std::string::npos);
    const std::vector<json> drawings = drawingsOf(page);
    ASSERT_EQ(drawings.size(), 4u);  // the curve, predicted against true, the residuals, the importance
    const json& predicted = dataNamed(drawings[1], "points")["values"];
    ASSERT_EQ(predicted.size(), 5u);
    // Predicted against true puts the target on x and the output on y.
    EXPECT_EQ(predicted[3], (json{{"x", 7.0}, {"y", 6.0}}));
    // The diagonal spans the targets' range, 0 to 8.
    EXPECT_EQ(dataNamed(drawings[1], "line")["values"], (json::array({{{"x", 0.0}, {"y", 0.0}}, {{"x", 8.0}, {"y", 8.0}}})));
    const json& residuals = dataNamed(drawings[2], "points")["values"];
    // Residuals put the output on x and target minus output on y, 7 - 6 = 1.
    EXPECT_EQ(residuals[3], (json{{"x", 6.0}, {"y", 1.0}}));
}

TEST(RunReport, FromTheRecordAloneALongRunsCurveIsThinnedToItsLastEpoch)
{
    TRunReport report;
    // With no network or rows, only the record's 5001 epoch errors can be drawn.
    report.Record = someRecord(5001);
    report.Record.Settings.Algorithm = TAlgorithm::Resilient;
    const std::string page = RunReportHtml(report, "");
    // The settings of the algorithm that ran, not those of the others.
    EXPECT_NE(page.find("<td>resilient.maxStep</td>"), std::string::npos);
    for (const char* other : {"<td>lbfgs.memory</td>", "<td>levenbergMarquardt.maxStep</td>", "<td>speed</td>",
                              "<td>momentum</td>"})
        EXPECT_EQ(page.find(other), std::string::npos) << other;
    const std::vector<json> drawings = drawingsOf(page);
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_FALSE(drawings[0].contains("legends")) << "a legend for one line";
    const json& points = dataNamed(drawings[0], "points")["values"];
    // Thinning keeps at most 2001 points but never drops the last epoch.
    EXPECT_LE(points.size(), 2001u);
    EXPECT_EQ(points.front(), (json{{"series", "largest relative error"}, {"x", 1.0}, {"y", 100.0}}));
    EXPECT_EQ(points.back()["x"], 5001.0);
    EXPECT_NE(page.find("made from the record alone"), std::string::npos);
}

TEST(SweepReport, ShapesBestFirstByTheirValidationErrorElseTheirTestError)
{
    const auto row = [](const std::string& shape, double validation, double test) {
        TRunRow r;
        r.Name = shape + "_run";
        r.Shape = shape;
        r.HasRecord = true;
        r.Measures[kTrainingMse] = 0.01;
        r.Measures[kValidationMse] = validation;
        r.Measures[kTestMse] = test;
        return r;
    };
    // A NaN validation error in every row makes the ranking fall back to the test error.
    const double none = std::nan("");
    const struct {
        std::vector<TRunRow> Rows;
        std::vector<std::string> Order;
        std::vector<double> Means;
        std::string Measure;
        bool Spread;  // groups of more than one run, which have a deviation
    } cases[] = {
        {{row("1-2-1", 0.3, 9), row("1-2-1", 0.5, 9), row("1-8-1", 0.1, 9), row("1-8-1", 0.2, 9)},
         {"1-8-1", "1-2-1"}, {0.15000000000000002, 0.4}, "validation_mse", true},
        {{row("1-2-1", none, 0.2), row("1-4-1", none, 0.6)}, {"1-2-1", "1-4-1"}, {0.2, 0.6}, "test_mse", false},
    };
    for (const auto& c : cases) {
        const std::string page = SweepReportHtml({"sweep", c.Rows, {}}, "");
        const std::vector<json> drawings = drawingsOf(page);
        ASSERT_EQ(drawings.size(), 1u);
        std::vector<std::string> order;
        std::vector<double> means;
        for (const json& bar : dataNamed(drawings[0], "bars")["values"]) {
            order.push_back(bar["label"]);
            means.push_back(bar["mean"]);
        }
        EXPECT_EQ(order, c.Order);
        EXPECT_EQ(means, c.Means);
        EXPECT_EQ(drawings[0]["axes"][0]["title"], c.Measure);
        // The summary's tables: every run, and the groups with mean ± deviation.
        EXPECT_EQ(count(page, "_run</td>"), c.Rows.size());
        // A deviation is shown only for groups with more than one run.
        EXPECT_EQ(page.find(" ± ") != std::string::npos, c.Spread);
    }
}

TEST(SweepReport, AShapesDeviationIsOverTheSeedsAndFoldsOfOneConfiguration)
{
    const auto row = [](const std::string& algorithm, double validation) {
        TRunRow r;
        r.Name = algorithm + "_run";
        r.Shape = "1-2-1";
        r.Hidden = "tanh";
        r.Output = "linear";
        r.Algorithm = algorithm;
        r.HasRecord = true;
        r.Measures[kValidationMse] = validation;
        return r;
    };
    // One shape run under two algorithms makes two groups, each deviation taken over that group's
    // runs: rprop averages 0.2 and bp 1.0.
    const std::string page =
        SweepReportHtml({"sweep", {row("rprop", 0.1), row("rprop", 0.3), row("bp", 1.1), row("bp", 0.9)}, {}}, "");
    const std::vector<json> drawings = drawingsOf(page);
    ASSERT_EQ(drawings.size(), 1u);
    std::vector<std::string> labels;
    std::vector<double> means;
    for (const json& bar : dataNamed(drawings[0], "bars")["values"]) {
        labels.push_back(bar["label"]);
        means.push_back(bar["mean"]);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"1-2-1 tanh/linear rprop", "1-2-1 tanh/linear bp"}));
    EXPECT_NEAR(means[0], 0.2, 1e-15);
    EXPECT_NEAR(means[1], 1.0, 1e-15);
    EXPECT_NE(page.find("By shape, activations and algorithm"), std::string::npos);
}

TEST(RunReport, ClassesOfOneNameStayApartInTheConfusion)
{
    const std::unique_ptr<TNeuroNet> net = twoClasses({"same", "same"});
    const TDatasetRows rows = classRows();
    TRunReport report;
    report.Record = someRecord(1);
    report.Net = net.get();
    report.Rows = &rows;
    const std::vector<json> drawings = drawingsOf(RunReportHtml(report, ""));
    ASSERT_GE(drawings.size(), 2u);
    std::map<std::string, int> patterns;
    for (const json& cell : dataNamed(drawings[1], "cells")["values"])
        patterns[cell["true"]] += cell["count"].get<int>();
    // The repeated class name becomes "same (2)", so its 5 patterns do not merge with the 3 of the
    // first class.
    EXPECT_EQ(patterns, (std::map<std::string, int>{{"same", 3}, {"same (2)", 5}}));
}
