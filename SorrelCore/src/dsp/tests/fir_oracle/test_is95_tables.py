"""The committed IS-95 coefficient tables are the ones the generator makes."""
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "is95_filters"))

import generate  # noqa: E402


def test_committed_tables_match_the_generator():
    # tables() also asserts every property the tables must show
    assert generate.main(["--check"]) == 0
