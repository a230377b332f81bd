#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/ and runs every test there. A leak, a memory error or
# undefined behaviour fails the test that shows it. Arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-sanitize"
"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$build" -DTAVIK_SANITIZE=ON
export QT_QPA_PLATFORM=offscreen
cd "$build"
jobs="${TAVIK_JOBS:-$(nproc)}"
exec ctest --output-on-failure -j "$jobs" "$@"
