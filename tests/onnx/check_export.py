#!/usr/bin/python3
"""Exported ONNX models compute what the program computes.

Makes networks of every activation with corvalith-cli, with and without
scaling, with one and several outputs and with a layer of 1,024 neurons,
softmax with class names, exports each with `corvalith-cli export-onnx`, and checks each model twice:
with the ONNX checker of Debian's python3-onnx (full check, shapes and
types inferred), and by running it in onnxruntime-node, an ONNX runtime
written independently of both, comparing every output with
`corvalith-cli evaluate` on the same rows.

Networks made with `corvalith-cli new --from-data` from a table with a
category column and number columns with gaps (with and without
`--missing indicator`) take the raw columns: one input per column, strings
for the categories, NaN for a gap among the numbers. They are given raw rows
with gaps written every way the CSV reader takes them, a category the
network does not know, and categories in another case, as text to
`evaluate` and as columns to the runtime.

The models are double precision, so every output must equal the program's
within 1e-12 relative to that output's magnitude (see compare). The largest
difference is printed.

Usage: check_export.py CORVALITH_CLI RUNTIME_FOLDER

Without python3-onnx, node or the runtime it prints why and exits 77, which
ctest counts as skipped; under CI (CI set) that is a failure instead, since
scripts/install-deps installs all three.
"""

import csv
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
TOLERANCE = 1e-12
IR_VERSION = 8
OPSET = 17
ML_OPSET = 2

ACTIVATIONS = ["linear", "logistic", "tanh", "sine", "satlin", "symsatlin", "relu"]
CLASS_NAMES = ["setosa", "versi\"color, \u00e9", "virginica"]


def missing_tools(runtime):
    """What the check needs and the machine lacks, as text; empty when all is there."""
    missing = []
    try:
        import onnx  # noqa: F401
    except ImportError:
        missing.append("Debian's python3-onnx")
    if shutil.which("node") is None:
        missing.append("node")
    elif not os.path.isdir(os.path.join(runtime, "node_modules", "onnxruntime-node")):
        missing.append(f"onnxruntime-node in {runtime} (scripts/install-onnx-runtime installs it)")
    return ", ".join(missing)


def set_class_names(network, names):
    """Puts class names into a network file. They live in the file's extras
    section, which comes last: the tag CVLX and the content's length, then the
    flags, the count and each name after its length, all integers 32-bit
    little-endian, and last the CRC-32 of the content before it (flag 2). A
    network whose file has no section yet gets one."""
    data = open(network, "rb").read()
    at = data.rfind(b"CVLX")
    flags = 0
    if at >= 0 and at + 8 + struct.unpack_from("<i", data, at + 4)[0] == len(data):
        flags = struct.unpack_from("<i", data, at + 8)[0]
    else:
        at = len(data)
    content = struct.pack("<ii", flags | 2, len(names))
    for name in names:
        content += struct.pack("<i", len(name.encode())) + name.encode()
    content += struct.pack("<I", zlib.crc32(content))
    open(network, "wb").write(data[:at] + b"CVLX" + struct.pack("<i", len(content)) + content)


class Check:
    def __init__(self, cli, runtime, folder):
        self.cli = cli
        self.runtime = runtime
        self.folder = folder
        self.failures = []
        self.largest = (0.0, "")
        self.largest_pointwise = 0.0
        self.version = self.run_cli("--version").split()[-1]

    def run_cli(self, *args):
        done = subprocess.run([self.cli, *args], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"corvalith-cli {' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def path(self, name):
        return os.path.join(self.folder, name)

    def fail(self, case, text):
        self.failures.append(f"{case}: {text}")
        print(f"FAIL {case}: {text}")

    def make_network(self, name, shape, hidden, output, scaled, seed):
        """A network from the command line; scaled ones get their ranges from
        a short training run on data whose columns have ranges of their own,
        one input column constant so that its range stays off, the inputs
        standardised for some seeds and by their minimum and maximum for the
        others, which the cases' seeds alternate between. A softmax
        network learns classes, one-hot targets."""
        network = self.path(name + ".crv")
        start = self.path(name + "-start.crv") if scaled else network
        scaling = "standard" if seed // 2 % 2 else "range"
        self.run_cli("new", shape, "--hidden", hidden, "--output", output, "--seed", str(seed),
                     "--bias-range", "-0.5", "0.5", "--input-scaling", scaling, "--out", start)
        if scaled:
            sizes = [int(s) for s in shape.split("-")]
            data = self.path(name + "-training.csv")
            generator = random.Random(seed)
            with open(data, "w", newline="") as f:
                out = csv.writer(f)
                for _ in range(12):
                    inputs = [generator.uniform(-3 * (i + 1), 5 * (i + 1)) for i in range(sizes[0])]
                    if sizes[0] > 1:
                        inputs[-1] = 2.5
                    targets = [generator.uniform(10 * j, 10 * j + 40) for j in range(sizes[-1])]
                    if output == "softmax":
                        targets = [0.0] * sizes[-1]
                        targets[generator.randrange(sizes[-1])] = 1.0
                    out.writerow([repr(v) for v in inputs + targets])
            self.run_cli("train", start, data, "--outputs", str(sizes[-1]), "--iterations", "2", "--quiet",
                         "--out", network)
        return network

    def rows(self, inputs, seed):
        generator = random.Random(seed)
        rows = [[0.0] * inputs, [1.0] * inputs, [-1.0] * inputs]
        rows += [[generator.uniform(-8, 12) for _ in range(inputs)] for _ in range(20)]
        rows += [[generator.gauss(0, 1e-3) for _ in range(inputs)] for _ in range(3)]
        return rows

    def check_model(self, case, model_file, outputs, class_names, opsets_wanted=None):
        import onnx
        model = onnx.load(model_file)
        try:
            onnx.checker.check_model(model, full_check=True)
        except onnx.checker.ValidationError as e:
            self.fail(case, f"the ONNX checker refuses the model: {e}")
        opsets = {o.domain: o.version for o in model.opset_import}
        if model.ir_version != IR_VERSION or opsets != (opsets_wanted or {"": OPSET}):
            self.fail(case, f"IR version {model.ir_version}, operator sets {opsets}")
        metadata = {p.key: p.value for p in model.metadata_props}
        if model.producer_name != "Corvalith" or metadata.get("corvalith_version") != self.version:
            self.fail(case, f"producer {model.producer_name!r}, metadata {metadata}")
        if class_names and json.loads(metadata.get("class_names", "null")) != class_names:
            self.fail(case, f"class names {metadata.get('class_names')!r}, not {class_names}")
        if not class_names and "class_names" in metadata:
            self.fail(case, f"class names {metadata['class_names']!r} for a network without")
        shape = model.graph.output[0].type.tensor_type.shape.dim
        if shape[0].dim_param != "N" or shape[1].dim_value != outputs:
            self.fail(case, f"output shape {shape}")
        return model

    def evaluate(self, network, rows, name, outputs, header=None):
        """The outputs evaluate writes; a classifier's lines go on with the classes' names.
        Rows of texts are written as they are, under the header."""
        data = self.path(name + "-rows.csv")
        with open(data, "w", newline="") as f:
            out = csv.writer(f)
            if header:
                out.writerow(header)
            out.writerows([[v if isinstance(v, str) else repr(v) for v in row] for row in rows])
        text = self.run_cli("evaluate", network, data).splitlines()
        return [[float(v) for v in fields[:outputs]] for fields in csv.reader(text[1:])]

    def run_runtime(self, model_file, rows=None, columns=None):
        request = {"columns": columns} if columns is not None else {"rows": rows}
        done = subprocess.run(["node", os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_model.js"),
                               self.runtime, model_file],
                              input=json.dumps(request), capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(done.stderr.strip())
        return json.loads(done.stdout)

    def compare(self, case, expected, result):
        if result["type"] != "float64":
            self.fail(case, f"the runtime computed in {result['type']}, not float64")
        got = result["outputs"]
        if len(got) != len(expected) or any(len(a) != len(b) for a, b in zip(got, expected)):
            self.fail(case, f"the runtime gave {result['dims']} outputs, the program {len(expected)} rows")
            return
        # An output that comes near zero by cancellation carries the rounding
        # of its larger terms, so each difference is taken relative to the
        # largest magnitude that output reaches over the rows, or to the two
        # values when they are larger.
        scales = [max(abs(row[j]) for row in expected) for j in range(len(expected[0]))]
        failed_before = len(self.failures)
        worst = pointwise = 0.0
        for p, (want_row, got_row) in enumerate(zip(expected, got)):
            for j, (want, value) in enumerate(zip(want_row, got_row)):
                if want == value:
                    continue
                difference = abs(want - value)
                relative = difference / max(abs(want), abs(value), scales[j])
                worst = max(worst, relative)
                pointwise = max(pointwise, difference / max(abs(want), abs(value)))
                if not relative <= TOLERANCE:
                    self.fail(case, f"row {p + 1} output {j + 1}: program {want!r}, runtime {value!r}")
        if worst >= self.largest[0]:
            self.largest = (worst, case)
        self.largest_pointwise = max(self.largest_pointwise, pointwise)
        status = "ok" if len(self.failures) == failed_before else "FAIL"
        print(f"{status} {case}: {len(expected)} rows, largest relative difference {worst:.3g} "
              f"(to each value alone {pointwise:.3g})")

    def case(self, name, shape, hidden, output, scaled, seed, class_names=None):
        case = f"{name} ({shape}, {hidden}/{output}, {'scaled' if scaled else 'unscaled'})"
        try:
            network = self.make_network(name, shape, hidden, output, scaled, seed)
            if class_names:
                set_class_names(network, class_names)
            model_file = self.path(name + ".onnx")
            self.run_cli("export-onnx", network, model_file)
            sizes = [int(s) for s in shape.split("-")]
            self.check_model(case, model_file, sizes[-1], class_names)
            rows = self.rows(sizes[0], seed)
            self.compare(case, self.evaluate(network, rows, name, sizes[-1]), self.run_runtime(model_file, rows))
        except RuntimeError as e:
            self.fail(case, str(e))

    def raw_case(self, name, indicator, seed):
        """A network of raw columns made and trained from a table, its model
        given raw rows as columns, evaluate the same rows as CSV text."""
        case = f"{name} (raw columns, {'indicator' if indicator else 'filled'})"
        try:
            data = self.path(name + "-training.csv")
            with open(data, "w", newline="") as f:
                csv.writer(f).writerows([RAW_HEADER + ["class"]] + raw_training_rows(seed))
            start, network = self.path(name + "-start.crv"), self.path(name + ".crv")
            self.run_cli("new", "--from-data", data, "--layers", "4", "--seed", str(seed), "--out", start,
                         *(["--missing", "indicator"] if indicator else []))
            self.run_cli("train", start, data, "--iterations", "3", "--quiet", "--out", network)
            model_file = self.path(name + ".onnx")
            self.run_cli("export-onnx", network, model_file)
            model = self.check_model(case, model_file, len(RAW_CLASSES), RAW_CLASSES,
                                     {"": OPSET, "ai.onnx.ml": ML_OPSET})
            inputs = [(i.name, i.type.tensor_type.elem_type) for i in model.graph.input]
            wanted = [(column, 8 if column in RAW_CATEGORY_COLUMNS else 11) for column in RAW_HEADER]
            if inputs != wanted:
                self.fail(case, f"inputs {inputs}, not {wanted} (8 string, 11 double)")
            rows = RAW_ROWS + raw_training_rows(seed + 1000, 12, unseen=True)
            expected = self.evaluate(network, rows, name, len(RAW_CLASSES), RAW_HEADER)
            self.compare(case, expected, self.run_runtime(model_file, columns=raw_columns(rows)))
        except RuntimeError as e:
            self.fail(case, str(e))


# A table of raw columns: categories, and numbers with gaps. Some names hold
# what a model's strings must carry as they are: quotes, a backslash, a comma,
# a comment's end.
RAW_HEADER = ["colour", "age", "size", "weight */ \"kg\" \\"]
HOSTILE_COLOURS = ["say \"hi\"", "back\\slash", "a,b", "x*/y"]
RAW_CATEGORY_COLUMNS = {"colour", "size"}
RAW_CLASSES = ["high", "low", "mid"]
GAP_TEXTS = ["", "NA", "nan", "N/A", "null", "?", "NaN", "Null", "n/a"]

# Rows that a network trained on the table has not seen: every gap text in
# each column, a category it does not know, one in another case.
RAW_ROWS = [
    ["red", "41", "M", "70.5"],
    ["blue", "", "L", "NA"],
    ["NA", "17.25", "S", "n/a"],
    ["purple", "33", "XL", "60"],
    ["", "nan", "?", "null"],
    ["Red", "N/A", "m", "1e3"],
    ["caf\u00e9", "-0", "NULL", "80"],
    ["nan", "NaN", "Na", "-5"],
    ["null", "?", "n/A", ""],
    ["say \"hi\"", "52", "L", "90"],
    ["a,b", "", "S", "44"],
    ["x*/y", "29", "M", ""],
    ["back\\slash", "61", "?", "75"],
    ["a, b", "30", "L", "70"],
]


def raw_training_rows(seed, count=40, unseen=False):
    """Rows of the four raw columns and, for training, a class from a rule;
    about one cell in six of each column but size is a gap."""
    generator = random.Random(seed)
    colours = ["red", "green", "blue", "caf\u00e9"] + HOSTILE_COLOURS + (["violet"] if unseen else [])
    rows = []
    for n in range(count):
        colour, size = generator.choice(colours), ["S", "M", "L"][n % 3]
        age, weight = generator.uniform(18, 80), generator.uniform(40, 120)
        score = age / 40 + weight / 60 + (1 if colour == "red" else 0) + (0.5 if size == "L" else 0)
        row = [colour, repr(round(age, 2)), size, repr(round(weight, 1))]
        for c in (0, 1, 3):
            if generator.random() < 1 / 6:
                row[c] = generator.choice(GAP_TEXTS)
        if not unseen:
            row.append(RAW_CLASSES[0] if score > 4 else RAW_CLASSES[2] if score > 3 else RAW_CLASSES[1])
        rows.append(row)
    return rows


def raw_columns(rows):
    """The rows as the model's inputs: texts for the category columns, numbers
    for the others with None (NaN) for a gap."""
    columns = []
    for c, name in enumerate(RAW_HEADER):
        cells = [row[c] for row in rows]
        if name in RAW_CATEGORY_COLUMNS:
            columns.append({"name": name, "type": "string", "values": cells})
        else:
            values = [None if is_gap_text(cell) else float(cell) for cell in cells]
            columns.append({"name": name, "type": "float64", "values": values})
    return columns


def is_gap_text(text):
    return text.strip(" \t").lower() in ("", "na", "n/a", "nan", "null", "?")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    cli, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = missing_tools(runtime)
    if missing:
        if os.environ.get("CI"):
            print(f"check_export: cannot run the ONNX models without {missing}; under CI that fails, "
                  "since scripts/install-deps installs them")
            return 1
        print(f"check_export: skipped: cannot run the ONNX models without {missing}")
        return SKIPPED

    with tempfile.TemporaryDirectory() as folder:
        check = Check(cli, runtime, folder)
        seed = 1
        for activation in ACTIVATIONS:
            for scaled in (False, True):
                check.case(f"{activation}-{'scaled' if scaled else 'plain'}", "3-5-4-2", activation, activation,
                           scaled, seed)
                seed += 1
        # Softmax is the output layer's, the only place a network takes it.
        check.case("softmax-plain", "3-5-4-3", "relu", "softmax", False, seed)
        check.case("softmax-classes", "3-6-3", "tanh", "softmax", True, seed + 1, CLASS_NAMES)
        seed += 2
        check.case("one-output-plain", "2-3-1", "tanh", "linear", False, seed)
        check.case("one-output-scaled", "2-3-1", "logistic", "logistic", True, seed + 1)
        check.case("wide-layer", "4-1024-3", "logistic", "linear", True, seed + 2)
        seed += 3
        # Depth 1 to 4, for how far the model and evaluate drift apart as layers add their roundings.
        for depth in range(1, 5):
            shape = "-".join(["3"] + ["8"] * (depth - 1) + ["2"])
            check.case(f"depth-{depth}", shape, "tanh", "linear", True, seed)
            seed += 1

        check.raw_case("raw-filled", False, seed)
        check.raw_case("raw-indicator", True, seed + 1)
        seed += 2

        print(f"largest relative difference: {check.largest[0]:.3g} in {check.largest[1]} "
              f"(tolerance {TOLERANCE:g}; to each value alone {check.largest_pointwise:.3g}); double precision, "
              f"IR version {IR_VERSION}, operator set {OPSET}")
        if check.failures:
            print(f"{len(check.failures)} failed")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
