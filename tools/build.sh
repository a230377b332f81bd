#!/usr/bin/env bash
# Configures (once) and builds the whole tree into build/, staging every
# deliverable below build/stage/. Shared by run.sh and test.sh.
# tools/build.sh <folder> <cmake options...> builds another configuration
# into a folder of its own (tools/test-sanitize.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift $(( $# > 0 ? 1 : 0 ))
# Let ccache reuse objects between clones of the tree in different folders.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Precompiled headers: ccache may reuse objects built with one, as long as the
# header's timestamps and __DATE__/__TIME__ do not count.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Ninja's status line: finished/total, percent and seconds so far.
export NINJA_STATUS="[%f/%t %p %es] "

if [ ! -f "$build/build.ninja" ]; then
  echo "Configuring $build; the first build takes several minutes."
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DPython3_EXECUTABLE=/usr/bin/python3 "$@"
fi
cmake --build "$build" -j "${TAVIK_JOBS:-$(nproc)}"
