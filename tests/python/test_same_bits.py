"""A fit in Python trains what corvalith-cli new and train train on the same
rows, and predicts what evaluate answers."""

import json
import subprocess

import numpy as np
import pytest

import corvalith


def run(*args):
    subprocess.run([str(a) for a in args], check=True, capture_output=True)


def write_csv(path, X, y):
    with open(path, "w") as f:
        for row, target in zip(X, y):
            f.write(",".join("%.17g" % v for v in [*row, target]) + "\n")


def test_fit_saves_the_network_train_writes_and_predicts_what_evaluate_answers(cli, table, tmp_path):
    X, y = table
    data = tmp_path / "data.csv"
    write_csv(data, X, y)
    run(cli, "new", "3-8-1", "--seed", 3, "--out", tmp_path / "start.crv")
    run(cli, "train", tmp_path / "start.crv", data, "--seed", 3, "--out", tmp_path / "cli.crv", "--quiet")
    run(cli, "evaluate", tmp_path / "cli.crv", data, "--out", tmp_path / "outputs.csv")

    est = corvalith.MLPRegressor(hidden_layer_sizes=(8,), random_state=3).fit(X, y)
    est.network_.save(str(tmp_path / "python.crv"))
    assert (tmp_path / "python.crv").read_bytes() == (tmp_path / "cli.crv").read_bytes()

    evaluated = np.loadtxt(tmp_path / "outputs.csv", delimiter=",", skiprows=1)[:, 0]
    predicted = est.predict(X)
    assert predicted.dtype == np.float64 and predicted.shape == (60,)
    assert predicted.tobytes() == evaluated.tobytes()


def test_a_saved_network_loads_and_predicts_the_same(table, tmp_path):
    X, y = table
    est = corvalith.MLPRegressor(hidden_layer_sizes=(4,), random_state=5, max_iter=20).fit(X, y)
    est.network_.save(str(tmp_path / "net.crv"))
    loaded = corvalith.Network.load(str(tmp_path / "net.crv"))
    assert (loaded.input_count, loaded.output_count) == (3, 1)
    assert loaded.predict(X).tobytes() == est.network_.predict(X).tobytes()


def test_other_layouts_and_dtypes_predict_as_c_contiguous_float64(table):
    X, y = table
    est = corvalith.MLPRegressor(hidden_layer_sizes=(4,), random_state=5, max_iter=20).fit(X, y)
    expected = est.predict(X)
    for other in (np.asfortranarray(X), np.hstack([X, X])[:, :3], X.tolist()):
        assert est.predict(other).tobytes() == expected.tobytes()
    whole = np.round(10 * X).astype(np.int32)
    assert est.predict(whole).tobytes() == est.predict(whole.astype(np.float64)).tobytes()


def test_labels_of_any_kind_come_back_as_given(table):
    X, y = table
    for labels in (np.where(y > 0, 7, -3), np.where(y > 0, 1.0, 2.0), np.where(y > 0, "up", "down")):
        est = corvalith.MLPClassifier(hidden_layer_sizes=(8,), random_state=1).fit(X, labels)
        assert list(est.classes_) == sorted(set(labels))
        assert est.network_.class_names == [str(c) for c in est.classes_]
        proba = est.predict_proba(X)
        assert proba.shape == (60, 2)
        np.testing.assert_allclose(proba.sum(axis=1), 1)
        assert (est.predict(X) == est.classes_[proba.argmax(axis=1)]).all()
        assert est.score(X, labels) > 0.8


def test_random_state_none_keeps_the_seed_it_drew_so_the_fit_replays(table):
    X, y = table
    first = corvalith.MLPRegressor(hidden_layer_sizes=(4,), max_iter=20).fit(X, y)
    again = corvalith.MLPRegressor(hidden_layer_sizes=(4,), max_iter=20, random_state=first.random_state_).fit(X, y)
    assert first.network_.to_bytes() == again.network_.to_bytes()


@pytest.mark.parametrize("params, settings", [
    ({}, {"algorithm": 5, "iterations": 200, "weightDecay": 2.0, "validationPercent": 0.0}),
    ({"algorithm": "rprop", "max_iter": 5}, {"algorithm": 3, "weightDecay": 2.0, "validationPercent": 0.0}),
    ({"algorithm": "lm", "alpha": 0.5, "max_iter": 7}, {"algorithm": 4, "iterations": 7, "weightDecay": 0.5}),
    ({"algorithm": "backprop", "max_iter": 5}, {"algorithm": 1, "weightDecay": 0.0}),
    ({"algorithm": "fast-backprop", "max_iter": 5}, {"algorithm": 2, "weightDecay": 0.0}),
    ({"early_stopping": True, "validation_fraction": 0.25}, {"validationPercent": 25.0}),
    ({"random_state": 9, "threads": 1}, {"splitSeed": 9, "threads": 1}),
])
def test_the_record_holds_the_settings_the_command_line_would_take(params, settings, table):
    X, y = table
    est = corvalith.MLPRegressor(hidden_layer_sizes=(4,), **params).fit(X, y)
    recorded = json.loads(est.record_)["settings"]
    # A run without decay leaves it out of its record.
    assert {key: recorded.get(key, 0.0) for key in settings} == settings
    assert est.n_iter_ == json.loads(est.record_)["result"]["epochs"] >= 1


@pytest.mark.parametrize("make, target", [
    (corvalith.MLPRegressor, lambda y: y),
    (corvalith.MLPClassifier, lambda y: np.where(y > 0.5, "high", np.where(y < -0.5, "low", "mid"))),
])
def test_a_fit_replays_on_the_command_line(make, target, cli, table, tmp_path):
    X, y = table
    est = make(hidden_layer_sizes=(6,), random_state=11, max_iter=30).fit(X, target(y))
    est.save_run(str(tmp_path / "run"), X, target(y))
    replayed = subprocess.run([cli, "replay", str(tmp_path / "run.json"), str(tmp_path / "run-start.crv"),
                               str(tmp_path / "run.nld"), "--quiet"], capture_output=True, text=True)
    assert replayed.stdout == "Reproduced: the same network, bit for bit\n", replayed.stderr
    run(cli, "train", tmp_path / "run-start.crv", tmp_path / "run.nld", "--seed", 11, "--iterations", 30,
        "--out", tmp_path / "cli.crv", "--quiet")
    assert (tmp_path / "cli.crv").read_bytes() == est.network_.to_bytes()
