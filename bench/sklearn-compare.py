#!/usr/bin/python3
"""Trains corvalith-cli and scikit-learn's MLP on the same rows and prints
their test scores and training CPU time side by side, as a markdown table.

Each dataset is split 70/30 (stratified for classes) once per seed; ours is
`new` and `train` with no settings beyond the shape, softmax output and seed,
the peer is make_pipeline(StandardScaler(), MLPClassifier or MLPRegressor)
with its defaults. Run with /usr/bin/python3 (Debian's python3-sklearn).
"""

import os

# One BLAS thread, so the peer's CPU time is not inflated or hidden by a
# thread pool; this has to happen before numpy loads its BLAS.
os.environ["OPENBLAS_NUM_THREADS"] = "1"
os.environ["OMP_NUM_THREADS"] = "1"

import argparse
import csv
import json
import math
import platform
import resource
import shlex
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np
import sklearn
from sklearn import datasets
from sklearn.exceptions import ConvergenceWarning
from sklearn.metrics import (accuracy_score, balanced_accuracy_score, log_loss,
                             mean_squared_error, r2_score)
from sklearn.model_selection import train_test_split
from sklearn.neural_network import MLPClassifier, MLPRegressor
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import StandardScaler

# The made datasets keep one fixed seed, so every run compares the same rows.
MADE_SEED = 0


def load_made_classification():
    return datasets.make_classification(
        n_samples=3000, n_features=20, n_informative=8, n_classes=5,
        random_state=MADE_SEED)


def load_made_regression():
    return datasets.make_regression(
        n_samples=2000, n_features=10, n_targets=3, noise=10,
        random_state=MADE_SEED)


DATASETS = {
    "breast_cancer": ("classification", lambda: datasets.load_breast_cancer(return_X_y=True)),
    "wine": ("classification", lambda: datasets.load_wine(return_X_y=True)),
    "digits": ("classification", lambda: datasets.load_digits(return_X_y=True)),
    "iris": ("classification", lambda: datasets.load_iris(return_X_y=True)),
    "make_classification": ("classification", load_made_classification),
    "diabetes": ("regression", lambda: datasets.load_diabetes(return_X_y=True)),
    "linnerud": ("regression", lambda: datasets.load_linnerud(return_X_y=True)),
    "make_regression": ("regression", load_made_regression),
}


def parse_args(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "cli", "corvalith-cli"),
                        help="the corvalith-cli to run (default: build/cli/corvalith-cli)")
    parser.add_argument("--datasets", default=",".join(DATASETS),
                        help="comma-separated names from: " + ", ".join(DATASETS))
    parser.add_argument("--seeds", type=int, default=5, help="seeds 0..N-1 (default 5)")
    parser.add_argument("--hidden", default="16,100", help="hidden layer sizes (default 16,100)")
    parser.add_argument("--new-args", default="", help='appended to our `new` command line; write it as --new-args="--opt value"')
    parser.add_argument("--train-args", default="", help='appended to our `train` command line; write it as --train-args="--opt value"')
    parser.add_argument("--python", action="store_true",
                        help="run ours in this process through corvalith.MLPClassifier and MLPRegressor "
                             "(build/python by default), its fit timed by time.process_time, instead of corvalith-cli")
    parser.add_argument("--json", help="also write every per-seed figure to this file")
    parser.add_argument("--timeout", type=float, default=1800,
                        help="seconds one of our commands may take before it counts as failed")
    args = parser.parse_args(argv)
    args.datasets = [name for name in args.datasets.split(",") if name]
    unknown = [name for name in args.datasets if name not in DATASETS]
    if unknown:
        parser.error("unknown dataset %s; choose from %s" % (", ".join(unknown), ", ".join(DATASETS)))
    try:
        args.hidden = [int(h) for h in args.hidden.split(",") if h]
    except ValueError:
        parser.error("--hidden takes whole numbers separated by commas, such as 16,100")
    if not args.hidden or min(args.hidden) < 1:
        parser.error("--hidden takes sizes of 1 or more")
    if args.seeds < 1:
        parser.error("--seeds takes 1 or more")
    if args.python and (args.new_args or args.train_args):
        parser.error("--new-args and --train-args change command lines, which --python does not run")
    return args


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def cli_version(cli):
    try:
        done = subprocess.run([cli, "--version"], capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        sys.exit("sklearn-compare: cannot run %s: %s" % (cli, error))
    if done.returncode != 0:
        sys.exit("sklearn-compare: %s --version failed: %s" % (cli, done.stderr.strip()))
    return done.stdout.strip()


def split(kind, X, y, seed):
    stratify = y if kind == "classification" else None
    return train_test_split(X, y, test_size=0.3, random_state=seed, stratify=stratify)


def targets_2d(y):
    return y.reshape(-1, 1) if y.ndim == 1 else y


def write_csv(path, X, y, kind):
    # repr keeps every double exactly; class labels go out as the whole
    # numbers they are, to be read with --classes.
    with open(path, "w") as out:
        for inputs, target in zip(X, y):
            cells = [repr(float(v)) for v in inputs]
            if kind == "classification":
                cells.append(str(int(target)))
            else:
                cells.extend(repr(float(v)) for v in np.atleast_1d(target))
            out.write(",".join(cells) + "\n")


def peer_model(kind, hidden, seed):
    if kind == "classification":
        mlp = MLPClassifier(hidden_layer_sizes=(hidden,), random_state=seed)
    else:
        mlp = MLPRegressor(hidden_layer_sizes=(hidden,), max_iter=2000, random_state=seed)
    return make_pipeline(StandardScaler(), mlp)


def classification_scores(y_test, classes, probabilities, predicted):
    return {
        "accuracy": 100.0 * accuracy_score(y_test, predicted),
        "log_loss": log_loss(y_test, probabilities, labels=classes),
        "balanced_accuracy": 100.0 * balanced_accuracy_score(y_test, predicted),
    }


def regression_scores(y_test, predicted):
    return {
        "mse": mean_squared_error(targets_2d(y_test), targets_2d(predicted)),
        "r2": r2_score(targets_2d(y_test), targets_2d(predicted)),
    }


def run_peer(kind, hidden, seed, X_train, y_train, X_test, y_test, classes):
    model = peer_model(kind, hidden, seed)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", category=ConvergenceWarning)
        start = time.process_time()
        model.fit(X_train, y_train)
        cpu = time.process_time() - start
    if kind == "classification":
        scores = classification_scores(y_test, classes, model.predict_proba(X_test), model.predict(X_test))
    else:
        scores = regression_scores(y_test, model.predict(X_test))
    scores["cpu"] = cpu
    return scores


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_cli(command, timeout):
    """Runs one of our commands; returns (exit status, stdout, stderr), with
    None as the status when it ran out of time."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "", "ran out of time after %g s" % timeout
    return done.returncode, done.stdout, done.stderr


def failure(step, status, stderr):
    reason = "timeout" if status is None else "exit %d" % status
    return {"failed": "failed (%s)" % reason, "step": step,
            "message": stderr.strip().splitlines()[0] if stderr.strip() else ""}


def read_evaluation(text):
    rows = list(csv.reader(text.splitlines()))
    if not rows:
        raise ValueError("evaluate wrote nothing")
    return rows[0], rows[1:]


def our_classification_scores(header, rows, y_test, classes):
    # The first columns are the classes' probabilities, headed by the class
    # names evaluate read, which are our labels written as numbers.
    predicted_column = header.index("predicted")
    names = header[:predicted_column]
    column_of = {float(name): i for i, name in enumerate(names)}
    missing = [c for c in classes if float(c) not in column_of]
    if missing:
        raise ValueError("evaluate has no column for classes %s" % missing)
    probabilities = np.array([[float(row[column_of[float(c)]]) for c in classes] for row in rows])
    predicted = np.array([float(row[predicted_column]) for row in rows])
    return classification_scores(y_test.astype(float), np.asarray(classes, dtype=float),
                                 probabilities, predicted)


def our_regression_scores(header, rows, y_test):
    outputs = [i for i, name in enumerate(header) if name.startswith("output")]
    predicted = np.array([[float(row[i]) for i in outputs] for row in rows])
    return regression_scores(y_test, predicted)


def our_scores(kind, evaluation, y_test, classes):
    # A network that answers NaN or infinity makes the metrics raise
    # ValueError, as does a short or malformed evaluation.
    header, rows = read_evaluation(evaluation)
    if len(rows) != len(y_test):
        raise ValueError("evaluate wrote %d rows for %d" % (len(rows), len(y_test)))
    if kind == "classification":
        return our_classification_scores(header, rows, y_test, classes)
    return our_regression_scores(header, rows, y_test)


def run_ours(args, kind, hidden, seed, X_train, y_train, X_test, y_test, classes):
    n_outputs = len(classes) if kind == "classification" else targets_2d(y_train).shape[1]
    shape = "%d-%d-%d" % (X_train.shape[1], hidden, n_outputs)
    label_flag = ["--classes"] if kind == "classification" else []
    with tempfile.TemporaryDirectory(prefix="corvalith-sklearn-") as folder:
        net, trained = os.path.join(folder, "net.crv"), os.path.join(folder, "trained.crv")
        train_csv, test_csv = os.path.join(folder, "train.csv"), os.path.join(folder, "test.csv")
        write_csv(train_csv, X_train, y_train, kind)
        write_csv(test_csv, X_test, y_test, kind)

        new = [args.cli, "new", shape, "--seed", str(seed), "--out", net]
        if kind == "classification":
            new += ["--output", "softmax"]
        status, _, stderr = run_cli(new + shlex.split(args.new_args), args.timeout)
        if status != 0:
            return failure("new", status, stderr)

        train = [args.cli, "train", net, train_csv, "--out", trained, "--seed", str(seed), "--quiet"]
        before = children_cpu()
        status, _, stderr = run_cli(train + label_flag + shlex.split(args.train_args), args.timeout)
        cpu = children_cpu() - before
        if status != 0:
            return failure("train", status, stderr)

        status, stdout, stderr = run_cli([args.cli, "evaluate", trained, test_csv] + label_flag, args.timeout)
        if status != 0:
            return failure("evaluate", status, stderr)
    try:
        scores = our_scores(kind, stdout, y_test, classes)
    except ValueError as error:
        return {"failed": "failed (unreadable evaluation)", "step": "evaluate", "message": str(error)}
    scores["cpu"] = cpu
    return scores


def import_corvalith():
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "build", "python"))
    try:
        import corvalith
    except ImportError as error:
        sys.exit("sklearn-compare: --python cannot import corvalith (make builds it into build/python): %s" % error)
    return corvalith


def run_ours_in_python(corvalith, kind, hidden, seed, X_train, y_train, X_test, y_test, classes):
    # The estimators make and train what `new` and `train` do with the same
    # seed, so the scores are the command line's; only the time differs.
    if kind == "classification":
        model = corvalith.MLPClassifier(hidden_layer_sizes=(hidden,), random_state=seed)
    else:
        model = corvalith.MLPRegressor(hidden_layer_sizes=(hidden,), random_state=seed)
    try:
        start = time.process_time()
        model.fit(X_train, y_train)
        cpu = time.process_time() - start
        if kind == "classification":
            order = [list(model.classes_).index(c) for c in classes]
            scores = classification_scores(y_test, classes, model.predict_proba(X_test)[:, order],
                                           model.predict(X_test))
        else:
            scores = regression_scores(y_test, model.predict(X_test))
    except ValueError as error:
        return {"failed": "failed (%s)" % type(error).__name__, "step": "fit", "message": str(error)}
    scores["cpu"] = cpu
    return scores


def run_case(args, name, hidden, seed):
    kind, load = DATASETS[name]
    X, y = load()
    X_train, X_test, y_train, y_test = split(kind, X, y, seed)
    classes = sorted(np.unique(y).tolist()) if kind == "classification" else []
    return {
        "dataset": name, "kind": kind, "hidden": hidden, "seed": seed,
        "rows": len(X), "inputs": X.shape[1],
        "ours": (run_ours_in_python(args.corvalith, kind, hidden, seed, X_train, y_train, X_test, y_test, classes)
                 if args.python else run_ours(args, kind, hidden, seed, X_train, y_train, X_test, y_test, classes)),
        "peer": run_peer(kind, hidden, seed, X_train, y_train, X_test, y_test, classes),
    }


# Each measure: its key, its title, the figure's format, and whether more is better.
CLASSIFICATION_MEASURES = [("accuracy", "accuracy %", "%.1f", True), ("log_loss", "log-loss", "%.3f", False)]
REGRESSION_MEASURES = [("mse", "MSE", "%.4g", False)]
CPU_MEASURE = ("cpu", "CPU", "%.2f", False)
EXTRA_MEASURES = [("balanced_accuracy", "balanced accuracy %", "%.1f"), ("r2", "R²", "%.3f")]


def mean_of(results, side, key):
    values = [r[side][key] for r in results if key in r[side]]
    return float(np.mean(values)) if values else None


def first_failure(results):
    failed = [r for r in results if "failed" in r["ours"]]
    if not failed:
        return None
    seeds = ", ".join(str(r["seed"]) for r in failed)
    first = failed[0]["ours"]
    return "%s in %s, seeds %s: %s" % (first["failed"], first["step"], seeds, first["message"])


def measures_for(kind):
    own = CLASSIFICATION_MEASURES if kind == "classification" else REGRESSION_MEASURES
    return own + [CPU_MEASURE]


def verdict(results, kind):
    words = []
    for key, title, _, more_is_better in measures_for(kind):
        ours, peer = mean_of(results, "ours", key), mean_of(results, "peer", key)
        good = ours >= peer if more_is_better else ours <= peer
        words.append("%s %s" % (title.replace(" %", ""), "yes" if good else "no"))
    return ", ".join(words)


def row_cells(results, kind, columns):
    failed = first_failure(results)
    cells = []
    wanted = {key for key, *_ in measures_for(kind)}
    for key, _, form, *_ in columns:
        if key not in wanted:
            cells += ["–", "–"]
            continue
        peer = form % mean_of(results, "peer", key)
        ours = failed.split(" in ")[0] if failed else form % mean_of(results, "ours", key)
        cells += [ours, peer]
    cells.append(failed if failed else verdict(results, kind))
    return cells


def markdown_table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    # A failure's message may hold a bar, which would split its cell.
    lines += ["| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |" for row in rows]
    return "\n".join(lines)


def grouped(results):
    groups = {}
    for r in results:
        groups.setdefault((r["dataset"], r["hidden"]), []).append(r)
    return groups


def main_table(results):
    columns = CLASSIFICATION_MEASURES + REGRESSION_MEASURES + [CPU_MEASURE]
    header = ["data", "H"]
    for _, title, *_ in columns:
        suffix = " s" if title == "CPU" else ""
        header += ["%s%s ours" % (title, suffix), "%s%s peer" % (title, suffix)]
    header.append("ours >= peer")
    rows = []
    for (name, hidden), group in grouped(results).items():
        rows.append([name, str(hidden)] + row_cells(group, group[0]["kind"], columns))
    return markdown_table(header, rows)


def extra_table(results):
    header = ["data", "H"]
    for _, title, _ in EXTRA_MEASURES:
        header += [title + " ours", title + " peer"]
    rows = []
    for (name, hidden), group in grouped(results).items():
        cells = [name, str(hidden)]
        for key, _, form in EXTRA_MEASURES:
            ours, peer = mean_of(group, "ours", key), mean_of(group, "peer", key)
            cells.append("–" if ours is None or first_failure(group) else form % ours)
            cells.append("–" if peer is None else form % peer)
        rows.append(cells)
    return markdown_table(header, rows)


def machine_line(version, seeds):
    return ("%s, %d cores; scikit-learn %s, numpy %s; %s; means over seeds 0..%d, "
            "70/30 split; peer = StandardScaler + MLP with its defaults"
            % (cpu_model(), os.cpu_count() or 1, sklearn.__version__, np.__version__,
               version, seeds - 1))


def finite(value):
    return value if not isinstance(value, float) or math.isfinite(value) else str(value)


def write_json(path, header, args, results):
    cleaned = [{k: ({m: finite(v) for m, v in r[k].items()} if isinstance(r[k], dict) else r[k])
                for k in r} for r in results]
    with open(path, "w") as out:
        json.dump({"machine": header, "new_args": args.new_args, "train_args": args.train_args,
                   "results": cleaned}, out, indent=1)
        out.write("\n")


def main(argv):
    args = parse_args(argv)
    args.cli = os.path.abspath(args.cli)
    args.corvalith = import_corvalith() if args.python else None
    version = ("corvalith %s in Python" % args.corvalith.__version__) if args.python else cli_version(args.cli)
    header = machine_line(version, args.seeds)
    print(header, flush=True)
    if args.new_args or args.train_args:
        print("ours with new %r, train %r" % (args.new_args, args.train_args), flush=True)
    results = []
    for name in args.datasets:
        for hidden in args.hidden:
            for seed in range(args.seeds):
                results.append(run_case(args, name, hidden, seed))
            print("  %s H=%d done" % (name, hidden), file=sys.stderr, flush=True)
    print()
    print(main_table(results))
    print()
    print(extra_table(results))
    if args.json:
        write_json(args.json, header, args, results)


if __name__ == "__main__":
    main(sys.argv[1:])
