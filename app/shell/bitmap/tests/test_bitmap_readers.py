"""Bitmap files of 8-bit images as another reader (Pillow) opens them: the
pixels it reads are the image's pixels as Qt itself reads the image."""

import os
import struct
import subprocess

import pytest
from PIL import Image

CASES = ("four_colours", "full_table", "no_table")


@pytest.fixture(scope="module")
def written(tmp_path_factory):
    folder = tmp_path_factory.mktemp("bitmaps")
    subprocess.run([os.environ["BITMAP_PROBE"], str(folder)], check=True, timeout=60)
    return folder


@pytest.mark.parametrize("name", CASES)
def test_pillow_reads_the_images_pixels(written, name):
    data = (written / (name + ".bmp")).read_bytes()
    pixel_offset, = struct.unpack_from("<I", data, 10)
    bits, = struct.unpack_from("<H", data, 28)
    colours_used, = struct.unpack_from("<I", data, 46)
    # The colour table lies between the headers and the pixels.
    assert bits == 8 and colours_used > 0
    assert pixel_offset == 14 + 40 + 4 * colours_used
    with Image.open(written / (name + ".bmp")) as image:
        assert image.format == "BMP"
        assert image.mode in ("P", "L")  # Pillow opens a table of grey levels as "L"
        assert image.info.get("compression") == 1  # RLE8
        pixels = image.convert("RGB").tobytes()
    assert pixels == (written / (name + ".rgb")).read_bytes()
