"""Datasets and run records on disk, read as corvalith-cli reads them."""

import os
import re

import numpy as np

from ._corvalith import _read_dataset, _replay


_WHOLE = re.compile(r"[+-]?[0-9]+\Z")
_NUMBER = re.compile(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\Z")


def _labels(names):
    # Labels that are all whole numbers, or all finite numbers, come back as
    # numbers, as they were given to a fit, unless two would become one; any
    # other text as text.
    for pattern, dtype in ((_WHOLE, np.int64), (_NUMBER, np.float64)):
        if not all(pattern.match(name) for name in names):
            continue
        try:
            values = np.array([dtype(name) for name in names])
        except OverflowError:
            continue
        if np.isfinite(values).all() and len(np.unique(values)) == len(values):
            return values
    return np.array(names)


def read_dataset(path, classes=False, skip_bad_rows=False, outputs=1):
    """X, y and the class names of a dataset file (.nld) or CSV text, read
    as train reads it. The last column of class labels (with classes=True
    even when they are numbers) or the last `outputs` columns are the
    targets; y holds each row's label when the data names classes (numbers
    when every label is one), else the targets, one column as a 1-D array."""
    X, Y, names = _read_dataset(os.fspath(path), bool(classes), bool(skip_bad_rows), int(outputs))
    if not names:
        return X, (Y.ravel() if Y.shape[1] == 1 else Y), names
    chosen = Y.argmax(axis=1)
    if not ((Y == 0) | (Y == 1)).all() or not (Y.sum(axis=1) == 1).all():
        row = int(np.flatnonzero(((Y != 0) & (Y != 1)).any(axis=1) | (Y.sum(axis=1) != 1))[0])
        raise ValueError(f"{os.fspath(path)}: row {row + 1} names no one class: its targets are {list(Y[row])}")
    return X, _labels(names)[chosen], names


def _input(path):
    if path is None:
        return "", b""
    with open(path, "rb") as f:
        return os.fspath(path), f.read()


def replay(record, network, data, validation_file=None, test_file=None, threads=None):
    """Trains the run of a record (a file corvalith-cli train --record or
    save_run wrote) again from the files it read, as corvalith-cli replay
    does: True when it gives the same network, bit for bit. A file that is
    not the one the run read raises ValueError, saying which."""
    with open(record, "r", encoding="utf-8") as f:
        text = f.read()
    return _replay(text, os.fspath(record), *_input(network), *_input(data), *_input(validation_file),
                   *_input(test_file), -1 if threads is None else int(threads))
