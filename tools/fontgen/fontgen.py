#!/usr/bin/python3
"""Renders the chart's 11-pixel label font into chart/font11.cpp.

The chart must look the same on every machine, so its glyphs are embedded rather than
taken from the fonts installed where the program runs. This script is run once by a
developer (Debian: apt-get install python3-pil fonts-dejavu-core) and its output is
committed:

    /usr/bin/python3 tools/fontgen/fontgen.py > chart/font11.cpp

DejaVu Sans is rendered at 11 pixels per em with FreeType's monochrome hinting (no
anti-aliasing). Each glyph is placed in a 13-pixel cell with 11 rows above its baseline
and 2 below, as the classic 8-point dialog font has; the few glyphs that reach below the
cell ("_", "|") are lifted until they fit. The advance is the font's advance rounded to
whole pixels (no kerning). Covered: printable ASCII and the printable Latin-1 range.
"""

import argparse
import sys

from PIL import ImageFont

CELL_HEIGHT = 13
BASELINE = 11  # cell row of the baseline
PIXELS_PER_EM = 11
CODES = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
# Capitals whose accent is squeezed into the two top rows, where the hinter draws grave
# and acute alike; they get a two-pixel slant of the right direction instead.
CAPITAL_GRAVE = {0xC0, 0xC8, 0xCC, 0xD2, 0xD9}
CAPITAL_ACUTE = {0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xDD}

LICENCE = """\
// Glyph bitmaps rendered from DejaVu Sans (fonts-dejavu-core). Licence of the font:
//
// Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera is a
// trademark of Bitstream, Inc. DejaVu changes are in public domain.
//
// Permission is hereby granted, free of charge, to any person obtaining a copy of the
// fonts accompanying this license ("Fonts") and associated documentation files (the
// "Font Software"), to reproduce and distribute the Font Software, including without
// limitation the rights to use, copy, merge, publish, distribute, and/or sell copies of
// the Font Software, and to permit persons to whom the Font Software is furnished to do
// so, subject to the following conditions:
//
// The above copyright and trademark notices and this permission notice shall be
// included in all copies of one or more of the Font Software typefaces.
//
// The Font Software may be modified, altered, or added to, and in particular the
// designs of glyphs or characters in the Fonts may be modified and additional glyphs or
// characters may be added to the Fonts, only if the fonts are renamed to names not
// containing either the words "Bitstream" or the word "Vera".
//
// This License becomes null and void to the extent applicable to Fonts or Font Software
// that has been modified and is distributed under the "Bitstream Vera" names.
//
// The Font Software may be sold as part of a larger software package but no copy of one
// or more of the Font Software typefaces may be sold by itself.
//
// THE FONT SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
// IMPLIED, INCLUDING BUT NOT LIMITED TO ANY WARRANTIES OF MERCHANTABILITY, FITNESS FOR A
// PARTICULAR PURPOSE AND NONINFRINGEMENT OF COPYRIGHT, PATENT, TRADEMARK, OR OTHER
// RIGHT. IN NO EVENT SHALL BITSTREAM OR THE GNOME FOUNDATION BE LIABLE FOR ANY CLAIM,
// DAMAGES OR OTHER LIABILITY, INCLUDING ANY GENERAL, SPECIAL, INDIRECT, INCIDENTAL, OR
// CONSEQUENTIAL DAMAGES, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING
// FROM, OUT OF THE USE OR INABILITY TO USE THE FONT SOFTWARE OR FROM OTHER DEALINGS IN
// THE FONT SOFTWARE.
//
// Except as contained in this notice, the names of Gnome, the Gnome Foundation, and
// Bitstream Inc., shall not be used in advertising or otherwise to promote the sale, use
// or other dealings in this Font Software without prior written authorization from the
// Gnome Foundation or Bitstream Inc., respectively.
"""


def render(font, code):
    """Returns (left, width, advance, rows): rows[r] has bit c set for column left + c."""
    ch = chr(code)
    ascent, _ = font.getmetrics()
    mask, (ox, oy) = font.getmask2(ch, mode="1")
    w, h = mask.size
    if w > 16:
        sys.exit(f"glyph U+{code:04X} is wider than 16 pixels")
    ink = [(x, oy + y - (ascent - BASELINE)) for y in range(h) for x in range(w)
           if mask.getpixel((x, y))]
    advance = int(font.getlength(ch) + 0.5)
    if not ink:
        return 0, 0, advance, [0] * CELL_HEIGHT
    lift = max(0, max(r for _, r in ink) - (CELL_HEIGHT - 1))
    rows = [0] * CELL_HEIGHT
    for x, r in ink:
        if not 0 <= r - lift < CELL_HEIGHT:
            sys.exit(f"glyph U+{code:04X} does not fit the cell")
        rows[r - lift] |= 1 << x
    if code in CAPITAL_GRAVE or code in CAPITAL_ACUTE:
        slant_accent(rows, code in CAPITAL_GRAVE)
    return ox, w, advance, rows


def slant_accent(rows, grave):
    """Redraws the accent in rows 0 and 1 as a slant: grave falls to the right."""
    cols = [x for x in range(16) if (rows[0] | rows[1]) >> x & 1]
    if not cols:
        sys.exit("no accent to redraw")
    c = (min(cols) + max(cols)) // 2
    rows[0], rows[1] = (1 << c, 1 << (c + 1)) if grave else (1 << (c + 1), 1 << c)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", default="/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
    args = parser.parse_args()
    font = ImageFont.truetype(args.font, PIXELS_PER_EM)
    out = [
        "// Generated by tools/fontgen/fontgen.py; do not edit by hand.",
        "//",
        LICENCE.rstrip("\n"),
        "",
        '#include "chart/font11.h"',
        "",
        "namespace chart::font11 {",
        "",
        "// code, left, width, advance, rows (bit c = column left + c)",
        "// clang-format off",
        "const Glyph kGlyphs[kGlyphCount] = {",
    ]
    for code in CODES:
        left, width, advance, rows = render(font, code)
        hexrows = ", ".join(f"0x{r:04x}" for r in rows)
        out.append(f"    {{0x{code:02x}, {left}, {width}, {advance}, {{{hexrows}}}}},")
    out += ["};", "// clang-format on", "", "}  // namespace chart::font11", ""]
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
