#!/usr/bin/python3
"""predict on 100,000 rows of 64 inputs: corvalith.MLPRegressor beside
scikit-learn's MLPRegressor, both with one hidden layer of 100 tanh neurons,
each fitted briefly on 2,000 of the rows first, timed in one run side by
side, best of five rounds, on every core (scikit-learn's BLAS as it comes).
    PYTHONPATH=build/python /usr/bin/python3 bench/python-predict.py"""

import os
import time

import numpy as np
from sklearn.neural_network import MLPRegressor as SklearnRegressor

import corvalith


def best_times(rounds, estimators, X):
    # Rounds take the two in turn, so a machine busy with other work slows
    # both alike.
    best = {name: float("inf") for name in estimators}
    for _ in range(rounds):
        for name, estimator in estimators.items():
            start = time.perf_counter()
            estimator.predict(X)
            best[name] = min(best[name], time.perf_counter() - start)
    return best


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown CPU"


def main():
    print(f"{cpu_model()}, {os.cpu_count()} cores")
    rng = np.random.RandomState(0)
    X = rng.randn(100_000, 64)
    y = np.tanh(X[:, :8]).sum(axis=1) + 0.1 * rng.randn(len(X))
    ours = corvalith.MLPRegressor(hidden_layer_sizes=(100,), max_iter=5, random_state=1).fit(X[:2000], y[:2000])
    theirs = SklearnRegressor(hidden_layer_sizes=(100,), activation="tanh", max_iter=5,
                              random_state=1).fit(X[:2000], y[:2000])
    seconds = best_times(5, {"corvalith": ours, "scikit-learn": theirs}, X)
    for name, best in seconds.items():
        print(f"{name:>12}: predict on 100,000 x 64 in {best:.3f} s ({len(X) / best:,.0f} rows/s)")
    print(f"scikit-learn's time / ours: {seconds['scikit-learn'] / seconds['corvalith']:.2f}")


if __name__ == "__main__":
    main()
