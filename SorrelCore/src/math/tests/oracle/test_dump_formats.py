import numpy
import pytest

from conftest import CPLX32, CPLX64, REAL32, REAL64

# The line of one element in a file dump, as C's printf writes it.
FILE_LINE = {
    REAL32: lambda i, v: "%10d        %.20f\n" % (i, v),
    REAL64: lambda i, v: "%10d        %.16g\n" % (i, v),
    CPLX32: lambda i, v: "%10d    %.20f  %.20f\n" % (i, v.real, v.imag),
    CPLX64: lambda i, v: "%10d    %.16g  %.16g\n" % (i, v.real, v.imag),
}
ELEMENT_TYPES = {REAL32: numpy.float32, REAL64: numpy.float64, CPLX32: numpy.complex64, CPLX64: numpy.complex128}


def sample(kind, n):
    rng = numpy.random.default_rng(kind)
    values = rng.standard_normal(n) * 10.0 ** rng.integers(-6, 7, n)
    if kind in (CPLX32, CPLX64):
        values = values + 1j * rng.standard_normal(n) * 1e3
    return values.astype(ELEMENT_TYPES[kind])


@pytest.mark.parametrize("kind", [REAL32, REAL64, CPLX32, CPLX64])
def test_file_dump_lines(oracle, tmp_path, kind):
    values = sample(kind, 25)
    path = tmp_path / "dump.txt"
    assert oracle.dump_file(kind, values, path) == 0
    expected = "".join(FILE_LINE[kind](i, v) for i, v in enumerate(values))
    assert path.read_text() == expected


def console(kind, values, shown):
    first, other, separator = {
        REAL32: ("\n [%2d]= %g", "\n [%2d]= %g", "\n................."),
        REAL64: ("\n [%2d]= %g", "\n [%2d]= %g", "\n............................."),
        CPLX32: ("\n [%2d]= %g  %g ", "\n [%2d]= %g  %g ", "\n................."),
        CPLX64: ("\n [%2d]= %g %g ", "\n [%2d]= %g  %g ", "\n................."),
    }[kind]

    def line(fmt, i):
        v = values[i]
        return fmt % ((i, v.real, v.imag) if kind in (CPLX32, CPLX64) else (i, v))

    n = len(values)
    if 2 * shown < n:
        return ("".join(line(first, i) for i in range(shown)) + separator
                + "".join(line(other, i) for i in range(n - shown, n)))
    return "".join(line(other, i) for i in range(n))


@pytest.mark.parametrize("kind", [REAL32, REAL64, CPLX32, CPLX64])
@pytest.mark.parametrize("shown", [0, 5, 6, 20])
def test_console_dump(oracle, capfd, kind, shown):
    values = sample(kind, 12)
    capfd.readouterr()
    assert oracle.dump_console(kind, values, shown) == 0
    assert capfd.readouterr().out == console(kind, values, shown)
