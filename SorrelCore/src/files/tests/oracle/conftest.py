import ctypes
import os
import sys

import numpy
import pytest

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))

REAL32, REAL64, CPLX32, CPLX64 = range(4)
P = ctypes.c_void_p


def ptr(array):
    return array.ctypes.data_as(P)


class Files:
    """The C interface of the file classes, taking NumPy arrays and str paths."""

    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelFilesOracle.so"))

    @staticmethod
    def _flat(kind, values):
        values = numpy.asarray(values)
        if kind in (CPLX32, CPLX64):
            flat = numpy.empty(2 * len(values))
            flat[0::2], flat[1::2] = values.real, values.imag
            return flat
        return numpy.ascontiguousarray(values, numpy.float64)

    @staticmethod
    def _values(kind, flat, n):
        return flat[0:2 * n:2] + 1j * flat[1:2 * n:2] if kind in (CPLX32, CPLX64) else flat[:n].copy()

    def set_executable(self, path):
        self.lib.files_set_executable(path.encode() if path else None)

    def store(self, kind, values, path, aux=None):
        flat = self._flat(kind, values)
        aux_arr = None if aux is None else numpy.asarray(aux, numpy.float32)
        return self.lib.files_store(kind, ptr(flat), len(values), str(path).encode(),
                                    None if aux_arr is None else ptr(aux_arr))

    def load(self, kind, path, before=0, room=4096):
        out = numpy.zeros(2 * max(room, before))
        n, capacity = ctypes.c_int(), ctypes.c_int()
        code = self.lib.files_load(kind, str(path).encode(), before, ptr(out), ctypes.byref(n), ctypes.byref(capacity))
        return code, self._values(kind, out, n.value), capacity.value

    def load_slice(self, path, start, count):
        out = numpy.zeros(2 * max(count, 3) + 2)
        n = ctypes.c_int()
        code = self.lib.files_load_slice(str(path).encode(), start, count, ptr(out), ctypes.byref(n))
        return code, self._values(CPLX32, out, n.value)

    def load_header(self, path):
        count, size = ctypes.c_int(-5), ctypes.c_int()
        aux = numpy.zeros(3, numpy.float32)
        code = self.lib.files_load_header(str(path).encode(), ctypes.byref(count), ptr(aux), ctypes.byref(size))
        return code, count.value, aux, size.value

    def mat_write(self, path, values, text="hello", close=True):
        flat = numpy.ascontiguousarray(values, numpy.float64)
        return self.lib.files_mat_write(str(path).encode(), ptr(flat), len(flat), text.encode(), int(close))

    def mat_read(self, path):
        return self.lib.files_mat_read(str(path).encode())

    def vsa_write(self, path, center, rate, samples):
        flat = self._flat(CPLX32, samples)
        return self.lib.files_vsa_write(str(path).encode(), ctypes.c_double(center), ctypes.c_double(rate),
                                        ptr(flat), len(samples))

    def absolute(self, path):
        out = ctypes.create_string_buffer(1024)
        code = self.lib.files_absolute(path.encode(), out, len(out))
        return code, out.value.decode()

    def iqt_fields(self, path):
        ints, doubles = numpy.zeros(10, numpy.int32), numpy.zeros(7)
        code = self.lib.files_iqt_fields(str(path).encode(), ptr(ints), ptr(doubles))
        names_i = ("FFTPoints", "Bins", "ValidFrames", "MultiFrames", "BlockSize", "FirstBlockSize", "NofBlocks",
                   "DataOffset", "SamplesInBlock", "SamplesInFile")
        names_d = ("CenterFrequency", "Span", "MaxInputLevel", "UnitPeriod", "FrameLength", "ScalingFactor",
                   "SamplingFrequency")
        fields = dict(zip(names_i, ints.tolist()))
        fields.update(zip(names_d, doubles.tolist()))
        return code, fields

    def iqt_header(self, path, name):
        value = ctypes.create_string_buffer(b"x" * 80)
        code = self.lib.files_iqt_header(str(path).encode(), name.encode(), value)
        return code, value.value.decode()

    def iqt_get(self, path, method, start, count, room=None):
        room = room or max(count, 1) * 1024 + 16
        out = numpy.zeros(2 * room)
        headers = numpy.zeros(24 * max(count, 1), numpy.uint8)
        n = ctypes.c_int(0)
        code = self.lib.files_iqt_get(str(path).encode(), method, start, count, ptr(out), ctypes.byref(n),
                                      ptr(headers))
        if method == 2:
            return code, out[:n.value].copy(), out[n.value:2 * n.value].copy(), headers
        return code, self._values(CPLX32, out, n.value), headers

    def iqt_read_block(self, path, start, count, wide=False):
        out = numpy.zeros(2 * max(count, 1) + 2)
        result = self.lib.files_iqt_read_block(str(path).encode(), int(wide), start, count, ptr(out))
        return result, self._values(CPLX32, out, max(result, 0))

    def iqt_flatness(self, path, kind):
        amplitude, phase = numpy.zeros(1024), numpy.zeros(1024)
        n = ctypes.c_int(0)
        code = self.lib.files_iqt_flatness(str(path).encode(), kind, ptr(amplitude), ptr(phase), ctypes.byref(n))
        return code, amplitude[:n.value], phase[:n.value]

    def iqt_copy(self, path):
        value = ctypes.create_string_buffer(80)
        code = self.lib.files_iqt_copy(str(path).encode(), value)
        return code, value.value.decode()

    def self_tests(self):
        return self.lib.files_self_tests()


@pytest.fixture(scope="session")
def files():
    return Files()


@pytest.fixture
def drives(tmp_path, monkeypatch, files):
    """Drive roots in a temporary folder: drive C exists."""
    root = tmp_path / "drives"
    (root / "C").mkdir(parents=True)
    monkeypatch.setenv("TAVIK_DRIVES", str(root))
    yield root
    files.set_executable(None)
