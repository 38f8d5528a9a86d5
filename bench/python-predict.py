#!/usr/bin/python3
"""predict on 100,000 rows of 64 inputs: corvalith.MLPRegressor, in its
extended arithmetic (the default) and in double (arithmetic="double", the
batch engine), beside scikit-learn's MLPRegressor, all with one hidden layer
of 100 tanh neurons, each fitted briefly on 2,000 of the rows first, timed
in one run side by side, best of five rounds by the clock and by the CPU
time of the process, on every core (scikit-learn's BLAS as it comes).
    PYTHONPATH=build/python /usr/bin/python3 bench/python-predict.py"""

import copy
import os
import time
import warnings

import numpy as np
from sklearn.exceptions import ConvergenceWarning
from sklearn.neural_network import MLPRegressor as SklearnRegressor

import corvalith


def best_times(rounds, estimators, X):
    # Rounds take them in turn, so a machine busy with other work slows all
    # alike. The CPU time counts every thread, so it shows the work besides
    # how it was spread.
    wall = {name: float("inf") for name in estimators}
    cpu = dict(wall)
    for _ in range(rounds):
        for name, estimator in estimators.items():
            start, start_cpu = time.perf_counter(), time.process_time()
            estimator.predict(X)
            wall[name] = min(wall[name], time.perf_counter() - start)
            cpu[name] = min(cpu[name], time.process_time() - start_cpu)
    return wall, cpu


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
    # Five iterations are all the timing needs; the warning that they are few says nothing here.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ConvergenceWarning)
        theirs = SklearnRegressor(hidden_layer_sizes=(100,), activation="tanh", max_iter=5,
                                  random_state=1).fit(X[:2000], y[:2000])
    # The same fitted network, predicting in the other arithmetic.
    double = copy.copy(ours).set_params(arithmetic="double")
    gap = np.abs(double.predict(X) - ours.predict(X)).max() / np.abs(ours.predict(X)).max()
    print(f"largest difference of double from extended, relative to the largest output: {gap:.1e}")
    estimators = {"extended": ours, "double": double, "scikit-learn": theirs}
    wall, cpu = best_times(5, estimators, X)
    for name in estimators:
        print(f"{name:>12}: predict on 100,000 x 64 in {wall[name]:.3f} s, {cpu[name]:.3f} s CPU "
              f"({len(X) / wall[name]:,.0f} rows/s)")
    for other, one in (("scikit-learn", "extended"), ("scikit-learn", "double"), ("extended", "double")):
        print(f"{other}'s time / {one}'s: {wall[other] / wall[one]:.2f}, CPU {cpu[other] / cpu[one]:.2f}")


if __name__ == "__main__":
    main()
