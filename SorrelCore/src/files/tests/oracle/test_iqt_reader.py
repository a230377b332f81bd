import math

import numpy
import pytest

import make_iqt

EXAMPLE = "FFTPoints=1024 BlockSize=10 ValidFrames=25"


def plain_frames(count, seed=0, marks=()):
    rng = numpy.random.default_rng(seed)
    return [(make_iqt.record(marks), rng.integers(-3000, 3000, 1024).astype(numpy.int16),
             rng.integers(-3000, 3000, 1024).astype(numpy.int16)) for _ in range(count)]


def write(path, header, frames, correction=None, digits=4):
    path.write_bytes(make_iqt.build(header, frames, correction, digits))
    return path


@pytest.fixture
def example(tmp_path):
    return write(tmp_path / "ex.iqt", EXAMPLE, plain_frames(25))


def test_the_example_header(files, example):
    assert len(EXAMPLE) == 42
    assert example.read_bytes()[:5] == b"40042"
    code, f = files.iqt_fields(example)
    assert code == 0
    assert (f["DataOffset"], f["FFTPoints"], f["NofBlocks"], f["FirstBlockSize"], f["MultiFrames"]) == (47, 1024, 3, 5, 1)
    assert f["Bins"] == 0 and f["CenterFrequency"] == 0 and f["Span"] == 0 and f["MaxInputLevel"] == 0
    assert f["ScalingFactor"] == pytest.approx(math.sqrt(0.1), rel=1e-15)


def test_values_with_unit_letters_and_scaling(files, tmp_path):
    header = ("FFTPoints=512\nBlockSize=4\nValidFrames=2 Bins 401\r\nCenterFrequency=2.1175G Span=5M "
              "UnitPeriod=160u FrameLength=3.2m MaxInputLevel=-20 LevelOffset=3 GainOffset=-1.5 Extra")
    path = write(tmp_path / "u.iqt", header, plain_frames(2))
    code, f = files.iqt_fields(path)
    assert code == 0
    assert f["CenterFrequency"] == pytest.approx(2.1175e9) and f["Span"] == 5e6
    assert f["UnitPeriod"] == pytest.approx(1.6e-4) and f["FrameLength"] == pytest.approx(3.2e-3)
    assert f["MaxInputLevel"] == -20 and f["Bins"] == 401
    assert f["ScalingFactor"] == pytest.approx(math.sqrt(0.1 * 10 ** (-18.5 / 10)))
    assert f["SamplingFrequency"] == pytest.approx(512 / 3.2e-3)
    assert (f["SamplesInBlock"], f["SamplesInFile"], f["NofBlocks"], f["FirstBlockSize"]) == (2048, 1024, 1, 2)
    assert files.iqt_header(path, "Extra") == (1, "")  # odd token count: last value empty
    assert files.iqt_header(path, "Span") == (1, "5M")
    assert files.iqt_header(path, "fftpoints") == (0, "")  # names match with case


def test_samples_are_scaled_i_and_q(files, tmp_path):
    frames = plain_frames(3, seed=4)
    header = EXAMPLE.replace("25", "3") + " MaxInputLevel=10 IOffset=2.5 QOffset=-1"
    path = write(tmp_path / "s.iqt", header, frames)
    sf = math.sqrt(0.1 * 10 ** (10 / 10))
    code, out, headers = files.iqt_get(path, 0, 1, 2)
    assert code == 0 and len(out) == 2048
    i = numpy.concatenate([frames[1][1], frames[2][1]]).astype(float)
    q = numpy.concatenate([frames[1][2], frames[2][2]]).astype(float)
    numpy.testing.assert_allclose(out, (i - 2.5) * sf + 1j * (q + 1) * sf, rtol=1e-6)

    code, first, second, _ = files.iqt_get(path, 2, 0, 3)
    assert code == 0
    numpy.testing.assert_array_equal(first, numpy.concatenate([f[1] for f in frames]))
    numpy.testing.assert_array_equal(second, numpy.concatenate([f[2] for f in frames]))


def test_amplitude_phase_frames_come_out_polar(files, tmp_path):
    frames = plain_frames(2, seed=5)
    frames[1] = (make_iqt.record(make_iqt.AMPLITUDE_PHASE),) + frames[1][1:]
    path = write(tmp_path / "ap.iqt", EXAMPLE.replace("25", "2"), frames)
    code, out, headers = files.iqt_get(path, 0, 0, 2)
    assert code == 0
    sf = math.sqrt(0.1)
    z0 = (frames[0][1] + 1j * frames[0][2].astype(float)) * sf
    z1 = (frames[1][1] + 1j * frames[1][2].astype(float)) * sf
    numpy.testing.assert_allclose(out[:1024], z0, rtol=1e-6)  # an unmarked frame stays as it is
    numpy.testing.assert_allclose(out[1024:].real, numpy.abs(z1), rtol=1e-5)
    numpy.testing.assert_allclose(out[1024:].imag, numpy.angle(z1), atol=1e-5)
    assert headers[24 + 2:24 + 6].tolist() == [255] * 4  # the record copied out


@pytest.mark.parametrize("marks", [make_iqt.PLAIN_IQ, make_iqt.AMPLITUDE_PHASE, ()])
def test_get_iq_data2_chooses_by_the_last_frame(files, tmp_path, marks):
    frames = plain_frames(2, seed=6)
    frames[1] = (make_iqt.record(marks),) + frames[1][1:]
    path = write(tmp_path / "m.iqt", EXAMPLE.replace("25", "2") + " IOffset=1 QOffset=2", frames)
    code, out, _ = files.iqt_get(path, 1, 0, 2)
    i = numpy.concatenate([f[1] for f in frames]).astype(float)
    q = numpy.concatenate([f[2] for f in frames]).astype(float)
    sf = math.sqrt(0.1)
    if marks == make_iqt.PLAIN_IQ:
        assert code == 0
        numpy.testing.assert_allclose(out, (i - 1) * sf + 1j * (q - 2) * sf, rtol=1e-6)
    elif marks == make_iqt.AMPLITUDE_PHASE:
        assert code == 0
        expected = (i * numpy.cos(q) + 1) * sf + 1j * (i * numpy.sin(q) + 2) * sf
        numpy.testing.assert_allclose(out, expected, rtol=1e-4, atol=1e-3)
    else:
        assert code == 8024 and len(out) == 0


def test_read_iq_data_slices_across_frames(files, example):
    code, everything, _ = files.iqt_get(example, 0, 0, 25)
    assert code == 0
    for wide_method in (3, 4):
        code, out, _ = files.iqt_get(example, wide_method, 1000, 100)
        assert code == 0
        numpy.testing.assert_allclose(out, everything[1000:1100], rtol=1e-6)
    assert files.iqt_get(example, 3, 25 * 1024 - 10, 11)[0] == 8005  # beyond the valid frames


def test_block_limited_read(files, tmp_path):
    path = tmp_path / "self.iqt"
    path.write_bytes(make_iqt.self_test_record())
    n, out = files.iqt_read_block(path, 100, 128000)
    assert n == 127900
    i, q = make_iqt.self_test_samples(0)
    numpy.testing.assert_allclose(out[:10], (i[100:110] + 1j * q[100:110].astype(float)) * math.sqrt(1e-3), rtol=1e-5)
    assert files.iqt_read_block(path, 100, 50, wide=True)[0] == 50
    assert files.iqt_read_block(path, 125 * 1024, 10)[0] == 0


def test_a_file_cut_inside_the_frames_is_refused(files, tmp_path):
    data = make_iqt.build("FFTPoints=1024 BlockSize=3 ValidFrames=3", plain_frames(3))
    path = tmp_path / "short.iqt"
    path.write_bytes(data[:-100])
    assert files.iqt_fields(path)[0] == 8025


def test_correction_table(files, tmp_path):
    amplitude = numpy.full(1024, 256, numpy.int16)
    phase = numpy.full(1024, 512, numpy.int16)
    amplitude[3], phase[3] = -64, 13
    path = write(tmp_path / "c.iqt", EXAMPLE.replace("25", "1"), plain_frames(1), (amplitude, phase))
    for kind in (0, 1, 3):
        code, a, p = files.iqt_flatness(path, kind)
        assert code == 0 and len(a) == 1024
        assert (a[0], p[0], a[3], p[3]) == (2.0, -4.0, -0.5, -13 / 128)
    code, a, p = files.iqt_flatness(path, 2)
    assert (a[0], p[0]) == (256, 512)
    assert files.iqt_flatness(path, 4)[0] == 8005  # one vector for both parts
    missing = write(tmp_path / "nc.iqt", EXAMPLE.replace("25", "1"), plain_frames(1))
    assert files.iqt_flatness(missing, 0)[0] == 8024  # no correction frame: a short read


@pytest.mark.parametrize("name,data,expected", [
    ("missing file", None, 8024),
    ("empty file", b"", 8024),
    ("no digit", b"x0042" + EXAMPLE.encode(), 8025),
    ("zero digits", b"0" + EXAMPLE.encode(), 8025),
    ("length not a number", b"4004x" + EXAMPLE.encode(), 8025),
    ("length beyond the file", b"49999" + EXAMPLE.encode(), 8025),
    ("cut in the length", b"400", 8024),
    ("no FFTPoints", make_iqt.build("BlockSize=1 ValidFrames=0", []), 8025),
    ("FFTPoints above 1024", make_iqt.build("FFTPoints=2048 BlockSize=1 ValidFrames=0", []), 8025),
    ("no BlockSize", make_iqt.build("FFTPoints=1024 ValidFrames=0", []), 8025),
    ("negative ValidFrames", make_iqt.build("FFTPoints=1024 BlockSize=1 ValidFrames=-3", []), 8025),
    ("frames beyond the file", make_iqt.build("FFTPoints=1024 BlockSize=1 ValidFrames=2", plain_frames(1)), 8025),
    ("101 tokens", make_iqt.build("FFTPoints=1024 BlockSize=1 " + "k=v " * 48 + "x", []), 8025),
    ("a 60-character token", make_iqt.build("FFTPoints=1024 BlockSize=1 Note=" + "v" * 60, []), 8025),
    ("a 41-character name", make_iqt.build("FFTPoints=1024 BlockSize=1 " + "n" * 41 + "=1", []), 8025),
])
def test_hostile_files_are_refused(files, tmp_path, name, data, expected):
    path = tmp_path / "h.iqt"
    if data is not None:
        path.write_bytes(data)
    assert files.iqt_fields(path)[0] == expected, name


def test_limits_that_still_parse(files, tmp_path):
    ok = make_iqt.build("FFTPoints=1024 BlockSize=1 " + "k=v " * 48, [])  # 100 tokens
    path = tmp_path / "ok.iqt"
    path.write_bytes(ok)
    assert files.iqt_fields(path)[0] == 0
    path.write_bytes(make_iqt.build("FFTPoints=1024 BlockSize=1 Note=" + "v" * 59, []))
    assert files.iqt_header(path, "Note") == (1, "v" * 59)


def test_requests_outside_the_valid_frames(files, example):
    for start, count in ((-1, 1), (24, 2), (0, -1)):
        assert files.iqt_get(example, 0, start, count)[0] == 8005, (start, count)
    assert files.iqt_get(example, 0, 24, 1)[0] == 0


def test_a_copy_owns_its_table(files, example):
    assert files.iqt_copy(example) == (0, "1024")


def test_self_tests_with_the_generated_record(files, drives):
    data = drives / "C" / "w" / "src" / "infra" / "testdata"
    data.mkdir(parents=True)
    make_iqt.main(["make_iqt.py", str(data)])
    program = drives / "C" / "w" / "x" / "y" / "bin"
    program.mkdir(parents=True)
    files.set_executable(str(program / "mzr400a"))
    assert files.self_tests() == 0
    assert (drives / "C" / "w" / "x" / "y" / "test.mat").exists()
    assert (drives / "C" / "w" / "x" / "y" / "test89600.mat").exists()


def test_self_tests_fail_without_their_record(files, drives):
    (drives / "C" / "x" / "bin").mkdir(parents=True)
    files.set_executable(str(drives / "C" / "x" / "bin" / "prog"))
    assert files.self_tests() == 3  # the three reader records; the MAT files are written
