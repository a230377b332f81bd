"""The cosine-sum window table against SciPy's windows and the published
sidelobe levels."""

import ctypes
import os

import numpy as np
import pytest
import scipy.signal.windows as windows

from tavik_testlib import load_library

PD = ctypes.POINTER(ctypes.c_double)
I32 = ctypes.c_int32


@pytest.fixture(scope="module")
def lib():
    return load_library(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_window_table_probe.so"), {
        "probeCosineSumCount": (I32, []),
        "probeCosineSumName": (ctypes.c_char_p, [I32]),
        "probeCentredWindow": (None, [I32, I32, PD]),
        "probeEdgeWindow": (None, [I32, I32, PD]),
    })


def row_of(lib, name):
    names = [lib.probeCosineSumName(i).decode() for i in range(lib.probeCosineSumCount())]
    assert name in names
    return names.index(name)


def window(lib, layout, name, n):
    w = np.full(n, np.nan)
    getattr(lib, layout)(row_of(lib, name), n, w.ctypes.data_as(PD))
    return w


# Rows that SciPy has by name.
SCIPY = [("Hann", windows.hann), ("Hamming", windows.hamming), ("Blackman", windows.blackman),
         ("Blackman-Harris 4b", windows.blackmanharris)]


@pytest.mark.parametrize("name,reference", SCIPY)
@pytest.mark.parametrize("n", [8, 64, 1000])
def test_centred_layout_is_scipys_periodic_window(lib, name, reference, n):
    np.testing.assert_allclose(window(lib, "probeCentredWindow", name, n), reference(n, sym=False), atol=1e-12)


@pytest.mark.parametrize("name,reference", SCIPY)
@pytest.mark.parametrize("n", [2, 7, 64, 1001])
def test_edge_layout_is_scipys_symmetric_window(lib, name, reference, n):
    np.testing.assert_allclose(window(lib, "probeEdgeWindow", name, n), reference(n, sym=True), atol=1e-14)


# Highest sidelobe in dB as Harris (Proc. IEEE 66, 1978, table 1) gives it;
# his minimum 3-term window as Nuttall (IEEE Trans. ASSP 29, 1981) corrected it
# (Harris lists -67 dB).
SIDELOBES = [("Hann", -31.5), ("Hamming", -43), ("Blackman", -58), ("Blackman-Harris 3a", -61),
             ("Blackman-Harris 3b", -70.8), ("Blackman-Harris 4a", -74), ("Blackman-Harris 4b", -92)]


@pytest.mark.parametrize("name,level", SIDELOBES)
def test_highest_sidelobe_is_the_published_one(lib, name, level):
    n = 256
    w = window(lib, "probeCentredWindow", name, n)
    spectrum = np.abs(np.fft.rfft(w, 64 * n))
    db = 20 * np.log10(spectrum / spectrum[0] + 1e-300)
    # The main lobe ends at the first local minimum.
    edge = np.argmax((db[1:-1] < db[:-2]) & (db[1:-1] <= db[2:])) + 1
    assert db[edge:].max() == pytest.approx(level, abs=1.0)
