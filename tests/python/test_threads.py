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
