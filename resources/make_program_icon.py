#!/usr/bin/python3
"""Draws the program's icon, lumiscribe.ico: a blue rounded square holding
three white lines of "text" inside a selection's corner marks. One image per
size the notification area and the window asks for from 100 % to 200 %
(16, 20, 24, 32, 40, 48 and 64 pixels), each 32-bit with alpha and drawn at
its own size (sampled 4 x 4 per pixel), so no size is a blurred copy of
another.

    /usr/bin/python3 resources/make_program_icon.py resources
"""
import os
import struct
import sys

SIZES = [16, 20, 24, 32, 40, 48, 64]
SAMPLES = 4
BLUE = (38, 110, 214)
WHITE = (255, 255, 255)
MARK = (255, 214, 64)


def inside_rounded(x, y, radius):
    """Whether the point (in units of the icon's side) is inside the square."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The colour at a point of the unit square, or None outside the icon."""
    if not (0 <= x <= 1 and 0 <= y <= 1) or not inside_rounded(x, y, 0.2):
        return None
    # Three lines of text, the last one shorter.
    for top, right in ((0.30, 0.78), (0.46, 0.78), (0.62, 0.60)):
        if 0.24 <= x <= right and top <= y <= top + 0.09:
            return WHITE
    # The selection's corner marks, top left and bottom right.
    if (0.10 <= x <= 0.30 and 0.10 <= y <= 0.16) or (0.10 <= x <= 0.16 and 0.10 <= y <= 0.30):
        return MARK
    if (0.70 <= x <= 0.90 and 0.84 <= y <= 0.90) or (0.84 <= x <= 0.90 and 0.70 <= y <= 0.90):
        return MARK
    return BLUE


def pixel(size, px, py):
    """Premultiplied average of the samples, as straight BGRA."""
    red = green = blue = alpha = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            colour = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
            if colour is None:
                continue
            red += colour[0]
            green += colour[1]
            blue += colour[2]
            alpha += 1
    if alpha == 0:
        return bytes(4)
    return bytes((blue // alpha, green // alpha, red // alpha, alpha * 255 // (SAMPLES * SAMPLES)))


def image_entry(size):
    """A DIB as icons hold it: the header with the height doubled, the
    bottom-up pixels, then a 1-bit AND mask (all clear: alpha decides)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = [b"".join(pixel(size, x, y) for x in range(size)) for y in range(size)]
    pixels = b"".join(reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def icon_file():
    images = [image_entry(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "lumiscribe.ico"), "wb") as out:
        out.write(icon_file())


if __name__ == "__main__":
    main()
