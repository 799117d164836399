#!/usr/bin/python3
"""Renders the OCR server's evaluation set: crops of screen text as a user
captures them, in fonts from Debian's font packages (fonts-wqy-zenhei,
fonts-wqy-microhei, fonts-noto-cjk, fonts-droid-fallback, fonts-arphic-uming,
fonts-dejavu-core, fonts-liberation2).

    render_eval_set.py OUT_DIR [SEED]

writes OUT_DIR/NNN.{png,bmp} and OUT_DIR/manifest.jsonl, one JSON object a
line: {"file", "text" (lines joined by newline), "kind", "classes", "font",
"size", "ground", "capture"}. "kind" is what the text is (Chinese, English,
mixed, single words, tables, prices, versions, dates, percentages, symbols);
"classes" also names how it is drawn (light or dark theme, picture format,
sub-pixel anti-aliasing, size band, underlines and icons), and the benchmark
reports the error rate of each class. "capture" marks the two-line 800x70
screen captures that the latency goal is about. The set is the same on every
run for one seed; another seed gives a fresh set to check against.
"""
import json
import os
import random
import struct
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

CJK_FONTS = [
    ("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0, "wqy-zenhei"),
    ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, "wqy-microhei"),
    ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2, "noto-sans-cjk-sc"),
    ("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", 2, "noto-serif-cjk-sc"),
    ("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0, "droid-sans-fallback"),
    ("/usr/share/fonts/truetype/arphic/uming.ttc", 0, "ar-pl-uming-cn"),
]
LATIN_FONTS = [
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, "dejavu-sans"),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 0, "dejavu-serif"),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0, "dejavu-sans-mono"),
    ("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, "liberation-sans"),
    ("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0, "liberation-serif"),
    ("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", 0, "liberation-mono"),
]

# (ground, ink): light and dark themes as screens show them.
GROUNDS = {
    "light": [((255, 255, 255), (0, 0, 0)), ((240, 240, 240), (30, 30, 30)),
              ((250, 250, 245), (51, 51, 51)), ((232, 240, 254), (20, 40, 90)),
              ((255, 255, 255), (0, 102, 204)), ((246, 246, 246), (96, 96, 96))],
    "dark": [((30, 30, 30), (220, 220, 220)), ((43, 43, 43), (255, 255, 255)),
             ((25, 35, 50), (200, 215, 235)), ((0, 0, 0), (170, 255, 170)),
             ((37, 37, 38), (204, 204, 204)), ((32, 33, 36), (138, 180, 248))],
}

CHINESE = [
    "文件已保存到桌面。", "请输入用户名和密码", "确定要删除这些文件吗？", "正在下载更新，请稍候……",
    "网络连接已断开，请检查设置。", "今天天气晴朗，适合出门散步。", "会议将于下午三点在二楼举行。",
    "欢迎使用屏幕文字识别工具", "打开文件夹", "复制到剪贴板", "选择一个区域开始截图",
    "系统检测到新的硬件设备", "您的账户余额不足", "请在输入框中填写手机号码", "操作成功完成",
    "是否保存对文档的修改？", "正在处理中，请勿关闭窗口。", "最近打开的文件", "设置已恢复为默认值",
    "点击这里查看详细信息", "本周的销售数据已经更新", "图片格式不正确，请重新选择。",
    "他说：“明天见！”", "我们的目标是让每个人都能轻松使用。", "中华人民共和国", "北京市海淀区中关村大街",
    "上传失败：服务器没有响应", "请稍后再试", "新建文本文档", "显示隐藏的项目", "输入法切换",
    "自动保存已开启", "注意：此操作无法撤销。", "学而时习之，不亦说乎？", "春眠不觉晓，处处闻啼鸟。",
    "数据正在同步中", "识别结果将显示在下方的文本框中。", "长按可以拖动窗口的位置", "这个功能暂时还不可用",
    "导出报表时发生错误，错误代码为空。", "请在下方选择您的所在城市", "室内温度偏低，请注意保暖。",
    "低电量模式已开启", "账号或密码错误，请重新输入。", "您有三条未读消息", "已将链接复制到剪贴板",
    "正在准备安装程序，请稍候。", "该文件可能已被移动或删除", "按住鼠标左键拖动以选择区域",
    "订单已提交，我们会尽快为您发货。", "请确认收货地址是否正确", "二维码已过期，请刷新后重试。",
]
ENGLISH = [
    "File saved to desktop.", "Enter your user name and password", "Are you sure you want to delete these files?",
    "Downloading updates, please wait...", "Network connection lost. Check your settings.",
    "The meeting starts at 3 PM on the second floor.", "Welcome to the screen text reader",
    "Open folder", "Copy to clipboard", "Select a region to capture", "New hardware detected",
    "Insufficient account balance", "Operation completed successfully", "Save changes to the document?",
    "Processing, do not close this window.", "Recently opened files", "Settings restored to defaults",
    "Click here for details", "Sales figures for this week have been updated",
    "Invalid image format; please choose another file.", "The quick brown fox jumps over the lazy dog",
    "Pack my box with five dozen liquor jugs.", "Upload failed: the server did not respond",
    "Please try again later", "Show hidden items", "Auto-save is on", "Note: this cannot be undone.",
    "Check for updates", "About this program", "Help and feedback", "Sign out", "Privacy settings",
    "Clear cache", "Language and region", "Battery and performance", "Results appear in the box below.",
    "Drag the window to move it", "This feature is not available yet", "View > Toolbars > Standard",
    "Error 404: page not found", "Press Ctrl+C to copy the selection", "Your password expires in 5 days",
]
MIXED = [
    "使用 Python 3.11 运行脚本", "下载 Windows 10 更新补丁", "按 Ctrl+V 粘贴内容", "打开 Settings 页面",
    "请访问 www.example.com 获取帮助", "内存 16GB，硬盘 512GB SSD", "错误代码 0x80070005：拒绝访问",
    "发送到 user@example.org", "共 128 个文件，总计 3.2 MB", "iPhone 15 Pro 价格下调",
    "第 3 章 Introduction 简介", "点击 OK 按钮继续", "Wi-Fi 已连接", "登录 GitHub 账户",
    "使用 USB 数据线连接手机", "PDF 文件转换为 Word 文档", "HTTP 请求超时（30 秒）",
    "订单号：A20240315-0087", "快捷键 Alt+Tab 切换窗口", "文件名：report_final.docx",
    "Excel 表格第 12 行", "蓝牙 5.0 耳机已配对", "在 Chrome 浏览器中打开", "已同步到 OneDrive 云盘",
    "请用 Email 联系我们", "API 密钥已重置", "安装 Node.js 开发环境", "切换到 English 界面",
]
WORDS = [
    "确定", "取消", "设置", "文件", "编辑", "视图", "帮助", "搜索", "下一步", "完成", "登录", "注册",
    "首页", "返回", "删除", "保存", "分享", "刷新", "OK", "Cancel", "Settings", "File", "Edit", "View",
    "Help", "Search", "Next", "Finish", "Apply", "Close", "Delete", "Download", "Submit", "Refresh",
]
TABLE_CELLS = {
    "name": ["张三", "李四", "王五", "赵六", "Alice", "Bob", "陈晓明", "刘洋"],
    "city": ["北京", "上海", "广州", "深圳", "杭州", "成都", "Berlin", "London"],
    "item": ["显示器", "键盘", "鼠标", "笔记本电脑", "USB 集线器", "Monitor", "Keyboard", "耳机"],
    "state": ["已完成", "进行中", "待审核", "已取消", "Done", "Pending", "已发货", "失败"],
}
TABLE_HEADS = {"name": "姓名", "city": "城市", "item": "商品", "state": "状态"}
CHINESE_UNITS = ["折扣", "已完成", "CPU 使用率：", "内存占用", "湿度", "电量", "下载进度", "增长"]
SYMBOL_LINES = [
    "室外温度 {a}℃", "{a} × {b} = {ab}", "{ab} ÷ {b} = {a}", "误差 ±0.{c} mm", "© {y} Example Inc.",
    "Lumiscribe® 专业版™", "张三 · 产品经理", "首页 · 新闻 · 关于我们", "分辨率 1920×1080", "版权所有 © {y}",
    "温度 -{c}℃ ~ {a}℃", "Brand® Studio™ {c}", "尺寸 {a}×{b} cm", "精度 ±{c}%", "早上好 · {a}:0{c}",
]


def fill(template, rng):
    a, b, c = rng.randint(2, 39), rng.randint(2, 9), rng.randint(1, 9)
    return template.format(a=a, b=b, c=c, ab=a * b, y=rng.randint(2015, 2026))


def price(rng):
    n = rng.randint(1, 9999)
    cents = rng.randint(0, 99)
    grouped = "{:,}".format(n)
    return rng.choice([
        "￥%s.%02d" % (grouped, cents), "价格：￥%d" % n, "合计 ￥%s.%02d" % (grouped, cents),
        "$%s.%02d" % (grouped, cents), "Total: $%d.%02d" % (n, cents), "€%d.%02d" % (n, cents),
        "单价 €%d" % n, "优惠价 ￥%d.%02d 起" % (n, cents), "运费 $%d" % (n % 100),
        "原价 ￥%d，现价 ￥%d" % (n + 100, n),
    ])


def version(rng):
    a, b, c = rng.randint(0, 12), rng.randint(0, 30), rng.randint(0, 99)
    return rng.choice([
        "v%d.%d.%d" % (a, b, c), "版本 V%d.%d.%d" % (a, b, c), "Version %d.%d.%d (build %d)" % (a, b, c, c * 37),
        "当前版本：%d.%d.%d-beta" % (a, b, c), "更新到 v%d.%d" % (a, b), "Release %d.%d.%d" % (a, b, c),
        "已是最新版本 %d.%d" % (a, b), "固件 v%d.%d.%d 可用" % (a, b, c),
    ])


def date(rng):
    y, m, d = rng.randint(2015, 2026), rng.randint(1, 12), rng.randint(1, 28)
    hh, mm = rng.randint(0, 23), rng.randint(0, 59)
    months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    return rng.choice([
        "%d-%02d-%02d" % (y, m, d), "%d年%d月%d日" % (y, m, d), "%02d/%02d/%d" % (m, d, y),
        "%d/%02d/%02d %02d:%02d" % (y, m, d, hh, mm), "更新于 %d-%02d-%02d" % (y, m, d),
        "%s %d, %d" % (months[m - 1], d, y), "截止日期：%d年%d月%d日" % (y, m, d),
        "%d.%02d.%02d %02d:%02d:%02d" % (y, m, d, hh, mm, d),
    ])


def percentage(rng):
    p = rng.randint(1, 99)
    return rng.choice([
        "%d%%" % p, "%s %d%%" % (rng.choice(CHINESE_UNITS), p), "Progress: %d.%d%%" % (p, p % 10),
        "已完成 %d%%" % p, "-%d%%" % p, "同比增长 %d.%d%%" % (p, p % 7), "Battery %d%%" % p,
    ])


def table(rng):
    columns = rng.sample(sorted(TABLE_CELLS), rng.randint(2, 3))
    rows = [[TABLE_HEADS[c] for c in columns]] if rng.random() < 0.5 else []
    count = rng.randint(2, 4)
    while len(rows) < count:
        rows.append([rng.choice(TABLE_CELLS[c]) for c in columns])
    return rows


def text_of(kind, rng):
    """Lines (or, for a table, rows of cells) of one kind."""
    if kind in ("chinese", "english", "mixed"):
        table_ = {"chinese": CHINESE, "english": ENGLISH, "mixed": MIXED}[kind]
        return rng.sample(table_, rng.choice([1, 1, 2, 3]))
    if kind == "words":
        return [rng.choice(WORDS)]
    if kind == "table":
        return table(rng)
    if kind == "symbols":
        return [fill(rng.choice(SYMBOL_LINES), rng)]
    maker = {"prices": price, "versions": version, "dates": date, "percentages": percentage}[kind]
    return [maker(rng) for _ in range(rng.choice([1, 1, 2]))]


_COVERAGE = {}


def covers(spec, text):
    """Whether the font has a glyph of its own, with ink, for every character
    (one font maps ℃ to an empty glyph: the picture would not show it)."""
    path, index, _ = spec
    font = ImageFont.truetype(path, 16, index=index)
    missing = bytes(font.getmask("\ue000"))
    for c in set(text) - {" ", "\n"}:
        key = (path, index, c)
        if key not in _COVERAGE:
            mask = bytes(font.getmask(c))
            _COVERAGE[key] = mask != missing and any(mask)
        if not _COVERAGE[key]:
            return False
    return True


def choose_font(rng, text):
    latin = all(ord(c) < 0x2000 for c in text)
    pool = (CJK_FONTS + LATIN_FONTS) if latin else CJK_FONTS
    return rng.choice([spec for spec in pool if covers(spec, text)])


class Layout:
    """Where each piece of text goes: a list of (x, y, text) on a canvas, the
    rules to draw, the underlines and the icons."""

    def __init__(self):
        self.texts, self.rules, self.icons = [], [], []
        self.width = self.height = 0


def lay_out_lines(lines, font, size, icon, underline, width=None, height=None):
    layout = Layout()
    margin_x, margin_y = 8, max(6, size // 2)
    gap = max(4, size // 3)
    boxes = [font.getbbox(line) for line in lines]
    line_height = max(b[3] - b[1] for b in boxes)
    indent = size + size // 2 if icon else 0
    natural_w = max(b[2] for b in boxes) + 2 * margin_x + indent
    natural_h = len(lines) * line_height + (len(lines) - 1) * gap + 2 * margin_y
    layout.width, layout.height = max(width or 0, natural_w), max(height or 0, natural_h)
    y = (layout.height - (natural_h - 2 * margin_y)) // 2
    for line, box in zip(lines, boxes):
        layout.texts.append((margin_x + indent, y - box[1], line))
        if icon:
            layout.icons.append((margin_x, y + (line_height - size) // 2, size))
        if underline:
            base = y + line_height + max(1, size // 10)
            layout.rules.append((margin_x + indent, base, margin_x + indent + box[2], base + max(1, size // 14)))
        y += line_height + gap
    return layout


def lay_out_table(rows, font, size):
    layout = Layout()
    pad_x, pad_y = size // 2 + 4, size // 3 + 3
    columns = len(rows[0])
    widths = [max(font.getbbox(row[c])[2] for row in rows) + 2 * pad_x for c in range(columns)]
    ascent, descent = font.getmetrics()
    row_h = ascent + descent + 2 * pad_y
    layout.width, layout.height = sum(widths) + 1, row_h * len(rows) + 1
    for r, row in enumerate(rows):
        top = 1 + r * row_h
        x = 1
        for c, cell in enumerate(row):
            layout.texts.append((x + pad_x, top + pad_y, cell))
            x += widths[c]
    for r in range(len(rows) + 1):
        layout.rules.append((0, r * row_h, layout.width - 1, r * row_h))
    x = 0
    for w in [0] + widths:
        x += w
        layout.rules.append((min(x, layout.width - 1), 0, min(x, layout.width - 1), layout.height - 1))
    return layout


def coverage_mask(layout, font_spec, size, subpixel):
    """The ink's coverage, 0-255: one grey mask, or for sub-pixel rendering
    three (red, green, blue), as a display with RGB stripes shows it."""
    path, index, _ = font_spec
    scale = 3 if subpixel else 1
    big = ImageFont.truetype(path, size * scale, index=index)
    mask = Image.new("L", (layout.width * scale, layout.height * scale), 0)
    draw = ImageDraw.Draw(mask)
    for x, y, text in layout.texts:
        draw.text((x * scale, y * scale), text, font=big, fill=255)
    for x0, y0, x1, y1 in layout.rules:
        draw.rectangle((x0 * scale, y0 * scale, (x1 + 1) * scale - 1, (y1 + 1) * scale - 1), fill=255)
    if not subpixel:
        return [mask]
    # Down to one row per pixel, three samples per pixel across; then the
    # colour filter that keeps the fringes faint, and one sample per stripe.
    mask = mask.resize((layout.width * 3, layout.height), Image.BOX)
    mask = mask.filter(ImageFilter.Kernel((5, 5), [0] * 10 + [1, 2, 3, 2, 1] + [0] * 10, 9))
    padded = Image.new("L", (layout.width * 3 + 2, layout.height), 0)
    padded.paste(mask, (1, 0))
    return [padded.resize((layout.width, layout.height), Image.NEAREST,
                          box=(offset, 0, layout.width * 3 + offset, layout.height)) for offset in (0, 1, 2)]


def render(layout, font_spec, size, ground, ink, subpixel, icon_colour):
    masks = coverage_mask(layout, font_spec, size, subpixel)
    channels = []
    for i in range(3):
        mask = masks[i if subpixel else 0]
        channels.append(Image.composite(Image.new("L", mask.size, ink[i]), Image.new("L", mask.size, ground[i]), mask))
    image = Image.merge("RGB", channels)
    draw = ImageDraw.Draw(image)
    for x, y, side in layout.icons:
        # A toolbar-like icon: a filled rounded square with a light mark.
        draw.rounded_rectangle((x, y, x + side - 1, y + side - 1), radius=max(2, side // 5), fill=icon_colour)
        draw.ellipse((x + side // 3, y + side // 3, x + 2 * side // 3, y + 2 * side // 3), fill=(255, 255, 255))
    return image


def with_transparent_frame(image, mode):
    """A picture with an alpha channel: the crop opaque, a frame around it
    fully transparent (as a window's shadow or rounded corner gives)."""
    frame = 6
    out = Image.new("RGBA", (image.width + 2 * frame, image.height + 2 * frame), (0, 0, 0, 0))
    out.paste(image.convert("RGBA"), (frame, frame))
    return out.convert("LA") if mode == "grey-alpha" else out


def bmp44(image):
    """The program's own capture format: 32 bits per pixel, BI_RGB, a header
    whose size field says 44 (header and one zero colour entry), pixels at 58,
    rows bottom first."""
    width, height = image.size
    raw = image.convert("RGB").transpose(Image.FLIP_TOP_BOTTOM).tobytes("raw", "BGRX")
    info = struct.pack("<IiiHHIIiiII", 44, width, height, 1, 32, 0, len(raw), 0, 0, 0, 0) + b"\0" * 4
    header = b"BM" + struct.pack("<IHHI", 14 + 44 + len(raw), 0, 0, 58)
    return header + info + raw


def save(image, fmt, path):
    if fmt == "bmp44":
        with open(path, "wb") as out:
            out.write(bmp44(image))
    else:
        image.save(path)


KINDS = ["chinese", "english", "mixed", "words", "table", "prices", "versions", "dates", "percentages", "symbols"]
COUNTS = {"chinese": 36, "english": 24, "mixed": 30, "words": 24, "table": 18, "prices": 18, "versions": 18,
          "dates": 18, "percentages": 18, "symbols": 24}
FORMATS = ["png"] * 5 + ["grey-alpha", "rgba", "bmp44"]
SIZES = [11, 12, 12, 13, 13, 14, 14, 15, 16, 16, 17, 18, 19, 20, 22, 24, 26, 28]


def size_class(size):
    return "size 11-14" if size <= 14 else "size 15-20" if size <= 20 else "size 21-28"


def plan(rng):
    """(kind, capture) for every picture: each kind's own pictures, then the
    two-line 800x70 captures of UI text."""
    items = [(kind, False) for kind in KINDS for _ in range(COUNTS[kind])]
    items += [(["chinese", "mixed", "english"][i % 3], True) for i in range(24)]
    return items


def main():
    out = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 20240315
    os.makedirs(out, exist_ok=True)
    rng = random.Random(seed)
    with open(os.path.join(out, "manifest.jsonl"), "w", encoding="utf-8") as manifest:
        for n, (kind, capture) in enumerate(plan(rng)):
            ground_name = "dark" if rng.random() < 0.35 else "light"
            ground, ink = rng.choice(GROUNDS[ground_name])
            subpixel = rng.random() < 0.25
            fmt = rng.choice(FORMATS)
            size = rng.choice(SIZES[:9] if capture else SIZES)
            icon = kind in ("chinese", "english", "mixed", "words") and not capture and rng.random() < 0.15
            underline = kind in ("english", "mixed", "words") and not icon and rng.random() < 0.15
            if capture:
                lines = rng.sample({"chinese": CHINESE, "english": ENGLISH, "mixed": MIXED}[kind], 2)
            else:
                lines = text_of(kind, rng)
            flat = "\n".join(" ".join(row) for row in lines) if kind == "table" else "\n".join(lines)
            spec = choose_font(rng, flat)
            font = ImageFont.truetype(spec[0], size, index=spec[1])
            if kind == "table":
                layout = lay_out_table(lines, font, size)
            else:
                layout = lay_out_lines(lines, font, size, icon, underline, *((800, 70) if capture else ()))
            image = render(layout, spec, size, ground, ink, subpixel,
                           rng.choice([(0, 120, 215), (232, 17, 35), (16, 124, 16), (255, 185, 0)]))
            if fmt in ("grey-alpha", "rgba"):
                image = with_transparent_frame(image, fmt)
            classes = [kind, ground_name, fmt, size_class(size)]
            classes += ["sub-pixel"] if subpixel else []
            classes += ["icon"] if icon else []
            classes += ["underline"] if underline else []
            classes += ["capture"] if capture else []
            name = "%03d.%s" % (n, "bmp" if fmt == "bmp44" else "png")
            save(image, fmt, os.path.join(out, name))
            manifest.write(json.dumps({"file": name, "text": flat, "kind": kind, "classes": classes,
                                       "font": spec[2], "size": size, "ground": ground_name,
                                       "capture": capture}, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
