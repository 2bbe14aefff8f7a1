#!/usr/bin/python3
"""Builds data/__font/brixOCRB.ttf from Debian's public-domain OCR-B (fonts-ocr-b, CFF outlines).

What it does to the source font:
  - converts the outlines to TrueType (quadratic) curves;
  - sets the pitch to 10 characters per inch at 11 pt (2.54 mm a character: advance 655/1000 em) and
    scales every outline and the vertical metrics by the same factor, so the OCR-B shapes keep their
    proportions (the source is 723/1000 em, 2.81 mm at 11 pt);
  - draws every Windows-1252 character the source lacks: accented letters from the base letter and an
    accent drawn for small or capital letters, and the signs (euro, pound, degree, guillemets, dashes,
    copyright, plus-minus, multiplication, fractions ...) from the source's own strokes where it has them
    and from round-capped strokes of the OCR-B stroke width otherwise.

Usage (needs Debian's python3-fonttools and fonts-ocr-b; only to regenerate, never to build):
  /usr/bin/python3 tools/fontmetrics/make_brix_ocrb.py [/usr/share/fonts/opentype/ocr-b/OCRB.otf] [out.ttf]
  --check prints the Windows-1252 characters that have no drawn glyph (none for the shipped file).
"""

import math
import os
import sys
import unicodedata

from fontTools import agl
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/opentype/ocr-b/OCRB.otf"
SOURCE_ADVANCE = 723
ADVANCE = 655  # 72/10 pt at 11 pt = 654.5/1000 em: 2.541 mm a character
SCALE = ADVANCE / SOURCE_ADVANCE

# Design lines of the source (font units before scaling).
CENTRE = SOURCE_ADVANCE / 2
X_HEIGHT, CAP_HEIGHT, ASCENT, DESCENT = 536, 713, 938, -336
STROKE = 128  # the width of the source's strokes (hyphen, bars)
KAPPA = 0.5523

# Accent zones above small and capital letters: bottom and top of the accent. Capital accents and the
# cedilla stay short, so that lines set 3 mm apart at 10 pt (the slip's payer lines) do not touch.
SMALL_ZONE = (606, 790)
CAPITAL_ZONE = (764, 900)
CEDILLA_SCALE = (0.8, 0.46)


class Draw:
    """Round-capped strokes, dots and rings in source units, drawn counter-clockwise (CFF order)."""

    def __init__(self, pen):
        self.pen = pen

    def _quarter(self, c, r, a, first):
        b = (-a[1], a[0])
        p0 = (c[0] + r * a[0], c[1] + r * a[1])
        p3 = (c[0] + r * b[0], c[1] + r * b[1])
        if first:
            self.pen.moveTo(p0)
        self.pen.curveTo((p0[0] + KAPPA * r * b[0], p0[1] + KAPPA * r * b[1]),
                         (p3[0] + KAPPA * r * a[0], p3[1] + KAPPA * r * a[1]), p3)
        return b

    def stroke(self, p0, p1, width=STROKE):
        dx, dy = p1[0] - p0[0], p1[1] - p0[1]
        length = math.hypot(dx, dy) or 1.0
        d = (dx / length, dy / length)
        n = (-d[1], d[0])
        r = width / 2
        self.pen.moveTo((p0[0] - n[0] * r, p0[1] - n[1] * r))
        self.pen.lineTo((p1[0] - n[0] * r, p1[1] - n[1] * r))
        a = (-n[0], -n[1])
        a = self._quarter(p1, r, a, False)
        a = self._quarter(p1, r, a, False)
        self.pen.lineTo((p0[0] + n[0] * r, p0[1] + n[1] * r))
        a = self._quarter(p0, r, a, False)
        self._quarter(p0, r, a, False)
        self.pen.closePath()

    def path(self, points, width=STROKE):
        for p0, p1 in zip(points, points[1:]):
            self.stroke(p0, p1, width)

    def dot(self, c, r):
        a = (1.0, 0.0)
        for i in range(4):
            a = self._quarter(c, r, a, i == 0)
        self.pen.closePath()

    def ring(self, c, r, width=STROKE):
        self.dot(c, r + width / 2)
        # The hole, clockwise.
        ri = r - width / 2
        p = lambda ang: (c[0] + ri * math.cos(ang), c[1] + ri * math.sin(ang))
        self.pen.moveTo(p(0))
        for i in range(4):
            a0, a1 = -i * math.pi / 2, -(i + 1) * math.pi / 2
            p0, p3 = p(a0), p(a1)
            t0 = (math.sin(a0), -math.cos(a0))
            t1 = (math.sin(a1), -math.cos(a1))
            self.pen.curveTo((p0[0] + KAPPA * ri * t0[0], p0[1] + KAPPA * ri * t0[1]),
                             (p3[0] - KAPPA * ri * t1[0], p3[1] - KAPPA * ri * t1[1]), p3)
        self.pen.closePath()

    def arc(self, c, r, start_deg, end_deg, width=STROKE, rx=None):
        """A stroked arc (counter-clockwise from start to end), rx an optional horizontal radius."""
        rx = r if rx is None else rx
        steps = max(2, int(abs(end_deg - start_deg) / 12))
        pts = []
        for i in range(steps + 1):
            ang = math.radians(start_deg + (end_deg - start_deg) * i / steps)
            pts.append((c[0] + rx * math.cos(ang), c[1] + r * math.sin(ang)))
        self.path(pts, width)
        return pts


class Builder:
    def __init__(self, source):
        self.src = TTFont(source)
        self.gs = self.src.getGlyphSet()
        self.cmap = self.src.getBestCmap()
        self.glyphs = {}  # name -> list of drawing steps
        self.unicode = {}  # code point -> glyph name

    def bounds(self, name):
        bp = BoundsPen(self.gs)
        self.gs[name].draw(bp)
        return bp.bounds

    def source_name(self, code):
        return self.cmap.get(code)

    # Drawing steps: ("glyph", name, (xx, xy, yx, yy, dx, dy)) copies a source glyph; ("draw", fn) strokes.
    def copy(self, name, transform=(1, 0, 0, 1, 0, 0)):
        return ("glyph", name, transform)

    def add(self, code, steps, name=None):
        name = name or agl.UV2AGL.get(code, "uni%04X" % code)
        self.glyphs[name] = steps
        self.unicode[code] = name
        return name

    def draw_glyph(self, steps, pen):
        for step in steps:
            if step[0] == "glyph":
                self.gs[step[1]].draw(TransformPen(pen, step[2]))
            else:
                step[1](Draw(pen))


def moved(dx, dy, sx=1.0, sy=None):
    return (sx, 0, 0, sx if sy is None else sy, dx, dy)


def centred(bounds, sx, sy, x=None, y=0):
    """Scale a source glyph with bounds `bounds` and put its box's centre at x (default: the cell's centre)
    and its bottom at y."""
    x = CENTRE if x is None else x
    cx = (bounds[0] + bounds[2]) / 2
    return (sx, 0, 0, sy, x - cx * sx, y - bounds[1] * sy)


# Accents, drawn inside a zone (bottom, top) over the cell's centre; w is the stroke width.
def accent(kind, zone, capital):
    lo, hi = zone
    h = hi - lo
    w = 96 if capital else 110
    inner = w / 2
    lo_c, hi_c = lo + inner, hi - inner

    def grave(d):
        d.stroke((CENTRE - 70, hi_c), (CENTRE + 60, lo_c), w)

    def acute(d):
        d.stroke((CENTRE - 60, lo_c), (CENTRE + 70, hi_c), w)

    def circumflex(d):
        d.path([(CENTRE - 140, lo_c), (CENTRE, hi_c), (CENTRE + 140, lo_c)], w)

    def caron(d):
        d.path([(CENTRE - 140, hi_c), (CENTRE, lo_c), (CENTRE + 140, hi_c)], w)

    def tilde(d):
        pts = []
        for i in range(17):
            t = i / 16
            pts.append((CENTRE - 160 + 320 * t, (lo_c + hi_c) / 2 + (h / 2 - inner) * math.sin(2 * math.pi * t)))
        d.path(pts, w)

    def dieresis(d):
        r = 62 if capital else 68
        for x in (CENTRE - 120, CENTRE + 120):
            d.dot((x, (lo + hi) / 2), r)

    def ring(d):
        width = 50 if capital else 64
        r = h / 2 - width / 2
        d.ring((CENTRE, (lo + hi) / 2), r, width)

    return ("draw", {"grave": grave, "acute": acute, "circumflex": circumflex, "caron": caron,
                     "tilde": tilde, "dieresis": dieresis, "ring": ring}[kind])


MARKS = {0x0300: "grave", 0x0301: "acute", 0x0302: "circumflex", 0x030C: "caron", 0x0303: "tilde",
         0x0308: "dieresis", 0x030A: "ring"}


def build_accented(b, code):
    """An accented letter: the base letter and the accent over it, or the cedilla under it."""
    ch = chr(code)
    parts = unicodedata.normalize("NFD", ch)
    if len(parts) != 2:
        return None
    base, mark = parts[0], ord(parts[1])
    base_name = {"i": "dotlessi", "j": "dotlessj"}.get(base) or b.source_name(ord(base))
    if base_name is None:
        return None
    if mark == 0x0327:
        # The source's cedilla, shortened, under the base's centre.
        bb, cb = b.bounds(base_name), b.bounds("cedilla")
        sx, sy = CEDILLA_SCALE
        dx = (bb[0] + bb[2]) / 2 - sx * (cb[0] + cb[2]) / 2
        return [b.copy(base_name), b.copy("cedilla", moved(dx, 0, sx, sy))]
    if mark not in MARKS:
        return None
    capital = base.isupper()
    steps = [b.copy(base_name)]
    if capital and base == "A" and mark == 0x030A:
        # A ring sitting on the apex: the A is shortened a little to give it room.
        steps = [b.copy("A", (1, 0, 0, 0.93, 0, 0)), accent("ring", (696, 900), True)]
        return steps
    steps.append(accent(MARKS[mark], CAPITAL_ZONE if capital else SMALL_ZONE, capital))
    return steps


def build_signs(b):
    """Signs of Windows-1252 that the source lacks, keyed by code point."""
    W = STROKE
    C = CENTRE
    signs = {}

    def s(code, *steps):
        signs[code] = list(steps)

    def d(fn):
        return ("draw", fn)

    # Punctuation made from the source's own glyphs.
    s(0x201A, b.copy("comma"))                                                     # ‚
    qb, cb = b.bounds("quotedblright"), b.bounds("comma")
    s(0x201E, b.copy("quotedblright", moved(0, cb[1] - qb[1])))                    # „
    pb = b.bounds("period")
    s(0x2026, *[b.copy("period", centred(pb, 0.62, 0.62, x)) for x in (C - 240, C, C + 240)])  # …
    lb = b.bounds("less")
    s(0x2039, b.copy("less", centred(lb, 0.62, 0.72, C, 158)))                  # ‹
    s(0x203A, b.copy("greater", centred(lb, 0.62, 0.72, C, 158)))               # ›
    s(0x00B7, b.copy("period", centred(pb, 0.8, 0.8, C, 356 - 0.8 * (pb[3] - pb[1]) / 2)))  # ·
    s(0x2022, d(lambda g: g.dot((C, 356), 150)))                                   # •

    # Dashes: longer than the hyphen (113..613), on its line.
    s(0x2013, d(lambda g: g.stroke((40 + W / 2, 380), (SOURCE_ADVANCE - 40 - W / 2, 380))))   # –
    s(0x2014, d(lambda g: g.stroke((W / 2 - 20, 380), (SOURCE_ADVANCE - W / 2 + 20, 380))))   # —

    # Quotation marks.
    def guillemets(g, right):
        for x0 in (C - 130, C + 130):
            tip, back = (x0 - 110, x0 + 110) if not right else (x0 + 110, x0 - 110)
            g.path([(back, 560), (tip, 356), (back, 152)], 110)
    s(0x00AB, d(lambda g: guillemets(g, False)))                                   # «
    s(0x00BB, d(lambda g: guillemets(g, True)))                                    # »

    # Marks of reference.
    s(0x2020, d(lambda g: (g.stroke((C, -150), (C, 720)), g.stroke((C - 190, 470), (C + 190, 470)))))  # †
    s(0x2021, d(lambda g: (g.stroke((C, -150), (C, 720)), g.stroke((C - 190, 500), (C + 190, 500)),
                           g.stroke((C - 190, 90), (C + 190, 90)))))                # ‡
    s(0x00B6, d(lambda g: (g.stroke((C + 40, -120), (C + 40, 700)), g.stroke((C + 200, -120), (C + 200, 700)),
                           g.stroke((C - 100, 700), (C + 200, 700)), g.dot((C - 70, 520), 180))))  # ¶
    s(0x00A6, d(lambda g: (g.stroke((C, -150), (C, 250)), g.stroke((C, 430), (C, 830)))))  # ¦

    # Currency.
    def euro(g):
        g.arc((C + 40, 350), 300, 45, 315, W, rx=280)
        g.stroke((90, 290), (C + 90, 290), 110)
        g.stroke((90, 430), (C + 90, 430), 110)
    s(0x20AC, d(euro))                                                             # €

    def pound(g):
        g.arc((C + 20, 540), 170, 0, 180, W)
        g.path([(C - 150, 540), (C - 150, 170), (C - 210, 64)], W)
        g.stroke((C - 230, 64), (C + 240, 64), W)
        g.stroke((C - 270, 340), (C + 90, 340), 110)
    s(0x00A3, d(pound))                                                            # £
    cb2 = b.bounds("c")
    s(0x00A2, b.copy("c"), d(lambda g: g.stroke(((cb2[0] + cb2[2]) / 2, -110), ((cb2[0] + cb2[2]) / 2, 650), 96)))  # ¢
    s(0x00A5, b.copy("Y"), d(lambda g: (g.stroke((C - 180, 250), (C + 180, 250), 100),
                                        g.stroke((C - 180, 390), (C + 180, 390), 100))))  # ¥
    s(0x0192, b.copy("f", moved(0, -200)), d(lambda g: g.arc((C - 80, -170), 110, 200, 360, W)))  # ƒ

    # Signs of science and commerce.
    s(0x00B0, d(lambda g: g.ring((C, 620), 110, 90)))                              # °
    s(0x00B1, d(lambda g: (g.stroke((C, 290), (C, 690)), g.stroke((113 + W / 2, 490), (613 - W / 2, 490)),
                           g.stroke((113 + W / 2, 100), (613 - W / 2, 100)))))       # ±
    s(0x00D7, d(lambda g: (g.stroke((C - 190, 160), (C + 190, 550)), g.stroke((C - 190, 550), (C + 190, 160)))))  # ×
    s(0x00F7, b.copy("hyphen"), b.copy("period", centred(pb, 0.72, 0.72, C, 470)),
      b.copy("period", centred(pb, 0.72, 0.72, C, 110)))                        # ÷
    s(0x00AC, d(lambda g: g.path([(113 + W / 2, 430), (613 - W / 2, 430), (613 - W / 2, 230)])))  # ¬
    s(0x2030, b.copy("percent", centred(b.bounds("percent"), 0.78, 1.0, C - 60, -13)),
      d(lambda g: g.ring((C + 250, 110), 70, 64)))                                 # ‰

    def circled(inner):
        def fn(g):
            g.ring((C, 356), 300, 70)
            inner(g)
        return fn
    s(0x00A9, d(circled(lambda g: g.arc((C + 10, 356), 140, 45, 315, 70))))        # ©
    s(0x00AE, d(circled(lambda g: (g.stroke((C - 95, 210), (C - 95, 500), 70),
                                   g.path([(C - 95, 500), (C + 30, 500)], 70),
                                   g.arc((C + 30, 427), 73, -90, 90, 70),
                                   g.path([(C + 30, 354), (C - 95, 354)], 70),
                                   g.stroke((C + 10, 354), (C + 110, 210), 70)))))  # ®

    def trade(g):
        w = 84
        g.stroke((40, 700), (300, 700), w)
        g.stroke((170, 700), (170, 440), w)
        g.path([(370, 440), (370, 700), (500, 540), (630, 700), (630, 440)], w)
    s(0x2122, d(trade))                                                            # ™

    # Superscripts, ordinals and fractions from the source's digits and letters.
    def small(name, x, y, k):
        return b.copy(name, centred(b.bounds(name), k, k, x, y))
    s(0x00B9, small("one", C, 430, 0.5))                                           # ¹
    s(0x00B2, small("two", C, 430, 0.5))                                           # ²
    s(0x00B3, small("three", C, 430, 0.5))                                         # ³
    s(0x00AA, small("a", C, 420, 0.62), d(lambda g: g.stroke((C - 130, 330), (C + 130, 330), 70)))  # ª
    s(0x00BA, small("o", C, 420, 0.62), d(lambda g: g.stroke((C - 130, 330), (C + 130, 330), 70)))  # º

    def fraction(top, bottom):
        return [small(top, 190, 400, 0.45), small(bottom, 540, 0, 0.45),
                d(lambda g: g.stroke((150, 60), (580, 660), 70))]
    s(0x00BC, *fraction("one", "four"))                                            # ¼
    s(0x00BD, *fraction("one", "two"))                                             # ½
    s(0x00BE, *fraction("three", "four"))                                          # ¾

    # Letters that are not a base letter with an accent.
    ub = b.bounds("u")
    s(0x00B5, b.copy("u"), d(lambda g: g.stroke((ub[0] + W / 2, 200), (ub[0] + W / 2, -300))))  # µ
    db = b.bounds("D")
    s(0x00D0, b.copy("D", moved(30, 0)), d(lambda g: g.stroke((db[0] - 40, 356), (db[0] + 200, 356), 110)))  # Ð

    def thorn(g):
        g.stroke((200, W / 2 - 60), (200, 713 - W / 2 + 60))
        g.path([(200, 560), (370, 560)])
        g.arc((370, 365), 195, -90, 90)
        g.path([(370, 170), (200, 170)])
    s(0x00DE, d(thorn))                                                            # Þ
    bb = b.bounds("b")
    s(0x00FE, b.copy("b"), d(lambda g: g.stroke((bb[0] + W / 2, 100), (bb[0] + W / 2, -300))))  # þ

    def eth(g):
        g.path([(C + 180, 330), (C + 150, 560), (C - 60, 770)], W)
        g.stroke((C - 150, 610), (C + 170, 720), 96)
    s(0x00F0, b.copy("o"), d(eth))                                                 # ð
    return signs


def build(source, out):
    b = Builder(source)
    order = [".notdef"]
    glyph_steps = {".notdef": [b.copy(".notdef")]}
    # The source's own glyphs, each under its own name.
    for name in b.src.getGlyphOrder():
        if name == ".notdef" or name.endswith(".alt"):
            continue
        order.append(name)
        glyph_steps[name] = [b.copy(name)]
    for code, name in b.cmap.items():
        if name in glyph_steps:
            b.unicode[code] = name

    added = []
    signs = build_signs(b)
    for byte in range(0x20, 0x100):
        try:
            code = ord(bytes([byte]).decode("cp1252"))
        except UnicodeDecodeError:
            continue
        if code < 0x20 or code == 0x7F or code in b.unicode:
            continue
        # The no-break space and the soft hyphen share the space's and the hyphen's glyphs.
        shared = {0x00A0: "space", 0x00AD: "hyphen"}.get(code)
        if shared:
            b.unicode[code] = shared
            added.append(chr(code))
            continue
        steps = signs.get(code) or build_accented(b, code)
        if steps is None:
            continue
        name = agl.UV2AGL.get(code, "uni%04X" % code)
        order.append(name)
        glyph_steps[name] = steps
        b.unicode[code] = name
        added.append(chr(code))

    glyf, metrics = {}, {}
    for name in order:
        tt = TTGlyphPen(None)
        pen = TransformPen(Cu2QuPen(tt, max_err=0.5, reverse_direction=True), (SCALE, 0, 0, SCALE, 0, 0))
        b.draw_glyph(glyph_steps[name], pen)
        g = tt.glyph()
        glyf[name] = g
    for name, g in glyf.items():
        g.recalcBounds(glyf)
        metrics[name] = (ADVANCE, getattr(g, "xMin", 0) if g.numberOfContours else 0)

    scaled = lambda v: round(v * SCALE)
    src_names = b.src["name"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(b.unicode)
    fb.setupGlyf(glyf)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=scaled(ASCENT), descent=scaled(DESCENT))
    fb.setupNameTable({
        "copyright": src_names.getDebugName(0) + "; 10-pitch Windows-1252 edition for BRIX",
        "familyName": "OCR B",
        "styleName": "Regular",
        "uniqueFontIdentifier": "OCR B Regular 10 cpi BRIX",
        "fullName": "OCR B Regular",
        "version": "Version 2.1 (10 cpi)",
        "psName": "OCRB-Regular",
    })
    fb.setupOS2(version=4, xAvgCharWidth=ADVANCE, usWeightClass=400, usWidthClass=5, fsType=0,
                sTypoAscender=scaled(ASCENT), sTypoDescender=scaled(DESCENT), sTypoLineGap=0,
                usWinAscent=scaled(ASCENT), usWinDescent=-scaled(DESCENT), sxHeight=scaled(X_HEIGHT),
                sCapHeight=scaled(CAP_HEIGHT), ulCodePageRange1=1, achVendID="BRIX",
                panose=b.src["OS/2"].panose, fsSelection=0x40,
                yStrikeoutSize=scaled(STROKE), yStrikeoutPosition=scaled(380))
    fb.setupPost(isFixedPitch=1, underlinePosition=scaled(-170), underlineThickness=scaled(STROKE))
    fb.font["head"].fontRevision = 2.1
    fb.font["head"].created = fb.font["head"].modified = b.src["head"].created
    fb.font["head"].flags = 0x000B
    fb.save(out)
    print("wrote %s: %d glyphs, advance %d/1000 em (%.3f mm at 11 pt); added %s"
          % (out, len(order), ADVANCE, ADVANCE * 11 / 1000 * 25.4 / 72, "".join(added)))


def check(path):
    """Windows-1252 characters (0x20-0xFF) that have no glyph or an empty one where ink is expected."""
    font = TTFont(path)
    cmap, glyf = font.getBestCmap(), font["glyf"]
    missing = []
    for byte in range(0x21, 0x100):
        try:
            ch = bytes([byte]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        if ord(ch) in (0x7F, 0xA0):
            continue
        name = cmap.get(ord(ch))
        if name is None or glyf[name].numberOfContours == 0:
            missing.append(ch)
    widths = {font["hmtx"][n][0] for n in font.getGlyphOrder()}
    print("missing: %r; advances: %s" % ("".join(missing), sorted(widths)))
    return 1 if missing else 0


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = sys.argv[1:]
    if args and args[0] == "--check":
        sys.exit(check(args[1] if len(args) > 1 else os.path.join(root, "data", "__font", "brixOCRB.ttf")))
    src = args[0] if args else SOURCE
    dst = args[1] if len(args) > 1 else os.path.join(root, "data", "__font", "brixOCRB.ttf")
    build(src, dst)
