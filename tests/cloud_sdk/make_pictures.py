#!/usr/bin/python3
"""Pictures for the cloud SDK test, drawn with Debian's fonts: one per case,
each with the text it holds in a file beside it (one line per text line).

    make_pictures.py OUT_DIR
"""
import json
import os
import sys

from PIL import Image, ImageDraw, ImageFont

CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_INDEX = {"sc": 2, "jp": 0, "kr": 1}
LATIN = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# name: (font, lines, blank lines after each line index)
PICTURES = {
    "chinese": ("sc", ["今天天气很好", "Hello World 2024"]),
    "english": ("latin", ["The quick brown fox", "jumps over the lazy dog"]),
    "japanese": ("jp", ["これは日本語のテストです"]),
    "korean": ("kr", ["한국어 인식 시험입니다"]),
    "french": ("latin", ["Où est la bibliothèque"]),
    "russian": ("latin", ["Привет мир"]),
    "paragraphs": ("latin", ["The first paragraph starts here", "and ends on this line",
                             "", "", "A second paragraph follows", "after a wide gap"]),
}


def font_for(kind, size):
    if kind == "latin":
        return ImageFont.truetype(LATIN, size)
    return ImageFont.truetype(CJK, size, index=CJK_INDEX[kind])


def draw(kind, lines, size=28):
    font = font_for(kind, size)
    step = int(size * 1.5)
    width = max(int(font.getlength(line)) for line in lines) + 2 * size
    picture = Image.new("L", (width, step * len(lines) + size), 255)
    pen = ImageDraw.Draw(picture)
    boxes = []
    for i, line in enumerate(lines):
        if line:
            x, y = size, size // 2 + i * step
            pen.text((x, y), line, font=font, fill=0)
            left, top, right, bottom = pen.textbbox((x, y), line, font=font)
            boxes.append({"words": line, "left": left, "top": top,
                          "width": right - left, "height": bottom - top})
    return picture, boxes


CODES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "service", "fixtures",
                     "codes")


def draw_codes(out, truth):
    """A screen with a QR code and, light on dark, a Code 128, beside text,
    from the server tests' codes."""
    text, _ = draw("latin", ["Scan to sign in", "", "", "", "", "", "Order number"], size=24)
    codes = [Image.open(os.path.join(CODES, name + ".png")).convert("L")
             for name in ("qrencode_qr_code", "zxing_code_128")]
    codes = [code.resize((code.width * 2, code.height * 2), Image.NEAREST) for code in codes]
    picture = Image.new("L", (text.width + 40 + max(code.width for code in codes), text.height), 255)
    picture.paste(text, (0, 0))
    found = []
    for name, code, place, dark in (("qrencode_qr_code", codes[0], (text.width + 20, 10), False),
                                    ("zxing_code_128", codes[1], (text.width + 20, 200), True)):
        if dark:
            code = code.point(lambda v: 255 - v)
        picture.paste(code, place)
        with open(os.path.join(CODES, name + ".txt"), encoding="utf-8") as f:
            found.append({"text": f.read().rstrip("\n")})
    picture.save(os.path.join(out, "codes.png"))
    truth["codes"] = found


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    truth = {}
    for name, (kind, lines) in PICTURES.items():
        picture, boxes = draw(kind, lines)
        picture.save(os.path.join(out, name + ".png"))
        truth[name] = boxes
    # The Chinese picture turned by each quarter turn counter-clockwise.
    upright = Image.open(os.path.join(out, "chinese.png"))
    for turns in (1, 2, 3):
        upright.rotate(90 * turns, expand=True, fillcolor=255).save(
            os.path.join(out, "chinese_turned_%d.png" % turns))
    draw_codes(out, truth)
    with open(os.path.join(out, "truth.json"), "w", encoding="utf-8") as f:
        json.dump(truth, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
