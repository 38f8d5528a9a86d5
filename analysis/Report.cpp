/*
 * Builds single HTML pages that report one training run or a sweep of runs, with tables and Vega
 * charts and every script and style inline. VegaScript reads Vega's modules from a folder and
 * joins them into one script, which RunReportHtml and SweepReportHtml place in the page head. The
 * section functions write into a TPage. TPage escapes text, numbers each chart and stores its Vega
 * description as JSON beside its container, and kDrawCharts, at the end of the body, finds the
 * containers and draws them. ParseEpochLog reads a run's log, and EpochLogMismatch compares that
 * log with the run's record.
 */
#include "analysis/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "analysis/Importance.h"
#include "engine/Errors.h"
#include "training/Confusion.h"
#include "training/Predictions.h"
#include "training/SummaryTable.h"

using nlohmann::json;

namespace {

// Points beyond these are thinned evenly, so that a report of a long run or
// a big dataset stays small enough to mail.
constexpr std::size_t kMostCurvePoints = 2000;
constexpr std::size_t kMostScatterPoints = 5000;

// Modules in an order where each comes after those it needs.
const char* const kVegaModules[] = {
    "vega-util",       "vega-canvas",     "vega-format",      "vega-time",          "vega-loader",
    "vega-dataflow",   "vega-scale",      "vega-scenegraph",  "vega-expression",    "vega-selection",
    "vega-statistics", "vega-functions",  "vega-event-selector", "vega-parser",     "vega-runtime",
    "vega-view",       "vega-encode",     "vega-transforms",  "vega-view-transforms",
};

// Debian ships Vega's packages as separate UMD modules whose browser globals
// overwrite one another, so they are loaded through a small AMD define and
// joined into one vega as Vega's own bundle joins them.
const char* const kModuleLoader =
    "var modules={},pending={},current;"
    "function define(deps,factory){pending[current]={deps:deps,factory:factory};}define.amd=true;"
    "function load(name){if(name==='vega-selections')name='vega-selection';"
    "if(modules[name])return modules[name];var p=pending[name];"
    "if(!p)throw new Error('The report lacks the Vega module '+name);"
    "var exports={};modules[name]=exports;"
    "p.factory.apply(null,p.deps.map(function(d){return d==='exports'?exports:load(d);}));return exports;}\n";

// The exports of the listed modules are merged into one vega object. The transform, view-transform
// and encode modules are merged into the transforms object that vega-dataflow exports, which vega
// then shares. Only window.vega leaves the wrapping function.
const char* const kVegaAssembly =
    "var vega={};['vega-util','vega-format','vega-time','vega-loader','vega-dataflow','vega-scale','vega-scenegraph',"
    "'vega-expression','vega-statistics','vega-functions','vega-parser','vega-runtime','vega-view'].forEach("
    "function(n){Object.assign(vega,load(n));});"
    "var transforms=load('vega-dataflow').transforms;"
    "['vega-transforms','vega-view-transforms','vega-encode'].forEach(function(n){Object.assign(transforms,load(n));});"
    "window.vega=vega;\n";

// Draws every chart; one that fails says so in its place and on the console.
const char* const kDrawCharts =
    "(function(){var drawn=[];"
    "document.querySelectorAll('div.chart').forEach(function(div){"
    "var fail=function(e){div.textContent='This chart could not be drawn: '+e;console.error(e);};"
    "try{var drawing=JSON.parse(document.getElementById(div.getAttribute('data-drawing')).textContent);"
    "drawn.push(new vega.View(vega.parse(drawing),{renderer:'svg',container:div,hover:false}).runAsync().catch(fail));"
    "}catch(e){fail(e);}});"
    "Promise.all(drawn).then(function(){document.body.setAttribute('data-drawn','yes');});})();\n";

// Each rule serves markup written below: td.n right-aligns numeric cells and td.hash lets long
// hashes break anywhere. table.nowrap keeps a wide table on one line inside the scrolling
// div.wide, and div.chart keeps room for a chart before it is drawn.
const char* const kStyle =
    "body{font-family:'Liberation Sans','DejaVu Sans',Arial,sans-serif;font-size:14px;color:#222;margin:0;background:#fff}"
    "main{max-width:1000px;margin:0 auto;padding:16px 24px 48px}"
    "h1{font-size:22px;margin:8px 0 4px}h2{font-size:18px;margin:28px 0 8px;border-bottom:1px solid #ccc;padding-bottom:4px}"
    "h3{font-size:15px;margin:16px 0 6px}p.note{color:#555;margin:4px 0 10px}"
    "table{border-collapse:collapse;margin:6px 0 12px}th,td{border:1px solid #d0d0d0;padding:3px 8px;text-align:left;"
    "vertical-align:top}th{background:#f2f2f2;font-weight:600}td.n{text-align:right;font-variant-numeric:tabular-nums}"
    "td.hash{font-family:'Liberation Mono','DejaVu Sans Mono',monospace;font-size:12px;word-break:break-all}"
    "div.wide{overflow-x:auto}table.nowrap td,table.nowrap th{white-space:nowrap}figure{margin:8px 0 16px}figcaption{color:#555;font-size:13px;max-width:760px}"
    "div.chart{min-height:40px}ul.sources{margin:4px 0 8px;padding-left:20px;color:#444}";

// A missing file reads as empty text, and so does a read that stops in error before the end, so
// both are reported by the same error.
std::string readModule(const std::string& folder, const std::string& name)
{
    const std::string fileName = folder + "/" + name + ".min.js";
    std::ifstream in(fileName, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        text.clear();
    if (text.empty())
        throw TError(TErrorKind::BadInput, "Cannot read " + fileName
                                               + ": a report's charts need Vega, Debian's package libjs-vega");
    return text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes just past the inserted text, so text produced by a replacement is never
    // matched again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A module inside the page's <script>: its source map is a file the reader
// has not got, and a "</script" or "<!--" in it would end or hide the script.
std::string inlineModule(std::string text)
{
    // Only the first source map comment is removed, up to the end of its line or of the text.
    const std::size_t map = text.find("//# sourceMappingURL=");
    if (map != std::string::npos)
        text.erase(map, text.find('\n', map) == std::string::npos ? std::string::npos : text.find('\n', map) - map);
    replaceAll(text, "</script", "<\\/script");
    replaceAll(text, "<!--", "<\\!--");
    return text;
}

// Compact output, with invalid UTF-8 in any string replaced rather than thrown on, so a stray byte
// in a name cannot stop a report.
std::string jsonText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

bool isFinite(double value) { return std::isfinite(value); }

// A number for a person: four significant digits; empty for none.
std::string shown(double value)
{
    if (!isFinite(value))
        return {};
    return SummaryFourDigits(value);
}

// The share is multiplied by 100 before formatting and a percent sign is appended; a non-finite
// share gives an empty cell, which withoutEmptyColumns may then drop.
std::string percentShown(double share) { return isFinite(share) ? SummaryFourDigits(100 * share) + " %" : std::string(); }

// Every n-th of count indices, the last always among them.
std::vector<std::size_t> thinned(std::size_t count, std::size_t most)
{
    std::vector<std::size_t> kept;
    // The step is count / most rounded up: 4500 curve points with most 2000 give step 3, so
    // indices 0, 3, …, 4497, then 4499 is appended, 1501 in all.
    const std::size_t step = count > most ? (count + most - 1) / most : 1;
    for (std::size_t i = 0; i < count; i += step)
        kept.push_back(i);
    // A count of 0 leaves kept empty, so back() is read only when an index exists.
    if (count > 0 && kept.back() != count - 1)
        kept.push_back(count - 1);
    return kept;
}

// The page as it is built: its sections, and the charts' Vega descriptions
// placed beside their containers.
class TPage {
public:
    explicit TPage(std::string title) : title_(std::move(title)) {}

    // Heading, Note and Chart escape their text before it enters body_.
    void Heading(int level, const std::string& text)
    {
        const std::string tag = "h" + std::to_string(level);
        body_ += "<" + tag + ">" + HtmlEscaped(text) + "</" + tag + ">\n";
    }
    void Note(const std::string& text) { body_ += "<p class=\"note\">" + HtmlEscaped(text) + "</p>\n"; }
    // The markup is appended as it is, so callers must escape any text inside it, as tableHtml
    // does.
    void Raw(const std::string& html) { body_ += html; }

    // Chart ids count up from 1. The div names its description's script element in data-drawing,
    // which kDrawCharts reads. The description sits in a script of type application/json, which
    // the browser does not run, and ScriptSafeJson keeps a "</script" in any of its strings from
    // ending that element.
    void Chart(const json& drawing, const std::string& caption)
    {
        const std::string id = std::to_string(++charts_);
        body_ += "<figure><div class=\"chart\" id=\"chart-" + id + "\" data-drawing=\"drawing-" + id + "\"></div>"
                 + (caption.empty() ? "" : "<figcaption>" + HtmlEscaped(caption) + "</figcaption>")
                 + "</figure>\n<script type=\"application/json\" id=\"drawing-" + id + "\">"
                 + ScriptSafeJson(jsonText(drawing)) + "</script>\n";
    }

    // The Vega script goes in the head and kDrawCharts last in the body, so every container and
    // description exists when drawing starts. The policy allows no outside source, only inline
    // scripts and styles, and images only as data URIs, so the page loads nothing from elsewhere.
    std::string Html(const std::string& vegaScript) const
    {
        return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline' "
               "'unsafe-eval'; style-src 'unsafe-inline'; img-src data:\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
               + HtmlEscaped(title_) + "</title>\n<style>" + kStyle + "</style>\n<script>\n" + vegaScript
               + "</script>\n</head>\n<body>\n<main>\n" + body_ + "</main>\n<script>\n" + kDrawCharts
               + "</script>\n</body>\n</html>\n";
    }

private:
    std::string title_;
    // The sections' markup, in the order they were added.
    std::string body_;
    // Number of charts so far; the next chart's ids use one more.
    int charts_ = 0;
};

// A table of text cells; numeric columns are set right.
struct THtmlTable {
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Rows;
    // Numeric and Hash hold one flag per column and may be shorter than Columns; a missing flag
    // counts as false, and Numeric wins where both are set.
    std::vector<bool> Numeric;
    std::vector<bool> Hash;
    bool Wide = false;  // one line a row, scrolled sideways when wider than the page
};

std::string tableHtml(const THtmlTable& t)
{
    // Every table sits in a scrolling div. A row may hold fewer cells than Columns, and each cell
    // is styled by its own column index.
    std::string html = std::string("<div class=\"wide\"><table") + (t.Wide ? " class=\"nowrap\"" : "") + ">\n<tr>";
    for (const std::string& column : t.Columns)
        html += "<th>" + HtmlEscaped(column) + "</th>";
    html += "</tr>\n";
    for (const auto& row : t.Rows) {
        html += "<tr>";
        for (std::size_t c = 0; c < row.size(); ++c) {
            const bool numeric = c < t.Numeric.size() && t.Numeric[c];
            const bool hash = c < t.Hash.size() && t.Hash[c];
            html += std::string(numeric ? "<td class=\"n\">" : hash ? "<td class=\"hash\">" : "<td>") + HtmlEscaped(row[c])
                    + "</td>";
        }
        html += "</tr>\n";
    }
    return html + "</table></div>\n";
}

// The table without the columns no row fills, such as the accuracies of a run that does not classify.
THtmlTable withoutEmptyColumns(const THtmlTable& t)
{
    // A column is kept once any row has a non-empty cell in it. Every row must hold a cell for
    // every column, since row[c] is read for each one.
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < t.Columns.size(); ++c)
        for (const auto& row : t.Rows)
            if (!row[c].empty()) {
                kept.push_back(c);
                break;
            }
    THtmlTable filled;
    for (std::size_t c : kept) {
        filled.Columns.push_back(t.Columns[c]);
        filled.Numeric.push_back(c < t.Numeric.size() && t.Numeric[c]);
        filled.Hash.push_back(c < t.Hash.size() && t.Hash[c]);
    }
    for (const auto& row : t.Rows) {
        std::vector<std::string> cells;
        for (std::size_t c : kept)
            cells.push_back(row[c]);
        filled.Rows.push_back(std::move(cells));
    }
    return filled;
}

// The start of every chart description: size in pixels, padding and font sizes. Callers then add
// data, scales, axes and marks.
json baseDrawing(int width, int height)
{
    return {{"$schema", "https://vega.github.io/schema/vega/v5.json"},
            {"width", width},
            {"height", height},
            {"padding", 8},
            {"config", {{"axis", {{"labelFontSize", 11}, {"titleFontSize", 12}}}, {"legend", {{"labelFontSize", 11}}}}}};
}

// domain is either a data reference or a fixed [low, high] pair; zero, off by default, forces 0
// into the domain.
json linearScale(const std::string& name, const json& domain, const std::string& range, bool zero = false)
{
    return {{"name", name}, {"type", "linear"}, {"domain", domain}, {"range", range}, {"nice", true}, {"zero", zero}};
}

json axis(const std::string& orient, const std::string& scale, const std::string& title, bool grid = false)
{
    // labelOverlap lets Vega drop labels that would collide; confusionDrawing turns it off.
    return {{"orient", orient}, {"scale", scale}, {"title", title}, {"grid", grid}, {"labelOverlap", true}};
}

json dataField(const std::string& data, const std::string& field) { return {{"data", data}, {"field", field}}; }

json fieldsOf(const std::string& data, const std::vector<std::string>& fields)
{
    return {{"data", data}, {"fields", fields}};
}

// Lines of several series over x, one colour each and a legend; y on a log
// scale when asked and every value is positive.
struct TSeriesPoint {
    std::string Series;
    double X = 0, Y = 0;
};

json linesDrawing(const std::vector<TSeriesPoint>& points, const std::string& xTitle, const std::string& yTitle, bool logY,
               bool diagonal = false)
{
    // Non-finite points are dropped first, and only the kept points decide whether every y is
    // positive; one zero or negative y leaves the scale linear.
    json values = json::array();
    bool positive = true;
    for (const TSeriesPoint& p : points)
        if (isFinite(p.X) && isFinite(p.Y)) {
            values.push_back({{"series", p.Series}, {"x", p.X}, {"y", p.Y}});
            positive = positive && p.Y > 0;
        }
    json drawing = diagonal ? baseDrawing(360, 360) : baseDrawing(560, 300);
    drawing["data"] = json::array({{{"name", "points"}, {"values", values}}});
    // A linear y domain includes zero, except for the diagonal drawing, whose domain is fixed
    // below, and for a log scale, which drops the setting.
    json y = linearScale("y", dataField("points", "y"), "height", !logY && !diagonal);
    if (logY && positive) {
        y["type"] = "log";
        y["nice"] = false;
        y["padding"] = 6;
        y.erase("zero");
    }
    json x = linearScale("x", dataField("points", "x"), "width");
    // ROC rates lie in 0..1, so both axes are fixed there, whatever the data spans.
    if (diagonal) {
        x["domain"] = {0, 1};
        y["domain"] = {0, 1};
    }
    drawing["scales"] = json::array({x, y,
                                  {{"name", "color"}, {"type", "ordinal"}, {"domain", dataField("points", "series")},
                                   {"range", "category"}}});
    drawing["axes"] = json::array({axis("bottom", "x", xTitle), axis("left", "y", yTitle, true)});
    // y's type is read back because a log scale is asked for with a non-positive y stays linear;
    // only a real log axis gets six ticks.
    if (y["type"] == "log")
        drawing["axes"][1]["tickCount"] = 6;
    // Curves of a perfect classifier lie on one another: a dash each keeps all of them in sight.
    if (diagonal)
        drawing["scales"].push_back({{"name", "dash"}, {"type", "ordinal"}, {"domain", dataField("points", "series")},
                                  {"range", {{1, 0}, {8, 4}, {2, 3}, {12, 3, 2, 3}, {5, 2}, {1, 5}}}});
    // Series are counted over all points, finite or not, and a legend appears only for two or
    // more.
    std::set<std::string> series;
    for (const TSeriesPoint& p : points)
        series.insert(p.Series);
    if (series.size() > 1) {
        drawing["legends"] = json::array({{{"stroke", "color"}, {"orient", diagonal ? "bottom-right" : "top-right"},
                                        {"symbolType", "stroke"}, {"fill", "color"}, {"symbolStrokeWidth", 2}}});
        if (diagonal)
            drawing["legends"][0]["strokeDash"] = "dash";
    }
    json marks = json::array();
    // A grey dashed rule from (0,0) to (1,1), drawn before the curves so they lie over it.
    if (diagonal)
        marks.push_back({{"type", "rule"},
                         {"encode", {{"enter", {{"x", {{"scale", "x"}, {"value", 0}}}, {"y", {{"scale", "y"}, {"value", 0}}},
                                                {"x2", {{"scale", "x"}, {"value", 1}}}, {"y2", {{"scale", "y"}, {"value", 1}}},
                                                {"stroke", {{"value", "#999"}}}, {"strokeDash", {{"value", {4, 4}}}}}}}}});
    // A group mark faceted by series draws one line per series, each coloured through the ordinal
    // colour scale.
    marks.push_back(
        {{"type", "group"},
         {"from", {{"facet", {{"name", "series"}, {"data", "points"}, {"groupby", "series"}}}}},
         {"marks",
          json::array({{{"type", "line"},
                        {"from", {{"data", "series"}}},
                        {"encode",
                         {{"enter", {{"x", {{"scale", "x"}, {"field", "x"}}}, {"y", {{"scale", "y"}, {"field", "y"}}},
                                     {"stroke", {{"scale", "color"}, {"field", "series"}}}, {"strokeWidth", {{"value", 2}}}}}}}}})}});
    // marks.back() is the group just added; its line takes a dash pattern per series from the dash
    // scale.
    if (diagonal)
        marks.back()["marks"][0]["encode"]["enter"]["strokeDash"] = {{"scale", "dash"}, {"field", "series"}};
    drawing["marks"] = marks;
    return drawing;
}

// Horizontal bars of labelled means with their deviation as error bars, in
// the order given.
struct TBar {
    std::string Label;
    double Mean = 0, Deviation = 0;
};

json barsDrawing(const std::vector<TBar>& bars, const std::string& xTitle, const std::string& yTitle)
{
    std::vector<std::string> labels;
    for (const TBar& bar : bars)
        labels.push_back(bar.Label);
    // The band scale keys bars by label, so the labels go through DistinctNames first, and bar i
    // is drawn at labels[i].
    labels = DistinctNames(labels);
    json values = json::array();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // A non-finite deviation draws no error line, as low and high then equal the mean.
        const double deviation = isFinite(bars[i].Deviation) ? bars[i].Deviation : 0;
        values.push_back({{"label", labels[i]}, {"mean", bars[i].Mean}, {"low", bars[i].Mean - deviation},
                          {"high", bars[i].Mean + deviation}});
    }
    // 24 pixels a bar, at least 60: two bars give 60, five give 120.
    const int height = std::max(60, int(24 * bars.size()));
    json drawing = baseDrawing(480, height);
    drawing["data"] = json::array({{{"name", "bars"}, {"values", values}}});
    drawing["scales"] = json::array(
        {{{"name", "y"}, {"type", "band"}, {"domain", labels}, {"range", "height"}, {"padding", 0.25}},
         linearScale("x", fieldsOf("bars", {"low", "high", "mean"}), "width", true)});
    drawing["axes"] = json::array({axis("bottom", "x", xTitle, true), axis("left", "y", yTitle)});
    // Error lines sit at the middle of each bar's band.
    const json center = {{"scale", "y"}, {"field", "label"}, {"band", 0.5}};
    drawing["marks"] = json::array(
        {{{"type", "rect"},
          {"from", {{"data", "bars"}}},
          {"encode", {{"enter", {{"y", {{"scale", "y"}, {"field", "label"}}}, {"height", {{"scale", "y"}, {"band", 1}}},
                                 {"x", {{"scale", "x"}, {"field", "mean"}}}, {"x2", {{"scale", "x"}, {"value", 0}}},
                                 {"fill", {{"value", "#4c78a8"}}}}}}}},
         {{"type", "rule"},
          {"from", {{"data", "bars"}}},
          {"encode", {{"enter", {{"y", center}, {"x", {{"scale", "x"}, {"field", "low"}}},
                                 {"x2", {{"scale", "x"}, {"field", "high"}}}, {"stroke", {{"value", "#222"}}},
                                 {"strokeWidth", {{"value", 1.5}}}}}}}}});
    return drawing;
}

// Points of y against x; with a diagonal y = x, or a line at y = 0.
struct TPoint {
    double X = 0, Y = 0;
};

json scatterDrawing(const std::vector<TPoint>& points, const std::string& xTitle, const std::string& yTitle, bool diagonal)
{
    json values = json::array();
    double low = INFINITY, high = -INFINITY;
    // Indices are thinned before non-finite points are dropped, so fewer points than chosen may be
    // drawn. low and high track x and y together, so that the diagonal drawing uses one range on
    // both axes.
    for (std::size_t i : thinned(points.size(), kMostScatterPoints)) {
        const TPoint& p = points[i];
        if (!isFinite(p.X) || !isFinite(p.Y))
            continue;
        values.push_back({{"x", p.X}, {"y", p.Y}});
        low = std::min({low, p.X, p.Y});
        high = std::max({high, p.X, p.Y});
    }
    json drawing = diagonal ? baseDrawing(360, 360) : baseDrawing(480, 280);
    json line = json::array();
    // With no finite point low stays above high, so no line is drawn and the scales fall back to
    // the data's own extent.
    if (diagonal && low <= high)
        line = json::array({{{"x", low}, {"y", low}}, {{"x", high}, {"y", high}}});
    drawing["data"] = json::array({{{"name", "points"}, {"values", values}}, {{"name", "line"}, {"values", line}}});
    if (diagonal && low <= high)
        drawing["scales"] = json::array({linearScale("x", {low, high}, "width"), linearScale("y", {low, high}, "height")});
    else
        drawing["scales"] = json::array({linearScale("x", fieldsOf("points", {"x"}), "width"),
                                      linearScale("y", fieldsOf("points", {"y"}), "height", true)});
    drawing["axes"] = json::array({axis("bottom", "x", xTitle, true), axis("left", "y", yTitle, true)});
    json marks = json::array();
    if (diagonal)
        marks.push_back({{"type", "line"},
                         {"from", {{"data", "line"}}},
                         {"encode", {{"enter", {{"x", {{"scale", "x"}, {"field", "x"}}}, {"y", {{"scale", "y"}, {"field", "y"}}},
                                                {"stroke", {{"value", "#d62728"}}}, {"strokeDash", {{"value", {4, 4}}}}}}}}});
    else
        marks.push_back({{"type", "rule"},
                         {"encode", {{"update", {{"x", {{"value", 0}}}, {"x2", {{"signal", "width"}}},
                                                 {"y", {{"scale", "y"}, {"value", 0}}}, {"stroke", {{"value", "#d62728"}}},
                                                 {"strokeDash", {{"value", {4, 4}}}}}}}}});
    marks.push_back({{"type", "symbol"},
                     {"from", {{"data", "points"}}},
                     {"encode", {{"enter", {{"x", {{"scale", "x"}, {"field", "x"}}}, {"y", {{"scale", "y"}, {"field", "y"}}},
                                            {"size", {{"value", 30}}}, {"fill", {{"value", "#4c78a8"}}},
                                            {"fillOpacity", {{"value", 0.6}}}}}}}});
    drawing["marks"] = marks;
    return drawing;
}

// The confusion as a heat map: each cell's count, coloured by its share of
// its true class, so that a rare class reads as clearly as a common one.
json confusionDrawing(const TConfusion& confusion, const std::vector<std::string>& names)
{
    json values = json::array();
    // One cell per pair of true and predicted class, and names must hold at least Classes()
    // entries. A true class with no patterns gets share 0 in each of its cells instead of a
    // division by zero.
    for (int t = 0; t < confusion.Classes(); ++t)
        for (int p = 0; p < confusion.Classes(); ++p) {
            const double total = double(confusion.RowTotal(t));
            values.push_back({{"true", names[std::size_t(t)]}, {"predicted", names[std::size_t(p)]},
                              {"count", confusion.Count(t, p)},
                              {"share", total > 0 ? double(confusion.Count(t, p)) / total : 0.0}});
        }
    // 60 pixels a class within 150..560: two classes give 150, five give 300, twelve give 560.
    const int side = std::clamp(int(60 * names.size()), 150, 560);
    json drawing = baseDrawing(side, side);
    drawing["data"] = json::array({{{"name", "cells"}, {"values", values}}});
    drawing["scales"] = json::array({{{"name", "x"}, {"type", "band"}, {"domain", names}, {"range", "width"}},
                                  {{"name", "y"}, {"type", "band"}, {"domain", names}, {"range", "height"}},
                                  {{"name", "color"}, {"type", "linear"}, {"domain", {0, 1}}, {"range", {"#f7fbff", "#08519c"}}}});
    drawing["axes"] = json::array({axis("top", "x", "predicted class"), axis("left", "y", "true class")});
    // Every class keeps its label: long or many names are slanted rather than dropped.
    std::size_t longest = 0;
    for (const std::string& name : names)
        longest = std::max(longest, name.size());
    // Labels slant from five classes on, or when a name is longer than ten characters: three
    // classes with names of up to ten characters stay level and centred.
    const bool slanted = names.size() > 4 || longest > 10;
    for (json& a : drawing["axes"])
        a["labelOverlap"] = false;
    drawing["axes"][0]["labelAngle"] = slanted ? -40 : 0;
    drawing["axes"][0]["labelAlign"] = slanted ? "left" : "center";
    // The colour legend is never longer than the map: min(side, 200) pixels.
    drawing["legends"] = json::array({{{"fill", "color"}, {"title", "share of the true class"}, {"format", ".0%"},
                                    {"orient", "right"}, {"gradientLength", std::min(side, 200)}}});
    // Counts on cells whose share is above one half are written in white, so they stay readable on
    // the dark end of the colour range.
    drawing["marks"] = json::array(
        {{{"type", "rect"},
          {"from", {{"data", "cells"}}},
          {"encode", {{"enter", {{"x", {{"scale", "x"}, {"field", "predicted"}}}, {"width", {{"scale", "x"}, {"band", 1}}},
                                 {"y", {{"scale", "y"}, {"field", "true"}}}, {"height", {{"scale", "y"}, {"band", 1}}},
                                 {"fill", {{"scale", "color"}, {"field", "share"}}}, {"stroke", {{"value", "#fff"}}}}}}}},
         {{"type", "text"},
          {"from", {{"data", "cells"}}},
          {"encode",
           {{"enter", {{"x", {{"scale", "x"}, {"field", "predicted"}, {"band", 0.5}}},
                       {"y", {{"scale", "y"}, {"field", "true"}, {"band", 0.5}}}, {"align", {{"value", "center"}}},
                       {"baseline", {{"value", "middle"}}}, {"text", {{"field", "count"}}}, {"fontSize", {{"value", 12}}},
                       {"fill", {{"signal", "datum.share > 0.5 ? 'white' : 'black'"}}}}}}}}});
    return drawing;
}

// The settings that decide a run, without the groups of algorithms it did not use.
THtmlTable settingsTable(const TRunRecord& record)
{
    // The run's settings are walked as JSON. speed is left out when the algorithm code exceeds 2,
    // and momentum unless it equals 2. A nested group is kept only when its number in groups
    // equals the code, and is then flattened into rows named key.member. Strings are shown bare
    // and other values as compact JSON.
    THtmlTable t{{"setting", "value"}, {}, {}, {}};
    const int algorithm = AlgorithmCode(record.Settings.Algorithm);
    const std::map<std::string, int> groups = {{"resilient", 3}, {"levenbergMarquardt", 4}, {"lbfgs", 5}};
    const json settings = json::parse(RunSettingsJson(record));
    for (const auto& [key, value] : settings.items()) {
        if ((key == "speed" && algorithm > 2) || (key == "momentum" && algorithm != 2))
            continue;
        if (groups.count(key)) {
            if (groups.at(key) != algorithm)
                continue;
            for (const auto& [inner, innerValue] : value.items())
                t.Rows.push_back({key + "." + inner, innerValue.is_string() ? innerValue.get<std::string>() : jsonText(innerValue)});
            continue;
        }
        t.Rows.push_back({key, value.is_string() ? value.get<std::string>() : jsonText(value)});
    }
    return t;
}

THtmlTable filesTable(const TRunRecord& r)
{
    // A file whose hash is empty gets no row; the hash column uses the hash style, which lets the
    // long string break anywhere.
    THtmlTable t{{"file", "SHA-256"}, {}, {false, false}, {false, true}};
    const std::pair<const char*, const std::string*> files[] = {
        {"data", &r.DataSha256},
        {"validation file", &r.ValidationFileSha256},
        {"test file", &r.TestFileSha256},
        {"starting network", &r.NetworkSha256},
        {"network the run left", &r.ResultSha256},
    };
    for (const auto& [name, hash] : files)
        if (!hash->empty())
            t.Rows.push_back({name, *hash});
    return t;
}

// A negative BestEpoch or RefitEpochs and a non-finite CpuSeconds leave their rows out.
THtmlTable outcomeTable(const TRunRecord& r)
{
    THtmlTable t{{"outcome", "value"}, {}, {}, {}};
    t.Rows.push_back({"stop", r.Outcome});
    t.Rows.push_back({"epochs", std::to_string(r.Epochs)});
    if (r.BestEpoch >= 0)
        t.Rows.push_back({"epoch of the network kept", std::to_string(r.BestEpoch)});
    if (r.RefitEpochs >= 0)
        t.Rows.push_back({"refit", std::to_string(r.RefitEpochs) + " epochs on " + std::to_string(r.RefitPatterns) + " patterns"});
    if (!r.NetworkShape.empty())
        t.Rows.push_back({"network shape", r.NetworkShape});
    if (isFinite(r.CpuSeconds))
        t.Rows.push_back({"processor time", shown(r.CpuSeconds) + " s"});
    t.Rows.push_back({"program version", r.Version});
    if (!r.Arithmetic.empty())
        t.Rows.push_back({"arithmetic", r.Arithmetic});
    return t;
}

THtmlTable measuresTable(const TRunRecord& r)
{
    THtmlTable t{{"part", "mse", "unexplained variance", "accuracy", "balanced accuracy", "log-loss"},
                 {},
                 {false, true, true, true, true, true},
                 {}};
    // A part gets a row only when its mse is finite; its other cells are left empty where their
    // value is not finite, and runSection then drops the columns no row fills.
    const auto row = [&](const char* part, double mse, double unexplained, double accuracy, double balanced, double logLoss) {
        if (isFinite(mse))
            t.Rows.push_back({part, shown(mse), isFinite(unexplained) ? shown(unexplained) + " %" : "", percentShown(accuracy),
                              percentShown(balanced), shown(logLoss)});
    };
    row("training", r.TrainingMse, r.TrainingUnexplained, r.TrainingAccuracy, r.TrainingBalancedAccuracy, r.TrainingLogLoss);
    row("validation", r.ValidationMse, r.ValidationUnexplained, r.ValidationAccuracy, r.ValidationBalancedAccuracy,
        r.ValidationLogLoss);
    row("test", r.TestMse, r.TestUnexplained, r.TestAccuracy, r.TestBalancedAccuracy, r.TestLogLoss);
    return t;
}

void runSection(TPage& page, const TRunReport& report)
{
    page.Heading(2, "The run");
    page.Raw(tableHtml(outcomeTable(report.Record)));
    page.Heading(3, "Errors of the network the run left");
    const THtmlTable measures = measuresTable(report.Record);
    // A table without rows would print only its header, so a note stands in.
    if (measures.Rows.empty())
        page.Note("The record holds no part's error.");
    else
        page.Raw(tableHtml(withoutEmptyColumns(measures)));
    page.Heading(3, "Settings");
    page.Raw(tableHtml(settingsTable(report.Record)));
    page.Heading(3, "Files, by their SHA-256");
    page.Raw(tableHtml(filesTable(report.Record)));
}

void learningSection(TPage& page, const TRunReport& report)
{
    page.Heading(2, "Learning curves");
    if (!report.Log.empty()) {
        std::vector<TSeriesPoint> points;
        // Validation points are added only when finite, so a run without a validation part draws
        // the training series alone and no legend.
        for (std::size_t i : thinned(report.Log.size(), kMostCurvePoints)) {
            const TEpochLogLine& line = report.Log[i];
            points.push_back({"training", double(line.Epoch), line.TrainingMse});
            if (isFinite(line.ValidationMse))
                points.push_back({"validation", double(line.Epoch), line.ValidationMse});
        }
        page.Chart(linesDrawing(points, "epoch", "mean squared error", true),
                   "The mean squared error of the training and validation parts at the end of each epoch, from the "
                   "run's log, on a logarithmic scale.");
    }
    const std::vector<double>& errors = report.Record.EpochErrors;
    if (errors.empty()) {
        page.Note("The record holds no error per epoch.");
        return;
    }
    std::vector<TSeriesPoint> points;
    for (std::size_t i : thinned(errors.size(), kMostCurvePoints))
        points.push_back({"largest relative error", double(i + 1), 100 * errors[i]});
    std::string caption = "Each epoch's largest relative error over every pattern and output, (target - output) / "
                          "|target|, or the difference where the target is 0, as the record holds it, on a logarithmic scale.";
    // The count of shown epochs is added only when thinning happened: 4500 errors show 1501.
    if (errors.size() > kMostCurvePoints)
        caption += " " + std::to_string(points.size()) + " of the " + std::to_string(errors.size()) + " epochs are shown.";
    if (report.Log.empty())
        caption += " The errors of the training and validation parts per epoch are in the run's log, when it wrote one.";
    page.Chart(linesDrawing(points, "epoch", "largest relative error (%)", true), caption);
}

std::vector<std::string> classNamesOf(const TNeuroNet& net)
{
    std::vector<std::string> names;
    // The network's class names are used only when there is one per output; otherwise they become
    // "class 1", "class 2" and so on. DistinctNames is applied either way.
    for (int k = 0; k < net.OutputCount(); ++k)
        names.push_back(net.ClassNames.size() == std::size_t(net.OutputCount()) ? net.ClassNames[std::size_t(k)]
                                                                                 : "class " + std::to_string(k + 1));
    return DistinctNames(names);
}

void classifierSection(TPage& page, const TNeuroNet& net, const TDatasetRows& rows, const TPartOutputs& outputs,
                       const std::string& rowsName)
{
    const std::vector<std::string> names = classNamesOf(net);
    // Counts come from the outputs that RunReportHtml computed once for these rows.
    const TConfusion confusion = ConfusionOf(outputs, rows);
    page.Heading(2, "Classes");
    page.Note("Of " + rowsName + ": accuracy " + percentShown(confusion.Accuracy()) + ", balanced accuracy "
              + percentShown(confusion.BalancedAccuracy()) + ".");
    if (confusion.Unanswered() > 0)
        page.Note(std::to_string(confusion.Unanswered())
                  + " patterns the network could not answer (its evaluation overflowed) are counted wrong and left out of the map.");
    page.Heading(3, "Confusion matrix");
    page.Chart(confusionDrawing(confusion, names),
               "Patterns by their true class (rows) and the class the network gives them (columns), coloured by the "
               "share of the true class.");
    page.Heading(3, "Precision, recall and F1 by class");
    THtmlTable t{{"class", "patterns", "predicted", "precision", "recall", "F1"}, {}, {false, true, true, true, true, true}, {}};
    for (int k = 0; k < confusion.Classes(); ++k)
        t.Rows.push_back({names[std::size_t(k)], std::to_string(confusion.RowTotal(k)), std::to_string(confusion.ColumnTotal(k)),
                          shown(confusion.Precision(k)), shown(confusion.Recall(k)), shown(confusion.F1(k))});
    page.Raw(tableHtml(t));

    page.Heading(3, "ROC curves, each class against the rest");
    std::vector<TSeriesPoint> points;
    // For class k, output k is the score, and a pattern counts as positive when its largest target
    // is at k; patterns the network did not answer are skipped.
    for (int k = 0; k < net.OutputCount(); ++k) {
        std::vector<double> scores;
        std::vector<bool> positive;
        for (int p = 0; p < rows.PatternCount(); ++p)
            if (outputs.Answered[std::size_t(p)]) {
                scores.push_back(outputs.Row(p)[k]);
                positive.push_back(LargestIndex(rows.Targets(p)) == k);
            }
        const std::vector<TRocPoint> curve = RocCurve(scores, positive);
        // An empty curve is skipped, and when every class is skipped the note below takes the
        // chart's place.
        if (curve.empty())
            continue;
        // Putting the area into the series name shows it in the legend.
        const std::string series = names[std::size_t(k)] + " (area " + shown(AreaUnderCurve(curve)) + ")";
        for (std::size_t i : thinned(curve.size(), kMostCurvePoints))
            points.push_back({series, curve[i].FalsePositiveRate, curve[i].TruePositiveRate});
    }
    if (points.empty()) {
        page.Note("No class has both patterns of its own and patterns of others here, so there is no ROC curve.");
        return;
    }
    page.Chart(linesDrawing(points, "false positive rate", "true positive rate", false, true),
               "For each class, its output as the score of belonging to it: the share of its patterns (true positives) "
               "and of the others' (false positives) at or above each threshold; the area under each curve in the legend, "
               "the dashed diagonal what guessing gives.");
}

void regressionSection(TPage& page, const TNeuroNet& net, const TDatasetRows& rows, const TPartOutputs& outputs,
                       const std::string& rowsName)
{
    page.Heading(2, "Predictions");
    page.Note("Of " + rowsName + ", in the data's units.");
    // Each output gets two scatters from the same answered patterns: output against target with
    // the y = x diagonal, and the residual target - output against output with the y = 0 line.
    for (int j = 0; j < net.OutputCount(); ++j) {
        std::vector<TPoint> predicted, residuals;
        for (int p = 0; p < rows.PatternCount(); ++p)
            if (outputs.Answered[std::size_t(p)]) {
                const double target = rows.Targets(p)[std::size_t(j)], output = outputs.Row(p)[j];
                predicted.push_back({target, output});
                residuals.push_back({output, target - output});
            }
        const std::string name = net.OutputCount() > 1 ? "output " + std::to_string(j + 1) : "the output";
        page.Heading(3, net.OutputCount() > 1 ? "Output " + std::to_string(j + 1) : "The output");
        // Both vectors hold the same number of points, so one thinning note serves both captions.
        const std::string thin = predicted.size() > kMostScatterPoints
                                     ? " An even share of " + std::to_string(kMostScatterPoints) + " of the "
                                           + std::to_string(predicted.size()) + " patterns is shown."
                                     : "";
        page.Chart(scatterDrawing(predicted, "true value", "predicted value", true),
                   "What the network answers against the target, for " + name
                       + "; on the dashed diagonal the answer is exact." + thin);
        page.Chart(scatterDrawing(residuals, "predicted value", "residual (true - predicted)", false),
                   "The residuals against the answer, for " + name + "; the dashed line is no error." + thin);
    }
}

void importanceSection(TPage& page, const TRunReport& report)
{
    const TNeuroNet& net = *report.Net;
    // The measure comes from DefaultImportanceMeasure for this network, and its name titles the
    // axis and the caption. The number of repeats and the seed come from the report and are
    // printed in the caption.
    const TImportanceMeasure measure = DefaultImportanceMeasure(net);
    const TImportance importance = PermutationImportance(net, *report.Rows, InputBlocks(net, report.InputNames), measure,
                                                         report.ImportanceRepeats, report.ImportanceSeed);
    std::vector<TBar> bars;
    // Bars follow ImportanceOrder, and barsDrawing keeps the order it is given.
    for (int k : ImportanceOrder(importance)) {
        const TColumnImportance& column = importance.Columns[std::size_t(k)];
        bars.push_back({column.Column.Name, column.Mean, column.Deviation});
    }
    page.Heading(2, "Input importance");
    const std::string name = ImportanceMeasureName(measure);
    page.Chart(barsDrawing(bars, "drop in " + name, "input column"),
               "How much worse the network answers " + report.RowsName + " when one input column is shuffled among the "
                   + "patterns: the drop in " + name + " (" + shown(importance.Base) + " as the data is), the mean of "
                   + std::to_string(report.ImportanceRepeats) + " shuffles (seed " + std::to_string(report.ImportanceSeed)
                   + ") with their deviation as the line, the strongest first.");
}

void sourcesList(TPage& page, const std::vector<std::string>& sources)
{
    // An empty list writes nothing at all.
    if (sources.empty())
        return;
    std::string html = "<ul class=\"sources\">";
    for (const std::string& source : sources)
        html += "<li>" + HtmlEscaped(source) + "</li>";
    page.Raw(html + "</ul>\n");
}

// The measure the shapes are compared by: the validation error when runs
// have one, else the test error (folds), else the training error.
TRunMeasure comparedMeasure(const std::vector<TRunGroup>& groups)
{
    // Validation is tried across every group before test: if one group of five has a finite
    // validation mean, validation is compared, and groups without one get no bar.
    for (TRunMeasure m : {kValidationMse, kTestMse})
        for (const TRunGroup& g : groups)
            if (isFinite(g.Mean[m]))
                return m;
    return kTrainingMse;
}

THtmlTable summaryHtmlTable(const TSummaryTable& table)
{
    THtmlTable t;
    t.Wide = true;
    // Only the columns FilledColumns names are copied. A column is numeric only when the table has
    // rows and every row's cell in it is a number, and numbers are shown with four significant
    // digits.
    const std::vector<std::size_t> filled = FilledColumns(table);
    for (std::size_t c : filled) {
        t.Columns.push_back(table.Columns[c]);
        bool numeric = !table.Rows.empty();
        for (const auto& row : table.Rows)
            numeric = numeric && row[c].IsNumber;
        t.Numeric.push_back(numeric);
    }
    for (const auto& row : table.Rows) {
        std::vector<std::string> cells;
        for (std::size_t c : filled)
            cells.push_back(row[c].IsNumber ? shown(row[c].Number) : row[c].Text);
        t.Rows.push_back(std::move(cells));
    }
    return t;
}

}  // namespace

std::string VegaScript(const std::string& folder)
{
    // Each module's text is preceded by current='name', so the define call inside it files its
    // factory under that name. Nothing runs until kVegaAssembly loads the modules, and load then
    // follows their dependencies, each module once. The wrapping function keeps define, load and
    // modules local, and the module texts inside it still see them.
    std::string script = std::string("(function(){\n") + kModuleLoader;
    for (const char* module : kVegaModules)
        script += "current='" + std::string(module) + "';\n" + inlineModule(readModule(folder, module)) + "\n";
    return script + kVegaAssembly + "})();\n";
}

std::vector<TEpochLogLine> ParseEpochLog(const std::string& text)
{
    // The first line must equal the header exactly once a trailing carriage return is dropped, and
    // blank lines after it are skipped.
    std::istringstream in(text);
    std::string line;
    std::vector<TEpochLogLine> log;
    int lineNumber = 0;
    const auto refuse = [&](const std::string& why) {
        throw TError(TErrorKind::BadInput, "Line " + std::to_string(lineNumber) + " of the log " + why);
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNumber == 1) {
            if (line != "epoch,training_mse,validation_mse,largest_relative_error")
                refuse("is not the header train --log writes, epoch,training_mse,validation_mse,largest_relative_error");
            continue;
        }
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::stringstream fields(line);
        // getline gives no field after a final comma, so "3,0.5,," splits into three cells, and an
        // empty fourth is added below.
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        if (!line.empty() && line.back() == ',')
            cells.emplace_back();
        if (cells.size() != 4)
            refuse("does not hold the four columns of the header");
        TEpochLogLine read;
        try {
            std::size_t used = 0;
            // Every cell must be consumed whole: "12x" or "1.5e" leaves characters over and is
            // refused like a non-number. An empty number cell reads as NaN, but an empty epoch is
            // refused.
            read.Epoch = std::stoi(cells[0], &used);
            if (used != cells[0].size())
                throw std::invalid_argument(cells[0]);
            const auto cellValue = [](const std::string& cell) {
                if (cell.empty())
                    return std::numeric_limits<double>::quiet_NaN();
                std::size_t taken = 0;
                const double value = std::stod(cell, &taken);
                if (taken != cell.size())
                    throw std::invalid_argument(cell);
                return value;
            };
            read.TrainingMse = cellValue(cells[1]);
            read.ValidationMse = cellValue(cells[2]);
            read.LargestRelativeError = cellValue(cells[3]);
        } catch (const std::exception&) {
            refuse("holds a cell that is not a number");
        }
        log.push_back(read);
    }
    // A lineNumber of 0 means not even a header was read, while a header alone gives an empty log.
    if (lineNumber == 0)
        throw TError(TErrorKind::BadInput, "The log is empty");
    return log;
}

std::string EpochLogMismatch(const std::vector<TEpochLogLine>& log, const TRunRecord& record)
{
    // An empty string means the log agrees with the record; otherwise the reason is returned as a
    // clause.
    if (log.size() != record.EpochErrors.size())
        return "it holds " + std::to_string(log.size()) + " epochs and the record " + std::to_string(record.EpochErrors.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        const double logged = log[i].LargestRelativeError, recorded = record.EpochErrors[i];
        // The relative tolerance is 1e-12: 0.5 and 0.5 + 4e-13 agree, since 4e-13 <= 5e-13. Two
        // NaNs agree, while NaN against a number does not, as every comparison with NaN is false.
        const bool same = logged == recorded || (std::isnan(logged) && std::isnan(recorded))
                          || std::abs(logged - recorded) <= 1e-12 * std::max(std::abs(logged), std::abs(recorded));
        if (!same)
            return "its epoch " + std::to_string(i + 1) + " has another largest relative error than the record's";
    }
    return {};
}

std::string RunReportHtml(const TRunReport& report, const std::string& vegaScript)
{
    TPage page("Corvalith run report: " + report.Title);
    page.Heading(1, "Run report: " + report.Title);
    sourcesList(page, report.Sources);
    // The run and learning sections need only the record and the log.
    runSection(page, report);
    learningSection(page, report);
    // The remaining sections need the network and at least one pattern. Outputs are computed once,
    // with the arithmetic of the run's algorithm, and passed to the classifier or regression
    // section.
    if (report.Net && report.Rows && report.Rows->PatternCount() > 0) {
        const TPartOutputs outputs = PartOutputs(*report.Net, *report.Rows, ArithmeticFor(report.Record.Settings.Algorithm));
        if (report.Net->Classifies())
            classifierSection(page, *report.Net, *report.Rows, outputs, report.RowsName);
        else
            regressionSection(page, *report.Net, *report.Rows, outputs, report.RowsName);
        importanceSection(page, report);
    } else {
        page.Heading(2, "Predictions and input importance");
        page.Note("The confusion matrix, the ROC curves or the predictions, and the importance of the inputs need the "
                  "network the run left and its data; this report was made from the record alone.");
    }
    return page.Html(vegaScript);
}

std::string SweepReportHtml(const TSweepReport& report, const std::string& vegaScript)
{
    TPage page("Corvalith sweep report: " + report.Title);
    page.Heading(1, "Sweep report: " + report.Title);
    // A deviation over seeds and folds is one configuration's: where the
    // activations or the algorithm vary too, each of their shapes is a bar.
    bool oneConfiguration = true;
    // oneConfiguration stays true for empty Rows, as the loop never reads front(); otherwise every
    // row's activations key and algorithm must equal the first row's. Groups are then keyed by
    // shape, or by the fuller configuration.
    for (const TRunRow& row : report.Rows)
        oneConfiguration = oneConfiguration && GroupKey(row, "activations") == GroupKey(report.Rows.front(), "activations")
                           && row.Algorithm == report.Rows.front().Algorithm;
    const std::string field = oneConfiguration ? "shape" : "configuration";
    const std::vector<TRunGroup> groups = GroupRuns(report.Rows, field);
    const TRunMeasure measure = comparedMeasure(groups);
    page.Heading(2, "Error by shape");
    std::vector<TBar> bars;
    // Groups without a finite mean of the compared measure get no bar but still appear in the
    // table below.
    for (const TRunGroup& g : groups)
        if (isFinite(g.Mean[measure]))
            bars.push_back({g.Key, g.Mean[measure], g.Deviation[measure]});
    if (bars.empty()) {
        page.Note("No run has a record with its errors yet.");
    } else {
        const std::string name = MeasureName(measure);
        page.Chart(barsDrawing(bars, name, field),
                   std::string(oneConfiguration ? "Each shape's" : "Each shape's, with its activations and algorithm,")
                       + " mean " + name + " over its runs (seeds and folds) that measured it, the line its sample "
                       + "deviation, the best first.");
    }
    page.Heading(3, oneConfiguration ? "By shape" : "By shape, activations and algorithm");
    page.Raw(tableHtml(summaryHtmlTable(GroupTable(groups, field, true))));
    page.Heading(2, "Every run");
    page.Raw(tableHtml(summaryHtmlTable(RunTable(report.Rows))));
    if (!report.Warnings.empty()) {
        page.Heading(3, "Left out");
        sourcesList(page, report.Warnings);
    }
    return page.Html(vegaScript);
}

std::string HtmlEscaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Quotes are escaped too, so the result can also stand in an attribute value. Bytes of 0x80
    // and above are compared as unsigned, so they pass unchanged and UTF-8 text survives.
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default:
            // A control character is shown as the replacement character, never passed to the page.
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7f)
                escaped += "\xEF\xBF\xBD";
            else
                escaped += c;
        }
    }
    return escaped;
}

std::string ScriptSafeJson(const std::string& json)
{
    std::string safe;
    safe.reserve(json.size());
    for (char c : json) {
        if (c == '<')
            safe += "\\u003c";
        else if (c == '>')
            safe += "\\u003e";
        else if (c == '&')
            safe += "\\u0026";
        else
            safe += c;
    }
    return safe;
}
