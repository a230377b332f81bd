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
# The leak check's own thread crashes now and then at a process's end; the
# tests where only that happened run once more (see sanitizer_rerun.py).
if ctest --output-on-failure -j "$jobs" --output-junit sanitize-results.xml "$@"; then
  exit 0
fi
exec /usr/bin/python3 "$root/tools/sanitizer_rerun.py" "$build" "$build/sanitize-results.xml" -j "$jobs"
