#!/usr/bin/python3
"""predict on 100,000 rows of 64 inputs: corvalith.MLPRegressor beside
scikit-learn's MLPRegressor, both with one hidden layer of 100 tanh neurons,
each fitted briefly on 2,000 of the rows first.
    PYTHONPATH=build/python /usr/bin/python3 bench/python-predict.py"""

import time

import numpy as np
from sklearn.neural_network import MLPRegressor as SklearnRegressor

import corvalith


def best_of(runs, predict, X):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        predict(X)
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    rng = np.random.RandomState(0)
    X = rng.randn(100_000, 64)
    y = np.tanh(X[:, :8]).sum(axis=1) + 0.1 * rng.randn(len(X))
    ours = corvalith.MLPRegressor(hidden_layer_sizes=(100,), max_iter=5, random_state=1).fit(X[:2000], y[:2000])
    theirs = SklearnRegressor(hidden_layer_sizes=(100,), activation="tanh", max_iter=5,
                              random_state=1).fit(X[:2000], y[:2000])
    for name, estimator in (("corvalith", ours), ("scikit-learn", theirs)):
        seconds = best_of(3, estimator.predict, X)
        print(f"{name:>12}: predict on 100,000 x 64 in {seconds:.3f} s ({len(X) / seconds:,.0f} rows/s)")


if __name__ == "__main__":
    main()
