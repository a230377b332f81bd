import zlib

import numpy
import pytest

from conftest import CPLX64, REAL32


@pytest.mark.parametrize("data", [b"", b"123456789", b"This is a test", bytes(range(256)) * 7])
def test_crc32_matches_zlib(oracle, data):
    assert oracle.crc32(data) == zlib.crc32(data)


def test_crc32_chains_like_zlib(oracle):
    data = numpy.random.default_rng(7).bytes(1000)
    crc = 0
    for start in range(0, len(data), 333):
        crc = oracle.crc32(data[start:start + 333], crc)
    assert crc == zlib.crc32(data)
    assert oracle.crc32(b"", 12345) == 12345


def test_vector_crc32_covers_the_element_bytes(oracle):
    rng = numpy.random.default_rng(3)
    real = rng.standard_normal(37).astype(numpy.float32)
    assert oracle.vector_crc32(REAL32, real) == zlib.crc32(real.tobytes())
    cplx = rng.standard_normal(5) + 1j * rng.standard_normal(5)
    assert oracle.vector_crc32(CPLX64, cplx) == zlib.crc32(cplx.astype(numpy.complex128).tobytes())
