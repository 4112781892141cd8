#!/usr/bin/env python3
"""Draw Pelmora's picture resources: button pictures, application icon, busy animation.

    python3 tools/art/make_art.py            # write every picture
    python3 tools/art/make_art.py --check    # verify names, sizes, modes, animation
    python3 tools/art/make_art.py --sheet D  # also write contact sheets into D

Everything is drawn from code: with the same PIL and fonts, every run writes the same bytes.
"""

import argparse
import math
import os
import sys
from xml.etree import ElementTree

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    # Debian's python3-pil lives in the system interpreter; a pyenv or venv
    # python3 earlier on PATH cannot see it, so hand over to the system one.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("make_art.py needs PIL: apt-get install python3-pil fonts-liberation")

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON_DIR = os.path.join(ROOT, "src", "gui", "resources", "icons")
LOADER = os.path.join(ROOT, "src", "gui", "resources", "loader.gif")
PACKAGING_DIR = os.path.join(ROOT, "packaging", "icons")
PACKAGING_SVG = os.path.join(PACKAGING_DIR, "pelmora.svg")
FONT = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"

SS = 4          # supersampling factor for everything drawn with lines
BUTTON = 68     # button picture edge, px
GROUND = (27, 29, 35)
INK = (190, 194, 200)
STROKE = 2.75   # px at 68; every pictogram uses this one width
GAP = 2.25      # clear space kept around an overlapping element
HOVER = ((181, 52, 100), (255, 255, 255))
PRESSED = ((132, 25, 64), (240, 232, 236))
CAPTION_MARGIN = 6
CAPTION_MAX_CAP = 10.0   # cap height, px, before shrinking to fit

ICON_SIZES = (16, 32, 64)            # in the window's resources, and installed
PACKAGING_SIZES = (48, 128, 256)     # installed only
SVG_SIZE = 256                       # the scalable icon's own size, whose pixels it snaps to
LOADER_SIZE = 122
LOADER_FRAMES = 19
LOADER_MS = 30
LOADER_INK = (247, 238, 240)


# --------------------------------------------------------------------------
# Line drawing on a supersampled canvas; coordinates are in final pixels.

class Pen:
    def __init__(self, size=BUTTON, ground=GROUND, ink=INK, mode="RGB"):
        self.size = size
        self.ground = ground
        self.ink = ink
        self.im = Image.new(mode, (size * SS, size * SS), ground)
        self.d = ImageDraw.Draw(self.im)

    @staticmethod
    def _xy(p):
        # PIL samples at pixel centres; shift so that final-pixel edges land on integers.
        return (p[0] * SS - 0.5, p[1] * SS - 0.5)

    def dot(self, p, r, colour=None):
        x, y = self._xy(p)
        r *= SS
        self.d.ellipse((x - r, y - r, x + r, y + r), fill=self.ink if colour is None else colour)

    def line(self, pts, width=STROKE, colour=None, closed=False):
        """Polyline with round caps and round joins."""
        colour = self.ink if colour is None else colour
        pts = list(pts)
        if closed:
            pts.append(pts[0])
        hw = width * SS / 2
        for a, b in zip(pts, pts[1:]):
            (ax, ay), (bx, by) = self._xy(a), self._xy(b)
            dx, dy = bx - ax, by - ay
            n = math.hypot(dx, dy)
            if n == 0:
                continue
            ox, oy = -dy / n * hw, dx / n * hw
            self.d.polygon([(ax + ox, ay + oy), (bx + ox, by + oy),
                            (bx - ox, by - oy), (ax - ox, ay - oy)], fill=colour)
        for p in pts:
            self.dot(p, width / 2, colour)

    def fill(self, pts, colour=None):
        self.d.polygon([self._xy(p) for p in pts], fill=self.ink if colour is None else colour)

    def clear(self, pts, closed=True, pad=GAP):
        """Knock out an area (plus a halo) so that what is drawn next sits in front."""
        pts = list(pts)
        if closed and len(pts) > 2:
            self.fill(pts, self.ground)
        self.line(pts, STROKE + 2 * pad, self.ground, closed=closed)

    def text(self, s, centre, cap, colour=None):
        font, capbox = font_for_cap(cap * SS)
        x0, _, x1, _ = font.getbbox(s)
        cx, cy = self._xy(centre)
        top = cy - (capbox[3] - capbox[1]) / 2
        self.d.text((cx - (x0 + x1) / 2, top - capbox[1]), s, font=font, fill=self.ink if colour is None else colour)

    def result(self, resample=Image.LANCZOS):
        return self.im.resize((self.size, self.size), resample)


def rounded(pts, r, closed=True, steps=10):
    """Replace each corner of a polygon by a curve of about radius r."""
    n = len(pts)
    out = []
    for i in range(n):
        p = pts[i]
        if not closed and i in (0, n - 1):
            out.append(p)
            continue
        a, b = pts[i - 1], pts[(i + 1) % n]
        la, lb = math.dist(a, p), math.dist(b, p)
        ua = ((a[0] - p[0]) / la, (a[1] - p[1]) / la)
        ub = ((b[0] - p[0]) / lb, (b[1] - p[1]) / lb)
        cosang = max(-1.0, min(1.0, ua[0] * ub[0] + ua[1] * ub[1]))
        half = math.acos(cosang) / 2
        t = min(r / math.tan(half) if half > 1e-6 else 0, la / 2, lb / 2)
        s = (p[0] + ua[0] * t, p[1] + ua[1] * t)
        e = (p[0] + ub[0] * t, p[1] + ub[1] * t)
        for k in range(steps + 1):
            u = k / steps
            out.append(((1 - u) ** 2 * s[0] + 2 * u * (1 - u) * p[0] + u * u * e[0],
                        (1 - u) ** 2 * s[1] + 2 * u * (1 - u) * p[1] + u * u * e[1]))
    return out


def rect(x0, y0, x1, y1, r=3.0):
    return rounded([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], r)


def arc(c, rad, a0, a1, steps=48):
    """Points on a circle; angles in degrees, 0 = right, clockwise (screen y down)."""
    return [(c[0] + rad * math.cos(math.radians(a0 + (a1 - a0) * k / steps)),
             c[1] + rad * math.sin(math.radians(a0 + (a1 - a0) * k / steps))) for k in range(steps + 1)]


_fonts = {}


def font_for_cap(cap_px):
    """Liberation Sans Bold at the size whose capital H is closest to cap_px tall, and that H's box."""
    key = round(cap_px)
    if key not in _fonts:
        guess = max(4, round(key / 0.6875))     # Liberation Sans caps are 0.6875 em
        best = None
        for size in range(max(1, guess - 3), guess + 4):
            font = ImageFont.truetype(FONT, size)
            box = font.getbbox("H")
            err = abs((box[3] - box[1]) - key)
            if best is None or err < best[0]:
                best = (err, font, box)
        _fonts[key] = best[1:]
    return _fonts[key]


# --------------------------------------------------------------------------
# Shared pictogram parts, so repeated motifs look identical everywhere.

FOLD = 8.5


def document(pen, x0, y0, x1, y1, lines=0):
    """Page with a folded top-right corner and optional text lines."""
    outline = rounded([(x0, y0), (x1 - FOLD, y0), (x1, y0 + FOLD), (x1, y1), (x0, y1)], 3.0)
    pen.line(outline, closed=True)
    pen.line(rounded([(x1 - FOLD, y0 + 0.5), (x1 - FOLD, y0 + FOLD), (x1 - 0.5, y0 + FOLD)], 2.0, closed=False))
    ys = [y0 + FOLD + 6.5 + 7 * k for k in range(lines)]
    for k, y in enumerate(ys):
        right = x1 - 6.5 if k % 3 != 2 else x0 + (x1 - x0) * 0.58
        pen.line([(x0 + 6.5, y), (right, y)])


def plus(pen, c, arm=7.0):
    pen.clear([(c[0] - arm, c[1]), (c[0] + arm, c[1])], closed=False)
    pen.clear([(c[0], c[1] - arm), (c[0], c[1] + arm)], closed=False)
    pen.line([(c[0] - arm, c[1]), (c[0] + arm, c[1])])
    pen.line([(c[0], c[1] - arm), (c[0], c[1] + arm)])


def arrow(pen, tail, tip, head=8.0):
    """Straight arrow with an open chevron head."""
    dx, dy = tip[0] - tail[0], tip[1] - tail[1]
    n = math.hypot(dx, dy)
    ux, uy = dx / n, dy / n
    back = (tip[0] - ux * head, tip[1] - uy * head)
    left = (back[0] + uy * head, back[1] - ux * head)
    right = (back[0] - uy * head, back[1] + ux * head)
    pen.line([tail, tip])
    pen.line([left, tip, right])


def checkbox(pen, x0, y0, s, ticked):
    pen.line(rect(x0, y0, x0 + s, y0 + s, 3.0), closed=True)
    if ticked:
        pen.line([(x0 + 0.28 * s, y0 + 0.52 * s), (x0 + 0.45 * s, y0 + 0.69 * s),
                  (x0 + 0.73 * s, y0 + 0.31 * s)])


# --------------------------------------------------------------------------
# Pictograms. The live area is roughly 12..56 px in both directions.

def draw_clear(pen):
    # broom drawn upright around the origin, then tilted so it sweeps to the left
    ang = math.radians(32)
    ox, oy = 40.0, 38.5

    def t(x, y):
        return (ox + x * math.cos(ang) - y * math.sin(ang), oy + x * math.sin(ang) + y * math.cos(ang))

    pen.line([t(0, -27), t(0, -7)])
    pen.line(rounded([t(-4.5, -7), t(4.5, -7), t(10.5, 13), t(-10.5, 13)], 2.5), closed=True)
    for x in (-3.6, 3.6):
        pen.line([t(x * 0.7, 3), t(x, 13)])
    # the dust it pushes ahead of it
    for p, r in (((14.5, 53.0), 2.0), ((20.0, 51.0), 2.0), ((16.5, 47.5), 1.6), ((21.5, 55.5), 1.4)):
        pen.dot(p, r)


def draw_download(pen):
    arrow(pen, (34, 12.5), (34, 44.5), head=11)
    pen.line([(14.5, 55.5), (53.5, 55.5)])


def draw_download_selected(pen):
    checkbox(pen, 12.5, 14.5, 12, True)
    checkbox(pen, 12.5, 40.5, 12, True)
    arrow(pen, (44, 12.5), (44, 43.5), head=9)
    pen.line([(33.5, 55.5), (54.5, 55.5)])


def draw_export_to_list(pen):
    pen.line(rounded([(13.5, 36.5), (13.5, 55.5), (54.5, 55.5), (54.5, 36.5)], 3.0, closed=False))
    arrow(pen, (34, 46.5), (34, 12.5), head=11)


def draw_generate_wl(pen):
    # lines that run under the lens end inside it, where the lens hides their ends
    for k, right in enumerate((54.5, 46.5, 38.0, 38.0, 38.0, 40.5)):
        y = 12.5 + 8.5 * k
        pen.line([(13.5, y), (right, y)])
    c, r = (38.5, 37.5), 12.5
    ring = arc(c, r, 0, 360, 72)[:-1]
    d = r / math.sqrt(2)
    handle = [(c[0] + d, c[1] + d), (55.0, 54.0)]
    pen.clear(ring)
    pen.clear(handle, closed=False)
    pen.line(ring, closed=True)
    pen.line(handle)
    pen.text("W", c, 9.5)


def draw_import_text(pen):
    document(pen, 24.5, 12.5, 54.5, 55.5)
    shaft = [(12.5, 36.5), (41.5, 36.5)]
    pen.clear(shaft, closed=False)
    arrow(pen, shaft[0], shaft[1], head=9)


def draw_search_all(pen):
    w, h, step = 25.0, 32.0, 5.5
    for k in (2, 1, 0):
        x0, y0 = 12.5 + step * k, 23.5 - step * k
        outline = rect(x0, y0, x0 + w, y0 + h, 3.0)
        if k != 2:
            pen.clear(outline)
        pen.line(outline, closed=True)
    for k, right in enumerate((30.5, 30.5, 25.5)):
        pen.line([(19.0, 32.0 + 7 * k), (right, 32.0 + 7 * k)])
    plus(pen, (49.0, 49.0))


def draw_search_merge(pen):
    pen.line(rect(12.5, 12.5, 25.5, 25.5), closed=True)
    pen.line(rect(42.5, 12.5, 55.5, 25.5), closed=True)
    arrow(pen, (19.0, 31.0), (29.5, 41.5), head=7.5)
    arrow(pen, (49.0, 31.0), (38.5, 41.5), head=7.5)
    plus(pen, (34.0, 49.5), arm=6.5)


def draw_search_speaker(pen):
    pen.line(arc((29.0, 22.5), 9.0, 0, 360, 72), closed=True)
    pen.line(arc((29.0, 55.5), 16.0, 180, 360, 48))
    pen.line([(13.0, 55.5), (45.0, 55.5)])
    plus(pen, (49.0, 47.0))


def draw_search_text(pen):
    document(pen, 14.5, 12.5, 44.5, 55.5, lines=3)
    plus(pen, (49.0, 49.0))


def draw_show_textfile(pen):
    document(pen, 18.5, 12.5, 49.5, 55.5, lines=4)


def draw_un_check_results(pen):
    s = 12.0
    rows = (14.5, 41.5)
    for y in rows:
        checkbox(pen, 12.5, y, s, False)
        checkbox(pen, 55.5 - s, y, s, True)
    arrow(pen, (29.0, 20.5), (39.0, 20.5), head=4.5)
    arrow(pen, (39.0, 47.5), (29.0, 47.5), head=4.5)


# (pictogram file, hover file, pressed file, drawing, caption)
BUTTONS = [
    ("clear.png", "clear_txt.png", "clear_txt_dark.png", draw_clear, "CLEAR RESULTS"),
    ("download.png", "download_txt.png", "download_txt_dark.png", draw_download, "DOWNLOAD"),
    ("download.png", "download_full_conc_txt.png", "download_full_conc_txt_dark.png", draw_download,
     "DOWNLOAD ALL RESULTS"),
    ("download_selected.png", "download_selected_txt.png", "download_selected_txt_dark.png",
     draw_download_selected, "DOWNLOAD SELECTED RESULTS"),
    ("export_to_list.png", "export_to_list_txt.png", "export_to_list_txt_dark.png", draw_export_to_list,
     "MOVE TO PELMORA CLIPBOARD"),
    ("generate_wl.png", "generate_wl_txt.png", "generate_wl_txt_dark.png", draw_generate_wl,
     "GENERATE WORD LIST"),
    ("import_text.png", "import_txt.png", "import_txt_dark.png", draw_import_text, "IMPORT TEXT"),
    ("search_all.png", "search_all_txt.png", "search_all_txt_dark.png", draw_search_all, "ALL"),
    ("search_merge.png", "search_merge_txt.png", "search_merge_txt_dark.png", draw_search_merge,
     "SELECTED MERGE"),
    ("search_speaker.png", "search_speaker_txt.png", "search_speaker_txt_dark.png", draw_search_speaker,
     "SELECTED SPEAKER"),
    ("search_text.png", "search_text_txt.png", "search_text_txt_dark.png", draw_search_text,
     "SELECTED TEXT FILE"),
    ("show_textfile.png", "show_textfile_txt.png", "show_textfile_txt_dark.png", draw_show_textfile,
     "SHOW TEXT FILE"),
    ("un_check_results.png", "un_check_results_txt.png", "un_check_results_txt_dark.png",
     draw_un_check_results, "CHECK/ UNCHECK ALL RESULTS"),
]


def pictogram(draw):
    pen = Pen()
    draw(pen)
    return pen.result()


# --------------------------------------------------------------------------
# Captions

def caption_layout(caption):
    """One word per line; the largest cap height (quarter-pixel steps) at which every word fits."""
    words = caption.split(" ")
    width = BUTTON - 2 * CAPTION_MARGIN
    height = BUTTON - 2 * CAPTION_MARGIN
    cap = CAPTION_MAX_CAP
    while cap > 4:
        font, hbox = font_for_cap(cap * SS)
        pitch = round(cap * 1.5)
        widest = max(font.getbbox(w)[2] - font.getbbox(w)[0] for w in words) / SS
        if widest <= width and cap + pitch * (len(words) - 1) <= height:
            return words, font, hbox, pitch
        cap -= 0.25
    raise ValueError("caption does not fit: " + caption)


def caption_picture(caption, colours):
    ground, ink = colours
    words, font, hbox, pitch = caption_layout(caption)
    im = Image.new("RGB", (BUTTON * SS, BUTTON * SS), ground)
    d = ImageDraw.Draw(im)
    baseline = BUTTON - CAPTION_MARGIN     # on the pixel grid, so letter feet stay crisp
    for k, word in enumerate(reversed(words)):
        y = (baseline - k * pitch) * SS
        x = CAPTION_MARGIN * SS - font.getbbox(word)[0]
        d.text((x, y - hbox[3]), word, font=font, fill=ink)
    return im.resize((BUTTON, BUTTON), Image.LANCZOS)


# --------------------------------------------------------------------------
# Application icon

BUBBLE_TOP, BUBBLE_BOTTOM = (240, 110, 160), (200, 30, 60)


def icon_shapes(size):
    """The icon's shapes in fractions of its edge, snapped to the pixels of `size`.

    Returns the bubble (x0, y0, x1, y1, corner radius), the tail polygon, and the text bars
    as (x0, y0, x1, y1, end radius).
    """
    def snap(v):
        return round(v * size) / size

    bx0, by0, bx1, by1 = snap(0.03), snap(0.06), snap(0.97), snap(0.76)
    tail = [(0.15, by1 - 0.1), (0.48, by1 - 0.1), (0.46, by1 - 0.005), (0.34, by1 + 0.07),
            (0.13, 0.97), (0.15, by1 - 0.005)]
    if size <= 20:
        # two bars, each exactly two pixels tall, so they stay sharp
        rows, h, x0, ends = [(0.25, 0.78), (0.50, 0.62)], 2.0 / size, snap(0.22), 0.5 / size
    else:
        rows, h, x0, ends = [(0.21, 0.77), (0.36, 0.77), (0.51, 0.58)], snap(0.085), snap(0.23), None
    bars = []
    for y, right in rows:
        y0, y1 = snap(y), snap(y) + max(h, 1 / size)
        bars.append((x0, y0, snap(right), y1, ends or (y1 - y0) / 2))
    return (bx0, by0, bx1, by1, 0.21), tail, bars


def icon(size):
    """The speech-bubble icon at any size, drawn from a large master with edges snapped to the size's pixels."""
    f = max(4, -(-512 // size))          # master scale: at least 512 px across
    m = size * f

    def box(x0, y0, x1, y1):
        return (x0 * m, y0 * m, x1 * m - 1, y1 * m - 1)

    (bx0, by0, bx1, by1, corner), tail, bar_boxes = icon_shapes(size)
    mask = Image.new("L", (m, m), 0)
    d = ImageDraw.Draw(mask)
    d.rounded_rectangle(box(bx0, by0, bx1, by1), radius=corner * m, fill=255)
    d.polygon([(x * m, y * m) for x, y in tail], fill=255)

    grad = Image.new("RGB", (1, m))
    for y in range(m):
        t = min(1.0, max(0.0, (y / m - by0) / (by1 - by0)))
        grad.putpixel((0, y), tuple(round(a + (b - a) * t) for a, b in zip(BUBBLE_TOP, BUBBLE_BOTTOM)))
    art = grad.resize((m, m))

    bars = Image.new("L", (m, m), 0)
    bd = ImageDraw.Draw(bars)
    for x0, y0, x1, y1, r in bar_boxes:
        bd.rounded_rectangle(box(x0, y0, x1, y1), radius=r * m, fill=255)
    art.paste((255, 255, 255), (0, 0), bars)
    art = art.convert("RGBA")
    art.putalpha(mask)
    # plain area averaging: LANCZOS would ring into a dark rim along the bubble's edge at small sizes
    return art.resize((size, size), Image.BOX)


def icon_svg():
    """The same icon as SVG, for the scalable size of the icon theme."""
    n = SVG_SIZE

    def num(v):
        return ("%.3f" % (v * n)).rstrip("0").rstrip(".")

    def colour(c):
        return "#%02x%02x%02x" % c

    (bx0, by0, bx1, by1, corner), tail, bars = icon_shapes(n)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (n, n, n, n),
           '  <defs>',
           '    <linearGradient id="bubble" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
           % (num(by0), num(by1)),
           '      <stop offset="0" stop-color="%s"/>' % colour(BUBBLE_TOP),
           '      <stop offset="1" stop-color="%s"/>' % colour(BUBBLE_BOTTOM),
           '    </linearGradient>',
           '  </defs>',
           '  <g fill="url(#bubble)">',
           '    <rect x="%s" y="%s" width="%s" height="%s" rx="%s"/>'
           % (num(bx0), num(by0), num(bx1 - bx0), num(by1 - by0), num(corner)),
           '    <polygon points="%s"/>' % " ".join("%s,%s" % (num(x), num(y)) for x, y in tail),
           '  </g>',
           '  <g fill="#ffffff">']
    for x0, y0, x1, y1, r in bars:
        out.append('    <rect x="%s" y="%s" width="%s" height="%s" rx="%s"/>'
                   % (num(x0), num(y0), num(x1 - x0), num(y1 - y0), num(r)))
    out += ['  </g>', '</svg>', '']
    return "\n".join(out)


# --------------------------------------------------------------------------
# Busy animation

def loader_frames():
    c = LOADER_SIZE / 2
    frames = []
    for i in range(LOADER_FRAMES):
        pen = Pen(LOADER_SIZE, ground=0, ink=255, mode="L")    # coverage mask
        start = -90 + i * 360 / LOADER_FRAMES
        for a0 in (start, start + 180):
            pen.line(arc((c, c), 45.0, a0, a0 + 90.0, 90), width=9.0)
        # GIF has 1-bit transparency: a pixel is drawn when at least half of it is covered
        # (area coverage, not LANCZOS, whose ringing leaves stray pixels at the threshold);
        # index 0 is see-through, index 1 the arc colour
        drawn = pen.result(Image.BOX).point(lambda v: 1 if v >= 128 else 0)
        frame = Image.new("P", (LOADER_SIZE, LOADER_SIZE), 0)
        frame.putpalette([0, 0, 0] + list(LOADER_INK) + [0, 0, 0] * 254)
        frame.paste(drawn)
        frame.info["transparency"] = 0
        frames.append(frame)
    return frames


def write_loader(path):
    frames = loader_frames()
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=LOADER_MS, loop=0,
                   transparency=0, disposal=2, optimize=False)


# --------------------------------------------------------------------------

def save_png(im, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    im.save(path, optimize=True)


def button_files():
    """{file name: picture} for every button picture (download.png appears once)."""
    out = {}
    for plain, hover, pressed, draw, caption in BUTTONS:
        if plain not in out:
            out[plain] = lambda draw=draw: pictogram(draw)
        out[hover] = lambda c=caption: caption_picture(c, HOVER)
        out[pressed] = lambda c=caption: caption_picture(c, PRESSED)
    return out


def icon_files():
    return {"pelmora_icon_%dx%d.png" % (s, s): s for s in ICON_SIZES}


def packaging_icon_files():
    """{path: size} of the icons that are installed but not built into the program."""
    return {os.path.join(PACKAGING_DIR, "pelmora_%dx%d.png" % (s, s)): s for s in PACKAGING_SIZES}


def generate():
    for name, make in button_files().items():
        save_png(make(), os.path.join(ICON_DIR, name))
    for name, size in icon_files().items():
        save_png(icon(size), os.path.join(ICON_DIR, name))
    for path, size in packaging_icon_files().items():
        save_png(icon(size), path)
    with open(PACKAGING_SVG, "w", encoding="utf-8", newline="\n") as fh:
        fh.write(icon_svg())
    write_loader(LOADER)


def gif_controls(data):
    """(disposal, transparent, delay in 1/100 s) for each image, read from the GIF's own blocks.

    PIL turns frames after the first into RGBA and drops their 'transparency' entry,
    so the per-frame flags have to be read from the file itself.
    """
    def skip_table(pos, flags):
        return pos + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)

    def skip_sub_blocks(pos):
        while data[pos]:
            pos += data[pos] + 1
        return pos + 1

    pos = skip_table(13, data[10])
    control, out = None, []
    while pos < len(data) and data[pos] != 0x3B:
        if data[pos] == 0x21:                       # extension
            if data[pos + 1] == 0xF9:
                packed = data[pos + 3]
                control = ((packed >> 2) & 7, bool(packed & 1), data[pos + 4] | data[pos + 5] << 8)
            pos = skip_sub_blocks(pos + 2)
        elif data[pos] == 0x2C:                     # image
            pos = skip_table(pos + 10, data[pos + 9]) + 1
            pos = skip_sub_blocks(pos)
            out.append(control)
            control = None
        else:
            raise ValueError("unexpected GIF block 0x%02x at %d" % (data[pos], pos))
    return out


def check():
    results = []

    def expect(ok, what):
        results.append(bool(ok))
        if not ok:
            print("FAIL", what)

    want = {os.path.join(ICON_DIR, name): ((BUTTON, BUTTON), "RGB") for name in button_files()}
    want.update({os.path.join(ICON_DIR, name): ((s, s), "RGBA") for name, s in icon_files().items()})
    expect(len(want) == 41, "41 PNG names (have %d)" % len(want))
    want.update({path: ((s, s), "RGBA") for path, s in packaging_icon_files().items()})
    for path, (size, mode) in sorted(want.items()):
        name = os.path.relpath(path, ROOT)
        if not os.path.exists(path):
            expect(False, "%s exists" % name)
            continue
        with Image.open(path) as im:
            expect((im.format, im.size, im.mode) == ("PNG", size, mode),
                   "%s is %s %s %s, want PNG %s %s" % (name, im.format, im.size, im.mode, size, mode))

    if not os.path.exists(PACKAGING_SVG):
        expect(False, "pelmora.svg exists")
    else:
        with open(PACKAGING_SVG, encoding="utf-8") as fh:
            text = fh.read()
        try:
            root = ElementTree.fromstring(text)
        except ElementTree.ParseError as e:
            root = None
            expect(False, "pelmora.svg is well-formed XML: %s" % e)
        if root is not None:
            expect(root.tag == "{http://www.w3.org/2000/svg}svg" and
                   root.get("viewBox") == "0 0 %d %d" % (SVG_SIZE, SVG_SIZE),
                   "pelmora.svg is an SVG of %d x %d" % (SVG_SIZE, SVG_SIZE))
        expect(text == icon_svg(), "pelmora.svg is what the generator draws")

    if not os.path.exists(LOADER):
        expect(False, "loader.gif exists")
    else:
        with open(LOADER, "rb") as fh:
            controls = gif_controls(fh.read())
        expect(len(controls) == LOADER_FRAMES and all(c == (2, True, LOADER_MS // 10) for c in controls),
               "every loader.gif frame: disposal 2, transparent, %d ms: %s" % (LOADER_MS, controls))
        with Image.open(LOADER) as im:
            expect(im.format == "GIF" and im.size == (LOADER_SIZE, LOADER_SIZE), "loader.gif is a %s GIF" % (im.size,))
            expect(getattr(im, "n_frames", 1) == LOADER_FRAMES, "loader.gif has %d frames" % LOADER_FRAMES)
            expect(im.info.get("loop") == 0, "loader.gif loops forever (loop=%r)" % im.info.get("loop"))
            expect("transparency" in im.info, "loader.gif first frame has a transparent index")
            durations, decoded = [], []
            for i in range(min(getattr(im, "n_frames", 1), LOADER_FRAMES)):
                im.seek(i)
                durations.append(im.info.get("duration"))
                decoded.append(im.convert("RGBA").getchannel("A").tobytes())
            expect(all(d == LOADER_MS for d in durations), "loader.gif durations %s" % durations)
            # a frame seen by a decoder must be exactly that frame's arcs: nothing left over from the last one
            drawn = [f.point(lambda v: 255 if v else 0).tobytes() for f in loader_frames()]
            expect(decoded == drawn[:len(decoded)], "loader.gif frames decode to the drawn arcs, without smearing")

    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    return all(results)


# --------------------------------------------------------------------------
# Contact sheets for looking at the set as a whole

def grid(images, cols, scale, pad=4, bg=(80, 80, 80)):
    w = max(i.width for i in images) * scale
    h = max(i.height for i in images) * scale
    rows = -(-len(images) // cols)
    sheet = Image.new("RGB", (cols * (w + pad) + pad, rows * (h + pad) + pad), bg)
    for k, im in enumerate(images):
        im = im.convert("RGBA").resize((im.width * scale, im.height * scale), Image.NEAREST)
        sheet.paste(im, (pad + (k % cols) * (w + pad), pad + (k // cols) * (h + pad)), im)
    return sheet


def sheets(out):
    os.makedirs(out, exist_ok=True)

    def load(name):
        with Image.open(os.path.join(ICON_DIR, name)) as im:
            return im.copy()

    plain = list(dict.fromkeys(b[0] for b in BUTTONS))
    groups = {"plain": [load(n) for n in plain],
              "hover": [load(b[1]) for b in BUTTONS],
              "pressed": [load(b[2]) for b in BUTTONS],
              "rows": [load(n) for b in BUTTONS for n in b[:3]]}
    for name, ims in groups.items():
        cols = 3 if name == "rows" else 7
        for scale in (1, 4):
            grid(ims, cols, scale).save(os.path.join(out, "%s_%dx.png" % (name, scale)))
    icons = [load(n) for n in icon_files()]
    for path in packaging_icon_files():
        with Image.open(path) as im:
            icons.append(im.copy())
    icons.sort(key=lambda im: im.width)
    for bg in ((27, 29, 35), (235, 235, 235)):
        tag = "dark" if bg[0] < 128 else "light"
        for scale in (1, 4):
            grid(icons, 6, scale, bg=bg).save(os.path.join(out, "icons_%s_%dx.png" % (tag, scale)))
    with Image.open(LOADER) as im:
        frames = []
        for i in range(im.n_frames):
            im.seek(i)
            frames.append(im.convert("RGBA"))
    grid(frames, 10, 1, bg=(27, 29, 35)).save(os.path.join(out, "loader_frames.png"))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="only verify the written files")
    ap.add_argument("--sheet", metavar="DIR", help="also write contact sheets into DIR")
    args = ap.parse_args()
    if args.check:
        return 0 if check() else 1
    generate()
    if args.sheet:
        sheets(args.sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
