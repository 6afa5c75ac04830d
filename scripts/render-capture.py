#!/usr/bin/env python3
"""Draws what `tmux capture-pane -e -p` printed as a PNG, cell by cell, in GNU Unifont's
bitmaps (Debian's unifont) and the VGA palette: the pictures of the screen in docs/.

    render-capture.py CAPTURE.txt OUT.png [SCALE]
"""
import re
import struct
import sys
import unicodedata
import zlib

HEX = "/usr/share/unifont/unifont.hex"
PALETTE = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170), (0, 170, 170),
           (170, 170, 170), (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255),
           (255, 85, 255), (85, 255, 255), (255, 255, 255)]
DEFAULT_FG, DEFAULT_BG = 7, 0


def load_glyphs():
    glyphs = {}
    with open(HEX) as f:
        for line in f:
            code, bits = line.strip().split(":")
            glyphs[int(code, 16)] = bits
    return glyphs


def colour(n):
    if n < 16:
        return PALETTE[n]
    if n < 232:  # the 6x6x6 cube
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    level = 8 + (n - 232) * 10
    return (level, level, level)


def parse(text):
    """Rows of cells (character, foreground, background) from the capture's lines."""
    rows = []
    fg, bg, bold, reverse = DEFAULT_FG, DEFAULT_BG, False, False
    for line in text.split("\n"):
        cells = []
        for m in re.finditer(r"\x1b\[([0-9;]*)m|([^\x1b])", line):
            if m.group(2) is not None:
                f, b = fg, bg
                if bold and f < 8:
                    f += 8
                if reverse:
                    f, b = b, f
                cells.append((m.group(2), f, b))
                if unicodedata.east_asian_width(m.group(2)) in "WF":
                    cells.append(("", f, b))
                continue
            codes = [int(c) if c else 0 for c in m.group(1).split(";")]
            k = 0
            while k < len(codes):
                c = codes[k]
                if c == 0:
                    fg, bg, bold, reverse = DEFAULT_FG, DEFAULT_BG, False, False
                elif c == 1:
                    bold = True
                elif c == 22:
                    bold = False
                elif c == 7:
                    reverse = True
                elif c == 27:
                    reverse = False
                elif 30 <= c <= 37:
                    fg = c - 30
                elif 40 <= c <= 47:
                    bg = c - 40
                elif 90 <= c <= 97:
                    fg = c - 90 + 8
                elif 100 <= c <= 107:
                    bg = c - 100 + 8
                elif c == 39:
                    fg = DEFAULT_FG
                elif c == 49:
                    bg = DEFAULT_BG
                elif c in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                    if c == 38:
                        fg = codes[k + 2]
                    else:
                        bg = codes[k + 2]
                    k += 2
                k += 1
        rows.append(cells)
    while rows and not rows[-1]:
        rows.pop()
    return rows


def render(rows, glyphs, scale):
    columns = max(len(r) for r in rows)
    width, height = columns * 8, len(rows) * 16
    pixels = [[PALETTE[DEFAULT_BG]] * width for _ in range(height)]
    for y, row in enumerate(rows):
        for x, (ch, f, b) in enumerate(row):
            if ch == "":
                continue
            bits = glyphs.get(ord(ch), glyphs.get(0xFFFD))
            cell_width = 16 if len(bits) == 64 else 8
            fore, back = colour(f), colour(b)
            for r in range(16):
                value = int(bits[r * cell_width // 4:(r + 1) * cell_width // 4], 16)
                for c in range(cell_width):
                    px = x * 8 + c
                    if px < width:
                        on = value >> (cell_width - 1 - c) & 1
                        pixels[y * 16 + r][px] = fore if on else back
    raw = bytearray()
    for line in pixels:
        row = bytearray([0])
        for p in line:
            row += bytes(p) * scale
        raw += bytes(row) * scale
    return width * scale, height * scale, bytes(raw)


def write_png(path, width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    capture, out = sys.argv[1], sys.argv[2]
    scale = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    with open(capture, encoding="utf-8") as f:
        rows = parse(f.read())
    write_png(out, *render(rows, load_glyphs(), scale))


if __name__ == "__main__":
    main()
