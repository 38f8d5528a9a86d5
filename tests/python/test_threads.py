"""The GIL is let go while training: fits side by side give what fits one
after another give."""

import threading

import numpy as np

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
