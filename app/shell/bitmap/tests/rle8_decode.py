"""Independent RLE8 decoder for the bitmap writer's tests.

  rle8_decode.py row WIDTH HEXBYTES   -> the decoded row as hex
  rle8_decode.py file PATH            -> "width height bits compression
                                          file_size image_size" then one hex
                                          line per row, top row first
  rle8_decode.py pillow PATH          -> the pixel indexes Pillow reads, one
                                          hex line per row, top row first
"""
import struct
import sys


def decode_rows(data, width, height):
    rows = []
    row = []
    i = 0
    while True:
        count, value = data[i], data[i + 1]
        i += 2
        if count > 0:
            row.extend([value] * count)
        elif value == 0:
            assert len(row) == width, (len(row), width)
            rows.append(bytes(row))
            row = []
        elif value == 1:
            assert not row
            break
        elif value == 2:
            raise ValueError("delta code")
        else:
            assert 3 <= value <= 254
            row.extend(data[i:i + value])
            i += value + (value & 1)
    assert len(rows) == height, (len(rows), height)
    assert i == len(data), (i, len(data))
    return rows


def main():
    mode = sys.argv[1]
    if mode == "row":
        width = int(sys.argv[2])
        (row,) = decode_rows(bytes.fromhex(sys.argv[3]) + b"\x00\x01", width, 1)
        print(row.hex())
    elif mode == "file":
        data = open(sys.argv[2], "rb").read()
        assert data[:2] == b"BM"
        file_size, offset = struct.unpack_from("<I4xI", data, 2)
        width, height, _, bits, compression, image_size = struct.unpack_from("<iiHHII", data, 18)
        print(width, height, bits, compression, file_size, image_size)
        assert file_size == len(data)
        rows = decode_rows(data[offset:], width, height)
        for row in reversed(rows):
            print(row.hex())
    elif mode == "pillow":
        from PIL import Image

        image = Image.open(sys.argv[2])
        image.load()
        width, height = image.size
        pixels = image.tobytes()
        for y in range(height):
            print(pixels[y * width:(y + 1) * width].hex())


if __name__ == "__main__":
    main()
