"""The fast Walsh-Hadamard transform against products with
scipy.linalg.hadamard, and the generator's code layout of a 1xEV-DO half slot."""

import os
import sys

import numpy as np
import pytest
import scipy.linalg

from conftest import ptr

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))
import evdo_forward  # noqa: E402


@pytest.mark.parametrize("block, count, stages", [(32, 25, 5), (32, 25, 4), (64, 2, 6), (16, 3, 0), (1, 4, 0)])
def test_walsh_transform_is_the_hadamard_product(cdma, block, count, stages):
    rng = np.random.default_rng(block + count + stages)
    x = rng.standard_normal((count, block)) + 1j * rng.standard_normal((count, block))
    re, im = x.real.copy().ravel(), x.imag.copy().ravel()
    assert cdma.probeWalshTransform(ptr(re), ptr(im), block, count, stages) == 0
    sub = 1 << stages
    h = scipy.linalg.hadamard(sub)
    expected = (x.reshape(count, block // sub, sub) @ h.T).reshape(count, block)
    np.testing.assert_allclose(re + 1j * im, expected.ravel(), atol=1e-12)


@pytest.mark.parametrize("block, count, stages", [(24, 1, 3), (0, 1, 0), (32, -1, 5), (32, 1, 6), (32, 1, -1)])
def test_walsh_transform_refuses_bad_shapes(cdma, block, count, stages):
    re = np.arange(64.0)
    im = -re
    assert cdma.probeWalshTransform(ptr(re), ptr(im), block, count, stages) == -1
    np.testing.assert_array_equal(re, np.arange(64.0))
    np.testing.assert_array_equal(im, -np.arange(64.0))


def test_generator_walsh_codes_despread_the_generated_half_slot():
    # The generator's own layout: despreading a half slot by the PN and the
    # Walsh codes gives back the symbols it put in.
    slot = evdo_forward.HalfSlot(preamble=(4, 7), modulation="16QAM", ra_bit=1, rpc={5: 0, 10: 1})
    pn = evdo_forward.pn_chips(1000, 1024)
    chips = slot.chips() * pn / np.sqrt(2)
    despread = chips * np.conj(pn) / np.sqrt(2)
    pilot = despread[464:560]
    np.testing.assert_allclose(pilot, 1.0, atol=1e-12)
    data = despread[evdo_forward.data_chip_positions()]
    w32 = evdo_forward.walsh(32)
    preamble = data[:128].reshape(4, 32) @ w32.T / 32
    np.testing.assert_allclose(preamble[:, 3], -1.0, atol=1e-12)  # MAC index 7: code 3, negative
    w16 = evdo_forward.walsh(16)
    symbols = data[128:].reshape(-1, 16) @ w16.T / 16
    np.testing.assert_allclose(symbols.T * 4, slot.data_points, atol=1e-12)
    mac = np.concatenate([despread[400:464], despread[560:624]]).reshape(2, 64) @ evdo_forward.walsh(64).T / 64
    np.testing.assert_allclose(mac[:, 2].real, -0.25, atol=1e-12)  # RA bit 1 on code 2, I
    np.testing.assert_allclose(mac[:, 34].imag, 0.25, atol=1e-12)  # MAC index 5: code 34, Q, bit 0
    np.testing.assert_allclose(mac[:, 5].real, -0.25, atol=1e-12)  # MAC index 10: code 5, I, bit 1
