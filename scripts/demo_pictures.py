#!/usr/bin/python3
"""Pictures for scripts/demo, made in the run so that nothing large is kept:
  photo OUT.ppm         a 3000 x 2000 landscape (sky, sun, ridges, lake, grass)
  page OUT.ps           a letter page of text, rules and a table (Ghostscript
                        renders it at 300 dpi)
  phantom OUT.pgm       a 512 x 512 head phantom of 12-bit CT-like values (16-bit PGM)
  drawing OUT.dxf       a mechanical part: a gear, its holes, a frame and a title block
"""
import math
import sys

import numpy as np


def fractal_ridge(rng, n, rough, scale):
    """A 1-D midpoint-displacement profile of n+1 points."""
    size = 1
    while size < n:
        size *= 2
    y = np.zeros(size + 1)
    step, amp = size, scale
    while step > 1:
        half = step // 2
        for i in range(half, size, step):
            y[i] = (y[i - half] + y[i + half]) / 2 + rng.uniform(-amp, amp)
        amp *= rough
        step = half
    return np.interp(np.linspace(0, size, n), np.arange(size + 1), y)


def photo(path):
    rng = np.random.default_rng(58)
    w, h = 3000, 2000
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    horizon = int(h * 0.62)
    # sky: deep blue above, warm near the horizon, a sun with its glow
    t = np.clip(yy / horizon, 0, 1)[..., None]
    sky = (1 - t) * np.array([40, 80, 160]) + t * np.array([250, 190, 130])
    sx, sy = w * 0.68, h * 0.42
    d = np.hypot(xx - sx, yy - sy)[..., None]
    glow = np.exp(-d / 260.0)
    img = sky * (1 - glow) + np.array([255, 235, 190]) * glow
    img[(d[..., 0] < 70)] = [255, 250, 225]
    # ridges, far (hazy) to near (dark)
    for k, (base, col, rough) in enumerate([(0.50, (120, 110, 140), 0.55), (0.56, (80, 80, 100), 0.58),
                                            (0.61, (45, 55, 60), 0.62)]):
        ridge = h * base + fractal_ridge(rng, w, rough, h * 0.12 / (k + 1))
        mask = yy > ridge[None, :]
        shade = np.clip((yy - ridge[None, :]) / 300.0, 0, 1)[..., None]
        layer = np.array(col) * (1 - 0.35 * shade)
        img = np.where(mask[..., None], layer, img)
    # lake: the scene above mirrored, darker, with ripples
    lake_end = int(h * 0.80)
    rows = np.arange(horizon, lake_end)
    src = 2 * horizon - rows
    ripple = (np.sin(rows[:, None] * 0.9 + xx[0][None, :] * 0.015) * (rows[:, None] - horizon) * 0.02).astype(int)
    cols = np.clip(xx[0][None, :].astype(int) + ripple, 0, w - 1)
    img[horizon:lake_end] = img[src[:, None], cols] * 0.7 + np.array([10, 30, 50]) * 0.3
    # grass in front: noisy greens
    g = rng.normal(0, 1, (h - lake_end, w))
    grass = np.stack([50 + 15 * g, 100 + 30 * g + 40 * np.linspace(0, 1, h - lake_end)[:, None], 35 + 10 * g], -1)
    img[lake_end:] = grass
    img += rng.normal(0, 3, img.shape)  # film grain
    img = np.clip(img, 0, 255).astype(np.uint8)
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (w, h))
        f.write(img.tobytes())


PAGE = r'''%!PS-Adobe-3.0
%%BoundingBox: 0 0 612 792
/T { /Times-Roman findfont exch scalefont setfont } def
/B { /Helvetica-Bold findfont exch scalefont setfont } def
72 720 moveto 22 B (Quarterly Report of the Records Office) show
72 704 moveto 468 0 rlineto 1.5 setlinewidth stroke
/y 680 def
/para { { 72 y moveto 11 T show /y y 14 sub def } forall /y y 8 sub def } def
[(The office scanned 41,870 pages this quarter, nearly all of them letters, invoices and)
 (forms at 300 dots per inch in black and white. Each page is kept as a Group 4 TIFF; the)
 (archive copy is also written with JBIG, which is smaller still on pages of text.)] para
[(Both codings are lossless: the page read back from either file is the page that was)
 (scanned, pixel for pixel. The table below gives the sizes of a typical month.)] para
/row { /x 90 def { x y moveto 11 T show /x x 120 add def } forall /y y 18 sub def } def
0.5 setlinewidth
72 y 16 add moveto 468 0 rlineto stroke
[(Month) (Pages) (G4 MB) (JBIG MB)] row
72 y 12 add moveto 468 0 rlineto stroke
[(April) (13,204) (412) (301)] row
[(May) (14,551) (455) (330)] row
[(June) (14,115) (440) (322)] row
72 y 12 add moveto 468 0 rlineto stroke
/y y 20 sub def
[(Fine print survives both codings: 8-point text, thin rules and halftone dots.)] para
72 y moveto 8 T (The quick brown fox jumps over the lazy dog. 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ) show
/y y 40 sub def
% a gray wedge as halftone dots
0 1 15 { /i exch def i 16 div setgray 72 i 29.25 mul add y 100 sub 29.25 100 rectfill } for
0 setgray 72 y 100 sub 468 100 rectstroke
/y y 140 sub def
% a signature-like curve
1.2 setlinewidth 330 y moveto 360 y 40 add 380 y 30 sub 410 y 10 add curveto
440 y 40 add 460 y 20 sub 500 y 15 add curveto stroke
330 y 20 sub moveto 11 T (Head of Records) show
showpage
'''


def page(path):
    with open(path, 'w') as f:
        f.write(PAGE)


def phantom(path):
    # Shepp-Logan ellipses: value, semi-axes, centre, angle (degrees)
    ell = [(1000, .69, .92, 0, 0, 0), (-800, .6624, .874, 0, -.0184, 0), (-200, .11, .31, .22, 0, -18),
           (-200, .16, .41, -.22, 0, 18), (100, .21, .25, 0, .35, 0), (100, .046, .046, 0, .1, 0),
           (100, .046, .046, 0, -.1, 0), (100, .046, .023, -.08, -.605, 0), (100, .023, .023, 0, -.606, 0),
           (100, .023, .046, .06, -.605, 0)]
    n = 512
    y, x = np.mgrid[1:-1:n * 1j, -1:1:n * 1j]
    img = np.zeros((n, n))
    for v, a, b, x0, y0, ang in ell:
        t = math.radians(ang)
        xr = (x - x0) * math.cos(t) + (y - y0) * math.sin(t)
        yr = -(x - x0) * math.sin(t) + (y - y0) * math.cos(t)
        img[(xr / a) ** 2 + (yr / b) ** 2 <= 1] += v
    rng = np.random.default_rng(7)
    img = np.clip(img * 3.6 + 40 + rng.normal(0, 14, img.shape), 0, 4095).astype('>u2')
    with open(path, 'wb') as f:
        f.write(b'P5\n%d %d\n4095\n' % (n, n))
        f.write(img.tobytes())


def drawing(path):
    import ezdxf
    doc = ezdxf.new('R2010', setup=True)
    msp = doc.modelspace()
    doc.layers.add('PART', color=7)
    doc.layers.add('HOLES', color=1)
    doc.layers.add('CENTRE', color=3, linetype='CENTER')
    doc.layers.add('FRAME', color=5)
    cx, cy, teeth, r_root, r_tip = 120, 110, 24, 70, 80
    pts = []
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        da = 2 * math.pi / teeth
        for f, r in ((0.0, r_root), (0.15, r_tip), (0.45, r_tip), (0.6, r_root)):
            pts.append((cx + r * math.cos(a + f * da), cy + r * math.sin(a + f * da)))
    msp.add_lwpolyline(pts, close=True, dxfattribs={'layer': 'PART'})
    msp.add_circle((cx, cy), 18, dxfattribs={'layer': 'HOLES'})
    for i in range(6):
        a = 2 * math.pi * i / 6
        msp.add_circle((cx + 42 * math.cos(a), cy + 42 * math.sin(a)), 7, dxfattribs={'layer': 'HOLES'})
    msp.add_circle((cx, cy), 42, dxfattribs={'layer': 'CENTRE'})
    msp.add_line((cx - 95, cy), (cx + 95, cy), dxfattribs={'layer': 'CENTRE'})
    msp.add_line((cx, cy - 95), (cx, cy + 95), dxfattribs={'layer': 'CENTRE'})
    # a plate with slots beside the gear
    msp.add_lwpolyline([(230, 40), (370, 40), (370, 180), (230, 180)], close=True, dxfattribs={'layer': 'PART'})
    for sy in (70, 110, 150):
        msp.add_lwpolyline([(260, sy - 6, 0), (340, sy - 6, 1), (340, sy + 6, 0), (260, sy + 6, 1)], format='xyb',
                           close=True, dxfattribs={'layer': 'HOLES'})
    msp.add_arc((300, 180), 30, 0, 180, dxfattribs={'layer': 'PART'})
    # frame and title block
    msp.add_lwpolyline([(0, 0), (400, 0), (400, 260), (0, 260)], close=True, dxfattribs={'layer': 'FRAME'})
    msp.add_lwpolyline([(240, 0), (400, 0), (400, 30), (240, 30)], close=True, dxfattribs={'layer': 'FRAME'})
    msp.add_text('GEAR 24T AND MOUNTING PLATE', dxfattribs={'layer': 'FRAME', 'height': 6}).set_placement((246, 18))
    msp.add_text('SCALE 1:1   SHEET 1 OF 1', dxfattribs={'layer': 'FRAME', 'height': 4}).set_placement((246, 6))
    doc.saveas(path)


if __name__ == '__main__':
    {'photo': photo, 'page': page, 'phantom': phantom, 'drawing': drawing}[sys.argv[1]](sys.argv[2])
