"""Bad input is refused the scikit-learn way, with the reason."""

import numpy as np
import pytest
from sklearn.exceptions import NotFittedError

import corvalith

ESTIMATORS = [corvalith.MLPRegressor, corvalith.MLPClassifier]


def labels(y):
    return np.where(y > 0, 1, 0)


@pytest.mark.parametrize("make", ESTIMATORS)
@pytest.mark.parametrize("bad, gap, message", [
    (np.inf, None, "infinity"),
    (-np.inf, None, "infinity"),
    # With a NaN, a gap, the cells are raw columns, refused cell by cell.
    (np.inf, (2, 0), r"^X\[4, 1\] is infinite$"),
    (-np.inf, (7, 2), r"^X\[4, 1\] is infinite$"),
])
def test_infinity_in_x_is_refused(make, bad, gap, message, table):
    X, y = table
    X = X.copy()
    X[4, 1] = bad
    if gap:
        X[gap] = np.nan
    with pytest.raises(ValueError, match=message):
        make(max_iter=5).fit(X, labels(y))


@pytest.mark.parametrize("make", ESTIMATORS)
@pytest.mark.parametrize("bad", [np.nan, np.inf])
def test_nan_or_infinity_is_refused_by_a_network_of_numbers_alone(make, bad, table):
    X, y = table
    est = make(hidden_layer_sizes=(2,), max_iter=5, random_state=1).fit(X, labels(y))
    assert est.network_.input_columns == []
    X = X.copy()
    X[4, 1] = bad
    with pytest.raises(ValueError, match="NaN|infinity"):
        est.predict(X)


@pytest.mark.parametrize("bad", [np.nan, np.inf])
def test_nan_or_infinity_in_y_is_refused(bad, table):
    X, y = table
    y = y.copy()
    y[3] = bad
    with pytest.raises(ValueError, match="NaN|infinity"):
        corvalith.MLPRegressor(max_iter=5).fit(X, y)


@pytest.mark.parametrize("make", ESTIMATORS)
def test_no_rows_are_refused(make):
    with pytest.raises(ValueError, match="0 sample"):
        make().fit(np.empty((0, 3)), np.empty(0))


@pytest.mark.parametrize("make", ESTIMATORS)
def test_a_wrong_number_of_features_at_predict_is_refused(make, table):
    X, y = table
    est = make(hidden_layer_sizes=(4,), max_iter=5, random_state=0).fit(X, labels(y))
    with pytest.raises(ValueError, match="X has 2 features, but .* is expecting 3 features"):
        est.predict(X[:, :2])


@pytest.mark.parametrize("make", ESTIMATORS)
def test_predict_before_fit_is_refused(make, table):
    with pytest.raises(NotFittedError):
        make().predict(table[0])


@pytest.mark.parametrize("setting, reason", [
    ({"activation": "softplus"}, "activation 'softplus'"),
    ({"algorithm": "adam"}, "algorithm 'adam'"),
    ({"hidden_layer_sizes": (0,)}, "hidden_layer_sizes"),
    ({"max_iter": 0}, "max_iter"),
    ({"early_stopping": True, "validation_fraction": 1.5}, "validation_fraction"),
    ({"input_scaling": "minmax"}, "input_scaling minmax"),
    ({"alpha": -1.0}, "weight-decay"),
    ({"threads": -1}, "threads must be a whole number from 0 to 256"),
    ({"hidden_layer_sizes": (1025,)}, "'3-1025-1': a layer's neurons must be from 1 to 1024"),
    ({"hidden_layer_sizes": (2,) * 32}, "a shape is the inputs and 1 to 32 layers"),
])
def test_settings_that_make_no_sense_are_refused_with_the_reason(setting, reason, table):
    X, y = table
    with pytest.raises(ValueError, match=reason):
        corvalith.MLPRegressor(**setting).fit(X, y)


def test_the_module_refuses_what_the_estimators_would_not_pass_it():
    net_input = np.zeros((2, 3))
    with pytest.raises(ValueError, match="X holds NaN or infinity"):
        corvalith._corvalith._train(np.array([[np.nan]]), np.zeros((1, 1)), [2], "tanh", "linear", "standard",
                                    1, 5, None, None, 0.0, 1, [])
    with pytest.raises(ValueError, match="X has 3 rows and y 2"):
        corvalith._corvalith._train(np.zeros((3, 1)), np.zeros((2, 1)), [2], "tanh", "linear", "standard",
                                    1, 5, None, None, 0.0, 1, [])
    with pytest.raises(ValueError, match="X holds no rows"):
        corvalith._corvalith._train(np.zeros((0, 1)), np.zeros((0, 1)), [2], "tanh", "linear", "standard",
                                    1, 5, None, None, 0.0, 1, [])
    est_net = corvalith.MLPRegressor(hidden_layer_sizes=(2,), max_iter=2, random_state=0).fit(
        net_input + np.arange(6).reshape(2, 3), [0.0, 1.0]).network_
    with pytest.raises(ValueError, match="X has 2 features, the network takes 3"):
        est_net.predict(np.zeros((1, 2)))
    with pytest.raises(ValueError, match="X holds NaN or infinity"):
        est_net.predict(np.full((1, 3), np.inf))


def test_a_negative_thread_count_is_refused(table):
    X, y = table
    net = corvalith.MLPRegressor(hidden_layer_sizes=(2,), max_iter=2, random_state=0).fit(X, y).network_
    with pytest.raises(ValueError, match="threads must be 0"):
        net.predict(X, threads=-1)


def test_a_network_file_that_is_missing_or_no_network_is_refused(tmp_path):
    with pytest.raises(FileNotFoundError):
        corvalith.Network.load(str(tmp_path / "missing.crv"))
    (tmp_path / "text.crv").write_text("1,2,3\n")
    with pytest.raises(ValueError, match="text.crv: not a network file this program can read"):
        corvalith.Network.load(str(tmp_path / "text.crv"))
    with pytest.raises(ValueError, match="not the bytes of a network file"):
        corvalith.Network.from_bytes(b"Corvalith File  ")


def test_more_features_than_a_network_takes_are_refused():
    X = np.zeros((4, 2049))
    with pytest.raises(ValueError, match="inputs must be from 1 to 2048"):
        corvalith.MLPRegressor(hidden_layer_sizes=(2,)).fit(X, np.arange(4.0))
