"""Raw columns in Python: strings as categories (those that read as numbers
as numbers) and None/NaN as gaps, taken as corvalith-cli new --from-data
takes the same cells written as CSV, kept in the network wherever it goes."""

import pickle
import subprocess
import warnings

import numpy as np
import pandas as pd
import pytest

import corvalith


def run(*args):
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done


def cell_text(value):
    if value is None or (isinstance(value, float) and np.isnan(value)):
        return ""
    return value if isinstance(value, str) else "%.17g" % value


def write_csv(path, X, y, header=None):
    with open(path, "w") as f:
        if header:
            f.write(",".join(header) + "\n")
        for row, target in zip(X, y):
            f.write(",".join(cell_text(v) for v in [*row, target]) + "\n")


@pytest.fixture
def raw():
    """Ninety rows: a colour that shifts the class, a size and a weight, some
    cells of each left empty (the first row whole, so that CSV text without
    a header starts with numbers)."""
    rng = np.random.RandomState(4)
    n = 90
    colour = rng.choice(["red", "green", "blue", "Grey"], n)
    size = rng.uniform(0, 10, n)
    weight = rng.normal(50, 8, n)
    X = np.empty((n, 3), dtype=object)
    X[:, 0], X[:, 1], X[:, 2] = colour, size, weight
    X[5::7, 0] = None
    X[3::9, 1] = np.nan
    X[4::10, 2] = None
    label = np.where((colour == "red") ^ (size > 5), "yes", "no")
    return X, label, size + 0.1 * weight


@pytest.mark.parametrize("make, target, missing, named", [
    (corvalith.MLPClassifier, "label", "fill", True),
    (corvalith.MLPClassifier, "label", "indicator", False),
    (corvalith.MLPRegressor, "value", "fill", True),
])
def test_a_fit_on_raw_columns_is_what_new_from_data_and_train_make(make, target, missing, named, raw, cli, tmp_path):
    X, label, value = raw
    y = label if target == "label" else value
    header = ["colour", "size", "weight", "target"] if named else None
    data = tmp_path / "data.csv"
    write_csv(data, X, y, header)
    run(cli, "new", "--from-data", data, "--layers", 6, "--missing", missing, "--seed", 8, "--out", tmp_path / "start.crv")
    run(cli, "train", tmp_path / "start.crv", data, "--seed", 8, "--out", tmp_path / "cli.crv", "--quiet")
    run(cli, "evaluate", tmp_path / "cli.crv", data, "--out", tmp_path / "outputs.csv")

    given = pd.DataFrame(X, columns=header[:3]) if named else X
    est = make(hidden_layer_sizes=(6,), missing=missing, random_state=8).fit(given, y)
    assert est._start == (tmp_path / "start.crv").read_bytes()
    assert est.network_.to_bytes() == (tmp_path / "cli.crv").read_bytes()
    columns = est.network_.input_columns
    assert [c["name"] for c in columns] == (header[:3] if named else ["x1", "x2", "x3"])
    assert columns[0]["categories"] == ["Grey", "blue", "green", "red"]
    assert [c["indicator"] for c in columns] == [missing == "indicator"] * 3

    outputs = est.network_.output_count
    evaluated = np.loadtxt(tmp_path / "outputs.csv", delimiter=",", skiprows=1, usecols=range(outputs))
    predicted = est.predict_proba(given) if target == "label" else est.predict(given)
    assert predicted.tobytes() == evaluated.reshape(predicted.shape).tobytes()


def test_columns_take_a_data_frame_s_names_when_all_are_strings(raw):
    X, label, _ = raw
    for columns, names in [(["colour", "size", "weight"], ["colour", "size", "weight"]),
                           ([0, 1, 2], ["x1", "x2", "x3"])]:
        est = corvalith.MLPClassifier(hidden_layer_sizes=(2,), max_iter=2, random_state=1).fit(
            pd.DataFrame(X, columns=columns), label)
        assert [c["name"] for c in est.network_.input_columns] == names, columns


def test_the_network_keeps_the_encoding_through_save_load_and_pickle(raw, tmp_path):
    X, label, _ = raw
    est = corvalith.MLPClassifier(hidden_layer_sizes=(4,), max_iter=30, random_state=2).fit(X, label)
    expected = est.predict_proba(X)
    est.network_.save(str(tmp_path / "net.crv"))
    loaded = corvalith.Network.load(str(tmp_path / "net.crv"))
    assert loaded.input_columns == est.network_.input_columns
    assert loaded.predict_raw(X)[0].tobytes() == expected.tobytes()
    again = pickle.loads(pickle.dumps(est))
    assert again.predict_proba(X).tobytes() == expected.tobytes()
    assert (again.predict(X) == est.predict(X)).all()


@pytest.mark.filterwarnings("ignore:X has feature names")
def test_every_way_of_leaving_a_cell_empty_is_a_gap(raw):
    X, label, _ = raw
    est = corvalith.MLPClassifier(hidden_layer_sizes=(4,), max_iter=30, random_state=2).fit(X, label)
    expected = est.predict_proba(np.array([[None, None, 50.0]], dtype=object))
    for colour, size in [(np.nan, np.nan), ("NA", float("nan")), ("", None), (pd.NA, pd.NA), ("n/A", np.float32("nan")),
                         ("null", "?")]:
        row = np.array([[colour, size, 50.0]], dtype=object)
        assert est.predict_proba(row).tobytes() == expected.tobytes(), (colour, size)
    # A cell is taken as it is: blanks around a gap's text make it a category.
    with pytest.warns(UserWarning, match="^categories the network does not know, taken as none of its own: x1= n/a $"):
        est.predict_proba(np.array([[" n/a ", None, 50.0]], dtype=object))
    frame = pd.DataFrame({"c": pd.Series([None], dtype="string"), "s": pd.array([pd.NA], dtype="Float64"),
                          "w": [50.0]})
    assert est.predict_proba(frame).tobytes() == expected.tobytes()


def test_an_unknown_category_gives_zeros_and_a_warning_or_a_refusal(raw):
    X, label, _ = raw
    est = corvalith.MLPClassifier(hidden_layer_sizes=(4,), max_iter=30, random_state=2).fit(
        pd.DataFrame(X, columns=["colour", "size", "weight"]), label)
    rows = pd.DataFrame([["purple", 2.0, 40.0], ["red", 2.0, 40.0]], columns=["colour", "size", "weight"])
    with pytest.warns(UserWarning) as caught:
        unknown = est.predict_proba(rows)
    assert [str(w.message) for w in caught] == [
        "categories the network does not know, taken as none of its own: colour=purple"]
    # Zeros for the column: neither a known colour nor the gap's fill.
    gap = est.predict_proba(pd.DataFrame([[None, 2.0, 40.0]], columns=["colour", "size", "weight"]))
    assert not np.array_equal(unknown[0], unknown[1]) and not np.array_equal(unknown[0], gap[0])
    outputs, message = est.network_.predict_raw(rows)
    assert outputs.tobytes() == unknown.tobytes() and message == str(caught[0].message)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        est.predict_proba(rows.iloc[1:])
    est.set_params(strict_categories=True)
    with pytest.raises(ValueError, match="^categories the network does not know: colour=purple$"):
        est.predict_proba(rows)


def test_numbers_alone_keep_the_numeric_path(table):
    X, y = table
    for given in (X, pd.DataFrame(X, columns=["a", "b", "c"]), X.tolist()):
        est = corvalith.MLPRegressor(hidden_layer_sizes=(4,), max_iter=20, random_state=5).fit(given, y)
        assert est.network_.input_columns == []
        assert est.network_.input_count == 3
    gappy = pd.DataFrame(np.where(X > 1.5, np.nan, X), columns=["a", "b", "c"])
    est = corvalith.MLPRegressor(hidden_layer_sizes=(4,), max_iter=20, random_state=5).fit(gappy, y)
    assert [c["kind"] for c in est.network_.input_columns] == ["number"] * 3
    assert np.isfinite(est.predict(gappy)).all()


def test_floats_with_nan_are_gaps_in_fit_as_in_predict(table):
    X, y = table
    gappy = np.where(X > 1.5, np.nan, X)
    unnamed = corvalith.MLPRegressor(hidden_layer_sizes=(4,), max_iter=20, random_state=5).fit(
        pd.DataFrame(gappy), y)
    expected = unnamed.predict(gappy)
    assert np.isfinite(expected).all()
    for given in (gappy, np.asfortranarray(gappy), gappy.tolist(), gappy.astype(object)):
        est = corvalith.MLPRegressor(hidden_layer_sizes=(4,), max_iter=20, random_state=5).fit(given, y)
        assert [c["kind"] for c in est.network_.input_columns] == ["number"] * 3
        assert est.network_.to_bytes() == unnamed.network_.to_bytes(), type(given)
        assert est.predict(given).tobytes() == expected.tobytes(), type(given)
    # Without a NaN the same floats take the numeric path, a number per input.
    whole = corvalith.MLPRegressor(hidden_layer_sizes=(4,), max_iter=20, random_state=5).fit(
        np.where(np.isnan(gappy), 0.0, gappy), y)
    assert whole.network_.input_columns == [] and whole.network_.input_count == 3


def test_raw_columns_that_cannot_be_taken_are_refused_by_name(raw):
    X, label, _ = raw
    mixed = X.copy()
    mixed[2, 0] = 3.5
    infinite = X.copy()
    infinite[1, 1] = np.inf
    strange = X.copy()
    strange[0, 2] = b"50"
    written = X.copy()
    written[2, 0] = "3.50"
    named = X.copy()
    named[6, 1] = "-Inf"
    for bad, message in [
        (mixed, r"^Column 1 \(x1\) holds both text \('blue', row 1\) and numbers \(3.5, row 3\): a column holds "
                r"categories or numbers, not both$"),
        (written, r"^Column 1 \(x1\) holds both text \('blue', row 1\) and numbers \(3.5, row 3\)"),
        (named, r"^Column 2 \(x2\) holds '-Inf' \(row 7\), a number no dataset holds$"),
        (infinite, r"^X\[1, 1\] is infinite$"),
        (strange, r"^X\[0, 2\] is of type bytes, neither text \(str\) nor a number$"),
    ]:
        with pytest.raises(ValueError, match=message):
            corvalith.MLPClassifier(hidden_layer_sizes=(2,), max_iter=2).fit(bad, label)
    with pytest.raises(ValueError, match="missing 'sometimes': the choices are fill, indicator"):
        corvalith.MLPClassifier(missing="sometimes").fit(X, label)

    est = corvalith.MLPClassifier(hidden_layer_sizes=(2,), max_iter=2, random_state=1).fit(X, label)
    for bad, message in [
        ([["red", "big", 50.0]], r"^row 0: the column 'x2' holds numbers, not the text 'big'$"),
        ([["red", 1.0]], "^X has 2 columns, the network takes 3$"),
    ]:
        with pytest.raises(ValueError, match=message):
            est.predict(bad)
    with pytest.raises(ValueError, match="^the network takes 3 raw columns, categories and gaps among them: give "
                                         "them to predict_raw$"):
        est.network_.predict(np.zeros((1, 3)))
    numeric = corvalith.MLPRegressor(hidden_layer_sizes=(2,), max_iter=2, random_state=1).fit(
        np.arange(6.0).reshape(3, 2), [0.0, 1.0, 2.0])
    with pytest.raises(ValueError, match="no raw columns: give them to predict$"):
        numeric.network_.predict_raw(np.zeros((1, 2), dtype=object))


def test_rows_of_strings_predict_as_the_same_rows_of_objects():
    colours = np.array(["crimson-%d" % k for k in range(40)] * 5)
    est = corvalith.MLPClassifier(hidden_layer_sizes=(3,), max_iter=5, random_state=1).fit(
        colours.reshape(-1, 1).astype(object), np.arange(200) % 2)
    strings = np.repeat(colours.reshape(-1, 1), 50, axis=0)
    expected = est.network_.predict_raw(strings.astype(object))[0]
    assert est.network_.predict_raw(strings)[0].tobytes() == expected.tobytes()
    assert est.predict_proba(strings).tobytes() == expected.tobytes()


@pytest.mark.parametrize("make, target", [(corvalith.MLPClassifier, "label"), (corvalith.MLPRegressor, "value")])
def test_a_fit_on_raw_columns_replays_on_the_command_line(make, target, raw, cli, tmp_path):
    X, label, value = raw
    y = label if target == "label" else value
    est = make(hidden_layer_sizes=(5,), missing="indicator", max_iter=25, random_state=6).fit(X, y)
    prefix = tmp_path / "run"
    est.save_run(str(prefix), X, y)
    replayed = subprocess.run([cli, "replay", f"{prefix}.json", f"{prefix}-start.crv", f"{prefix}.nld", "--quiet"],
                              capture_output=True, text=True)
    assert replayed.stdout == "Reproduced: the same network, bit for bit\n", replayed.stderr
    assert corvalith.replay(f"{prefix}.json", f"{prefix}-start.crv", f"{prefix}.nld")
    other = X.copy()
    other[0, 0] = "purple"
    with pytest.raises(ValueError, match="^X is not the data of the fit: categories the network does not know: "
                                         "x1=purple$"):
        est.save_run(str(prefix), other, y)


def text_rows(X):
    """The cells of X as the texts a CSV file holds, gaps empty."""
    return [[cell_text(v) for v in row] for row in X]


@pytest.mark.parametrize("make, target, kind", [
    (corvalith.MLPClassifier, "label", "strings"),
    (corvalith.MLPClassifier, "label", "mixed list"),
    (corvalith.MLPRegressor, "value", "objects"),
    (corvalith.MLPRegressor, "value", "loadtxt"),
])
def test_strings_that_read_as_numbers_are_numbers_as_in_csv(make, target, kind, raw, cli, tmp_path):
    X, label, value = raw
    y = label if target == "label" else value
    data = tmp_path / "data.csv"
    write_csv(data, X, y)
    run(cli, "new", "--from-data", data, "--layers", 5, "--seed", 3, "--out", tmp_path / "start.crv")
    run(cli, "train", tmp_path / "start.crv", data, "--seed", 3, "--iterations", 40, "--out", tmp_path / "cli.crv",
        "--quiet")
    run(cli, "evaluate", tmp_path / "cli.crv", data, "--out", tmp_path / "outputs.csv")

    texts = text_rows(X)
    if kind == "strings":
        given = np.array(texts)
    elif kind == "mixed list":
        # np.array of numbers and strings makes them all strings, NaN "nan".
        nan = float("nan")
        given = np.array([["" if colour is None else colour, nan if size is None else size,
                           nan if weight is None else weight] for colour, size, weight in X.tolist()])
        assert given.dtype.kind == "U" and given[3, 1] == "nan"
    elif kind == "objects":
        given = np.array(texts, dtype=object)
    else:
        inputs = tmp_path / "inputs.csv"
        inputs.write_text("".join(",".join(row) + "\n" for row in texts))
        given = np.loadtxt(inputs, dtype=str, delimiter=",")
    est = make(hidden_layer_sizes=(5,), max_iter=40, random_state=3).fit(given, y)
    assert [c["kind"] for c in est.network_.input_columns] == ["category", "number", "number"]
    assert est._start == (tmp_path / "start.crv").read_bytes()
    assert est.network_.to_bytes() == (tmp_path / "cli.crv").read_bytes()
    # The same cells as objects, numbers as numbers, make the same network.
    objects = make(hidden_layer_sizes=(5,), max_iter=40, random_state=3).fit(X, y)
    assert objects.network_.to_bytes() == est.network_.to_bytes()

    outputs = est.network_.output_count
    evaluated = np.loadtxt(tmp_path / "outputs.csv", delimiter=",", skiprows=1, usecols=range(outputs))
    predicted = est.predict_proba(given) if target == "label" else est.predict(given)
    assert predicted.tobytes() == evaluated.reshape(predicted.shape).tobytes()
    # Number texts stand for numbers where a network of objects takes them.
    again = objects.predict_proba(given) if target == "label" else objects.predict(given)
    assert again.tobytes() == predicted.tobytes()


def test_a_column_of_number_texts_alone_is_one_of_numbers():
    sizes = ["1.5", "2.5", "+3", "-.5", "4e-1", "NA"] * 5
    X = np.array([sizes, ["red", "blue", "red", "7", "blue", "red"] * 5], dtype=object).T
    with pytest.raises(ValueError, match=r"^Column 2 \(x2\) holds both text \('red', row 1\) and numbers "
                                         r"\(7, row 4\)"):
        corvalith.MLPClassifier(hidden_layer_sizes=(2,), max_iter=2).fit(X, np.arange(30) % 2)
    est = corvalith.MLPClassifier(hidden_layer_sizes=(2,), max_iter=2, random_state=1).fit(X[:, :1], np.arange(30) % 2)
    [column] = est.network_.input_columns
    assert column["kind"] == "number" and column["fill"] == pytest.approx((1.5 + 2.5 + 3 - 0.5 + 0.4) / 5)
    numbers = np.array([[1.5], [2.5], [3.0], [-0.5], [0.4], [None]], dtype=object)
    assert est.predict_proba(np.array(sizes[:6]).reshape(-1, 1)).tobytes() == est.predict_proba(numbers).tobytes()
