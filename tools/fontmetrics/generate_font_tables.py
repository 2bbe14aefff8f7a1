#!/usr/bin/python3
"""Generates pdf/fonts/std_font_data.cpp: width tables of the standard font families, the Windows code
pages of the font character sets and their glyph names.

Sources (Debian packages, needed only to regenerate, never to build):
  fonts-liberation   Liberation Sans / Serif, metric-compatible with Arial and Times New Roman
  fonts-urw-base35   AFM metrics of Standard Symbols PS and D050000L, metric-compatible with the
                     Adobe core fonts Symbol and ZapfDingbats; Nimbus Sans / Roman to cross-check ASCII
  python3-fonttools  TrueType reading and the Adobe glyph lists

Usage: /usr/bin/python3 tools/fontmetrics/generate_font_tables.py [output.cpp]
"""

import collections
import math
import os
import sys

from fontTools import agl
from fontTools.ttLib import TTFont

LIBERATION = "/usr/share/fonts/truetype/liberation"
URW = "/usr/share/fonts/type1/urw-base35"

# Character set code -> Windows code page, in the order of the generated tables.
CHARSETS = [(0, "cp1252"), (161, "cp1253"), (162, "cp1254"), (186, "cp1257"), (204, "cp1251"), (238, "cp1250")]
STYLES = ["Regular", "Bold", "Italic", "BoldItalic"]

# The Windows fonts give every byte without a glyph (the code page's undefined bytes and the control
# bytes) the advance of their missing-glyph box: 1536/2048 in Arial, 1593/2048 in Times New Roman.
# Liberation's .notdef is narrower, so these widths are applied instead of Liberation's.
WINDOWS_MISSING_WIDTH = {"Arial": 750, "TimesNewRoman": 778}
FAMILIES = [("Arial", "LiberationSans"), ("TimesNewRoman", "LiberationSerif")]

# Rows the letters depend on, as the Windows fonts give them (family, style, byte, width).
TELLING_ROWS = [
    ("Arial", 0, 0x20, 278), ("Arial", 0, 0x41, 667), ("Arial", 0, 0x61, 556), ("Arial", 0, 0x69, 222),
    ("Arial", 0, 0x57, 944), ("Arial", 0, 0x80, 556), ("Arial", 0, 0x81, 750), ("Arial", 0, 0x8D, 750),
    ("Arial", 0, 0x8F, 750), ("Arial", 0, 0x90, 750), ("Arial", 0, 0x9D, 750), ("Arial", 0, 0xB1, 549),
    ("Arial", 0, 0xB5, 576), ("TimesNewRoman", 0, 0x20, 250), ("TimesNewRoman", 0, 0x41, 722),
    ("TimesNewRoman", 0, 0x61, 444), ("TimesNewRoman", 0, 0x81, 778), ("TimesNewRoman", 0, 0xB1, 549),
    ("Arial", 1, 0x20, 278), ("Arial", 1, 0x41, 722), ("Arial", 1, 0x61, 556),
]

# Printable ASCII of the proportional families coincides with Helvetica and Times.
ASCII_CROSS_CHECK = {"Arial": "NimbusSans", "TimesNewRoman": "NimbusRoman"}
AFM_STYLE = {"NimbusSans": ["Regular", "Bold", "Italic", "BoldItalic"],
             "NimbusRoman": ["Regular", "Bold", "Italic", "BoldItalic"]}


def nearest(value):
    """Rounds half up, as the Windows width tables do."""
    return int(math.floor(value + 0.5))


def code_page(codec):
    table = []
    for byte in range(256):
        try:
            table.append(ord(bytes([byte]).decode(codec)))
        except UnicodeDecodeError:
            table.append(-1)
    return table


def truetype_widths(path, codepage, missing):
    font = TTFont(path)
    scale = 1000.0 / font["head"].unitsPerEm
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    widths = []
    for code in codepage:
        glyph = cmap.get(code) if code >= 0 else None
        widths.append(nearest(hmtx[glyph][0] * scale) if glyph else missing)
    return widths


def afm_widths_by_code(path, skip=()):
    """Widths by the font's built-in codes; codes without a glyph are 0."""
    widths = [0] * 256
    for line in open(path, encoding="latin-1"):
        if not line.startswith("C "):
            continue
        fields = dict(part.strip().split(" ", 1) for part in line.split(";") if part.strip())
        code = int(fields["C"])
        if 0 <= code < 256 and fields["N"] not in skip:
            widths[code] = int(fields["WX"])
    return widths


def afm_widths_by_name(path):
    widths = {}
    for line in open(path, encoding="latin-1"):
        if line.startswith("C "):
            fields = dict(part.strip().split(" ", 1) for part in line.split(";") if part.strip())
            widths[fields["N"]] = int(fields["WX"])
    return widths


def glyph_name_chooser():
    legacy = collections.defaultdict(list)
    for name, code in agl.LEGACY_AGL2UV.items():
        for cp in code if isinstance(code, (list, tuple)) else [code]:
            legacy[cp].append(name)
    # WinAnsiEncoding names the no-break space and the soft hyphen after their ordinary glyphs.
    fixed = {0xA0: "space", 0xAD: "hyphen"}

    def choose(code):
        if code in fixed:
            return fixed[code]
        if code in agl.UV2AGL:
            return agl.UV2AGL[code]
        names = sorted(legacy.get(code, []))
        if not names:
            raise SystemExit("no glyph name for U+%04X" % code)
        cyrillic = 0x400 <= code <= 0x4FF or code == 0x2116
        preferred = [n for n in names if n.startswith("afii") == cyrillic]
        preferred = [n for n in preferred if n.endswith("commaaccent")] or preferred or names
        return preferred[0]

    return choose


def c_array(values, per_line=16, indent="    "):
    rows = []
    for start in range(0, len(values), per_line):
        rows.append(indent + ", ".join(str(v) for v in values[start:start + per_line]) + ",")
    return "\n".join(rows)


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "pdf", "fonts", "std_font_data.cpp")
    pages = [code_page(codec) for _, codec in CHARSETS]

    tables = {}
    for family, liberation in FAMILIES:
        tables[family] = [[truetype_widths(os.path.join(LIBERATION, "%s-%s.ttf" % (liberation, style)),
                                           page, WINDOWS_MISSING_WIDTH[family]) for style in STYLES]
                          for page in pages]

    choose = glyph_name_chooser()
    failures = []
    for family, style, byte, width in TELLING_ROWS:
        if tables[family][0][style][byte] != width:
            failures.append("%s style %d byte %02X: %d, expected %d"
                            % (family, style, byte, tables[family][0][style][byte], width))
    for family, afm in ASCII_CROSS_CHECK.items():
        for style, afm_style in enumerate(AFM_STYLE[afm]):
            reference = afm_widths_by_name(os.path.join(URW, "%s-%s.afm" % (afm, afm_style)))
            for byte in range(33, 127):
                expected = reference[choose(byte)]
                if tables[family][0][style][byte] != expected:
                    failures.append("%s style %d byte %02X: %d, %s gives %d" % (
                        family, style, byte, tables[family][0][style][byte], afm, expected))
    if failures:
        raise SystemExit("\n".join(failures))

    # URW encodes "apple" at 128; Adobe's Symbol leaves it unencoded.
    symbol = afm_widths_by_code(os.path.join(URW, "StandardSymbolsPS.afm"), skip=("apple",))
    dingbats = afm_widths_by_code(os.path.join(URW, "D050000L.afm"))

    names = [[choose(code) if code >= 0 else None for code in page[128:]] for page in pages]

    out = []
    out.append("// Generated by tools/fontmetrics/generate_font_tables.py; do not edit.")
    out.append("// Widths: Liberation Sans and Serif (metric-compatible with Arial and Times New Roman), bytes")
    out.append("// without a glyph at the Windows fonts' missing-glyph width; Symbol and ZapfDingbats from the")
    out.append("// URW base35 AFM metrics by the fonts' built-in codes.")
    out.append("")
    out.append('#include "pdf/fonts/std_font_data.h"')
    out.append("")
    out.append("namespace tuk::pdf::fontdata {")
    out.append("")
    out.append("// clang-format off")
    out.append("")
    for family in ("Arial", "TimesNewRoman"):
        out.append("const int16_t k%sWidths[kCharsetCount][4][256] = {" % family)
        for index, (charset, codec) in enumerate(CHARSETS):
            out.append("    {")
            for style, style_name in enumerate(STYLES):
                out.append("        // %s, %s, %s" % (family, style_name, codec))
                out.append("        {")
                out.append(c_array(tables[family][index][style], indent="            "))
                out.append("        },")
            out.append("    },")
        out.append("};")
        out.append("")
    for label, widths in (("Symbol", symbol), ("ZapfDingbats", dingbats)):
        out.append("const int16_t k%sWidths[256] = {" % label)
        out.append(c_array(widths))
        out.append("};")
        out.append("")
    out.append("const int kCharsets[kCharsetCount] = {%s};" % ", ".join(str(c) for c, _ in CHARSETS))
    out.append("")
    out.append("const int32_t kCodePages[kCharsetCount][256] = {")
    for (charset, codec), page in zip(CHARSETS, pages):
        out.append("    // %s" % codec)
        out.append("    {")
        out.append(c_array(page, indent="        "))
        out.append("    },")
    out.append("};")
    out.append("")
    out.append("const char* const kGlyphNames[kCharsetCount][128] = {")
    for (charset, codec), page_names in zip(CHARSETS, names):
        out.append("    // %s, bytes 128-255" % codec)
        out.append("    {")
        items = ['"%s"' % n if n else "nullptr" for n in page_names]
        out.append(c_array(items, per_line=8, indent="        "))
        out.append("    },")
    out.append("};")
    out.append("")
    out.append("// clang-format on")
    out.append("")
    out.append("} // namespace tuk::pdf::fontdata")
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
