#!/usr/bin/python3
"""Draws the pictures and the farewell sound installed in data/__img.

Every picture is drawn in millimetres at the size the letters place it, supersampled
and reduced, and saved as a baseline JPEG. The output is deterministic: running the
script again gives the same files.

    /usr/bin/python3 scripts/make_pictures.py [--out DIR] [--preview DIR]

--preview writes a PNG of each picture and a check page of the payment slip with the
printed fields laid over it in the shipped OCR-B (scratch output, not installed).
--table names the file that receives the slip's fields and boxes (default
tests/compose/fixtures/slip_fields.tsv); the script stops when a field's longest text
would leave its box.
"""

import argparse
import math
import os
import struct
import sys
import wave

from PIL import Image, ImageDraw, ImageFont

FONT_DIRS = {
    "sans": "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "sans-bold": "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "sans-italic": "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
    "serif": "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "serif-bold": "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf",
    "serif-italic": "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf",
    "hand": "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf",
}

SUPERSAMPLE = 3
MM_PER_PT = 25.4 / 72.0

BRICK = (165, 52, 38)
BRICK_LIGHT = (214, 120, 96)
GRAPHITE = (52, 56, 62)
GREY = (110, 114, 120)
INK = (28, 42, 110)
FORM_BLUE = (22, 62, 120)
FORM_TINT = (232, 240, 249)
WHITE = (255, 255, 255)

# Firm and lawyer as they appear on the letterheads.
FIRM = "BRIX ITALIA S.R.L."
FIRM_LINE = "Materiali e sistemi per l'edilizia"
FIRM_STREET = "Via delle Industrie, 12"
FIRM_TOWN = "24069 BORGOLUNGO VERDE (BG)"
FIRM_PHONE = "Tel. 035 4567890 - Fax 035 4567891"
FIRM_VAT = "P.IVA e C.F. 03456780234"
LAWYER = "Avv. Giulia Tolven"
LAWYER_STREET = "Via Roma, 15 - 24069 Borgolungo Verde (BG)"
LAWYER_PHONE = "Tel. 035 4512345 - Fax 035 4512346"

_font_cache = {}


def font(face, size_px):
    key = (face, size_px)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONT_DIRS[face], size_px)
    return _font_cache[key]


class Sheet:
    """An RGB picture addressed in millimetres, drawn supersampled."""

    def __init__(self, width_mm, height_mm, px_per_mm, background=WHITE):
        self.width_mm = width_mm
        self.height_mm = height_mm
        self.scale = px_per_mm * SUPERSAMPLE
        self.size = (round(width_mm * px_per_mm), round(height_mm * px_per_mm))
        big = (self.size[0] * SUPERSAMPLE, self.size[1] * SUPERSAMPLE)
        self.image = Image.new("RGB", big, background)
        self.draw = ImageDraw.Draw(self.image)

    def px(self, mm):
        return mm * self.scale

    def pt_font(self, face, points):
        return font(face, max(1, round(points * MM_PER_PT * self.scale)))

    def text(self, x, y, text, face, points, fill, anchor="ls"):
        """Draws text with its anchor (default: left end of the baseline) at (x, y) mm."""
        self.draw.text((self.px(x), self.px(y)), text, font=self.pt_font(face, points),
                       fill=fill, anchor=anchor)

    def text_width(self, text, face, points):
        return self.pt_font(face, points).getlength(text) / self.scale

    def fitted_points(self, text, face, points, width_mm):
        """The largest size not above `points` at which text fits in width_mm."""
        while points > 4 and self.text_width(text, face, points) > width_mm:
            points -= 0.25
        return points

    def line(self, x1, y1, x2, y2, width_mm, fill):
        self.draw.line([(self.px(x1), self.px(y1)), (self.px(x2), self.px(y2))],
                       fill=fill, width=max(1, round(self.px(width_mm))))

    def dashed_line(self, x1, y1, x2, y2, width_mm, fill, dash_mm=1.2, gap_mm=0.8):
        length = math.hypot(x2 - x1, y2 - y1)
        ux, uy = (x2 - x1) / length, (y2 - y1) / length
        pos = 0.0
        while pos < length:
            end = min(pos + dash_mm, length)
            self.line(x1 + ux * pos, y1 + uy * pos, x1 + ux * end, y1 + uy * end, width_mm, fill)
            pos = end + gap_mm

    def rect(self, x, y, w, h, outline=None, width_mm=0.2, fill=None, radius_mm=0.0):
        box = [self.px(x), self.px(y), self.px(x + w), self.px(y + h)]
        stroke = max(1, round(self.px(width_mm))) if outline else 0
        if radius_mm > 0:
            self.draw.rounded_rectangle(box, radius=self.px(radius_mm), fill=fill,
                                        outline=outline, width=stroke)
        else:
            self.draw.rectangle(box, fill=fill, outline=outline, width=stroke)

    def dashed_rect(self, x, y, w, h, width_mm, fill):
        self.dashed_line(x, y, x + w, y, width_mm, fill)
        self.dashed_line(x + w, y, x + w, y + h, width_mm, fill)
        self.dashed_line(x + w, y + h, x, y + h, width_mm, fill)
        self.dashed_line(x, y + h, x, y, width_mm, fill)

    def polyline(self, points_mm, width_mm, fill):
        pts = [(self.px(x), self.px(y)) for x, y in points_mm]
        w = max(1, round(self.px(width_mm)))
        self.draw.line(pts, fill=fill, width=w, joint="curve")
        r = w / 2
        for px_, py_ in (pts[0], pts[-1]):
            self.draw.ellipse([px_ - r, py_ - r, px_ + r, py_ + r], fill=fill)

    def picture(self):
        return self.image.resize(self.size, Image.LANCZOS)


def brick_mark(sheet, x, y, size):
    """The firm's logo mark: a rounded brick-red square with three courses of bricks."""
    sheet.rect(x, y, size, size, fill=BRICK, radius_mm=size * 0.16)
    pad = size * 0.16
    inner = size - 2 * pad
    course = inner / 3
    mortar = size * 0.045
    for row in range(3):
        top = y + pad + row * course + mortar / 2
        bottom = top + course - mortar
        joints = [0.5] if row != 1 else [0.25, 0.75]
        edges = [0.0] + joints + [1.0]
        for left, right in zip(edges, edges[1:]):
            bx1 = x + pad + left * inner + (mortar / 2 if left > 0 else 0)
            bx2 = x + pad + right * inner - (mortar / 2 if right < 1 else 0)
            shade = WHITE if row != 1 else (250, 228, 220)
            sheet.rect(bx1, top, bx2 - bx1, bottom - top, fill=shade, radius_mm=mortar * 0.6)


def firm_rule(sheet, x1, x2, y):
    sheet.line(x1, y, x2, y, 0.35, BRICK)
    sheet.line(x1, y + 0.8, x2, y + 0.8, 0.12, GREY)


def spool_letterhead():
    """Letterhead banner of the spool letters (184 x 27 mm)."""
    # The sender-address banner is placed over the bottom 4 mm of the left part of this
    # box, so everything here stays above 21.5 mm.
    s = Sheet(184, 27, 7)
    brick_mark(s, 2, 2, 15.5)
    s.text(21.5, 11.2, FIRM, "sans-bold", 24, GRAPHITE)
    s.text(21.9, 17.0, FIRM_LINE, "sans-italic", 10, GREY)
    s.text(182, 7.4, "AMMINISTRAZIONE E CREDITI", "sans-bold", 8, BRICK, anchor="rs")
    s.text(182, 11.6, "Servizio clienti: " + FIRM_PHONE.split(" - ")[0], "sans", 8, GREY, anchor="rs")
    s.text(182, 15.8, FIRM_VAT, "sans", 8, GREY, anchor="rs")
    firm_rule(s, 1, 183, 20.2)
    return s


def sender_address():
    """Sender-address banner of the spool letters (64 x 24 mm)."""
    s = Sheet(64, 24, 7)
    s.line(1.2, 2.0, 1.2, 22.0, 0.5, BRICK)
    s.text(3.5, 5.6, FIRM, "sans-bold", 10, GRAPHITE)
    s.text(3.5, 10.0, FIRM_STREET, "sans", 8.5, GRAPHITE)
    s.text(3.5, 14.0, FIRM_TOWN, "sans", 8.5, GRAPHITE)
    s.text(3.5, 18.0, FIRM_PHONE, "sans", 6.5, GREY)
    s.text(3.5, 21.3, FIRM_VAT, "sans", 6.5, GREY)
    return s


def legal_letterhead_first():
    """Letterhead of the first page of the legal letters (200 x 28 mm)."""
    s = Sheet(200, 28, 7)
    brick_mark(s, 4, 3.5, 17)
    s.text(25, 12.8, FIRM, "sans-bold", 22, GRAPHITE)
    s.text(25.3, 18.8, "Servizio legale e recupero crediti", "sans-italic", 9.5, GREY)
    s.text(196, 7.2, "STUDIO LEGALE", "sans-bold", 7.5, BRICK, anchor="rs")
    s.text(196, 12.6, LAWYER, "serif-bold", 13, GRAPHITE, anchor="rs")
    s.text(196, 17.0, LAWYER_STREET, "serif", 8.5, GREY, anchor="rs")
    s.text(196, 20.8, LAWYER_PHONE, "serif", 8.5, GREY, anchor="rs")
    firm_rule(s, 4, 196, 24.6)
    return s


def legal_letterhead_following():
    """Letterhead of the following pages of the legal letters (200 x 28 mm)."""
    s = Sheet(200, 28, 7)
    brick_mark(s, 4, 11, 10)
    s.text(16.5, 19.2, FIRM, "sans-bold", 14, GRAPHITE)
    s.text(196, 19.2, LAWYER + " - Studio Legale", "serif-italic", 10, GREY, anchor="rs")
    firm_rule(s, 4, 196, 23.6)
    return s


def bezier(p0, p1, p2, p3, steps=48):
    out = []
    for i in range(steps + 1):
        t = i / steps
        a, b, c, d = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
        out.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return out


def signature():
    """The lawyer's signature (40 x 13 mm): the name in a hand and a flourish."""
    s = Sheet(40, 13, 8)
    name = "Giulia Tolven"
    points = s.fitted_points(name, "hand", 17, 35.5)
    s.text(2.0, 8.4, name, "hand", points, INK)
    # Underline flourish running back under the name.
    sweep = (bezier((9.0, 10.6), (16.0, 12.4), (30.0, 11.2), (38.6, 8.0))
             + bezier((38.6, 8.0), (39.6, 7.5), (37.0, 7.4), (33.5, 9.0)))
    s.polyline(sweep, 0.22, INK)
    return s


# Payment slip: drawn lying across (275 x 104 mm, as read), then turned so that it
# fills the strip the letter gives it (104 x 275 mm at left 98, top 10). Across
# coordinates: u from the slip's left end, v from its top edge; on the page
# x = SLIP_LEFT + v and y = SLIP_TOP + SLIP_HEIGHT - u.
SLIP_LEFT, SLIP_TOP, SLIP_WIDTH, SLIP_HEIGHT = 98.0, 10.0, 104.0, 275.0
SLIP_SPLIT = 124.5  # perforation between the receipt and the slip, across-reading u
SLIP_RIGHT = SLIP_HEIGHT - 3.0
CODE_BAND = 96.2  # top of the code-line band, across-reading v

# The boxes of the slip: name, u, v, width, height (across mm) and caption.
SLIP_BOXES = [
    ("receipt account", 8, 15, 70.5, 10, "sul C/C n."),
    ("receipt amount", 79, 15, 45, 10, "di Euro"),
    ("receipt holder", 8, 31, 113, 14.4, "INTESTATO A"),
    ("receipt payer", 8, 46, 113, 17.5, "ESEGUITO DA"),
    ("receipt reason", 43, 65, 78, 23, "CAUSALE"),
    ("slip account", 125.8, 15, 75, 10, "sul C/C n."),
    ("slip amount", 201.5, 15, SLIP_RIGHT - 201.5, 10, "di Euro"),
    ("slip type", 125.8, 25.4, 17, 5, None),
    ("slip holder", 125.8, 31, SLIP_RIGHT - 125.8, 14.4, "INTESTATO A"),
    ("slip payment code", 125.8, 45.8, 48.2, 12.4, "CODICE CLIENTE"),
    ("slip payer", 174.6, 45.8, SLIP_RIGHT - 174.6, 12.4, "ESEGUITO DA"),
    ("slip reason", 190, 58.6, SLIP_RIGHT - 190, 14, "CAUSALE"),
    ("slip words", 190, 73.2, SLIP_RIGHT - 190, 22.2, "IMPORTO IN LETTERE"),
    ("code line", SLIP_SPLIT, CODE_BAND, SLIP_HEIGHT - SLIP_SPLIT, SLIP_WIDTH - CODE_BAND, None),
]

# Fields as the letter prints them, each in its box: page x of the baseline, page y of
# the start (the text runs up the page), size in points, box, longest sample text.
SLIP_FIELDS = [
    ("receipt account", 121.5, 228, 10, "receipt account", "40506070"),
    ("slip account", 121.5, 135, 11, "slip account", "40506070"),
    ("receipt holder 1", 138, 273, 10, "receipt holder", "BRIX ITALIA S.R.L. 24069 BORGOLUNGO VERDE"),
    ("receipt holder 2", 142, 273, 10, "receipt holder", "VIA DELLE INDUSTRIE 12"),
    ("slip type", 127, 158.5, 11, "slip type", "TD896"),
    ("slip holder 1", 138, 158.5, 11, "slip holder", "BRIX ITALIA S.R.L. 24069 BORGOLUNGO VERDE"),
    ("slip holder 2", 142, 158.5, 11, "slip holder", "VIA DELLE INDUSTRIE 12"),
    ("code line account", 201, 50.4, 11, "code line", "40506070<  896>"),
    ("receipt payer 1", 151, 273, 10, "receipt payer", "FERRAMENTA ROSSI & FIGLI DI MARIO S.N.C."),
    ("receipt payer 2", 155, 273, 10, "receipt payer", "VIA GIUSEPPE GARIBALDI 118/B - INT. 4/A"),
    ("receipt payer 3", 159, 273, 10, "receipt payer", "20121 MILANO MI"),
    ("slip payer 1", 148.5, 109.5, 10, "slip payer", "FERRAMENTA ROSSI & FIGLI DI MARIO S.N.C."),
    ("slip payer 2", 151.5, 109.5, 10, "slip payer", "VIA GIUSEPPE GARIBALDI 118/B - INT. 4/A"),
    ("slip payer 3", 154.5, 109.5, 10, "slip payer", "20121 MILANO MI"),
    ("receipt amount", 121.5, 194, 10, "receipt amount", "999.999.999,99"),
    ("slip amount", 121.5, 63, 11, "slip amount", "999.999.999,99"),
    ("receipt reason 1", 173, 240, 10, "receipt reason", "2024/0012345"),
    ("receipt reason 2", 177, 240, 10, "receipt reason", "15/06/2024"),
    ("receipt reason 3", 181, 240, 10, "receipt reason", "999.999.999,99"),
    ("slip reason 1", 160.5, 70, 10, "slip reason", "2024/0012345"),
    ("slip reason 2", 164.5, 70, 10, "slip reason", "15/06/2024"),
    ("slip reason 3", 168.5, 70, 10, "slip reason", "999.999.999,99"),
    ("code line amount", 201, 85.96, 11, "code line", "12345678+90>"),
    ("code line payment code", 201, 152, 11, "code line", "<123456789012345678>"),
    ("slip payment code", 151, 158.5, 11, "slip payment code", "123456789012345678"),
    ("slip words 1", 181, 93, 8, "slip words", "settecentosettantasettemilionisettecentoset"),
    ("slip words 2", 188.5, 93, 8, "slip words", "tantasettemilasettecentosettantasette/77"),
]

# OCR-B as the letter draws it: 10 characters per inch at 11 pt, ascent and descent
# over the em (the shipped font's metrics).
OCRB_ADVANCE, OCRB_ASCENT, OCRB_DESCENT = 0.655, 0.850, 0.304


def page_box(u, v, w, h):
    """(left, top, right, bottom) on the page of an across box."""
    return (SLIP_LEFT + v, SLIP_TOP + SLIP_HEIGHT - (u + w), SLIP_LEFT + v + h, SLIP_TOP + SLIP_HEIGHT - u)


def field_extent(x, y, size, text):
    """Page box a field's text takes: its length up the page, its ascent and descent across."""
    em = size * MM_PER_PT
    return (x - OCRB_ASCENT * em, y - len(text) * OCRB_ADVANCE * em, x + OCRB_DESCENT * em, y)


def inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1] and inner[2] <= outer[2]
            and inner[3] <= outer[3])


def slip_table():
    """The fields and their boxes on the page, checked: every sample fits its box."""
    boxes = {name: page_box(u, v, w, h) for name, u, v, w, h, _ in SLIP_BOXES}
    rows = []
    for name, x, y, size, box, sample in SLIP_FIELDS:
        extent = field_extent(x, y, size, sample)
        outer = boxes[box]
        if box == "code line":  # digits, "<", ">" and "+": nothing below the baseline
            extent = (extent[0], extent[1], x, extent[3])
        if not inside(extent, outer):
            raise SystemExit("slip field %s %s leaves its box %s" % (name, extent, outer))
        rows.append((name, x, y, size) + outer)
    return rows


def write_slip_table(path):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("# Fields of the payment slip and the boxes of BRIX_Spool_Bollettino.jpg that hold them,\n"
                  "# written by scripts/make_pictures.py. Page millimetres: the field's baseline x and\n"
                  "# start y (the text runs up the page), its size in points, then the box's left, top,\n"
                  "# right and bottom.\n")
        for name, x, y, size, left, top, right, bottom in slip_table():
            out.write("%s\t%g\t%g\t%g\t%.2f\t%.2f\t%.2f\t%.2f\n" % (name.replace(" ", "_"), x, y, size,
                                                                   left, top, right, bottom))


def slip_caption(s, x, y, text, points=5.5):
    s.text(x, y, text, "sans-bold", points, FORM_BLUE)


def slip_header(s, x, right, title):
    s.rect(x, 2.2, 8.6, 8.6, fill=FORM_BLUE, radius_mm=1.4)
    s.text(x + 4.3, 6.5, "\u20ac", "sans-bold", 18, WHITE, anchor="mm")
    caption = "CONTI CORRENTI POSTALI - "
    s.text(x + 11, 6.6, caption, "sans-bold", 9, FORM_BLUE)
    s.text(x + 11 + s.text_width(caption, "sans-bold", 9), 6.6, title, "sans-bold", 9, FORM_BLUE)
    s.text(x + 11, 10.4, "Importo in euro - bollettino premarcato", "sans", 6.5, FORM_BLUE)
    s.text(right, 10.6, "TD 896", "sans-bold", 10, FORM_BLUE, anchor="rs")


def bollo_box(s, x, y, w, h):
    s.dashed_rect(x, y, w, h, 0.2, FORM_BLUE)
    s.text(x + w / 2, y + h - 5.2, "BOLLO DELL'UFFICIO", "sans", 5.5, FORM_BLUE, anchor="ms")
    s.text(x + w / 2, y + h - 2.6, "POSTALE", "sans", 5.5, FORM_BLUE, anchor="ms")


def payment_slip_across():
    s = Sheet(SLIP_HEIGHT, SLIP_WIDTH, 7, background=FORM_TINT)
    slip_header(s, 8, SLIP_SPLIT - 3, "Ricevuta di Versamento")
    slip_header(s, 126, SLIP_RIGHT, "Attestazione di versamento")
    for name, u, v, w, h, caption in SLIP_BOXES:
        if name == "code line":
            # Left white for the optical reader.
            s.rect(u, v, w, h, fill=WHITE)
            s.line(u, v, u + w, v, 0.3, FORM_BLUE)
            continue
        s.rect(u, v, w, h, outline=FORM_BLUE, width_mm=0.2, fill=WHITE)
        if caption:
            slip_caption(s, u + 1.2, v + 1.5, caption, 4.6)
    slip_caption(s, 145.2, 29.2, "tipo documento")
    # Writing lines of the amount in words, under the two lines the letter fills.
    for name, x, y, size, box, _ in SLIP_FIELDS:
        if box == "slip words":
            s.dashed_line(191, x - SLIP_LEFT + 0.5, SLIP_RIGHT - 1, x - SLIP_LEFT + 0.5, 0.15, FORM_BLUE,
                          0.6, 0.6)
    bollo_box(s, 8, 65, 33, 29)
    bollo_box(s, 125.8, 59.4, 62.2, 33.6)
    s.text(43, 92.5, "La ricevuta non \u00e8 valida senza il bollo dell'ufficio postale",
           "sans-italic", 5.5, FORM_BLUE)
    slip_caption(s, 126, CODE_BAND - 1.0, "IMPORTANTE: NON SCRIVERE NELLA ZONA SOTTOSTANTE")
    # Perforation and outer edge.
    s.dashed_line(SLIP_SPLIT, 1.0, SLIP_SPLIT, SLIP_WIDTH - 1.0, 0.25, GREY, 1.0, 0.9)
    s.rect(0, 0, SLIP_HEIGHT, SLIP_WIDTH, outline=FORM_BLUE, width_mm=0.3)
    return s


def payment_slip():
    """The blank TD 896 slip, turned a quarter left: it reads with the page turned right."""
    return payment_slip_across().picture().transpose(Image.Transpose.ROTATE_90)


def farewell(full):
    """Farewell picture shown while the program closes (800 x 480 px)."""
    w, h = 800, 480
    s = Sheet(w / 4, h / 4, 4)  # a 200 x 120 unit canvas, 4 px per unit
    top, bottom = ((34, 38, 48), (120, 40, 30)) if full else ((248, 246, 243), (232, 226, 220))
    for i in range(h * SUPERSAMPLE):
        t = i / (h * SUPERSAMPLE - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        s.draw.line([(0, i), (w * SUPERSAMPLE, i)], fill=colour)
    text = WHITE if full else GRAPHITE
    soft = (225, 210, 200) if full else GREY
    brick_mark(s, 83, 14, 34)
    s.text(100, 68, "Tuk\u00ae SPOOL MANAGER (BRIX)", "sans-bold", 29, text, anchor="ms")
    s.text(100, 85, "Grazie e arrivederci!" if full else "Arrivederci", "serif-italic", 30,
           soft, anchor="ms")
    s.line(45, 94, 155, 94, 0.25, BRICK_LIGHT if full else BRICK)
    s.text(100, 104, FIRM + "  -  1.2407.2201", "sans", 13, soft, anchor="ms")
    return s


def farewell_chime(path, rate=22050, seconds=1.6):
    """Three bell notes (C6, E6, G6) rising, each with a few partials and a soft decay."""
    notes = [(0.00, 1046.50), (0.16, 1318.51), (0.32, 1567.98)]
    partials = [(1.0, 1.0, 2.2), (2.0, 0.35, 3.5), (2.76, 0.18, 5.0), (5.4, 0.06, 8.0)]
    count = int(rate * seconds)
    samples = []
    for n in range(count):
        t = n / rate
        value = 0.0
        for start, freq in notes:
            dt = t - start
            if dt < 0:
                continue
            attack = min(1.0, dt / 0.004)
            for ratio, gain, decay in partials:
                value += attack * gain * math.exp(-decay * dt) * math.sin(2 * math.pi * freq * ratio * dt)
        fade = min(1.0, (seconds - t) / 0.25)
        samples.append(value * fade)
    peak = max(abs(v) for v in samples)
    scale = 0.7 * 32767 / peak
    frames = b"".join(struct.pack("<h", round(v * scale)) for v in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)


def save_jpeg(image, path, quality=86, subsampling=0):
    """Baseline JPEG; full colour resolution keeps the red lettering crisp."""
    image.save(path, "JPEG", quality=quality, optimize=True, progressive=False,
               subsampling=subsampling, dpi=(178, 178))


def slip_check_page(slip, ocrb_file):
    """A4 page with the slip where the letter puts it and every field drawn over it."""
    k = 6  # px per mm
    page = Image.new("RGB", (210 * k, 297 * k), WHITE)
    placed = slip.resize((round(SLIP_WIDTH * k), round(SLIP_HEIGHT * k)), Image.LANCZOS)
    page.paste(placed, (round(SLIP_LEFT * k), round(SLIP_TOP * k)))
    for _, x, y, size, _, text in SLIP_FIELDS:
        f = ImageFont.truetype(ocrb_file, round(size * MM_PER_PT * k))
        ascent, descent = f.getmetrics()
        width = math.ceil(f.getlength(text))
        label = Image.new("RGBA", (width, ascent + descent), (0, 0, 0, 0))
        ImageDraw.Draw(label).text((0, ascent), text, font=f, fill=(200, 0, 0, 255), anchor="ls")
        # Turned a quarter left: the baseline's start (0, ascent) lands at (ascent, width - 1).
        turned = label.transpose(Image.Transpose.ROTATE_90)
        page.paste(turned, (round(x * k) - ascent, round(y * k) - (width - 1)), turned)
        ImageDraw.Draw(page).ellipse([x * k - 3, y * k - 3, x * k + 3, y * k + 3], outline=(0, 160, 0))
    return page


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "data", "__img"))
    parser.add_argument("--preview", help="folder for PNG previews and the slip check page")
    parser.add_argument("--table", default=os.path.join(root, "tests", "compose", "fixtures", "slip_fields.tsv"),
                        help="where to write the slip's table of fields and boxes")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    write_slip_table(args.table)

    pictures = {
        "BRIX_Spool_Head_BANN.jpg": spool_letterhead().picture(),
        "BRIX_Spool_Addr_BANN.jpg": sender_address().picture(),
        "BRIX_Spool_Head_BANN_AvvTOLVEN.jpg": legal_letterhead_first().picture(),
        "BRIX_Spool_Head_BANN_AvvTOLVEN_2.jpg": legal_letterhead_following().picture(),
        "Brix_AvvTolven.jpg": signature().picture(),
        "BRIX_Spool_Bollettino.jpg": payment_slip(),
        "Tuk_SpoolManager_BRIX_End.jpg": farewell(True).picture(),
        "Tuk_SpoolManager_BRIX_End_Alt_.jpg": farewell(False).picture(),
    }
    for name, image in pictures.items():
        path = os.path.join(args.out, name)
        if name == "BRIX_Spool_Bollettino.jpg":
            save_jpeg(image, path, quality=85, subsampling=2)  # flat blue form: 4:2:0 is enough
        else:
            save_jpeg(image, path)
        print("%-40s %5d x %-5d %7d bytes" % (name, image.width, image.height, os.path.getsize(path)))
    wav = os.path.join(args.out, "Tuk_SpoolManager_BRIX_End.wav")
    farewell_chime(wav)
    print("%-40s %23d bytes" % (os.path.basename(wav), os.path.getsize(wav)))

    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        for name, image in pictures.items():
            image.save(os.path.join(args.preview, name[:-4] + ".png"))
        slip_check_page(pictures["BRIX_Spool_Bollettino.jpg"],
                        os.path.join(root, "data", "__font", "brixOCRB.ttf")).save(
            os.path.join(args.preview, "slip_check.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
