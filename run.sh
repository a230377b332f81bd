#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the main program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
stage="$root/build/stage"
if [ -x "$stage/bin/mzr400a" ]; then
  exec "$stage/bin/mzr400a" "$@"
fi
echo "The main program is not built yet. Deliverables staged in $stage:"
(cd "$stage" && find . -type f \( -name '*.so' -o -perm -u+x \) | sort)
