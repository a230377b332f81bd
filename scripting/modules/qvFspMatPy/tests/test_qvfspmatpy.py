"""qvFspMatPy as the scripts see it: file kinds, the CSV and MAT records read
back by Python's csv module and SciPy, the flatness correction, failures and
the interpreter released while a record is written."""

import csv
import os
import re
import subprocess
import sys
import threading

import numpy as np
import pytest
import scipy.io

import qvFspMatPy as fm


def record(n, seed=1):
    rng = np.random.default_rng(seed)
    return rng.normal(size=n), rng.normal(size=n)


def flat(n=256):
    return np.zeros(n), np.zeros(n)


def write(path, i, q, n=None, table=None, center=1e9, fs=25e6, bw=20e6):
    a, p = flat() if table is None else table
    return fm.WriteFileCsvMatKTV(center, fs, bw, i, q, len(i) if n is None else n, a, p, len(a), str(path))


def test_method_and_error_class():
    assert [n for n in fm.__dict__ if not n.startswith("__") and n != "error"] == ["WriteFileCsvMatKTV"]
    assert fm.error.__module__ + "." + fm.error.__name__ == "qvFspMat.error"
    assert fm.WriteFileCsvMatKTV.__doc__.startswith("int WriteFileCsvMatKTV( \tdouble centerFreq")


@pytest.mark.parametrize("name", ["rec.CSV", "rec.Csv", "rec.csv"])
def test_csv_in_any_case(tmp_path, name):
    i, q = record(10)
    assert write(tmp_path / name, i.copy(), q.copy()) == 0
    assert (tmp_path / name).read_text().startswith("SamplingFrequency,25000000\n")


@pytest.mark.parametrize("name", ["rec.txt", "rec.cs", "csv", "rec.mat.bak"])
def test_other_kinds_return_minus_3_untouched(tmp_path, name):
    i, q = record(300)
    i0, q0 = i.copy(), q.copy()
    table = (np.full(256, 3.0), np.full(256, 10.0))
    assert write(tmp_path / name, i, q, table=table) == -3
    assert np.array_equal(i, i0) and np.array_equal(q, q0)
    assert list(tmp_path.iterdir()) == []


def test_refused_flatness_length(tmp_path):
    i, q = record(100)
    assert write(tmp_path / "r.csv", i, q, table=flat(32)) == -1
    assert not (tmp_path / "r.csv").exists()


def test_flat_table_keeps_samples_and_csv_reads_back(tmp_path):
    i, q = record(3000)
    i0, q0 = i.copy(), q.copy()
    path = tmp_path / "r.csv"
    assert write(path, i, q, center=123456789.4, fs=25e6, bw=2e7) == 0
    np.testing.assert_allclose(i, i0, atol=1e-12)
    np.testing.assert_allclose(q, q0, atol=1e-12)
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    assert rows[0] == ["SamplingFrequency", "25000000"]
    assert rows[1] == ["NumberSamples", "3000"]
    assert rows[2][0] == "DateTime"
    assert rows[3] == ["Frequency", "123456789"]
    assert rows[4] == ["AcquisitionBandwidth", "20000000"]
    samples = np.array(rows[5:], dtype=float)
    assert samples.shape == (3000, 2)
    np.testing.assert_allclose(samples[:, 0], i, atol=1e-15)
    np.testing.assert_allclose(samples[:, 1], q, atol=1e-15)
    assert re.fullmatch(r"-?\d+\.\d{16},-?\d+\.\d{16}", path.read_text().splitlines()[5])


def test_time_stamp_format():
    # A fresh interpreter with TZ pinned, so tzname is read for that zone.
    code = ("import numpy as np, qvFspMatPy as fm, sys;"
            "z = np.zeros(256); fm.WriteFileCsvMatKTV(1.0, 1.0, 1.0, np.zeros(0), np.zeros(0), 0, z, z, 256,"
            " sys.argv[1])")
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "t.csv")
        env = dict(os.environ, TZ="JST-9")
        subprocess.run([sys.executable, "-c", code, path], check=True, env=env)
        lines = open(path).read().splitlines()
    assert len(lines) == 5  # Datalen 0: the five header lines
    assert re.fullmatch(r"DateTime,\d{4}-\d\d-\d\dJ \d\d:\d\d:\d\d:\d{1,3}:00", lines[2])


def test_correction_applies_the_table(tmp_path):
    # A table of 6 dB and 30 degrees: every sample times 10^(-6/20) e^(-j 30 deg).
    n = 4096
    i, q = record(n, 7)
    x = i + 1j * q
    table = (np.full(256, 6.0), np.full(256, 30.0))
    assert write(tmp_path / "r.csv", i, q, table=table) == 0
    expected = x * 10 ** (-6.0 / 20) * np.exp(-1j * np.deg2rad(30.0))
    np.testing.assert_allclose(i + 1j * q, expected, atol=1e-9)


def test_mat_record_reads_back(tmp_path):
    i, q = record(1000, 4)
    path = tmp_path / "r.mat"
    assert write(path, i, q, center=2.4e9, fs=25e6) == 0
    m = scipy.io.loadmat(str(path))
    assert m["InputZoom"].dtype == np.uint8 and m["InputZoom"].shape == (1, 1) and m["InputZoom"][0, 0] == 1
    assert m["InputCenter"][0, 0] == 2.4e9
    assert m["XDelta"][0, 0] == pytest.approx(4e-8, rel=1e-15)
    y = m["Y"]
    assert y.shape == (1000, 1) and np.iscomplexobj(y)
    np.testing.assert_array_equal(y[:, 0], i + 1j * q)


@pytest.mark.parametrize("name", ["C:\\data\\rec.csv", "c:/DATA/rec.mat"])
def test_drive_paths_name_files_below_the_drive_root(tmp_path, monkeypatch, name):
    monkeypatch.setenv("TAVIK_DRIVES", str(tmp_path))
    (tmp_path / "C" / "data").mkdir(parents=True)
    i, q = record(100, 5)
    assert write(name, i, q) == 0
    assert [p.name for p in (tmp_path / "C" / "data").iterdir()] == ["rec" + name[-4:]]


@pytest.mark.parametrize("name,result", [("C:\\..\\..\\..\\tmp\\rec.csv", -2), ("Z:\\rec.mat", -1),
                                         ("C:/data/../../rec.mat", -1)])
def test_drive_paths_on_no_drive_are_refused(tmp_path, monkeypatch, name, result):
    monkeypatch.setenv("TAVIK_DRIVES", str(tmp_path / "drives"))
    (tmp_path / "drives" / "C" / "data").mkdir(parents=True)
    work = tmp_path / "work"
    work.mkdir()
    monkeypatch.chdir(work)
    i, q = record(10)
    assert write(name, i, q) == result
    assert list(work.iterdir()) == [] and not (tmp_path / "rec.mat").exists()


def test_missing_folder(tmp_path, capfd):
    i, q = record(2000)
    i0 = i.copy()
    table = (np.full(256, 6.0), np.zeros(256))
    path = tmp_path / "none" / "r.csv"
    assert write(path, i, q, table=table) == -2
    assert f"Can't open {path}\n" in capfd.readouterr().err
    # the samples were corrected before the file was tried
    np.testing.assert_allclose(i, i0 * 10 ** (-6.0 / 20), atol=1e-9)
    assert write(tmp_path / "none" / "r.mat", i, q) == -1


def test_argument_checks(tmp_path):
    i, q = record(10)
    a, p = flat()
    with pytest.raises(ValueError, match="^The array is not an expected type$"):
        fm.WriteFileCsvMatKTV(1.0, 1.0, 1.0, i[::2], q, 5, a, p, 256, str(tmp_path / "r.csv"))
    with pytest.raises(ValueError, match="^The array is not an expected type$"):
        fm.WriteFileCsvMatKTV(1.0, 1.0, 1.0, i, q.astype(">f8"), 10, a, p, 256, str(tmp_path / "r.csv"))
    readonly = i.copy()
    readonly.flags.writeable = False
    with pytest.raises(ValueError, match="^The array is not an expected type$"):
        fm.WriteFileCsvMatKTV(1.0, 1.0, 1.0, readonly, q, 10, a, p, 256, str(tmp_path / "r.csv"))
    with pytest.raises(ValueError, match="^The length of array is too short$"):
        fm.WriteFileCsvMatKTV(1.0, 1.0, 1.0, i, q, 11, a, p, 256, str(tmp_path / "r.csv"))
    with pytest.raises(ValueError, match="^The length of array is too short$"):
        fm.WriteFileCsvMatKTV(1.0, 1.0, 1.0, i, q, 10, a, p, 512, str(tmp_path / "r.csv"))
    with pytest.raises(ValueError, match="^The length of array is too short$"):
        fm.WriteFileCsvMatKTV(1.0, 1.0, 1.0, i, q, -1, a, p, 256, str(tmp_path / "r.csv"))
    assert list(tmp_path.iterdir()) == []


def test_other_threads_run_while_writing(tmp_path):
    i, q = record(400_000)
    result = []
    writer = threading.Thread(target=lambda: result.append(write(tmp_path / "big.csv", i, q)))
    ticks = 0
    writer.start()
    while writer.is_alive():
        ticks += 1
    writer.join()
    assert result == [0]
    assert ticks > 1000
