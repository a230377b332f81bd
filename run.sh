#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the main program:
# the family-A driver on the simulated card, the drive roots under the user's
# data folder (seeded with the calibration files of the test fixtures on the
# first start) and the test scripts as the script folder. Without a display
# the program runs on a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
stage="$root/build/stage"
program="$stage/bin/mzr400adbg"
if [ ! -x "$program" ]; then
  echo "The main program is not built yet. Deliverables staged in $stage:"
  (cd "$stage" && find . -type f \( -name '*.so' -o -perm -u+x \) | sort)
  exit 1
fi

drives="${TAVIK_DRIVES:-${XDG_DATA_HOME:-$HOME/.local/share}/tavik/drives}"
"$root/tools/seed-drives.sh" "$drives"
export TAVIK_DRIVES="$drives"
export TAVIK_PCI_BACKEND="${TAVIK_PCI_BACKEND:-simulated}"

# The console build: script output and errors appear in this terminal.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$program" "$@"
fi
exec "$program" "$@"
