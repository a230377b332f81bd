"""Helpers the pytest folders share for loading our libraries through ctypes."""

import ctypes
import os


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
