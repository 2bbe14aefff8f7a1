#!/usr/bin/python3
"""Independent reading of a TrueType file with fontTools, giving the values the PDF font reader must
compute (descriptor text, base font, widths of Windows-1252 bytes 32-255). Used to write the expected
values of the font tests.

Usage: /usr/bin/python3 tools/fontmetrics/truetype_reference.py font.ttf [codec, default cp1252]
"""

import sys

from fontTools.ttLib import TTFont

ENGLISH = {1033, 2057, 3081, 4105, 5129, 6153}


def code_page(codec):
    table = []
    for byte in range(256):
        try:
            table.append(ord(bytes([byte]).decode(codec)))
        except UnicodeDecodeError:
            table.append(-1)
    return table


def main():
    font = TTFont(sys.argv[1])
    k = 1000.0 / font["head"].unitsPerEm
    os2, hhea, post = font["OS/2"], font["hhea"], font["post"]
    order = font.getGlyphOrder()
    advance = {name: font["hmtx"][name][0] for name in order}

    subtable = next((t for t in font["cmap"].tables if t.platformID == 3 and t.format == 4), None)
    symbolic = subtable is not None and subtable.platEncID == 0
    mapping = subtable.cmap if subtable else {}

    missing = round(advance[order[0]] * k)
    widths, box = [], [0, 0, 0, 0]
    glyf = font["glyf"]
    for code in code_page(sys.argv[2] if len(sys.argv) > 2 else "cp1252"):
        if code < 0:
            widths.append(missing)
            continue
        name = mapping.get(code, order[0])
        widths.append(round(advance[name] * k))
        glyph = glyf[name]
        if glyph.numberOfContours > 0 or (glyph.numberOfContours == 0 and hasattr(glyph, "xMin")):
            box = [min(box[0], glyph.xMin), min(box[1], glyph.yMin), max(box[2], glyph.xMax),
                   max(box[3], glyph.yMax)]

    full = None
    for record in font["name"].names:
        if record.platformID == 3 and record.platEncID == (0 if symbolic else 1) and record.nameID == 4:
            if full is None or record.langID in ENGLISH:
                full = record.toUnicode().replace(" ", "")
                if record.langID in ENGLISH:
                    break

    angle = round(post.italicAngle, 2)
    ascent, descent = round(os2.usWinAscent * k), round(-os2.usWinDescent * k)
    flags = (4 if symbolic else 32) + (1 if post.isFixedPitch else 0) + (64 if angle else 0)
    bold, italic = os2.usWeightClass > 500, angle != 0
    suffix = ",BoldItalic" if bold and italic else ",Bold" if bold else ",Italic" if italic else ""
    print("baseFont", full + suffix)
    print("lineHeight", ascent + abs(descent))
    print("descriptor", "/Flags %d /FontBBox [%d %d %d %d] /MissingWidth %d /StemV %d /ItalicAngle %g "
          "/CapHeight %d /XHeight %d /Ascent %d /Descent %d /MaxWidth %d /AvgWidth %d" % (
              flags, *[round(v * k) for v in box], missing, 70 if os2.usWeightClass < 501 else 120, angle,
              ascent, round(ascent / 2), ascent, descent, round(hhea.advanceWidthMax * k),
              round(os2.xAvgCharWidth * k)))
    print("widths", " ".join(str(w) for w in widths[32:]))


if __name__ == "__main__":
    main()
