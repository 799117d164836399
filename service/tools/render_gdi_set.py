#!/usr/bin/python3
"""Renders the OCR server's third evaluation set: the same kind of interface
strings as the Chromium screen set (the message catalogues' Chinese
translations and English originals, picked by the seed), drawn by Windows'
GDI under Wine with TextOutW and DrawTextW in each font quality, and read
back from the screen by bench/gdi_screen_set_win.cpp.

    render_gdi_set.py OUT_DIR SEED PROGRAM

PROGRAM is gdi_screen_set.exe; `wine` must reach a running display (the
bench starts a virtual one). Writes OUT_DIR/NNN.png and OUT_DIR/manifest.jsonl
in the Chromium set's form: {"file", "text", "kind", "classes" (layout, font
quality, theme, size band, language), "font", "size", "quality", "capture"}.
"""
import json
import os
import random
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_screen_set import ACCENTS, FILLS_TEXT, THEMES, Strings  # noqa: E402

# CJK faces as GDI names them under Wine in a Chinese locale (the fonts
# scripts/setup installs; Droid Sans Fallback is left out, having no Latin
# letters, which GDI does not take from another face); the dot-matrix Zen Hei has the hand-tuned bitmaps
# at small sizes that Windows' own Chinese faces have.
FACES = ["文泉驿正黑", "文泉驿微米黑", "文泉驿点阵正黑", "Noto Sans CJK SC", "Noto Serif CJK SC",
         "AR PL UMing CN"]
QUALITIES = ["plain", "greyscale", "cleartype"]
QUALITY_CLASS = {"plain": "non-antialiased", "greyscale": "greyscale", "cleartype": "ClearType"}
KINDS = [("plain", 11), ("icon", 11), ("buttons", 11), ("fields", 11), ("table", 11), ("dark panel", 11)]


def size_class(size):
    return "size 12-15" if size <= 15 else "size 16-20"


def rows_for(kind, rng, strings, language):
    """The rows the program draws (zone, cells) and the truth's lines."""
    if kind in ("plain", "icon"):
        lines = [strings.line(language) if kind == "plain" or rng.random() < 0.6 else strings.short(language)
                 for _ in range(rng.choice([1, 1, 2, 3]))]
        return [("w", [l]) for l in lines], lines
    if kind == "buttons":
        labels = [strings.short(language) for _ in range(rng.choice([1, 2, 2, 3]))]
        return [("w", [l]) for l in labels], labels
    if kind == "fields":
        rows, lines = [], []
        for _ in range(rng.choice([1, 2, 2])):
            label = strings.short(language) + ("：" if language == "zh" else ":")
            value = strings.short(language) if rng.random() < 0.5 else rng.choice(FILLS_TEXT)
            rows.append(("w", [label, value]))
            lines.append("%s %s" % (label, value))
        return rows, lines
    if kind == "table":
        columns, count = rng.choice([2, 3]), rng.choice([2, 3, 4])
        cells = [[strings.short(language) for _ in range(columns)] for _ in range(count)]
        for row in cells[1:]:
            if rng.random() < 0.4:
                row[-1] = strings.values(0, rng.choice("ds"))
        return [("w", row) for row in cells], [" ".join(row) for row in cells]
    before = [strings.line(language)] if rng.random() < 0.7 else []
    inside = [strings.line(language) if rng.random() < 0.6 else strings.short(language)
              for _ in range(rng.choice([1, 2]))]
    after = [strings.line(language)] if not before or rng.random() < 0.4 else []
    return ([("w", [l]) for l in before] + [("p", [l]) for l in inside] + [("w", [l]) for l in after],
            before + inside + after)


def plan(rng, strings, faces):
    crops = []
    for kind, count in KINDS:
        for n in range(count):
            language = "zh" if rng.random() < 0.65 else "en"
            theme_name = "light" if kind == "dark panel" else ("dark" if rng.random() < 0.4 else "light")
            theme = rng.choice(THEMES[theme_name])
            panel = rng.choice(THEMES["dark"])
            # Each kind is drawn in every quality alike.
            quality = QUALITIES[n % len(QUALITIES)]
            face, size = rng.choice(faces), rng.randint(12, 20)
            rows, lines = rows_for(kind, rng, strings, language)
            radius = rng.choice([0, 0, 2, 3, 4, 6]) if kind != "table" else 0
            marked = -1
            if kind in ("buttons", "fields") and rng.random() < 0.4:
                marked = rng.randrange(len(rows))
            elif kind == "table" and rng.random() < 0.6:
                marked = 0
            crops.append(dict(kind=kind, language=language, theme_name=theme_name, theme=theme, panel=panel,
                              quality=quality, face=face, size=size, rows=rows, lines=lines, radius=radius,
                              marked=marked, accent=rng.choice(ACCENTS)))
    return crops


def plan_text(crops):
    hexed = lambda colour: colour.lstrip("#")
    out = []
    for n, c in enumerate(crops):
        t, p = c["theme"], c["panel"]
        out.append("\t".join(["crop", "%03d.bmp" % n, "panel" if c["kind"] == "dark panel" else c["kind"],
                              c["quality"], str(c["size"]), c["face"], hexed(t["ground"]), hexed(t["ink"]),
                              hexed(t["line"]), hexed(t["face"]), hexed(p["ground"]), hexed(p["ink"]),
                              hexed(c["accent"]), str(c["radius"]), str(c["marked"])]))
        for zone, cells in c["rows"]:
            out.append("\t".join(["text", zone] + cells))
        out.append("end")
    return "\n".join(out) + "\n"


def gdi_faces(program):
    listed = subprocess.run(["wine", program, "--fonts"], capture_output=True, check=True).stdout
    return {line.strip() for line in listed.decode("utf-8", "replace").splitlines()}


def main():
    out, seed, program = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    os.makedirs(out, exist_ok=True)
    faces = [f for f in FACES if f in gdi_faces(program)]
    if not faces:
        sys.exit("render_gdi_set: GDI offers none of the CJK faces %s" % ", ".join(FACES))
    # One seed picks the strings of both screen sets from the same catalogues.
    rng = random.Random(seed)
    crops = plan(rng, Strings(rng), faces)
    with tempfile.TemporaryDirectory() as work:
        plan_path = os.path.join(work, "plan.txt")
        with open(plan_path, "w", encoding="utf-8") as plan_file:
            plan_file.write(plan_text(crops))
        drawn = subprocess.run(["wine", program, plan_path, work], check=True, capture_output=True).stdout
        uncovered = {line.split()[1][:-4] for line in drawn.decode().splitlines() if line.startswith("uncovered ")}
        kept = [n for n in range(len(crops)) if "%03d" % n not in uncovered]
        for n in kept:
            Image.open(os.path.join(work, "%03d.bmp" % n)).convert("RGB").save(os.path.join(out, "%03d.png" % n))
    with open(os.path.join(out, "manifest.jsonl"), "w", encoding="utf-8") as manifest:
        for n in kept:
            c = crops[n]
            classes = [c["kind"], QUALITY_CLASS[c["quality"]], c["theme_name"], size_class(c["size"]), c["language"]]
            manifest.write(json.dumps({"file": "%03d.png" % n, "text": "\n".join(c["lines"]), "kind": c["kind"],
                                       "classes": classes, "font": c["face"], "size": c["size"],
                                       "quality": c["quality"], "capture": False}, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
