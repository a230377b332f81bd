"""Helpers the pytest folders share for loading our libraries through ctypes."""

import _ctypes
import contextlib
import ctypes
import os
import shutil


def staged_library_path(file_name):
    """The path of a library deliverable in the stage tree's measdll folder."""
    return os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll", file_name)


def load_library(path, signatures):
    """Loads a library and declares its functions.

    signatures maps each function name to (result type, [argument types]).
    """
    lib = ctypes.CDLL(path)
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    return lib


def load_fresh_copy(source, folder, signatures):
    """Loads a private copy of a library, with the state it has at load.

    ctypes (dlopen) hands out the already loaded object for a path it has
    seen, so a library with static state is copied under a path of its own
    in folder (a test's tmp_path) and loaded from there: each test then
    starts from the library's load values.
    """
    target = os.path.join(str(folder), os.path.basename(source))
    shutil.copy(source, target)
    return load_library(target, signatures)


@contextlib.contextmanager
def fresh_copy(source, folder, signatures):
    """load_fresh_copy for the length of a with-block (a fixture's yield),
    unloaded after it: a process that runs many tests then holds one copy at
    a time, not one per test, and each copy's static memory goes with it."""
    lib = load_fresh_copy(source, folder, signatures)
    try:
        yield lib
    finally:
        _ctypes.dlclose(lib._handle)


def load_build_copy(tmp_path, builds, build):
    """load_fresh_copy of one build of a library that has several (built
    from one source): builds maps a build's name to (staged file name,
    signatures). The copy is loaded from a folder of its own below tmp_path
    and knows its build (lib.build)."""
    name, signatures = builds[build]
    folder = tmp_path / build
    folder.mkdir()
    lib = load_fresh_copy(staged_library_path(name), folder, signatures)
    lib.build = build
    return lib


def drive_folder(tmp_path, monkeypatch, relative="C/temp"):
    """A folder below a drive root in tmp_path ("C/temp" is C:\\temp), the
    drive roots named through TAVIK_DRIVES: set before loading a library
    that maps drive paths when it is loaded."""
    drives = tmp_path / "drives"
    folder = drives / relative
    folder.mkdir(parents=True)
    monkeypatch.setenv("TAVIK_DRIVES", str(drives))
    return folder


def load_fresh_copy_beside_tavikwin(source, folder, signatures):
    """load_fresh_copy for a library that links tavikwin.so: the stage
    tree's tavikwin is loaded first, so that the copy finds it by name."""
    ctypes.CDLL(staged_library_path("tavikwin.so"), mode=ctypes.RTLD_GLOBAL)
    return load_fresh_copy(source, folder, signatures)


def double_pointer(array):
    """A C-contiguous float64 NumPy array as a pointer to its doubles for a
    ctypes call; None stays None (a null pointer)."""
    if array is None:
        return None
    if array.dtype.name != "float64" or not array.flags.c_contiguous:
        raise ValueError("a C-contiguous float64 array is needed")
    return array.ctypes.data_as(ctypes.POINTER(ctypes.c_double))
