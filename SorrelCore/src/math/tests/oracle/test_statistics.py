import numpy
import pytest

from conftest import REAL32, REAL64

DTYPES = {REAL32: numpy.float32, REAL64: numpy.float64}


def cases():
    rng = numpy.random.default_rng(11)
    yield "normal", rng.standard_normal(1001) * 3 + 1
    yield "offset", rng.uniform(1e4, 1e4 + 1, 500)
    yield "ties", numpy.array([2.0, -1.0, 5.0, 5.0, -1.0, 0.5])
    yield "two", numpy.array([1.0, 2.0])


@pytest.mark.parametrize("kind", [REAL32, REAL64])
@pytest.mark.parametrize("name,values", list(cases()))
def test_statistics_match_numpy(oracle, kind, name, values):
    x = values.astype(DTYPES[kind])
    wide = x.astype(numpy.float64)
    got = oracle.real_statistics(kind, x)
    rtol = 1e-6 if kind == REAL32 else 1e-12
    assert got[0] == wide.max()
    assert got[1] == numpy.argmax(wide)
    assert got[2] == wide.min()
    assert got[3] == numpy.argmin(wide)
    assert got[4] == pytest.approx(wide.mean(), rel=rtol)
    assert got[5] == pytest.approx(wide.sum(), rel=rtol)
    assert got[6] == pytest.approx(wide.std(ddof=1), rel=10 * rtol)
    assert got[7] == pytest.approx(wide.var(ddof=1), rel=20 * rtol)
