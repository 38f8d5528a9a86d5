"""The GIL is let go while training: fits side by side give what fits one
after another give."""

import sys
import threading

import numpy as np
import pytest

import corvalith


def fit(X, y, seed):
    return corvalith.MLPRegressor(hidden_layer_sizes=(16,), random_state=seed, max_iter=50, threads=1).fit(X, y)


def test_two_threads_fitting_side_by_side_give_the_networks_of_one_after_another(table):
    X, y = table
    X = np.tile(X, (20, 1))
    y = np.tile(y, 20)
    alone = [fit(X, y, seed).network_.to_bytes() for seed in (1, 2)]
    side_by_side = [None, None]

    def work(k):
        side_by_side[k] = fit(X, y, k + 1).network_.to_bytes()

    threads = [threading.Thread(target=work, args=(k,)) for k in (0, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert side_by_side == alone
    assert alone[0] != alone[1]


def test_predict_gives_the_same_bits_on_every_thread_count(table):
    X, y = table
    est = corvalith.MLPRegressor(hidden_layer_sizes=(8,), random_state=2, max_iter=20).fit(X, y)
    rows = np.random.RandomState(4).uniform(-3, 3, size=(10_001, 3))
    one = est.network_.predict(rows, threads=1)
    for threads in (0, 2, 3, 7):
        assert est.network_.predict(rows, threads=threads).tobytes() == one.tobytes()
    assert one[:60].tobytes() == est.network_.predict(rows[:60], threads=1).tobytes()


@pytest.mark.parametrize("work", ["fit", "predict"])
def test_another_thread_runs_while_the_engine_computes(work, table):
    """With a switch interval longer than the test, the waiting main thread gets
    the GIL back only when the worker gives it up: inside the engine if the
    module lets it go, or once the work is done if not."""
    X, y = np.tile(table[0], (50, 1)), np.tile(table[1], 50)
    est = corvalith.MLPRegressor(hidden_layer_sizes=(16,), random_state=1, max_iter=200, threads=1)
    # Work long enough for a loaded machine to wake the main thread.
    rows = np.random.RandomState(3).uniform(-2, 2, size=(300_000, 3))
    if work == "predict":
        est.fit(X, y)
    started, done = threading.Event(), []

    def worker():
        started.set()
        est.fit(X, y) if work == "fit" else est.network_.predict(rows, threads=1)
        done.append(True)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        started.wait()
        done_when_main_ran = bool(done)
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert not done_when_main_ran
