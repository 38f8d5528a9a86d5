"""predict's arithmetic="double": the rows through the batch engine, the
outputs with which corvalith-cli evaluate measures a run that trained in
batches, beside the default extended precision of evaluate itself."""

import pickle
import subprocess

import numpy as np
import pytest

import corvalith


def raw_cells(X):
    """X's first column as categories, with a gap in each column."""
    cells = X.astype(object)
    cells[:, 0] = np.where(X[:, 0] > 0.7, "high", np.where(X[:, 0] < -0.7, "low", "mid"))
    cells[3, 0] = None
    cells[8, 1] = np.nan
    return cells


def answers(est, X):
    return est.predict_proba(X) if hasattr(est, "predict_proba") else est.predict(X)


def classes(y):
    return np.where(y > 0.5, "up", np.where(y < -0.5, "down", "flat"))


@pytest.mark.parametrize("make, target, raw", [
    (corvalith.MLPRegressor, lambda y: y, False),
    (corvalith.MLPClassifier, classes, False),
    (corvalith.MLPClassifier, classes, True),
])
def test_double_answers_what_evaluate_measures_a_batch_run_with(make, target, raw, cli, table, tmp_path):
    X, y = table
    X = raw_cells(X) if raw else X
    est = make(hidden_layer_sizes=(8,), random_state=3, max_iter=40, arithmetic="double").fit(X, target(y))
    est.save_run(str(tmp_path / "run"), X, target(y))
    est.network_.save(str(tmp_path / "net.crv"))
    # L-BFGS trains in batches, so evaluate answers the run's part in the batch engine's arithmetic.
    done = subprocess.run([cli, "evaluate", str(tmp_path / "net.crv"), str(tmp_path / "run.nld"),
                           "--record", str(tmp_path / "run.json"), "--part", "training"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    outputs = est.network_.output_count
    evaluated = np.loadtxt(done.stdout.splitlines()[1:], delimiter=",", usecols=range(outputs), ndmin=2)
    assert answers(est, X).tobytes() == evaluated.tobytes()
    net = est.network_
    network = net.predict_raw(X, arithmetic="double")[0] if raw else net.predict(X, arithmetic="double")
    assert network.tobytes() == evaluated.tobytes()


def test_double_agrees_with_extended_and_gives_the_same_bits_on_every_thread_count(table):
    X, y = table
    net = corvalith.MLPRegressor(hidden_layer_sizes=(8,), random_state=2, max_iter=50).fit(X, y).network_
    # More rows than one slab of the engine, and not a whole number of its blocks.
    rows = np.random.RandomState(4).uniform(-3, 3, size=(70_001, 3))
    double = net.predict(rows, threads=1, arithmetic="double")
    for threads in (0, 2, 3):
        assert net.predict(rows, threads=threads, arithmetic="double").tobytes() == double.tobytes()
    # A row's outputs do not depend on the rows beside it, in a block or a slab.
    for first, last in ((0, 1), (60, 130), (65_500, 65_600)):
        assert net.predict(rows[first:last], arithmetic="double").tobytes() == double[first:last].tobytes()
    beyond = rows.copy()
    beyond[65_540, 1] = 1e300
    with pytest.raises(ValueError, match=r"^row 65540: "):
        net.predict(beyond, arithmetic="double")
    extended = net.predict(rows)
    # Relative to the outputs' scale: an output near zero is the difference of larger sums.
    np.testing.assert_allclose(double, extended, rtol=1e-12, atol=1e-12 * np.abs(extended).max())


@pytest.mark.parametrize("arithmetic", ["float", "Double", "", 1, None])
def test_an_arithmetic_other_than_extended_or_double_is_refused(arithmetic, table):
    X, y = table
    est = corvalith.MLPClassifier(hidden_layer_sizes=(2,), max_iter=5, random_state=0).fit(X, y > 0)
    raw = corvalith.MLPClassifier(hidden_layer_sizes=(2,), max_iter=5, random_state=0).fit(raw_cells(X), y > 0)
    message = r"^arithmetic .*: the choices are 'extended' and 'double'$"
    with pytest.raises(ValueError, match=message):
        est.network_.predict(X, arithmetic=arithmetic)
    with pytest.raises(ValueError, match=message):
        raw.network_.predict_raw(raw_cells(X), arithmetic=arithmetic)
    # The estimator refuses it before training, and at predict when set after.
    with pytest.raises(ValueError, match="arithmetic .*: the choices are extended, double"):
        corvalith.MLPClassifier(arithmetic=arithmetic).fit(X, y > 0)
    with pytest.raises(ValueError, match="arithmetic .*: the choices are extended, double"):
        est.set_params(arithmetic=arithmetic).predict(X)


@pytest.mark.parametrize("arithmetic", ["extended", "double"])
@pytest.mark.parametrize("raw", [False, True])
def test_the_first_row_whose_outputs_leave_the_range_is_named(arithmetic, raw, table):
    X, y = table
    cells = raw_cells(X) if raw else X
    est = corvalith.MLPRegressor(hidden_layer_sizes=(4,), max_iter=20, random_state=1).fit(cells, y)
    # Finite inputs whose sums pass the guard, in two rows.
    cells = cells.copy()
    cells[41, 2] = cells[7, 2] = 1e300
    with pytest.raises(ValueError, match=r"^row 7: the network's outputs leave the range of a double$"):
        if raw:
            est.network_.predict_raw(cells, arithmetic=arithmetic)
        else:
            est.network_.predict(cells, arithmetic=arithmetic)


def test_an_estimator_pickled_before_the_choice_predicts_as_it_did(table):
    X, y = table
    est = corvalith.MLPRegressor(hidden_layer_sizes=(3,), max_iter=5, random_state=0).fit(X, y)
    expected = est.predict(X)
    del est.__dict__["arithmetic"]
    old = pickle.loads(pickle.dumps(est))
    assert old.get_params()["arithmetic"] == "extended"
    assert old.predict(X).tobytes() == expected.tobytes()
