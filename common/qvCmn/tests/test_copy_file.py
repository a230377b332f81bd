import os
import stat

import pytest

COPIED, FAILED = 0, -250


@pytest.fixture
def drive_c(tmp_path, monkeypatch):
    """Drive C: as a temporary folder."""
    (tmp_path / "C" / "data").mkdir(parents=True)
    monkeypatch.setenv("TAVIK_DRIVES", str(tmp_path))
    return tmp_path / "C"


def test_copy_between_drive_paths(qvcmn, drive_c):
    (drive_c / "data" / "a.dat").write_bytes(bytes(range(256)) * 100)
    os.chmod(drive_c / "data" / "a.dat", 0o640)
    assert qvcmn.CopyFile(b"C:\\data\\a.dat", b"c:/DATA/b.dat", 1) == COPIED
    assert (drive_c / "data" / "b.dat").read_bytes() == bytes(range(256)) * 100
    assert stat.S_IMODE(os.stat(drive_c / "data" / "b.dat").st_mode) == 0o640


def test_existing_target(qvcmn, drive_c):
    (drive_c / "a.txt").write_bytes(b"new")
    (drive_c / "b.txt").write_bytes(b"old")
    assert qvcmn.CopyFile(b"C:\\a.txt", b"C:\\b.txt", 1) == FAILED
    assert (drive_c / "b.txt").read_bytes() == b"old"
    assert qvcmn.CopyFile(b"C:\\a.txt", b"C:\\b.txt", 0) == COPIED
    assert (drive_c / "b.txt").read_bytes() == b"new"
    assert sorted(p.name for p in drive_c.iterdir()) == ["a.txt", "b.txt", "data"]


@pytest.mark.parametrize("source,target", [
    (b"C:\\missing.txt", b"C:\\b.txt"),
    (b"C:\\a.txt", b"C:\\nofolder\\b.txt"),
    (b"D:\\a.txt", b"C:\\b.txt"),         # no such drive
    (b"C:\\a.txt", b"C:\\..\\escape.txt"),  # would leave the drive
    (b"/etc/hostname", b"C:\\b.txt"),     # not a drive path
    (None, b"C:\\b.txt"),
])
def test_failures(qvcmn, drive_c, source, target):
    (drive_c / "a.txt").write_bytes(b"x")
    assert qvcmn.CopyFile(source, target, 0) == FAILED
    assert not (drive_c / "b.txt").exists()
    assert not (drive_c.parent / "escape.txt").exists()
