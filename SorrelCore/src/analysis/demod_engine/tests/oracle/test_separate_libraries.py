import threading

import numpy

HALVING_DB = 20 * numpy.log10(2.0)


def _block(n, seed):
    random = numpy.random.default_rng(seed)
    return random.normal(size=n) + 1j * random.normal(size=n)


def test_each_library_keeps_its_own_correction_while_the_other_is_rebuilt(oracle, second_oracle):
    # The first library halves (6.02 dB everywhere), the second passes the
    # signal through (0 dB); a correction table of constant gain is a single
    # tap, so the corrected block is the input times that gain.
    assert oracle.build_correction(numpy.full(64, HALVING_DB), numpy.zeros(64)) == 0
    assert second_oracle.build_correction(numpy.zeros(1024), numpy.zeros(1024)) == 0
    z = _block(80000, 1)

    results = []
    stop = threading.Event()

    def rebuild_the_second():
        gain = 0.0
        while not stop.is_set():
            gain = 12.0 - gain  # 12 dB and 0 dB in turn
            second_oracle.build_correction(numpy.full(512, gain), numpy.full(512, 30.0))

    other = threading.Thread(target=rebuild_the_second)
    other.start()
    try:
        for _ in range(5):
            results.append(oracle.correct(z, 5, 0)[0])
    finally:
        stop.set()
        other.join()

    for corrected in results:
        numpy.testing.assert_allclose(corrected, z / 2, atol=1e-9)
    # The second library's last table stands; the first one's never reached it.
    assert second_oracle.build_correction(numpy.zeros(64), numpy.zeros(64)) == 0
    y = _block(3000, 2)
    numpy.testing.assert_allclose(second_oracle.correct(y, 5, 0)[0], y, atol=1e-9)
    numpy.testing.assert_allclose(oracle.correct(y, 5, 0)[0], y / 2, atol=1e-9)
