#!/usr/bin/env python3
"""Reports as a person sees them: a classifier's run, a regression's run and
a small sweep, each written by corvalith-cli report and opened in headless
Chromium. Fails on any message the page writes to the console, on a chart
that drew nothing and on markup that came from a file name; keeps a
screenshot of each page in the folder named last.

Usage: check_report.py CORVALITH-CLI EXAMPLES-FOLDER SCREENSHOT-FOLDER
Exits 77 (skipped) when Chromium or Vega is not installed, except under CI.
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

VEGA = "/usr/share/javascript/vega/vega-view.min.js"
HOSTILE = '<img src=x onerror=alert(1)>"flowers'


def run(*args, cwd=None):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"check_report: {' '.join(args)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout


class Charts(html.parser.HTMLParser):
    """Each chart container of the page and the Vega marks drawn inside it."""

    def __init__(self):
        super().__init__()
        self.charts = []  # [id, svg elements, items of data marks]
        self.open = []    # (tag, chart index or None, is a data mark)
        self.drawn = False
        self.images = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        classes = (a.get("class") or "").split()
        if tag == "body" and a.get("data-drawn") == "yes":
            self.drawn = True
        if tag == "img":
            self.images += 1
        chart = next((c for _, c, _ in reversed(self.open) if c is not None), None)
        in_mark = any(m for _, _, m in self.open)
        if tag == "div" and "chart" in classes:
            self.charts.append([a.get("id"), 0, 0])
            chart = len(self.charts) - 1
        if chart is not None:
            if tag == "svg":
                self.charts[chart][1] += 1
            if in_mark and tag in ("path", "line", "text", "circle", "rect") and self.open[-1][2]:
                self.charts[chart][2] += 1
        is_mark = tag == "g" and "role-mark" in classes
        if tag not in ("path", "line", "circle", "rect", "img", "br", "meta", "input"):
            self.open.append((tag, chart, is_mark))

    def handle_endtag(self, tag):
        for i in range(len(self.open) - 1, -1, -1):
            if self.open[i][0] == tag:
                del self.open[i:]
                break


def chromium(*args):
    with tempfile.TemporaryDirectory() as profile:
        done = subprocess.run(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             f"--user-data-dir={profile}", "--enable-logging=stderr", "--v=0",
             "--virtual-time-budget=20000", *args],
            capture_output=True, text=True, timeout=300)
    return done


def problems_of(page, screenshot, height):
    """What a person would find wrong with the page: an empty list when nothing."""
    problems = []
    url = "file://" + os.path.abspath(page)
    dumped = chromium("--dump-dom", url)
    console = [line for line in dumped.stderr.splitlines() if ":CONSOLE" in line]
    problems += [f"console: {line}" for line in console]
    charts = Charts()
    charts.feed(dumped.stdout)
    if not charts.drawn:
        problems.append("the page's charts did not all finish drawing")
    if not charts.charts:
        problems.append("no chart on the page")
    for chart_id, svgs, items in charts.charts:
        if svgs != 1 or items == 0:
            problems.append(f"{chart_id}: {svgs} svg, {items} marks drawn")
    if charts.images:
        problems.append(f"{charts.images} <img> elements, which no report has")
    if screenshot:
        shot = chromium(f"--screenshot={screenshot}", f"--window-size=1100,{height}", url)
        if not os.path.exists(screenshot):
            problems.append(f"no screenshot: {shot.stderr[-500:]}")
    return problems, len(charts.charts)


def main():
    cli, examples, shots = sys.argv[1:4]
    missing = [what for what, there in (("chromium", shutil.which("chromium")), ("libjs-vega", os.path.exists(VEGA)))
               if not there]
    if missing:
        print(f"check_report: {' and '.join(missing)} not installed (scripts/install-deps installs {'them' if len(missing) > 1 else 'it'})")
        sys.exit(1 if os.environ.get("CI") else 77)
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="corvalith-report-")
    try:
        w = lambda name: os.path.join(work, name)
        flowers = w(HOSTILE + ".csv")
        shutil.copy(os.path.join(examples, "flowers-3class.csv"), flowers)
        run(cli, "new", "--from-data", flowers, "--layers", "8", "--seed", "3", "--out", w("flowers.crv"))
        run(cli, "train", w("flowers.crv"), flowers, "--algorithm", "3", "--iterations", "200", "--test", "30",
            "--quiet", "--out", w("flowers-trained.crv"), "--record", w("flowers.json"), "--log", w("flowers.csv"))
        run(cli, "report", w("flowers.json"), "--out", w("classifier.html"), "--network", w("flowers-trained.crv"),
            "--data", flowers, "--log", w("flowers.csv"))

        sine = os.path.join(examples, "sine.nld")
        run(cli, "train", os.path.join(examples, "sine.crv"), sine, "--algorithm", "3", "--iterations", "300",
            "--validation", "20", "--quiet", "--out", w("sine-trained.crv"), "--record", w("sine.json"),
            "--log", w("sine.csv"))
        run(cli, "report", w("sine.json"), "--out", w("regression.html"), "--network", w("sine-trained.crv"),
            "--data", sine, "--log", w("sine.csv"))

        shutil.copy(os.path.join(examples, "sine.csv"), w("sine-data.csv"))
        with open(w("sweep.json"), "w") as f:
            f.write('{"data": "sine-data.csv", "shapes": ["1-2-1", "1-4-1", "1-8-1"], "weightSeeds": [1, 2],'
                    ' "folds": 3, "algorithms": [{"algorithm": "rprop", "iterations": 100}]}')
        run(cli, "sweep", w("sweep.json"), "--out", w("sweep"), "--jobs", "2")
        run(cli, "report", w("sweep"), "--out", w("sweep.html"))

        # The checker itself: a chart Vega cannot draw, and one without data, are caught.
        with open(w("regression.html")) as f:
            good = f.read()
        for broken, says in ((good.replace('"type":"symbol"', '"type":"no-such-mark"', 1), "console:"),
                             (re.sub(r'("name":"points","values":)\[[^\]]*\]', r"\1[]", good, count=1), "0 marks")):
            with open(w("broken.html"), "w") as f:
                f.write(broken)
            caught, _ = problems_of(w("broken.html"), None, 0)
            if not any(says in problem for problem in caught):
                sys.exit(f"check_report: a broken page was not caught ({says}): {caught}")

        failed = False
        for name, height, least in (("classifier", 3600, 5), ("regression", 3000, 5), ("sweep", 1400, 1)):
            shot = os.path.join(shots, name + ".png")
            problems, count = problems_of(w(name + ".html"), shot, height)
            if count < least:
                problems.append(f"{count} charts, fewer than the {least} a {name} report has")
            print(f"check_report: {name}: {count} charts drawn, screenshot {shot}")
            for problem in problems:
                print(f"check_report: {name}: {problem}")
                failed = True
        sys.exit(1 if failed else 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
