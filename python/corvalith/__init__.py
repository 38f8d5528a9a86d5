"""Corvalith's networks from Python: scikit-learn estimators over the same
engine as the program and corvalith-cli, numpy arrays in and out."""

from ._corvalith import Network, __version__, write_dataset
from ._estimators import MLPClassifier, MLPRegressor
from ._files import read_dataset, replay

__all__ = ["Network", "MLPClassifier", "MLPRegressor", "write_dataset", "read_dataset", "replay", "__version__"]
