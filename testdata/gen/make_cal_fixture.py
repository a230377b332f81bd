"""Writes the calibration-folder fixture testdata/calibration/ktv5210/__VeskCalData__.

The values are invented for the tests (smooth curves with a fixed seed), not
taken from any instrument. Run from the repository root:
    /usr/bin/python3 testdata/gen/make_cal_fixture.py
"""

import math
import os
import random

FOLDER = os.path.join(os.path.dirname(__file__), "..", "calibration", "ktv5210", "__VeskCalData__")


def write(name, lines):
    with open(os.path.join(FOLDER, name), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    os.makedirs(FOLDER, exist_ok=True)
    rnd = random.Random(5210)
    write("Option.cal", ["# invented test instrument", "Hardware=KTV5210", "Product=KTV5210A,Test Analyzer",
                         "Copyright=Test fixture", "Option=Option:LUX", "Option:LUX=Off"])
    write("Power.cal", [f"{ord(c)}.000" for c in "T5210-001"])
    write("Dac.cal", ["YtoGain=1.25", "YtoOffset=-3.5m", "YtfGain=0.75", "YtfOffset=12", "OcxoDac=32100"])
    write("SyntheTable1.cal", [f"{4231 + n}={n % 64},{n % 7},{n % 251},{1 + n % 3}" for n in range(0, 3501, 50)])
    write("BBGain.cal", ["CALDAC=0x8123", "RI=-19.75", "R0=0.5"] +
          [f"IFATT_{m * 0.5:.1f}={0.01 * m:.2f}" for m in range(63)])
    # Sparse baseband flatness: edge filling and untouched gaps.
    write("BbFlatness.cal", [f"{k}={0.5 * math.sin(k / 90):.6f}" for k in range(40, 1000, 3)])
    # Old-format IF flatness over -512 .. 511, complete between its ends.
    for cls, amp in (("Wide", 1.0), ("Narrow", 0.4)):
        write(f"IF1Flatness{cls}.cal",
              [f"{k}={amp * math.cos(k / 60) + rnd.uniform(-0.05, 0.05):.6f}" for k in range(-480, 470)])
    write("IF2FlatnessWide.cal", [f"{k}={0.002 * k:.4f}" for k in range(-512, 512)])
    # RF1 flatness of the single attenuator sections.
    for suffix, scale in (("0", 0.0), ("5", 0.1), ("10", 0.2), ("20", 0.3), ("40", 0.4)):
        write(f"RF1Flatness{suffix}.cal",
              [f"{k}={scale + 0.3 * math.sin(k / 400 + scale):.6f}" for k in range(0, 3501)])


if __name__ == "__main__":
    main()
