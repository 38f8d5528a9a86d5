#!/usr/bin/python3
"""Raw columns, categories and gaps among them: corvalith-cli new --from-data
and train beside scikit-learn's ColumnTransformer pipeline, as a markdown
table, then one network's outputs on the raw test rows from every consumer.

The table is made here with a known rule: 3,000 rows of four numbers and
three category columns (5, 8 and 3 levels) that shift the class, a fifth to
a sixth of the cells of five columns missing at random, and the class drawn
from a softmax of the rule's scores, so that the rule's own probabilities
give the best accuracy and log-loss there are. Each of five seeds splits it
70/30, stratified. Ours is `new --from-data train.csv --layers 16 --seed S`
and `train start.crv train.csv --seed S` with nothing else (and once more
with `--missing indicator`); the peer is make_pipeline(ColumnTransformer(
[categories: SimpleImputer(most_frequent) + OneHotEncoder(handle_unknown=
'ignore'); numbers: SimpleImputer(mean) + StandardScaler]),
MLPClassifier(hidden_layer_sizes=(16,))) with its defaults. Run with
/usr/bin/python3 (Debian's python3-sklearn and python3-pandas).
"""

import os

# One BLAS thread, so the peer's CPU time is not inflated or hidden by a
# thread pool; this has to happen before numpy loads its BLAS.
os.environ["OPENBLAS_NUM_THREADS"] = "1"
os.environ["OMP_NUM_THREADS"] = "1"

import argparse
import csv
import json
import platform
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np
import pandas as pd
import sklearn
from sklearn.compose import ColumnTransformer
from sklearn.exceptions import ConvergenceWarning
from sklearn.impute import SimpleImputer
from sklearn.metrics import accuracy_score, log_loss
from sklearn.model_selection import train_test_split
from sklearn.neural_network import MLPClassifier
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import OneHotEncoder, StandardScaler

HERE = os.path.dirname(os.path.abspath(__file__))
MADE_SEED = 0
NUMBERS = ["age", "income", "hours", "load"]
CATEGORIES = {
    "region": ["north", "south", "east", "west", "centre"],
    "machine": ["lathe", "press", "mill", "drill", "saw", "grinder", "router", "welder"],
    "shift": ["day", "late", "night"],
}
MISSING = {"age": 0.15, "income": 0.2, "hours": 0.1, "region": 0.15, "machine": 0.2}
CLASSES = ["high", "low", "mid"]


def made_table(rows=3000):
    """The rows, their class, and the rule's probability of each class
    (scores in CLASSES' order, "low" the baseline) from the cells before any
    went missing."""
    rng = np.random.RandomState(MADE_SEED)
    frame = pd.DataFrame({
        "age": rng.uniform(18, 80, rows),
        "income": np.exp(rng.normal(10.3, 0.5, rows)),
        "hours": rng.gamma(4.0, 2.0, rows),
        "load": rng.normal(0.0, 1.0, rows),
    })
    for name, levels in CATEGORIES.items():
        frame[name] = rng.choice(levels, rows)
    age = (frame["age"] - 49) / 18
    income = (np.log(frame["income"]) - 10.3) / 0.5
    hours = (frame["hours"] - 8) / 4
    scores = np.zeros((rows, 3))
    scores[:, 0] = 1.4 * income + 0.6 * age * income - 0.5 * hours
    scores[:, 2] = 0.9 * age - 0.4 * income + 0.7 * np.tanh(2 * frame["load"])
    for name, levels in CATEGORIES.items():
        effects = rng.normal(0.0, 1.0, (len(levels), 3))
        effects[:, 1] = 0
        scores += effects[[levels.index(v) for v in frame[name]]]
    scores *= 1.5
    probabilities = np.exp(scores - scores.max(axis=1, keepdims=True))
    probabilities /= probabilities.sum(axis=1, keepdims=True)
    drawn = np.array([rng.choice(3, p=p) for p in probabilities])
    label = np.array(CLASSES)[drawn]
    for name, share in MISSING.items():
        frame.loc[rng.uniform(size=rows) < share, name] = np.nan
    return frame, label, probabilities


def cell_text(value):
    if isinstance(value, str):
        return value
    return "" if pd.isna(value) else repr(float(value))


def write_csv(path, frame, label):
    with open(path, "w") as out:
        out.write(",".join([*frame.columns, "class"]) + "\n")
        for row, target in zip(frame.itertuples(index=False), label):
            out.write(",".join([*(cell_text(v) for v in row), target]) + "\n")


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(*command):
    done = subprocess.run([str(c) for c in command], capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(str(c) for c in command[:2]), done.stderr.strip()))
    return done


def evaluated(cli, network, data, out):
    """The class probabilities evaluate writes, exactly, in CLASSES' order."""
    run(cli, "evaluate", network, data, "--out", out)
    with open(out) as f:
        lines = list(csv.reader(f))
    columns = [lines[0].index(c) for c in CLASSES]
    return np.array([[float(line[c]) for c in columns] for line in lines[1:]])


def scores(y_test, probabilities):
    predicted = np.array(CLASSES)[probabilities.argmax(axis=1)]
    return {"accuracy": 100.0 * accuracy_score(y_test, predicted),
            "log_loss": log_loss(y_test, probabilities, labels=CLASSES)}


def run_ours(cli, folder, seed, missing, train_args):
    train, test = os.path.join(folder, "train.csv"), os.path.join(folder, "test.csv")
    start, net = os.path.join(folder, "start-%s.crv" % missing), os.path.join(folder, "net-%s.crv" % missing)
    before = children_cpu()
    run(cli, "new", "--from-data", train, "--layers", 16, "--missing", missing, "--seed", seed, "--out", start)
    run(cli, "train", start, train, "--seed", seed, "--out", net, "--quiet", *train_args)
    cpu = children_cpu() - before
    return evaluated(cli, net, test, os.path.join(folder, "out-%s.csv" % missing)), cpu


def peer_model(seed):
    categories = make_pipeline(SimpleImputer(strategy="most_frequent"), OneHotEncoder(handle_unknown="ignore"))
    numbers = make_pipeline(SimpleImputer(strategy="mean"), StandardScaler())
    columns = ColumnTransformer([("categories", categories, list(CATEGORIES)), ("numbers", numbers, NUMBERS)])
    return make_pipeline(columns, MLPClassifier(hidden_layer_sizes=(16,), random_state=seed))


def run_peer(seed, X_train, y_train, X_test):
    model = peer_model(seed)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", category=ConvergenceWarning)
        start = time.process_time()
        model.fit(X_train, y_train)
        cpu = time.process_time() - start
    assert list(model.classes_) == CLASSES
    return model.predict_proba(X_test), cpu


ROWS = [("ours", "ours: new --from-data --layers 16, train"),
        ("indicator", "ours, --missing indicator"),
        ("peer", "scikit-learn: ColumnTransformer + MLPClassifier(16)"),
        ("rule", "the rule's own probabilities (the best there is)")]


def summary_table(results):
    lines = ["| method | accuracy % | log-loss | fit CPU s |", "|---|---|---|---|"]
    for key, title in ROWS:
        cells = [title]
        for measure, form in (("accuracy", "%.2f"), ("log_loss", "%.4f"), ("cpu", "%.2f")):
            values = [r[key][measure] for r in results if measure in r[key]]
            cells.append("–" if not values else (form + " ± " + form) % (np.mean(values), np.std(values)))
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def seed_table(results):
    lines = ["| seed | " + " | ".join("acc %s | log-loss %s" % (k, k) for k, _ in ROWS) + " |",
             "|---|" + "---|---|" * len(ROWS)]
    for r in results:
        cells = [str(r["seed"])]
        for key, _ in ROWS:
            cells += ["%.2f" % r[key]["accuracy"], "%.4f" % r[key]["log_loss"]]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def bits_line(name, expected, got):
    if got.shape != expected.shape:
        return "| %s | shape %s, not %s |" % (name, got.shape, expected.shape)
    same = int((got.view(np.uint64) == expected.view(np.uint64)).all(axis=1).sum())
    difference = float(np.max(np.abs(got - expected)))
    return "| %s | %d of %d rows the same bits; largest difference %.3g |" % (name, same, len(expected), difference)


def c_export_outputs(cli, folder, network, columns, rows):
    """The outputs the C export's evaluate_row gives for the raw rows,
    exactly (hex floats)."""
    header = os.path.join(folder, "raw.h")
    run(cli, "export-c", network, header)
    numbers = [c["name"] for c in columns if c["kind"] == "number"]
    categories = [c["name"] for c in columns if c["kind"] == "category"]

    def number(value):
        return "NAN" if pd.isna(value) else float(value).hex()

    def text(value):
        return "NULL" if pd.isna(value) else json.dumps(value)

    source = ['#include <stdio.h>', '#include <math.h>', '#include "raw.h"',
              'static const double numbers[][%d] = {' % len(numbers)]
    source += ["{%s}," % ", ".join(number(row[n]) for n in numbers) for _, row in rows.iterrows()]
    source += ['};', 'static const char *const categories[][%d] = {' % len(categories)]
    source += ["{%s}," % ", ".join(text(row[n]) for n in categories) for _, row in rows.iterrows()]
    source += ['};', 'int main(void) {', '    double out[RAW_OUTPUT_COUNT];',
               '    for (int r = 0; r < %d; ++r) {' % len(rows),
               '        if (!raw_evaluate_row(numbers[r], categories[r], out)) return 1;',
               '        for (int j = 0; j < RAW_OUTPUT_COUNT; ++j) printf("%a%c", out[j], j + 1 < RAW_OUTPUT_COUNT ? \',\' : \'\\n\');',
               '    }', '    return 0;', '}']
    with open(os.path.join(folder, "main.c"), "w") as f:
        f.write("\n".join(source) + "\n")
    program = os.path.join(folder, "raw_c")
    run("cc", "-O2", "-o", program, os.path.join(folder, "main.c"), "-lm")
    lines = run(program).stdout.split()
    return np.array([[float.fromhex(v) for v in line.split(",")] for line in lines])


def onnx_outputs(cli, folder, network, rows):
    """The ONNX model's outputs for the raw rows, run in onnxruntime (the
    Node.js package the ONNX test uses), one [N, 1] input per column."""
    import onnx
    model_path = os.path.join(folder, "raw.onnx")
    run(cli, "export-onnx", network, model_path)
    model = onnx.load(model_path)
    runtime = os.path.join(HERE, "..", "tools", "onnx-runtime")
    if not shutil.which("node") or not os.path.isdir(os.path.join(runtime, "node_modules", "onnxruntime-node")):
        raise RuntimeError("onnxruntime-node is not installed in tools/onnx-runtime")
    feeds = []
    for graph_input in model.graph.input:
        values = rows[graph_input.name]
        if graph_input.type.tensor_type.elem_type == onnx.TensorProto.STRING:
            feeds.append({"name": graph_input.name, "type": "string",
                          "values": ["" if pd.isna(v) else v for v in values]})
        else:
            feeds.append({"name": graph_input.name, "type": "float64",
                          "values": [None if pd.isna(v) else float(v) for v in values]})
    done = subprocess.run(["node", os.path.join(HERE, "..", "tests", "onnx", "run_model.js"), runtime, model_path],
                          input=json.dumps({"columns": feeds}), capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(done.stderr.strip())
    outputs = np.array(json.loads(done.stdout)["outputs"], dtype=np.float64)
    names = json.loads({p.key: p.value for p in model.metadata_props}.get("class_names", "null") or "null")
    return outputs if names is None else outputs[:, [names.index(c) for c in CLASSES]]


def consumers_table(cli, corvalith, folder, X_train, y_train, X_test, seed, defaults):
    """One network (seed's, ours without --missing indicator) on the raw test
    rows from evaluate, Python, the C export and onnxruntime; a fit in Python
    too when the network was trained with train's defaults, which the
    estimator takes."""
    network = os.path.join(folder, "net-fill.crv")
    expected = evaluated(cli, network, os.path.join(folder, "test.csv"), os.path.join(folder, "out-check.csv"))
    loaded = corvalith.Network.load(network)
    lines = ["| consumer, beside `evaluate` on test.csv (%d rows) | agreement |" % len(X_test), "|---|---|"]
    order = [loaded.class_names.index(c) for c in CLASSES]
    lines.append(bits_line("Python Network.load(...).predict_raw", expected, loaded.predict_raw(X_test)[0][:, order]))
    if defaults:
        estimator = corvalith.MLPClassifier(hidden_layer_sizes=(16,), random_state=seed).fit(X_train, y_train)
        with open(network, "rb") as f:
            same_file = estimator.network_.to_bytes() == f.read()
        lines.append(bits_line("Python MLPClassifier(16).fit(DataFrame).predict_proba (the same network file: %s)"
                               % ("yes" if same_file else "NO"), expected, estimator.predict_proba(X_test)))
    for name, outputs in (("C export, evaluate_row (cc -O2)", lambda: c_export_outputs(
                              cli, folder, network, loaded.input_columns, X_test)[:, order]),
                          ("ONNX model in onnxruntime", lambda: onnx_outputs(cli, folder, network, X_test))):
        try:
            lines.append(bits_line(name, expected, outputs()))
        except (RuntimeError, OSError, ImportError) as error:
            lines.append("| %s | not run: %s |" % (name, str(error).replace("|", "\\|").splitlines()[0]))
    return "\n".join(lines)


def predict_times(corvalith, frame, label, copies=34):
    """CPU seconds of predict_proba on the whole table repeated, raw rows as
    a DataFrame, for ours fitted in Python and the peer, each the best of
    three."""
    ours = corvalith.MLPClassifier(hidden_layer_sizes=(16,), random_state=0).fit(frame, label)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", category=ConvergenceWarning)
        peer = peer_model(0).fit(frame, label)
    rows = pd.concat([frame] * copies, ignore_index=True)
    times = {}
    for name, model in (("ours", ours), ("peer", peer)):
        best = float("inf")
        for _ in range(3):
            start = time.process_time()
            model.predict_proba(rows)
            best = min(best, time.process_time() - start)
        times[name] = best
    return "predict_proba of %d raw rows (a DataFrame), CPU s: ours %.3f, peer %.3f" % (
        len(rows), times["ours"], times["peer"])


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def import_corvalith():
    sys.path.insert(0, os.path.join(HERE, "..", "build", "python"))
    try:
        import corvalith
    except ImportError as error:
        sys.exit("raw-columns-compare: cannot import corvalith (make builds it into build/python): %s" % error)
    return corvalith


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join(HERE, "..", "build", "cli", "corvalith-cli"),
                        help="the corvalith-cli to run (default: build/cli/corvalith-cli)")
    parser.add_argument("--seeds", type=int, default=5, help="seeds 0..N-1 (default 5)")
    parser.add_argument("--rows", type=int, default=3000, help="rows of the made table (default 3000)")
    parser.add_argument("--train-args", default="",
                        help='appended to our `train` command lines; write it as --train-args="--opt value"')
    args = parser.parse_args(argv)
    if args.seeds < 1 or args.rows < 100:
        parser.error("--seeds takes 1 or more and --rows 100 or more")
    args.cli = os.path.abspath(args.cli)
    return args


def main(argv):
    args = parse_args(argv)
    corvalith = import_corvalith()
    version = run(args.cli, "--version").stdout.strip()
    print("%s, %d cores; scikit-learn %s, numpy %s, pandas %s; %s; %d rows, means ± sd over seeds 0..%d, "
          "70/30 stratified" % (cpu_model(), os.cpu_count() or 1, sklearn.__version__, np.__version__,
                                pd.__version__, version, args.rows, args.seeds - 1), flush=True)
    if args.train_args:
        print("ours with train %r" % args.train_args, flush=True)
    frame, label, rule = made_table(args.rows)
    print("missing cells: " + ", ".join("%s %.1f %%" % (n, 100 * frame[n].isna().mean()) for n in MISSING))
    results, consumers = [], None
    with tempfile.TemporaryDirectory() as folder:
        for seed in range(args.seeds):
            train_rows, test_rows = train_test_split(np.arange(len(frame)), test_size=0.3, random_state=seed,
                                                     stratify=label)
            X_train, X_test = frame.iloc[train_rows], frame.iloc[test_rows]
            y_train, y_test = label[train_rows], label[test_rows]
            write_csv(os.path.join(folder, "train.csv"), X_train, y_train)
            write_csv(os.path.join(folder, "test.csv"), X_test, y_test)
            result = {"seed": seed}
            for key, missing in (("ours", "fill"), ("indicator", "indicator")):
                probabilities, cpu = run_ours(args.cli, folder, seed, missing, shlex.split(args.train_args))
                result[key] = {**scores(y_test, probabilities), "cpu": cpu}
            probabilities, cpu = run_peer(seed, X_train, y_train, X_test)
            result["peer"] = {**scores(y_test, probabilities), "cpu": cpu}
            result["rule"] = scores(y_test, rule[test_rows])
            results.append(result)
            if seed == 0:
                consumers = consumers_table(args.cli, corvalith, folder, X_train, y_train, X_test, seed,
                                            not args.train_args)
            print("  seed %d done" % seed, file=sys.stderr, flush=True)
    print()
    print(summary_table(results))
    print()
    print(seed_table(results))
    print()
    print(consumers)
    print()
    print(predict_times(corvalith, frame, label))


if __name__ == "__main__":
    main(sys.argv[1:])
