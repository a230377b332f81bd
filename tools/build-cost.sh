#!/usr/bin/env bash
# Measures what a cold build costs: configures a fresh build folder with the
# compiler cache off, builds everything, and prints the build's CPU seconds
# (user + system of every compiler and linker run), its wall time, the lines
# of C++ it compiled and the CPU seconds per 1,000 lines; then clones the
# committed tree afresh and prints the wall time of its whole .ci/run (build
# and every test) at 2 jobs with the compiler cache off, as a small CI
# machine would see it.
#
#   tools/build-cost.sh [--no-ci] [build-folder]
#                         (default: a new temporary folder; --no-ci skips the
#                          fresh-clone run)
#
# TAVIK_JOBS sets the parallelism as for tools/build.sh. The folder is removed
# afterwards unless it was given.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh"
exec /usr/bin/python3 "$root/tools/build_cost.py" "$root" "$@"
