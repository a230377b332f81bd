#!/usr/bin/env bash
# Makes the drive roots the program runs on without hardware: drive C: with
# a temp folder, "My Documents" and the calibration folder of the test
# fixtures (files already there are kept).
# Usage: tools/seed-drives.sh <drive roots folder>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
drives="$1"
mkdir -p "$drives/C/temp" "$drives/C/My Documents"
cp -rn "$root/testdata/calibration/ktv5210/__VeskCalData__" "$drives/C/"
