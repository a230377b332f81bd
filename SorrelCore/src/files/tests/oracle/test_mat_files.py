import numpy
import pytest
import scipy.io


def test_variables_read_by_scipy(files, tmp_path):
    path = tmp_path / "all.mat"
    values = numpy.array([1.0, 2.5, -3.0, 4.0, 200.0, 6.0])
    assert files.mat_write(path, values, text="text_\\ok") == 0
    mat = scipy.io.loadmat(path)
    names = sorted(k for k in mat if not k.startswith("__"))
    assert names == ["c32", "c64", "empty", "i16", "r32", "r64", "s", "txt", "u8"]  # "bad name" left out
    expected = {
        "r64": (numpy.float64, values),
        "r32": (numpy.float32, values),
        "c64": (numpy.complex128, values[0::2] + 1j * values[1::2]),
        "c32": (numpy.complex64, values[0::2] + 1j * values[1::2]),
        "u8": (numpy.uint8, values.astype(numpy.uint8)),
        "i16": (numpy.int16, values.astype(numpy.int16)),
    }
    for name, (dtype, data) in expected.items():
        assert mat[name].dtype == dtype, name
        assert mat[name].shape == (len(data), 1), name
        numpy.testing.assert_array_equal(mat[name][:, 0], data.astype(dtype))
    assert mat["empty"].shape == (0, 1) and mat["empty"].dtype == numpy.float64
    assert mat["s"].shape == (1, 1) and mat["s"][0, 0] == 1.0
    assert mat["txt"].dtype.kind == "U" and str(mat["txt"][0]) == "text_\\ok"


def test_destructor_completes_an_unclosed_file(files, tmp_path):
    path = tmp_path / "unclosed.mat"
    assert files.mat_write(path, [1.0, 2.0], close=False) == 0
    assert scipy.io.loadmat(path)["r64"].shape == (2, 1)


def test_writer_refuses_unwritable_paths(files, tmp_path, drives):
    assert files.mat_write(tmp_path / "missing" / "x.mat", [1.0, 2.0]) == 8024
    assert files.mat_write("Q:\\x.mat", [1.0, 2.0]) == 8024
    assert files.mat_write("C:\\m.mat", [1.0, 2.0]) == 0
    assert (drives / "C" / "m.mat").exists()


def test_reader_opens_and_leaves_outputs_unchanged(files, tmp_path):
    path = tmp_path / "r.mat"
    scipy.io.savemat(path, {"r64": numpy.arange(9.0), "c32": numpy.ones(3, numpy.complex64), "s": 2.0,
                            "txt": "other"})
    assert files.mat_read(path) == 0
    bogus = tmp_path / "bogus.mat"
    bogus.write_bytes(b"not a MAT file at all" * 10)
    assert files.mat_read(bogus) == 8024
    assert files.mat_read(tmp_path / "none.mat") == 8024


def test_vsa_record(files, tmp_path):
    n = numpy.arange(1000)
    samples = numpy.exp(1j * numpy.pi * n / 8)
    path = tmp_path / "vsa.mat"
    assert files.vsa_write(path, 1e9, 1e8, samples) == 0
    mat = scipy.io.loadmat(path)
    assert sorted(k for k in mat if not k.startswith("__")) == ["InputCenter", "InputZoom", "XDelta", "Y"]
    assert mat["InputZoom"].dtype == numpy.uint8 and mat["InputZoom"].tolist() == [[1]]
    assert mat["InputCenter"][0, 0] == 1e9
    assert mat["XDelta"][0, 0] == pytest.approx(1e-8, rel=1e-15)
    assert mat["Y"].dtype == numpy.complex64 and mat["Y"].shape == (1000, 1)
    numpy.testing.assert_allclose(mat["Y"][:, 0], samples, atol=1e-6)
