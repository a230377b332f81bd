import pytest


@pytest.mark.parametrize("path,expected", [
    ("C:\\data\\x.vec", "C:\\data\\x.vec"),
    ("\\data\\x.vec", "\\data\\x.vec"),
    ("x.vec", "C:\\a\\b\\x.vec"),
    ("..\\..\\t\\y.iqt", "C:\\t\\y.iqt"),
    ("../t/y.iqt", "C:\\a\\t\\y.iqt"),
])
def test_paths_of_a_program_at_c_a_b_c(files, drives, path, expected):
    program = drives / "C" / "a" / "b" / "c"
    program.mkdir(parents=True)
    files.set_executable(str(program / "prog.exe"))
    assert files.absolute(path) == (0, expected)


@pytest.mark.parametrize("path", ["..\\..\\..\\x", "x" * 260])
def test_refused_paths(files, drives, path):
    (drives / "C" / "a" / "b" / "c").mkdir(parents=True)
    files.set_executable(str(drives / "C" / "a" / "b" / "c" / "prog.exe"))
    assert files.absolute(path)[0] == 8005


def test_program_outside_the_drives(files, drives, tmp_path):
    files.set_executable(str(tmp_path / "elsewhere" / "bin" / "prog"))
    assert files.absolute("x.vec")[0] == 8005
    assert files.absolute("C:\\x.vec") == (0, "C:\\x.vec")
