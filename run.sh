#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the main program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
stage="$root/build/stage"
# The console build: script output and errors appear in this terminal.
if [ -x "$stage/bin/mzr400adbg" ]; then
  exec "$stage/bin/mzr400adbg" "$@"
fi
echo "The main program is not built yet. Deliverables staged in $stage:"
(cd "$stage" && find . -type f \( -name '*.so' -o -perm -u+x \) | sort)
