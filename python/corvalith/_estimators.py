"""MLPClassifier and MLPRegressor: what corvalith-cli new makes and train
trains, as scikit-learn estimators."""

import json
import warnings

import numpy as np
from scipy.sparse import issparse
from sklearn.base import BaseEstimator, ClassifierMixin, RegressorMixin
from sklearn.utils import check_random_state
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import check_array, check_is_fitted, column_or_1d

from ._corvalith import Network, _train, _train_raw, _write_raw_dataset, write_dataset

# scikit-learn's names and the command line's, for the same functions.
_ACTIVATIONS = {"identity": "linear", "linear": "linear", "logistic": "logistic", "tanh": "tanh",
                "relu": "relu", "sine": "sine", "satlin": "satlin", "symsatlin": "symsatlin"}
_ALGORITHMS = {"backprop": 1, "fast-backprop": 2, "rprop": 3, "lm": 4, "lbfgs": 5}
_MISSING = {"fill": False, "indicator": True}
_ARITHMETICS = {"extended": "extended", "double": "double"}


def _is_frame(X):
    return hasattr(X, "columns") and hasattr(X, "dtypes") and hasattr(X, "to_numpy")


def _raw_columns(X):
    """X as a C-ordered 2-D array of objects, its gaps None, when it holds
    raw columns: text or gaps (None, NaN, pandas' NA), among objects or
    floats, in an array, a list or a DataFrame; None when it holds numbers
    alone, which take the numeric path as they always have. Texts that read
    as numbers are numbers there, as the CSV reader takes them."""
    if issparse(X):
        return None
    if _is_frame(X):
        from pandas.api.types import is_numeric_dtype
        gaps = X.isna().to_numpy()
        if not gaps.any() and all(is_numeric_dtype(dtype) for dtype in X.dtypes):
            return None
        cells = X.to_numpy(dtype=object)
    else:
        cells = X if isinstance(X, np.ndarray) else np.asarray(X)
        if cells.dtype.kind == "f" and cells.ndim == 2:
            # Floats with NaN among them hold gaps, taken as the same cells
            # as objects or in a DataFrame are; without, numbers alone.
            gaps = np.isnan(cells)
            if not gaps.any():
                return None
            cells = np.array(cells, dtype=object, order="C")
            cells[gaps] = None
            return cells
        if cells.dtype.kind not in "OUS":
            return None
        cells = np.array(X, dtype=object)
        if cells.ndim != 2:
            return None
        gaps = _gaps(cells)
    # Gaps make raw columns at once; only a table without them needs its
    # cells looked at one by one for text.
    if not gaps.any() and not _texts(cells).any():
        return None
    cells = np.array(cells, order="C")
    cells[gaps] = None
    return cells


def _gaps(cells):
    try:
        from pandas import isna
    except ImportError:
        return np.frompyfunc(lambda v: v is None or (isinstance(v, float) and v != v), 1, 1)(cells).astype(bool)
    return isna(cells)


def _texts(cells):
    return np.frompyfunc(lambda v: isinstance(v, str), 1, 1)(cells).astype(bool)


def _named(kind, value, names):
    if value not in names:
        raise ValueError(f"{kind} {value!r}: the choices are {', '.join(names)}")
    return names[value]


class _CorvalithMLP(BaseEstimator):
    """What both estimators share: the settings and the run.

    alpha is the weight decay and max_iter the most epochs; None takes what
    corvalith-cli train takes for the algorithm (a decay of 2 and 200 epochs
    for L-BFGS; back-propagation has no decay). early_stopping holds
    validation_fraction of the rows back to stop on; random_state None draws
    a seed and keeps it as random_state_.

    X of raw columns (text or gaps among objects, NaN among floats, in an
    array, a list or a DataFrame) is taken as corvalith-cli new --from-data
    takes a CSV file: a column of strings becomes one input per category
    (strings that read as numbers, "1.5" or "-2e3", are numbers, and a
    column holding both is refused), and a gap (None, NaN, "", "NA", ...) is
    filled with what the training part held most, its mean
    or most frequent category, with one more input saying it was missing
    when missing is "indicator". The network keeps all this, so predict
    takes raw rows too; a category it never saw gives zeros and a warning,
    or a ValueError with strict_categories.

    arithmetic is how predict and predict_proba compute: "extended", each
    row in extended precision, the bits corvalith-cli evaluate answers, or
    "double", the rows in blocks through the batch engine, faster and within
    about 1e-12 of it."""

    # An estimator pickled before predict had a choice of arithmetic holds
    # none of its own: it finds this one, and predicts as it always did.
    arithmetic = "extended"

    def __init__(self, hidden_layer_sizes=(100,), activation="tanh", algorithm="lbfgs", alpha=None,
                 max_iter=None, early_stopping=False, validation_fraction=0.1, input_scaling="standard",
                 random_state=None, threads=0, missing="fill", strict_categories=False, arithmetic="extended"):
        self.hidden_layer_sizes = hidden_layer_sizes
        self.activation = activation
        self.algorithm = algorithm
        self.alpha = alpha
        self.max_iter = max_iter
        self.early_stopping = early_stopping
        self.validation_fraction = validation_fraction
        self.input_scaling = input_scaling
        self.random_state = random_state
        self.threads = threads
        self.missing = missing
        self.strict_categories = strict_categories
        self.arithmetic = arithmetic

    def _seed(self):
        # A seed drawn once and kept, so that every fit can be replayed.
        if isinstance(self.random_state, (int, np.integer)) and not isinstance(self.random_state, bool):
            if not 0 <= self.random_state < 2**32:
                raise ValueError(f"random_state {self.random_state} must be from 0 to 2**32 - 1")
            return int(self.random_state)
        return int(check_random_state(self.random_state).randint(0, 2**31 - 1))

    def _hidden_sizes(self):
        sizes = self.hidden_layer_sizes
        sizes = [sizes] if np.isscalar(sizes) else list(sizes)
        if any(not isinstance(s, (int, np.integer)) or isinstance(s, bool) or s < 1 for s in sizes):
            raise ValueError(f"hidden_layer_sizes {self.hidden_layer_sizes!r} must be whole numbers of 1 or more")
        return [int(s) for s in sizes]

    def _validation_percent(self):
        if not self.early_stopping:
            return 0.0
        if not 0 < self.validation_fraction < 1:
            raise ValueError(f"validation_fraction {self.validation_fraction} must lie between 0 and 1")
        return 100.0 * self.validation_fraction

    def _run(self, X, Y, output_activation, class_names, raw=None):
        hidden = self._hidden_sizes()
        activation = _named("activation", self.activation, _ACTIVATIONS)
        algorithm = _named("algorithm", self.algorithm, _ALGORITHMS)
        indicators = _named("missing", self.missing, _MISSING)
        # Refused before the training rather than at the first predict after it.
        _named("arithmetic", self.arithmetic, _ARITHMETICS)
        if self.max_iter is not None and (not isinstance(self.max_iter, (int, np.integer)) or self.max_iter < 1):
            raise ValueError(f"max_iter {self.max_iter!r} must be a whole number of 1 or more, or None")
        self.random_state_ = self._seed()
        settings = (hidden, activation, output_activation, self.input_scaling, self.random_state_, algorithm,
                    None if self.max_iter is None else int(self.max_iter),
                    None if self.alpha is None else float(self.alpha), self._validation_percent(),
                    int(self.threads), class_names)
        if raw is None:
            self.network_, self.record_, self._start = _train(X, Y, *settings)
        else:
            cells, names = raw
            self.network_, self.record_, self._start = _train_raw(cells, names, indicators, Y, *settings)
        self.n_iter_ = json.loads(self.record_)["result"]["epochs"]

    def _raw_fit_data(self, X):
        """The raw columns of X and their names, with the feature counts and
        names scikit-learn keeps; None when X holds numbers alone."""
        cells = _raw_columns(X)
        if cells is None:
            return None
        self._check_feature_names(X, reset=True)
        self.n_features_in_ = cells.shape[1]
        # Names as scikit-learn takes them: a DataFrame's when all are strings.
        names = list(X.columns) if _is_frame(X) and all(isinstance(n, str) for n in X.columns) else []
        return cells, names

    def _raw_cells(self, X):
        """X's rows for a network of raw columns; numbers alone (NaN their
        gaps) are checked as scikit-learn checks numbers, then taken cell by
        cell as the rest."""
        self._check_feature_names(X, reset=False)
        cells = _raw_columns(X)
        if cells is None:
            cells = check_array(X, dtype=np.float64, order="C", force_all_finite="allow-nan").astype(object)
        return cells

    def _predicted(self, X):
        """The network's outputs for X: raw rows for a network that takes
        raw columns (warning of the categories it does not know), else
        numbers as always."""
        check_is_fitted(self, "network_")
        arithmetic = _named("arithmetic", self.arithmetic, _ARITHMETICS)
        if not self.network_.input_columns:
            return self.network_.predict(self._inputs(X), int(self.threads), arithmetic)
        outputs, unknown = self.network_.predict_raw(self._raw_cells(X), int(self.threads),
                                                     bool(self.strict_categories), arithmetic)
        if unknown:
            warnings.warn(unknown, stacklevel=3)
        return outputs

    def save_run(self, prefix, X, y):
        """Writes what corvalith-cli replay needs to train the fit again bit
        for bit, given the X and y it was fitted on: the record
        (prefix.json), the starting network (prefix-start.crv) and the data
        (prefix.nld)."""
        check_is_fitted(self, "network_")
        if self.network_.input_columns:
            Y, names = self._raw_targets(y)
            _write_raw_dataset(f"{prefix}.nld", self.network_, self._raw_cells(X), Y, names)
        else:
            X, Y, names = self._data(X, y, reset=False)
            write_dataset(f"{prefix}.nld", X, Y, names)
        Network.from_bytes(self._start).save(f"{prefix}-start.crv")
        with open(f"{prefix}.json", "w") as f:
            f.write(self.record_)

    def _inputs(self, X):
        check_is_fitted(self, "network_")
        return self._validate_data(X, reset=False, dtype=np.float64, order="C")

    def _more_tags(self):
        # NaN in X is a gap, filled as the network learnt to fill it.
        return {"poor_score": False, "allow_nan": True}


class MLPRegressor(RegressorMixin, _CorvalithMLP):
    """A network of hidden_layer_sizes between the inputs and an output layer
    of output_activation, for each column of y."""

    def __init__(self, hidden_layer_sizes=(100,), activation="tanh", algorithm="lbfgs", alpha=None,
                 max_iter=None, early_stopping=False, validation_fraction=0.1, input_scaling="standard",
                 output_activation="linear", random_state=None, threads=0, missing="fill",
                 strict_categories=False, arithmetic="extended"):
        super().__init__(hidden_layer_sizes, activation, algorithm, alpha, max_iter, early_stopping,
                         validation_fraction, input_scaling, random_state, threads, missing, strict_categories,
                         arithmetic)
        self.output_activation = output_activation

    def _data(self, X, y, reset=True):
        X, y = self._validate_data(X, y, reset=reset, dtype=np.float64, order="C", multi_output=True,
                                   y_numeric=True)
        return X, self._targets(y, reset), []

    def _targets(self, y, reset):
        if reset:
            self._one_column = y.ndim == 1
        return np.ascontiguousarray(y.reshape(len(y), -1), dtype=np.float64)

    def _raw_targets(self, y):
        return self._targets(np.asarray(y, dtype=np.float64), False), []

    def fit(self, X, y):
        output = _named("output_activation", self.output_activation, _ACTIVATIONS)
        raw = self._raw_fit_data(X)
        if raw is None:
            X, Y, names = self._data(X, y)
        else:
            y = np.asarray(y, dtype=np.float64)
            X, Y, names = None, self._targets(y, True), []
        self._run(X, Y, output, names, raw)
        return self

    def _more_tags(self):
        return {**super()._more_tags(), "multioutput": True}

    def predict(self, X):
        outputs = self._predicted(X)
        return outputs.ravel() if self._one_column else outputs


class MLPClassifier(ClassifierMixin, _CorvalithMLP):
    """A network of hidden_layer_sizes with a softmax output for each class,
    trained on one-hot targets as the command line's class labels are."""

    def _data(self, X, y, reset=True):
        X, y = self._validate_data(X, y, reset=reset, dtype=np.float64, order="C")
        return (X, *self._targets(y, reset))

    def _targets(self, y, reset):
        y = column_or_1d(y, warn=True)
        check_classification_targets(y)
        if reset:
            self.classes_ = np.unique(y)
        elif not np.isin(y, self.classes_).all():
            raise ValueError("y holds labels the estimator was not fitted on")
        if len(self.classes_) < 2:
            raise ValueError("Classifier can't train when only one class is present.")
        Y = np.zeros((len(y), len(self.classes_)), dtype=np.float64)
        Y[np.arange(len(y)), np.searchsorted(self.classes_, y)] = 1.0
        return Y, [str(c) for c in self.classes_]

    def _raw_targets(self, y):
        return self._targets(np.asarray(y), False)

    def fit(self, X, y):
        raw = self._raw_fit_data(X)
        if raw is None:
            X, Y, names = self._data(X, y)
        else:
            X, (Y, names) = None, self._targets(np.asarray(y), True)
        self._run(X, Y, "softmax", names, raw)
        return self

    def predict_proba(self, X):
        return self._predicted(X)

    def predict(self, X):
        proba = self.predict_proba(X)
        return self.classes_[np.argmax(proba, axis=1)]
