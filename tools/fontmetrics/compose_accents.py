#!/usr/bin/python3
"""Adds the accented letters of Windows-1252 that a TrueType font lacks, as composite glyphs of the base
letter and the font's spacing accent (raised by cap height minus x-height over capitals).

Usage: /usr/bin/python3 tools/fontmetrics/compose_accents.py in.ttf out.ttf   (needs Debian's python3-fonttools)

The shipped data/__font/brixOCRB.ttf is Debian's OCR-B converted with convert_ocrb.pe, then passed through this
script, so that names such as NICOLÒ or CANTÙ print whole on the payment slip.
"""
import sys
import unicodedata

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

ACCENTS = {0x0300: 0x0060, 0x0301: 0x00B4, 0x0302: 0x02C6, 0x0303: 0x02DC, 0x0308: 0x00A8,
           0x0327: 0x00B8, 0x030C: 0x02C7, 0x030A: 0x02DA}


def main(src, dst):
    font = TTFont(src)
    cmap = font.getBestCmap()
    glyf, hmtx = font["glyf"], font["hmtx"]
    os2 = font["OS/2"]
    cap = getattr(os2, "sCapHeight", 0) or glyf["H"].yMax
    xheight = getattr(os2, "sxHeight", 0) or glyf["x"].yMax
    added = []
    for byte in range(0xC0, 0x100):
        ch = bytes([byte]).decode("cp1252")
        code = ord(ch)
        if code in cmap:
            continue
        parts = unicodedata.normalize("NFD", ch)
        if len(parts) != 2 or ord(parts[0]) not in cmap or ACCENTS.get(ord(parts[1])) not in cmap:
            continue
        base, accent = cmap[ord(parts[0])], cmap[ACCENTS[ord(parts[1])]]
        name = "uni%04X" % code
        raise_by = cap - xheight if parts[0].isupper() and ord(parts[1]) != 0x0327 else 0
        base_width = hmtx[base][0]
        accent_width = hmtx[accent][0]
        glyph = Glyph()
        glyph.numberOfContours = -1
        glyph.components = []
        for comp_name, dx, dy in ((base, 0, 0), (accent, (base_width - accent_width) // 2, raise_by)):
            c = GlyphComponent()
            c.glyphName, c.x, c.y, c.flags = comp_name, dx, dy, 0
            glyph.components.append(c)
        glyf[name] = glyph
        order = list(font.getGlyphOrder())
        if name not in order:
            order.append(name)
        font.setGlyphOrder(order)
        glyf.glyphOrder = order
        hmtx[name] = (base_width, hmtx[base][1])
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = name
        added.append(ch)
    for ch in added:
        glyf["uni%04X" % ord(ch)].recalcBounds(glyf)
    font["maxp"].numGlyphs = len(font.getGlyphOrder())
    font.save(dst)
    print("added", "".join(added))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
