import os

import numpy as np
import pytest


@pytest.fixture
def cli():
    """The command-line program built beside the module (CTest names it)."""
    path = os.environ.get("CORVALITH_CLI")
    if not path:
        pytest.fail("CORVALITH_CLI names no corvalith-cli; CTest sets it")
    return path


@pytest.fixture
def table():
    """Sixty rows of three inputs and a target that bends, so a hidden layer matters."""
    rng = np.random.RandomState(7)
    X = rng.uniform(-2, 2, size=(60, 3))
    y = np.sin(X[:, 0]) + X[:, 1] * X[:, 2] + 0.05 * rng.randn(60)
    return X, y
