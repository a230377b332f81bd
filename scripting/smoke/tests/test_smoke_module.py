import numpy as np
import pytest

import smokePy


def test_weighted_sum_matches_numpy():
    counts = np.arange(1, 11, dtype=np.int32)
    weights = np.linspace(0.5, 5.0, 10)
    assert smokePy.weightedSum(counts, weights) == pytest.approx(float(np.dot(counts, weights)))


@pytest.mark.parametrize("counts, weights", [
    (np.zeros(3, np.int64), np.zeros(3)),           # 64-bit integers refused
    (np.zeros(3, np.int32), np.zeros(3, np.float32)),  # single precision refused
    (np.zeros(3, np.int32), np.zeros(4)),            # length mismatch
    (np.zeros(6, np.int32)[::2], np.zeros(3)),       # not contiguous
    ([1, 2, 3], np.zeros(3)),                        # not an array
])
def test_wrong_arrays_raise_value_error(counts, weights):
    with pytest.raises(ValueError):
        smokePy.weightedSum(counts, weights)
