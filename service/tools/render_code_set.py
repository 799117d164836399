#!/usr/bin/python3
"""The code reader's evaluation set: 1920x1080 screens with QR codes and
barcodes among text, drawn by several generators (ZXing's own writer,
qrencode, zint, python3-qrcode, dmtxwrite), in both polarities, with one to
four codes per picture, some small, some quarter-turned or tilted, some on a
card of the other polarity; and screens of the same kind without any code.

    render_code_set.py OUT_DIR [SEED]

Writes OUT_DIR/codes/NNN.png, OUT_DIR/text/NNN.png and OUT_DIR/truth.json
({"codes/000.png": [{"kind", "text", "generator"}...], "text/000.png": []}).
A set already rendered for the seed is kept.
"""
import io
import json
import os
import random
import string
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 1920, 1080
CODE_PICTURES, TEXT_PICTURES = 80, 30
LATIN = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
WORDS = ("file edit view settings open save close window help search result account "
         "network download update install print share copy paste delete rename "
         "文件 编辑 视图 设置 打开 保存 关闭 窗口 帮助 搜索 结果 账户 网络 下载 更新 安装").split()


def digits(rng, count):
    return "".join(rng.choice(string.digits) for _ in range(count))


def with_check(body):
    """The GTIN check digit appended (EAN-13, EAN-8, UPC-A)."""
    total = sum(int(d) * (3 if i % 2 == 0 else 1) for i, d in enumerate(reversed(body)))
    return body + str((10 - total % 10) % 10)


def alnum(rng, low, high, alphabet=string.ascii_letters + string.digits):
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(low, high)))


def text_for(kind, rng):
    if kind == "QR_CODE":
        return rng.choice([
            "https://example.com/" + alnum(rng, 4, 24),
            alnum(rng, 5, 60, string.ascii_letters + string.digits + " -_.:/"),
            "WIFI:S:" + alnum(rng, 4, 10) + ";T:WPA;P:" + alnum(rng, 8, 16) + ";;",
            rng.choice(["扫码登录", "会议室预约", "付款码", "请扫描二维码下载"]) + digits(rng, 4),
        ])
    if kind in ("DATA_MATRIX", "AZTEC", "PDF_417"):
        return alnum(rng, 6, 40)
    if kind == "CODE_128":
        return alnum(rng, 6, 16)
    if kind in ("CODE_39", "CODE_93"):
        return alnum(rng, 4, 10, string.ascii_uppercase + string.digits)
    if kind == "EAN_13":  # one that starts with 0 is a UPC-A, and is read as one
        return with_check(str(rng.randint(1, 9)) + digits(rng, 11))
    if kind == "EAN_8":
        return with_check(digits(rng, 7))
    if kind == "UPC_A":
        return with_check(digits(rng, 11))
    if kind == "ITF":
        return digits(rng, 2 * rng.randint(3, 7))
    if kind == "CODABAR":
        return digits(rng, rng.randint(6, 12))
    raise ValueError(kind)


def flat(picture):
    """Grey on white, whatever mode and transparency the generator wrote."""
    drawn = picture.convert("RGBA")
    ground = Image.new("RGBA", drawn.size, (255, 255, 255, 255))
    return Image.alpha_composite(ground, drawn).convert("L")


def run(command, data=None):
    return subprocess.run(command, input=data, check=True, capture_output=True).stdout


def from_zxing(kind, text):
    import zxingcpp
    formats = {"QR_CODE": "QRCode", "DATA_MATRIX": "DataMatrix", "AZTEC": "Aztec",
               "PDF_417": "PDF417", "CODE_128": "Code128", "CODE_39": "Code39",
               "CODE_93": "Code93", "EAN_13": "EAN13", "EAN_8": "EAN8", "UPC_A": "UPCA",
               "ITF": "ITF", "CODABAR": "Codabar"}
    written = text if kind != "CODABAR" else "A" + text + "B"
    array = zxingcpp.write_barcode(getattr(zxingcpp.BarcodeFormat, formats[kind]), written, 0, 0, 0)
    return Image.fromarray(array, "L")


def from_zint(kind, text):
    names = {"QR_CODE": "QRCODE", "DATA_MATRIX": "DATAMATRIX", "AZTEC": "AZTEC",
             "PDF_417": "PDF417", "CODE_128": "CODE128", "CODE_39": "CODE39",
             "EAN_13": "EANX", "UPC_A": "UPCA"}
    data = text[:-1] if kind in ("EAN_13", "UPC_A") else text
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "code.png")
        run(["zint", "-b", names[kind], "-d", data, "--scale=0.5", "--notext", "-o", out])
        return flat(Image.open(out))


def from_qrencode(kind, text, version=None):
    command = ["qrencode", "-o", "-", "-s", "1", "-m", "0", "-8"]
    if version:
        command += ["-v", str(version)]
    return flat(Image.open(io.BytesIO(run(command + [text]))))


def from_python_qrcode(kind, text):
    import qrcode
    code = qrcode.QRCode(box_size=1, border=0)
    code.add_data(text)
    return flat(code.make_image().get_image())


def from_dmtxwrite(kind, text):
    # It takes no margin under one module; that one is cut off again.
    picture = Image.open(io.BytesIO(run(["dmtxwrite", "-d", "1", "-m", "1"], text.encode())))
    return flat(picture).crop((1, 1, picture.width - 1, picture.height - 1))


GENERATORS = {
    "zxing": (from_zxing, ["QR_CODE", "DATA_MATRIX", "AZTEC", "PDF_417", "CODE_128", "CODE_39",
                           "CODE_93", "EAN_13", "EAN_8", "UPC_A", "ITF", "CODABAR"]),
    "zint": (from_zint, ["QR_CODE", "DATA_MATRIX", "AZTEC", "PDF_417", "CODE_128", "CODE_39",
                         "EAN_13", "UPC_A"]),
    "qrencode": (from_qrencode, ["QR_CODE"]),
    "python-qrcode": (from_python_qrcode, ["QR_CODE"]),
    "dmtxwrite": (from_dmtxwrite, ["DATA_MATRIX"]),
}
LINEAR = {"CODE_128", "CODE_39", "CODE_93", "EAN_13", "EAN_8", "UPC_A", "ITF", "CODABAR"}


def code_picture(rng, generator, kind, small):
    """A code at 1 px per module, black on white, made to its size on screen
    with its quiet zone: (picture, text)."""
    text = text_for(kind, rng)
    if small:  # the smallest QR code, 21x21 modules, at 2 px each
        text = alnum(rng, 5, 14, string.ascii_uppercase + string.digits)
        bare, module = from_qrencode(kind, text, version=1), 2
    else:
        bare = GENERATORS[generator][0](kind, text)
        module = rng.choice([2, 3, 4]) if kind not in LINEAR else rng.choice([2, 3])
    bare = bare.point(lambda v: 0 if v < 128 else 255)
    if kind in LINEAR:
        bare = bare.crop((0, 0, bare.width, 1)).resize((bare.width, rng.randint(18, 40)))
    quiet = 10 if kind in LINEAR else 4
    framed = Image.new("L", (bare.width + 2 * quiet, bare.height + 2 * quiet), 255)
    framed.paste(bare, (quiet, quiet))
    scaled = framed.resize((framed.width * module, framed.height * module), Image.NEAREST)
    return scaled, text


def font(size, cjk=False):
    return ImageFont.truetype(CJK, size, index=2) if cjk else ImageFont.truetype(LATIN, size)


def busy_screen(rng, dark):
    """A window of text: a title bar, a side bar, a table, buttons, icons."""
    ground = rng.randint(20, 50) if dark else rng.randint(235, 255)
    ink = 255 - ground + rng.randint(-20, 0)
    picture = Image.new("RGB", (WIDTH, HEIGHT), (ground, ground, ground + (5 if dark else -5)))
    pen = ImageDraw.Draw(picture)
    bar = (60, 63, 70) if dark else (225, 228, 232)
    pen.rectangle((0, 0, WIDTH, 40), fill=bar)
    pen.rectangle((0, 40, 260, HEIGHT), fill=bar)
    for y in range(60, HEIGHT - 30, 34):  # the side bar's items
        pen.text((20, y), rng.choice(WORDS).title(), font=font(16, True), fill=(ink,) * 3)
    for _ in range(rng.randint(25, 45)):  # lines of text anywhere in the window
        x, y = rng.randint(280, WIDTH - 500), rng.randint(50, HEIGHT - 40)
        words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 10)))
        pen.text((x, y), words, font=font(rng.choice([13, 15, 18, 22]), True), fill=(ink,) * 3)
    for _ in range(rng.randint(5, 12)):  # buttons and icons
        x, y = rng.randint(280, WIDTH - 150), rng.randint(50, HEIGHT - 60)
        colour = tuple(rng.randint(40, 220) for _ in range(3))
        if rng.random() < 0.5:
            pen.rounded_rectangle((x, y, x + 110, y + 32), 6, fill=colour)
            pen.text((x + 14, y + 7), rng.choice(WORDS), font=font(15, True), fill=(255,) * 3)
        else:
            pen.ellipse((x, y, x + 28, y + 28), fill=colour)
    for x in range(300, 1200, 180):  # a ruled table
        pen.line((x, 700, x, 1000), fill=(128,) * 3)
    for y in range(700, 1001, 30):
        pen.line((300, y, 1200, y), fill=(128,) * 3)
    return picture, ground


def place(rng, picture, code, boxes):
    for _ in range(200):
        x = rng.randint(0, WIDTH - code.width)
        y = rng.randint(0, HEIGHT - code.height)
        box = (x - 16, y - 16, x + code.width + 16, y + code.height + 16)
        if all(box[2] <= b[0] or b[2] <= box[0] or box[3] <= b[1] or b[3] <= box[1] for b in boxes):
            picture.paste(code, (x, y))
            boxes.append(box)
            return True
    return False


def turned(rng, code, kind, ground):
    """Quarter turns for every kind; a slight tilt for the square ones."""
    code = code.rotate(90 * rng.randint(0, 3), expand=True)
    if kind in ("QR_CODE", "DATA_MATRIX", "AZTEC") and rng.random() < 0.2:
        code = code.rotate(rng.uniform(-20, 20), resample=Image.BICUBIC, expand=True,
                           fillcolor=ground)
    return code


def code_screen(rng):
    dark = rng.random() < 0.5
    picture, ground = busy_screen(rng, dark)
    boxes, truth = [], []
    for _ in range(rng.randint(1, 4)):
        generator = rng.choice(list(GENERATORS))
        kind = rng.choice(GENERATORS[generator][1])
        small = kind == "QR_CODE" and rng.random() < 0.15
        code, text = code_picture(rng, generator, kind, small)
        # On a dark screen a code is light on dark, or dark on a light card.
        if dark and rng.random() < 0.6:
            code = code.point(lambda v: 255 - v)
        if not small:
            code = turned(rng, code, kind, 0 if (dark and code.getpixel((0, 0)) < 128) else 255)
        if place(rng, picture, code.convert("RGB"), boxes):
            truth.append({"kind": kind, "text": text, "generator": "qrencode" if small else generator})
    return picture, truth


def main():
    out = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    done = os.path.join(out, "truth.json")
    if os.path.exists(done):
        return
    for folder in ("codes", "text"):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    rng = random.Random(seed)
    truth = {}
    for i in range(CODE_PICTURES):
        picture, codes = code_screen(rng)
        name = "codes/%03d.png" % i
        picture.save(os.path.join(out, name))
        truth[name] = codes
    for i in range(TEXT_PICTURES):
        picture, _ = busy_screen(rng, rng.random() < 0.5)
        name = "text/%03d.png" % i
        picture.save(os.path.join(out, name))
        truth[name] = []
    with open(done + ".part", "w", encoding="utf-8") as f:
        json.dump(truth, f, ensure_ascii=False, indent=1)
    os.replace(done + ".part", done)


if __name__ == "__main__":
    main()
