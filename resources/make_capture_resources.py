#!/usr/bin/python3
"""Draws the capture overlay's two built-in pictures:

  capture_pointer.cur  the overlay's pointer away from the selection: one
                       32 x 32 image, 8 bits per pixel with a 256-entry colour
                       table, hot spot at its top-left pixel (2,238 bytes);
                       a multicoloured arrow with a dark outline.
  capture_panel.bmp    the hint panel's background: 174 x 147, 24 bits per
                       pixel, no colour table, pixels at offset 54
                       (77,082 bytes). Its first 30 rows are the title strip,
                       which the panel's white text never covers; the rest is
                       dark enough for that text.

    /usr/bin/python3 resources/make_capture_resources.py resources
"""
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"

POINTER_SIZE = 32
PANEL_WIDTH, PANEL_HEIGHT = 174, 147
TITLE_ROWS = 30

# The arrow's outline, tip at (0, 0) where the hot spot is.
ARROW = [(0, 0), (0, 22), (5, 17), (9, 26), (13, 24), (9, 16), (16, 16)]
ARROW_BANDS = [(236, 72, 64), (250, 170, 40), (250, 226, 70), (84, 200, 110), (60, 160, 236)]
OUTLINE = (16, 16, 24)
TRANSPARENT = (255, 0, 255)


def pointer_image():
    """The arrow over a key colour that marks the transparent pixels."""
    image = Image.new("RGB", (POINTER_SIZE, POINTER_SIZE), TRANSPARENT)
    mask = Image.new("1", (POINTER_SIZE, POINTER_SIZE), 0)
    ImageDraw.Draw(mask).polygon(ARROW, fill=1, outline=1)
    draw = ImageDraw.Draw(image)
    band = 27 / len(ARROW_BANDS)
    for y in range(POINTER_SIZE):
        colour = ARROW_BANDS[min(int(y / band), len(ARROW_BANDS) - 1)]
        for x in range(POINTER_SIZE):
            if mask.getpixel((x, y)):
                draw.point((x, y), fill=colour)
    draw.polygon(ARROW, outline=OUTLINE)
    return image


def cursor_file(image, hotspot_x, hotspot_y):
    """One 8-bit image with its colour table, XOR rows and AND mask."""
    width, height = image.size
    # Entry 0 is black: the platform draws a masked pixel as the screen XOR
    # its colour, so the transparent pixels must have colour 0.
    colours = [TRANSPARENT]
    for pixel in image.getdata():
        if pixel not in colours:
            colours.append(pixel)
    assert len(colours) <= 256
    table = bytes(4) + b"".join(bytes((b, g, r, 0)) for r, g, b in colours[1:])
    table += bytes(4 * (256 - len(colours)))
    xor_rows = b""
    and_rows = b""
    for y in reversed(range(height)):  # bottom row first
        row = [image.getpixel((x, y)) for x in range(width)]
        xor_rows += bytes(colours.index(p) if p != TRANSPARENT else 0 for p in row)
        bits = 0
        for x, pixel in enumerate(row):
            if pixel == TRANSPARENT:
                bits |= 1 << (width - 1 - x)
        and_rows += bits.to_bytes(width // 8, "big")
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 8, 0,
                         len(xor_rows) + len(and_rows), 0, 0, 256, 0)
    image_bytes = header + table + xor_rows + and_rows
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", width, height, 0, 0, hotspot_x, hotspot_y,
                        len(image_bytes), 6 + 16)
    return directory + entry + image_bytes


def panel_image():
    image = Image.new("RGB", (PANEL_WIDTH, PANEL_HEIGHT))
    draw = ImageDraw.Draw(image)
    top, bottom = (28, 52, 70), (10, 22, 32)
    for y in range(TITLE_ROWS, PANEL_HEIGHT):
        t = (y - TITLE_ROWS) / (PANEL_HEIGHT - 1 - TITLE_ROWS)
        draw.line([(0, y), (PANEL_WIDTH, y)],
                  fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    draw.rectangle([0, 0, PANEL_WIDTH - 1, TITLE_ROWS - 1], fill=(92, 206, 196))
    draw.line([(0, TITLE_ROWS - 1), (PANEL_WIDTH, TITLE_ROWS - 1)], fill=(40, 120, 120))
    # The mark of the about card, small: a frame with corner handles.
    x, y = 8, 7
    draw.rectangle([x, y, x + 20, y + 15], outline=(16, 40, 52), width=2)
    for hx, hy in [(x, y), (x + 20, y), (x, y + 15), (x + 20, y + 15)]:
        draw.rectangle([hx - 2, hy - 2, hx + 2, hy + 2], fill=(16, 40, 52))
    font = ImageFont.truetype(FONT, 15)
    draw.text((38, 6), "Lumiscribe 截图", font=font, fill=(16, 40, 52))
    draw.rectangle([0, 0, PANEL_WIDTH - 1, PANEL_HEIGHT - 1], outline=(60, 110, 128))
    return image


def main(folder):
    pointer = cursor_file(pointer_image(), 0, 0)
    assert len(pointer) == 2238, len(pointer)
    with open(os.path.join(folder, "capture_pointer.cur"), "wb") as out:
        out.write(pointer)
    panel_path = os.path.join(folder, "capture_panel.bmp")
    panel_image().save(panel_path, "BMP")
    assert os.path.getsize(panel_path) == 77082, os.path.getsize(panel_path)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources")
