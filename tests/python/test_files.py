"""read_dataset reads what train reads, labels as labels; replay makes a
recorded run again and says whether it gave the same network."""

import json
import subprocess

import numpy as np
import pytest

import corvalith


@pytest.mark.parametrize("text, classes, labels, names", [
    ("x1,x2,kind\n1,2,up\n3,4.5,down\n-1,0,up\n", False, ["up", "down", "up"], ["down", "up"]),
    ("1;2;7\n3;4,5;-3\n-1;0;7\n", True, [7, -3, 7], ["-3", "7"]),
    ("1,2,0.5\n3,4.5,2.5\n-1,0,0.5\n", True, [0.5, 2.5, 0.5], ["0.5", "2.5"]),
    ("1,2,1_000\n3,4.5,1000\n-1,0,1_000\n", True, ["1_000", "1000", "1_000"], ["1000", "1_000"]),
    ("1,2,1e3\n3,4.5,+7\n-1,0,1e3\n", True, [1000.0, 7.0, 1000.0], ["+7", "1e3"]),
])
def test_csv_class_labels_come_back_as_labels(text, classes, labels, names, tmp_path):
    (tmp_path / "data.csv").write_text(text)
    X, y, classes_read = corvalith.read_dataset(tmp_path / "data.csv", classes=classes)
    assert X.dtype == np.float64 and X.tolist() == [[1, 2], [3, 4.5], [-1, 0]]
    assert y.tolist() == labels and type(y[0]) is type(np.array(labels)[0])
    assert classes_read == names


def test_csv_without_labels_gives_its_last_columns_as_targets(tmp_path):
    (tmp_path / "data.csv").write_text("1,2,3\n4,5,6\n")
    X, y, names = corvalith.read_dataset(tmp_path / "data.csv")
    assert (X.tolist(), y.tolist(), names) == ([[1, 2], [4, 5]], [3, 6], [])
    X, Y, names = corvalith.read_dataset(tmp_path / "data.csv", outputs=2)
    assert (X.tolist(), Y.tolist()) == ([[1], [4]], [[2, 3], [5, 6]])


@pytest.mark.parametrize("labels", [np.array(["b", "a", "b", "c"]), np.array([2, 10, 2, 1])])
def test_a_dataset_file_gives_back_the_rows_and_labels_written(labels, tmp_path):
    X = np.arange(8.0).reshape(4, 2) / 3
    classes = np.unique(labels)
    Y = (labels[:, None] == classes[None, :]).astype(np.float64)
    corvalith.write_dataset(str(tmp_path / "data.nld"), X, Y, [str(c) for c in classes])
    X_read, y, names = corvalith.read_dataset(tmp_path / "data.nld")
    assert X_read.tobytes() == X.tobytes()
    assert y.tolist() == labels.tolist() and names == [str(c) for c in classes]


def test_a_dataset_file_of_values_gives_them_as_targets(tmp_path):
    X, Y = np.array([[0.1, 0.2], [0.3, 0.4]]), np.array([[1.5, -2.0], [0.25, 3.0]])
    corvalith.write_dataset(str(tmp_path / "data.nld"), X, Y, [])
    X_read, Y_read, names = corvalith.read_dataset(tmp_path / "data.nld")
    assert (X_read.tobytes(), Y_read.tobytes(), names) == (X.tobytes(), Y.tobytes(), [])


def test_damaged_or_missing_data_is_refused(tmp_path):
    corvalith.write_dataset(str(tmp_path / "data.nld"), np.ones((3, 2)), np.ones((3, 1)), [])
    whole = (tmp_path / "data.nld").read_bytes()
    (tmp_path / "short.nld").write_bytes(whole[:-5])
    with pytest.raises(ValueError, match="short.nld"):
        corvalith.read_dataset(tmp_path / "short.nld")
    (tmp_path / "bad.csv").write_text("1,2,3\n4,abc,6\n")
    with pytest.raises(ValueError, match="Line 2, column 2: 'abc' is not a valid floating point value"):
        corvalith.read_dataset(tmp_path / "bad.csv")
    with pytest.raises(ValueError, match="classes reads CSV text"):
        corvalith.read_dataset(tmp_path / "data.nld", classes=True)
    with pytest.raises(FileNotFoundError):
        corvalith.read_dataset(tmp_path / "missing.csv")


@pytest.fixture
def saved_run(table, tmp_path):
    X, y = table
    labels = np.where(y > 0.5, "high", np.where(y < -0.5, "low", "mid"))
    est = corvalith.MLPClassifier(hidden_layer_sizes=(5,), random_state=4, max_iter=15).fit(X, labels)
    est.save_run(str(tmp_path / "run"), X, labels)
    return tmp_path / "run.json", tmp_path / "run-start.crv", tmp_path / "run.nld"


def test_a_fit_replays_and_its_data_reads_back(saved_run):
    record, start, data = saved_run
    assert corvalith.replay(record, start, data) is True
    assert corvalith.replay(record, start, data, threads=2) is True
    X, y, names = corvalith.read_dataset(data)
    assert names == ["high", "low", "mid"] and set(y) == set(names)


@pytest.mark.parametrize("change", [
    lambda r: r["result"].update(networkSha256="0" * 64),
    lambda r: r["result"]["epochMaxErrors"].__setitem__(3, r["result"]["epochMaxErrors"][3] * 1.5),
])
def test_a_record_of_another_network_replays_false(change, saved_run, tmp_path):
    record, start, data = saved_run
    changed = json.loads(record.read_text())
    change(changed)
    (tmp_path / "changed.json").write_text(json.dumps(changed))
    assert corvalith.replay(tmp_path / "changed.json", start, data) is False


def test_files_that_are_not_the_runs_are_refused(saved_run, table, tmp_path):
    record, start, data = saved_run
    other = corvalith.MLPClassifier(hidden_layer_sizes=(5,), random_state=5, max_iter=1).fit(*table[:1], [0, 1] * 30)
    other.network_.save(str(tmp_path / "other.crv"))
    with pytest.raises(ValueError, match="other.crv is not the starting network the run used"):
        corvalith.replay(record, tmp_path / "other.crv", data)
    with pytest.raises(ValueError, match="the run had no test file of its own"):
        corvalith.replay(record, start, data, test_file=data)
    (tmp_path / "bad.json").write_text("{")
    with pytest.raises(ValueError, match="bad.json"):
        corvalith.replay(tmp_path / "bad.json", start, data)


@pytest.mark.parametrize("parts", [{}, {"validation_file": "validation.csv"}, {"test_file": "test.csv"}])
def test_a_run_of_the_command_line_on_text_replays(parts, cli, table, tmp_path):
    X, y = table
    labels = np.where(y > 0, 1, 0)
    for name, rows in (("data.csv", slice(0, 40)), ("validation.csv", slice(40, 50)), ("test.csv", slice(50, 60))):
        with open(tmp_path / name, "w") as f:
            for row, label in zip(X[rows], labels[rows]):
                f.write(",".join("%.17g" % v for v in row) + f",{label}\n")
    subprocess.run([cli, "new", "3-4-2", "--output", "softmax", "--seed", "2", "--out", tmp_path / "start.crv"],
                   check=True, capture_output=True)
    options = [[f"--{key.replace('_', '-')}", tmp_path / name] for key, name in parts.items()]
    subprocess.run([cli, "train", tmp_path / "start.crv", tmp_path / "data.csv", "--classes", "--algorithm", "3",
                    "--iterations", "12", "--record", tmp_path / "run.json", "--out", tmp_path / "net.crv", "--quiet",
                    *sum(options, [])], check=True, capture_output=True)
    files = {key: tmp_path / name for key, name in parts.items()}
    assert corvalith.replay(tmp_path / "run.json", tmp_path / "start.crv", tmp_path / "data.csv", **files) is True
