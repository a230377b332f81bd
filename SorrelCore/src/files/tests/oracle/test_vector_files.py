import struct

import numpy
import pytest

from conftest import CPLX32, CPLX64, REAL32, REAL64

KINDS = [  # kind, class name, type code, element dtype
    (REAL32, "VecReal32", 103, numpy.dtype("<f4")),
    (REAL64, "VecReal64", 101, numpy.dtype("<f8")),
    (CPLX32, "VecCplx32", 102, numpy.dtype("<c8")),
    (CPLX64, "VecCplx64", 100, numpy.dtype("<c16")),
]


def values(kind, n, seed=1):
    rng = numpy.random.default_rng(seed)
    v = rng.standard_normal(n)
    if kind in (CPLX32, CPLX64):
        v = v + 1j * rng.standard_normal(n)
    return v


def python_file(code, elements, version=1, count=None):
    """A vector file written by Python: header fields, then the raw elements."""
    count = len(elements) if count is None else count
    header = bytearray(108)
    header[0:20] = b"written by python\0\0\0"
    struct.pack_into("<iiii", header, 64, 26, version, code, count)
    return bytes(header) + elements.tobytes()


@pytest.mark.parametrize("kind,name,code,dtype", KINDS)
def test_store_layout_read_by_numpy(files, tmp_path, kind, name, code, dtype):
    v = values(kind, 37)
    path = tmp_path / "v.vec"
    assert files.store(kind, v, path) == 0
    raw = path.read_bytes()
    assert len(raw) == 108 + 37 * dtype.itemsize
    assert raw[:64].rstrip(b"\0") == f"{name}, length=37".encode()
    assert struct.unpack_from("<iiii", raw, 64) == (26, 1, code, 37)
    assert struct.unpack_from("<fffiiihh", raw, 80) == (0, 0, 0, 0, 0, 0, 0, 0)
    numpy.testing.assert_array_equal(numpy.fromfile(path, dtype, offset=108), v.astype(dtype))


@pytest.mark.parametrize("kind,name,code,dtype", KINDS)
def test_python_file_loads_back(files, tmp_path, kind, name, code, dtype):
    v = values(kind, 50, seed=2).astype(dtype)
    path = tmp_path / "p.vec"
    path.write_bytes(python_file(code, v))
    rc, loaded, _ = files.load(kind, path)
    assert rc == 0
    numpy.testing.assert_array_equal(loaded, v)


@pytest.mark.parametrize("kind,name,code,dtype", KINDS)
def test_empty_vector_is_exactly_a_header(files, tmp_path, kind, name, code, dtype):
    path = tmp_path / "e.vec"
    assert files.store(kind, [], path) == 0
    assert path.stat().st_size == 108
    rc, loaded, _ = files.load(kind, path, before=5)
    assert rc == 0 and len(loaded) == 0


def test_load_keeps_a_larger_block(files, tmp_path):
    path = tmp_path / "k.vec"
    files.store(REAL64, numpy.arange(10.0), path)
    rc, loaded, capacity = files.load(REAL64, path, before=40)
    assert rc == 0 and capacity == 40
    numpy.testing.assert_array_equal(loaded, numpy.arange(10.0))


@pytest.mark.parametrize("case,expected", [
    ("other class", 8028),
    ("version 2", 8027),
    ("count beyond the file", 8025),
    ("negative count", 8025),
    ("cut in the elements", 8025),
    ("cut in the header", 8025),
    ("missing", 8024),
])
def test_refused_files_leave_the_vector_empty(files, tmp_path, case, expected):
    real = numpy.arange(8.0)
    path = tmp_path / "bad.vec"
    if case == "other class":
        files.store(REAL32, real, path)
    elif case == "version 2":
        path.write_bytes(python_file(101, real, version=2))
    elif case == "count beyond the file":
        path.write_bytes(python_file(101, real, count=9))
    elif case == "negative count":
        path.write_bytes(python_file(101, real, count=-1))
    elif case == "cut in the elements":
        path.write_bytes(python_file(101, real)[:-3])
    elif case == "cut in the header":
        path.write_bytes(python_file(101, real)[:100])
    rc, loaded, _ = files.load(REAL64, path, before=4)
    assert rc == expected
    assert len(loaded) == 0


def test_store_into_a_missing_folder_fails_to_open(files, tmp_path):
    assert files.store(REAL32, [1.0], tmp_path / "no" / "x.vec") == 8024


def test_three_header_values_and_header_only_load(files, tmp_path):
    path = tmp_path / "aux.vec"
    v = values(CPLX32, 12)
    assert files.store(CPLX32, v, path, aux=[1.5, -2.25, 1e9]) == 0
    assert struct.unpack_from("<fff", path.read_bytes(), 80) == (1.5, -2.25, 1e9)
    rc, count, aux, size = files.load_header(path)
    assert rc == 0 and count == 12 and size == 2  # the vector is not touched
    numpy.testing.assert_array_equal(aux, numpy.float32([1.5, -2.25, 1e9]))

    files.store(REAL32, [1.0], path)
    assert files.load_header(path)[0] == 8028


def test_slice_load(files, tmp_path):
    path = tmp_path / "s.vec"
    v = values(CPLX32, 100).astype(numpy.complex64)
    files.store(CPLX32, v, path)
    rc, last = files.load_slice(path, 90, 10)
    assert rc == 0
    numpy.testing.assert_array_equal(last, v[90:])
    for start, count in ((95, 10), (-1, 5), (0, -1)):
        rc, got = files.load_slice(path, start, count)
        assert rc == 8025 and len(got) == 0, (start, count)


def test_drive_paths_map_below_the_drive_root(files, drives):
    (drives / "C" / "Vec").mkdir()
    assert files.store(REAL64, [1.0, 2.0], "C:\\vec\\d.vec") == 0  # existing folder matched without case
    assert (drives / "C" / "Vec" / "d.vec").stat().st_size == 108 + 16
    rc, loaded, _ = files.load(REAL64, "c:/VEC/d.vec")
    assert rc == 0 and list(loaded) == [1.0, 2.0]
    assert files.store(REAL64, [1.0], "Q:\\x.vec") == 8024  # no such drive
    assert files.store(REAL64, [1.0], "C:\\..\\x.vec") == 8024  # above the root
