#!/usr/bin/env bash
# Runs the main program on a virtual X server with the family-A driver on the
# simulated card until the test scripts have saved the screen image, and
# turns the image into docs/first-screen.png. Needs a finished build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$root/build/stage/bin/mzr400adbg"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$root/tools/seed-drives.sh" "$work/drives"
TAVIK_DRIVES="$work/drives" TAVIK_PCI_BACKEND=simulated TAVIK_COM_PORTS="" \
TAVIK_OBJECT_PREFIX="screenshot_$$_" TAVIK_FIRST_SCREEN_IMAGE="$work/screen.bmp" \
  xvfb-run -a -s "-screen 0 800x600x24" "$program"
mkdir -p "$root/docs"
/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert("RGB").save(sys.argv[2])' \
  "$work/screen.bmp" "$root/docs/first-screen.png"
echo "Saved $root/docs/first-screen.png"
