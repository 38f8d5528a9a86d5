"""Every check scikit-learn makes of an estimator."""

from sklearn.utils.estimator_checks import parametrize_with_checks

import corvalith


@parametrize_with_checks([corvalith.MLPClassifier(), corvalith.MLPRegressor()])
def test_scikit_learn_estimator_checks(estimator, check):
    check(estimator)
