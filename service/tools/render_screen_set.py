#!/usr/bin/python3
"""Renders the OCR server's second evaluation set: interface strings from the
message catalogues Debian installs (the Chinese translations and their English
originals), laid out as screens show them and drawn by headless Chromium.

    render_screen_set.py OUT_DIR [SEED]

writes OUT_DIR/NNN.png and OUT_DIR/manifest.jsonl, one JSON object a line:
{"file", "text" (lines in reading order, joined by newline), "kind" (the
layout: plain lines, lines after an icon, buttons, input fields, tabs, a
table, a menu, selected text, a tooltip, a dark panel in a light window or the
reverse), "classes" (also theme, device scale, size band and language), "font",
"size", "scale", "capture"}. A seed picks the strings and the looks; the set is
the same for one seed and one Chromium. Crops are drawn several to a page, one
page per device scale, each on a window ground of its own, and cut out by the
page's marker colour.
"""
import gettext
import glob
import html
import json
import os
import random
import re
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

CATALOGUES = "/usr/share/locale/zh_CN/LC_MESSAGES"
# The CJK fonts scripts/setup installs, by their fontconfig family names.
FONTS = ["WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Serif CJK SC",
         "Droid Sans Fallback", "AR PL UMing CN"]
SCALES = [1, 1.25, 1.5, 2]
MARKER = (255, 0, 255)
PAGE_WIDTH = 1400

# A kind and how many crops of it a set has.
KINDS = [("plain", 16), ("icon", 14), ("buttons", 14), ("fields", 12), ("tabs", 12), ("table", 14),
         ("menu", 14), ("selection", 14), ("tooltip", 12), ("dark panel", 14), ("light panel", 14)]

THEMES = {
    "light": [dict(ground="#ffffff", ink="#1a1a1a", line="#8a8a8a", face="#f0f0f0", soft="#f5f5f5"),
              dict(ground="#f3f3f3", ink="#000000", line="#adadad", face="#fdfdfd", soft="#e8e8e8"),
              dict(ground="#fafafa", ink="#333333", line="#c8c8c8", face="#ffffff", soft="#eeeeee"),
              dict(ground="#eef3fa", ink="#1b2a44", line="#9fb3cc", face="#ffffff", soft="#dde7f3")],
    "dark": [dict(ground="#202020", ink="#e6e6e6", line="#5a5a5a", face="#2d2d2d", soft="#2a2a2a"),
             dict(ground="#2b2b2b", ink="#ffffff", line="#707070", face="#3a3a3a", soft="#333333"),
             dict(ground="#1e1e1e", ink="#cccccc", line="#3f3f46", face="#2d2d30", soft="#252526"),
             dict(ground="#1b2230", ink="#d6deeb", line="#4b5a70", face="#243044", soft="#222b3a")],
}
ACCENTS = ["#0078d4", "#3584e4", "#1a73e8", "#2f6fb3", "#107c10"]
SHORTCUTS = ["Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+Shift+S", "Ctrl+Z", "Ctrl+Y", "Ctrl+C", "Ctrl+V", "Ctrl+X",
             "Ctrl+A", "Ctrl+F", "Ctrl+H", "Ctrl+P", "Ctrl+W", "Alt+F4", "F1", "F2", "F5", "F11", "Del",
             "Shift+F10", "Ctrl+Alt+T", "Ctrl+,", "Ctrl++", "Ctrl+-"]
FILLS_TEXT = ["report.pdf", "/home/user", "eth0", "sda1", "main", "文档", "下载", "config.json", "admin",
              "Firefox", "192.168.1.10", "README", "张三", "backup.tar.gz", "en_US", "nginx"]

# printf, Python and brace placeholders, with an optional position.
PLACEHOLDER = re.compile(r"%(?:(\d+)\$)?[-+#0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t|L|I64|q)?([sdiucxXfgeEp])"
                         r"|%\((\w+)\)[sd]|\{(\w*)\}")


def is_cjk(c):
    return 0x4E00 <= ord(c) <= 0x9FFF or 0x3400 <= ord(c) <= 0x4DBF


def fill_placeholders(text, values):
    """The text with every placeholder given its value; None when a '%' is
    left that is not one we know (the string would show a format)."""
    counter = [0]

    def value(match):
        position, conversion, named, brace = match.groups()
        if position:
            key = int(position) - 1
        elif named is not None or brace not in (None, ""):
            key = named or brace
        else:
            key = counter[0]
            counter[0] += 1
        kind = conversion or (match.group(0)[-1] if named is not None else "s")
        return values(key, kind)

    filled = PLACEHOLDER.sub(value, text.replace("%%", "\0"))
    if "%" in filled or "{" in filled or "}" in filled:
        return None
    return filled.replace("\0", "%")


def strip_mnemonics(text):
    """The text a user sees: GTK's '_' and Qt's '&' mark the access key and are
    not drawn ('&&' is a drawn '&'). None when an '_' or '&' is left whose
    meaning is unclear (an identifier, a mark inside a word)."""
    text = re.sub(r"\(([_&])(\w)\)", r"(\2)", text)
    text = re.sub(r"(^|[\s(])_(\w)", r"\1\2", text)
    text = text.replace("&&", "\0")
    text = re.sub(r"(^|[\s(])&(\w)", r"\1\2", text)
    if re.search(r"_|&\S", text):
        return None
    return text.replace("\0", "&")


def shown(text, values):
    """The one line an interface would show for a catalogue string, or None."""
    text = text.split("\x04")[-1].strip()
    if not text or "\n" in text or "\t" in text or "\\" in text or re.search(r"<\w|&\w+;|[\x00-\x1f\x7f]", text):
        return None
    if any(ord(c) > 0xFFFF or 0xE000 <= ord(c) <= 0xF8FF for c in text):
        return None
    text = strip_mnemonics(text)
    if text is None:
        return None
    text = fill_placeholders(text, values)
    if text is None:
        return None
    # A browser draws runs of white space as one space; so does the truth.
    return " ".join(text.split())


def load_strings():
    """{catalogue: [(english, chinese)]} of single-line translated strings, the
    placeholders left in."""
    catalogues = {}
    for path in sorted(glob.glob(os.path.join(CATALOGUES, "*.mo"))):
        try:
            with open(path, "rb") as source:
                catalogue = gettext.GNUTranslations(source)._catalog
        except (OSError, ValueError):
            continue
        pairs = []
        for english, chinese in catalogue.items():
            if isinstance(english, tuple):
                english = english[0]
            if english and chinese and english != chinese and any(is_cjk(c) for c in chinese):
                pairs.append((english, chinese))
        pairs.sort()
        if len(pairs) >= 20:
            catalogues[os.path.basename(path)[:-3]] = pairs
    return catalogues


class Strings:
    """Picks strings of a wanted length in one language: a catalogue first, so
    the large ones (place names, database messages) do not fill the set."""

    def __init__(self, rng):
        self.rng = rng
        self.catalogues = load_strings()
        self.names = sorted(self.catalogues)
        self.used = set()

    def values(self, key, kind):
        state = self.rng
        if kind in "diu":
            return str(state.choice([state.randint(1, 9), state.randint(10, 99), state.randint(100, 9999)]))
        if kind in "xX":
            return "%x" % state.randint(16, 65535)
        if kind in "feEg":
            return "%.1f" % (state.randint(1, 999) / 10)
        if kind == "c":
            return state.choice("abcxyz")
        if kind == "p":
            return "0x%x" % state.randint(0x10000, 0xFFFFFF)
        return state.choice(FILLS_TEXT)

    def pick(self, language, shortest, longest):
        for _ in range(5000):
            english, chinese = self.rng.choice(self.catalogues[self.rng.choice(self.names)])
            text = shown(chinese if language == "zh" else english, self.values)
            if text and shortest <= len(text) <= longest and text not in self.used:
                if language == "zh" and not any(is_cjk(c) for c in text):
                    continue
                self.used.add(text)
                return text
        raise RuntimeError("no string of %d-%d characters" % (shortest, longest))

    def line(self, language):
        return self.pick(language, *((4, 22) if language == "zh" else (8, 48)))

    def short(self, language):
        return self.pick(language, *((2, 7) if language == "zh" else (2, 16)))


def escape(text):
    return html.escape(text, quote=False)


def icon(rng, colour):
    """A toolbar-like icon without any text in it."""
    shape = rng.choice(["circle", "page", "bars"])
    marks = {"circle": '<circle cx="8" cy="8" r="3.2" fill="#fff"/>',
             "page": '<path d="M5 4h4l2 2v6H5z" fill="#fff"/>',
             "bars": '<rect x="4" y="5" width="8" height="1.6" fill="#fff"/><rect x="4" y="9" width="8" '
                     'height="1.6" fill="#fff"/>'}
    return ('<svg width="1.15em" height="1.15em" viewBox="0 0 16 16" style="vertical-align:-0.2em;'
            'margin-right:0.5em"><rect x="0.5" y="0.5" width="15" height="15" rx="3" fill="%s"/>%s</svg>'
            % (colour, marks[shape]))


def crop_plain(rng, strings, language, theme, accent):
    lines = [strings.line(language) for _ in range(rng.choice([1, 1, 2, 3]))]
    return lines, "".join("<div style='margin:0.25em 0'>%s</div>" % escape(l) for l in lines)


def crop_icon(rng, strings, language, theme, accent):
    lines = [strings.line(language) if rng.random() < 0.6 else strings.short(language)
             for _ in range(rng.choice([1, 2, 3]))]
    colours = [accent, "#e81123", "#ffb900", "#16a34a", "#8764b8"]
    return lines, "".join("<div style='margin:0.3em 0;white-space:nowrap'>%s%s</div>"
                          % (icon(rng, rng.choice(colours)), escape(l)) for l in lines)


def crop_buttons(rng, strings, language, theme, accent):
    labels = [strings.short(language) for _ in range(rng.choice([1, 2, 2, 3]))]
    radius = rng.choice([0, 2, 3, 4, 6])
    primary = rng.randrange(len(labels)) if rng.random() < 0.5 else -1
    parts = []
    for n, label in enumerate(labels):
        look = ("background:%s;color:#fff;border:1px solid %s" % (accent, accent) if n == primary else
                "background:%s;color:%s;border:1px solid %s" % (theme["face"], theme["ink"], theme["line"]))
        parts.append("<span style='display:inline-block;%s;border-radius:%dpx;padding:0.3em 1.1em;"
                     "margin-right:0.6em;min-width:3em;text-align:center'>%s</span>" % (look, radius, escape(label)))
    return labels, "<div style='white-space:nowrap'>%s</div>" % "".join(parts)


def crop_fields(rng, strings, language, theme, accent):
    rows, lines = [], []
    for _ in range(rng.choice([1, 2])):
        label = strings.short(language) + ("：" if language == "zh" else ":")
        value = strings.short(language) if rng.random() < 0.5 else rng.choice(FILLS_TEXT)
        focused = rng.random() < 0.3
        border = "2px solid %s" % accent if focused else "1px solid %s" % theme["line"]
        rows.append("<div style='margin:0.35em 0;white-space:nowrap'><span style='display:inline-block;"
                    "margin-right:0.6em'>%s</span><span style='display:inline-block;border:%s;border-radius:%dpx;"
                    "background:%s;padding:0.25em 0.5em;min-width:8em'>%s</span></div>"
                    % (escape(label), border, rng.choice([0, 2, 4]), theme["face"], escape(value)))
        lines.append("%s %s" % (label, value))
    return lines, "".join(rows)


def crop_tabs(rng, strings, language, theme, accent):
    tabs = [strings.short(language) for _ in range(rng.choice([2, 3, 4]))]
    chosen = rng.randrange(len(tabs))
    parts = []
    for n, tab in enumerate(tabs):
        ground = theme["ground"] if n == chosen else theme["soft"]
        bottom = "1px solid %s" % (theme["ground"] if n == chosen else theme["line"])
        parts.append("<span style='display:inline-block;border:1px solid %s;border-bottom:%s;border-radius:4px 4px 0 0;"
                     "background:%s;padding:0.3em 0.9em;margin-right:-1px;position:relative;top:1px'>%s</span>"
                     % (theme["line"], bottom, ground, escape(tab)))
    lines = [" ".join(tabs)]
    body = ""
    if rng.random() < 0.6:
        lines.append(strings.line(language))
        body = escape(lines[-1])
    return lines, ("<div style='white-space:nowrap'>%s</div><div style='border:1px solid %s;padding:0.6em 0.8em;"
                   "min-height:1.2em'>%s</div>" % ("".join(parts), theme["line"], body))


def crop_table(rng, strings, language, theme, accent):
    columns, count = rng.choice([2, 3]), rng.choice([2, 3, 4])
    rows = [[strings.short(language) for _ in range(columns)] for _ in range(count)]
    for row in rows[1:]:
        if rng.random() < 0.4:
            row[-1] = strings.values(0, rng.choice("ds"))
    header = rng.random() < 0.6
    cells = []
    for r, row in enumerate(rows):
        style = "font-weight:bold;background:%s" % theme["soft"] if header and r == 0 else ""
        cells.append("<tr>%s</tr>" % "".join("<td style='border:1px solid %s;padding:0.3em 0.7em;%s'>%s</td>"
                                             % (theme["line"], style, escape(c)) for c in row))
    return [" ".join(row) for row in rows], ("<table style='border-collapse:collapse;white-space:nowrap'>%s</table>"
                                             % "".join(cells))


def crop_menu(rng, strings, language, theme, accent):
    items = []
    shortcuts = rng.sample(SHORTCUTS, 6)
    for n in range(rng.choice([3, 4, 5, 6])):
        label = strings.short(language)
        if language == "zh" and rng.random() < 0.3:
            label += "(%s)" % rng.choice("ACDEFNOPSTV")
        items.append((label, shortcuts[n] if rng.random() < 0.7 else ""))
    hovered = rng.randrange(len(items)) if rng.random() < 0.6 else -1
    separator = rng.randrange(1, len(items)) if rng.random() < 0.6 else -1
    rows = []
    for n, (label, shortcut) in enumerate(items):
        if n == separator:
            rows.append("<div style='border-top:1px solid %s;margin:0.25em 0.4em'></div>" % theme["line"])
        look = "background:%s;color:#fff" % accent if n == hovered else ""
        rows.append("<div style='display:flex;justify-content:space-between;gap:3em;padding:0.25em 1em 0.25em 2em;"
                    "%s'><span>%s</span><span style='opacity:0.75'>%s</span></div>"
                    % (look, escape(label), escape(shortcut)))
    return ([("%s %s" % item).strip() for item in items],
            "<div style='display:inline-block;border:1px solid %s;background:%s;padding:0.3em 0;white-space:nowrap;"
            "box-shadow:2px 3px 6px rgba(0,0,0,0.3)'>%s</div>" % (theme["line"], theme["face"], "".join(rows)))


def crop_selection(rng, strings, language, theme, accent):
    lines = [strings.line(language) for _ in range(rng.choice([1, 2]))]
    chosen = rng.randrange(len(lines))
    text = lines[chosen]
    start = rng.randrange(0, max(1, len(text) // 2))
    end = rng.randrange(start + 2, len(text) + 1) if len(text) > start + 2 else len(text)
    look = rng.choice(["background:%s;color:#fff" % accent, "background:#cce8ff;color:#000",
                       "background:#b4d7ff;color:inherit" if theme["ground"].startswith("#f") else
                       "background:#264f78;color:inherit"])
    parts = []
    for n, line in enumerate(lines):
        if n == chosen:
            line = "%s<span style='%s'>%s</span>%s" % (escape(text[:start]), look, escape(text[start:end]),
                                                         escape(text[end:]))
        else:
            line = escape(line)
        parts.append("<div style='margin:0.2em 0;white-space:pre'>%s</div>" % line)
    return lines, "".join(parts)


def crop_tooltip(rng, strings, language, theme, accent):
    above = strings.short(language) if rng.random() < 0.5 else ""
    tip = [strings.line(language) for _ in range(rng.choice([1, 1, 2]))]
    look = rng.choice(["background:#ffffe1;color:#000;border:1px solid #767676",
                       "background:#f9f9f9;color:#1a1a1a;border:1px solid #cccccc",
                       "background:#2b2b2b;color:#ffffff;border:1px solid #555555",
                       "background:#616161;color:#ffffff;border:0"])
    content = ("<div style='margin-bottom:0.4em'>%s</div>" % escape(above)) if above else ""
    content += ("<div style='display:inline-block;%s;border-radius:%dpx;padding:0.25em 0.6em;margin-left:1.5em;"
                "box-shadow:1px 2px 4px rgba(0,0,0,0.35);white-space:nowrap'>%s</div>"
                % (look, rng.choice([0, 3, 4]), "<br>".join(escape(l) for l in tip)))
    return ([above] if above else []) + tip, content


def crop_panel(rng, strings, language, theme, accent, inner):
    """A panel of the other polarity inside the window: a title bar, a status
    strip or a side note stacked between lines of the window's own text."""
    before = [strings.line(language)] if rng.random() < 0.7 else []
    inside = [strings.line(language) if rng.random() < 0.6 else strings.short(language)
              for _ in range(rng.choice([1, 2]))]
    after = [strings.line(language)] if not before or rng.random() < 0.4 else []
    block = lambda lines: "".join("<div style='margin:0.25em 0'>%s</div>" % escape(l) for l in lines)
    panel = ("<div style='background:%s;color:%s;padding:0.4em 0.8em;margin:0.4em -0.2em;border-radius:%dpx'>%s</div>"
             % (inner["ground"], inner["ink"], rng.choice([0, 0, 4]), block(inside)))
    return before + inside + after, block(before) + panel + block(after)


MAKERS = {"plain": crop_plain, "icon": crop_icon, "buttons": crop_buttons, "fields": crop_fields, "tabs": crop_tabs,
          "table": crop_table, "menu": crop_menu, "selection": crop_selection, "tooltip": crop_tooltip}


def size_class(size):
    return "size 12-15" if size <= 15 else "size 16-19" if size <= 19 else "size 20-24"


def plan(rng, strings):
    """Every crop: its truth, its page HTML and its classes."""
    crops = []
    for kind, count in KINDS:
        for _ in range(count):
            language = "zh" if rng.random() < 0.65 else "en"
            if kind == "dark panel":
                theme_name = "light"
            elif kind == "light panel":
                theme_name = "dark"
            else:
                theme_name = "dark" if rng.random() < 0.4 else "light"
            theme = rng.choice(THEMES[theme_name])
            accent = rng.choice(ACCENTS)
            font, size, scale = rng.choice(FONTS), rng.randint(12, 24), rng.choice(SCALES)
            if kind in ("dark panel", "light panel"):
                inner = rng.choice(THEMES["dark" if kind == "dark panel" else "light"])
                lines, body = crop_panel(rng, strings, language, theme, accent, inner)
            else:
                lines, body = MAKERS[kind](rng, strings, language, theme, accent)
            page = ("<div class='win' style=\"font-family:'%s',sans-serif;font-size:%dpx;background:%s;color:%s;"
                    "padding:%dpx %dpx\">%s</div>" % (font, size, theme["ground"], theme["ink"], rng.choice([6, 8, 12]),
                                                     rng.choice([8, 10, 14]), body))
            crops.append(dict(lines=lines, page=page, kind=kind, font=font, size=size, scale=scale,
                              classes=[kind, theme_name, "scale %g" % scale, size_class(size), language],
                              height=int(size * 2.4 * (len(lines) + 1) + 80)))
    return crops


PAGE_HEAD = ("<!DOCTYPE html><html><head><meta charset='utf-8'><style>body{margin:0;background:rgb%s}"
             ".win{display:block;width:fit-content;box-sizing:border-box;margin-bottom:24px;line-height:1.35}"
             "</style></head><body>" % (MARKER,))
# Each window's box is made a whole number of 4 CSS pixels, so its edges fall
# on device pixels at every scale and the crop has no blend with the marker.
PAGE_TAIL = ("<script>for (const w of document.querySelectorAll('.win')) { const r = w.getBoundingClientRect();"
             "w.style.width = Math.ceil(r.width / 4) * 4 + 'px'; w.style.height = Math.ceil(r.height / 4) * 4 + 'px'; }"
             "</script></body></html>")


def screenshot(crops, scale, work):
    page_path = os.path.join(work, "page.html")
    shot = os.path.join(work, "page.png")
    with open(page_path, "w", encoding="utf-8") as page:
        page.write(PAGE_HEAD + "".join(c["page"] for c in crops) + PAGE_TAIL)
    height = sum(c["height"] for c in crops) + 200
    if os.path.exists(shot):
        os.remove(shot)
    profile = tempfile.mkdtemp(dir=work)
    subprocess.run(["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--no-first-run", "--user-data-dir=" + profile, "--force-device-scale-factor=%g" % scale,
                    "--window-size=%d,%d" % (PAGE_WIDTH, height), "--screenshot=" + shot, "file://" + page_path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    subprocess.run(["rm", "-rf", profile], check=True)
    return Image.open(shot).convert("RGB")


def cut(picture, count):
    """The windows on a page, top to bottom: bands of rows that are not all
    marker, each cut to its own columns."""
    ink = ImageChops.difference(picture, Image.new("RGB", picture.size, MARKER)).convert("L")
    ink = ink.point(lambda v: 255 if v else 0)
    rows = ink.getprojection()[1]
    bands, start = [], None
    for y, used in enumerate(list(rows) + [0]):
        if used and start is None:
            start = y
        elif not used and start is not None:
            bands.append((start, y))
            start = None
    if len(bands) != count or rows[-1] or ink.getprojection()[0][-1]:
        raise RuntimeError("page cut into %d windows, expected %d (page too small?)" % (len(bands), count))
    out = []
    for top, bottom in bands:
        band = picture.crop((0, top, picture.width, bottom))
        box = ImageChops.difference(band, Image.new("RGB", band.size, MARKER)).getbbox()
        out.append(band.crop(box))
    return out


def main():
    out = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 20240315
    os.makedirs(out, exist_ok=True)
    rng = random.Random(seed)
    crops = plan(rng, Strings(rng))
    per_page = 8
    with tempfile.TemporaryDirectory() as work:
        for scale in SCALES:
            numbered = [(n, c) for n, c in enumerate(crops) if c["scale"] == scale]
            for first in range(0, len(numbered), per_page):
                group = numbered[first:first + per_page]
                pictures = cut(screenshot([c for _, c in group], scale, work), len(group))
                for (n, _), picture in zip(group, pictures):
                    picture.save(os.path.join(out, "%03d.png" % n))
    with open(os.path.join(out, "manifest.jsonl"), "w", encoding="utf-8") as manifest:
        for n, crop in enumerate(crops):
            manifest.write(json.dumps({"file": "%03d.png" % n, "text": "\n".join(crop["lines"]), "kind": crop["kind"],
                                       "classes": crop["classes"], "font": crop["font"], "size": crop["size"],
                                       "scale": crop["scale"], "capture": False}, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
