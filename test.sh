#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
# The run's named objects (shared segments, events, pipes) carry a prefix of
# their own, so they never meet a running instrument or another test run on
# the same machine.
export TAVIK_OBJECT_PREFIX="${TAVIK_OBJECT_PREFIX:-test$$_}"
cd "$root/build"
ctest --output-on-failure -j "${TAVIK_JOBS:-$(nproc)}" "$@"
