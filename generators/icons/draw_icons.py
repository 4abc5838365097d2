#!/usr/bin/env python3
"""Draws the map page's images (markers, arrows, cluster discs, clear button).

Run from anywhere: python3 generators/icons/draw_icons.py. Writes into the map page's mapfiles/.
Shapes are described as inside-tests and rendered with 4x4 supersampling.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'src', 'gui', 'mapview', 'page', 'mapfiles')
SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: list of rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(png)


def render(width, height, layers):
    """layers: list of (inside(x, y) -> bool, (r, g, b, a)), painted in order."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    c = [0.0, 0.0, 0.0, 0.0]
                    for inside, (r, g, b, a) in layers:
                        if inside(x, y):
                            fa = a / 255.0
                            c = [r * fa + c[0] * (1 - fa), g * fa + c[1] * (1 - fa),
                                 b * fa + c[2] * (1 - fa), fa + c[3] * (1 - fa)]
                    for i in range(4):
                        acc[i] += c[i]
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(acc[i] / n / alpha)) for i in range(3)) + (int(round(alpha * 255)),))
        rows.append(row)
    return rows


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pin(width, height, head_r):
    """A map pin: a round head and a point at the bottom centre."""
    cx, cy = width / 2, head_r + 1
    tip = height - 0.5

    def inside(x, y):
        if (x - cx) ** 2 + (y - cy) ** 2 <= head_r ** 2:
            return True
        if cy <= y <= tip:
            half = head_r * 0.8 * (tip - y) / (tip - cy)
            return abs(x - cx) <= half
        return False
    return inside


def shrink(shape, cx, cy, k):
    return lambda x, y: shape(cx + (x - cx) / k, cy + (y - cy) / k)


def pin_icon(path, width, height, colour, dot=(255, 255, 255, 255)):
    head = width / 2 - 1
    outline = pin(width, height, head)
    body = shrink(outline, width / 2, head + 1, 0.86)
    write_png(path, width, height, render(width, height, [
        (outline, (60, 20, 20, 255)), (body, colour), (disc(width / 2, head + 1, head * 0.35), dot)]))


def arrow(angle_deg, size=30):
    """A navigation arrow pointing at the compass angle, in a light ring."""
    c = size / 2
    a = math.radians(angle_deg)

    def rotated(x, y):
        dx, dy = x - c, y - c
        # rotate the point back so the arrow can be tested pointing up
        ux = dx * math.cos(-a) - dy * math.sin(-a)
        uy = dx * math.sin(-a) + dy * math.cos(-a)
        return ux, uy

    def head(x, y):
        ux, uy = rotated(x, y)
        if uy < -11 or uy > 8:
            return False
        width = (uy + 11) / 19 * 9
        if uy > 3:
            notch = (uy - 3) / 5 * 9
            return abs(ux) <= width and abs(ux) >= notch
        return abs(ux) <= width
    return render(size, size, [(disc(c, c, 14), (255, 255, 255, 160)), (disc(c, c, 14), (42, 92, 170, 40)),
                               (head, (20, 70, 200, 255))])


def clear_button():
    size = 16

    def cross(x, y):
        dx, dy = x - 8, y - 8
        return (abs(dx - dy) <= 1.6 or abs(dx + dy) <= 1.6) and abs(dx) <= 4.5 and abs(dy) <= 4.5
    return render(size, size, [(disc(8, 8, 7.5), (120, 120, 120, 255)), (disc(8, 8, 6.5), (220, 60, 60, 255)),
                               (cross, (255, 255, 255, 255))])


def cluster(size, colour):
    c = size / 2
    return render(size, size, [(disc(c, c, c - 0.5), colour[:3] + (90,)), (disc(c, c, c * 0.72), colour)])


def main():
    pin_icon(os.path.join(OUT, 'markers2', 'red-dot.png'), 24, 34, (230, 40, 40, 255))
    pin_icon(os.path.join(OUT, 'markers2', 'marker-icon.png'), 20, 34, (40, 120, 230, 255))
    for angle in range(45, 361, 45):
        write_png(os.path.join(OUT, 'markers2', 'd_%d.png' % angle), 30, 30, arrow(angle))
    write_png(os.path.join(OUT, 'images', 'clear.png'), 16, 16, clear_button())
    for i, (size, colour) in enumerate([(53, (0, 140, 255, 230)), (56, (255, 190, 0, 230)),
                                        (66, (255, 70, 70, 230)), (78, (230, 60, 200, 230)),
                                        (90, (150, 70, 230, 230))], start=1):
        write_png(os.path.join(OUT, 'images', 'm%d.png' % i), size, size, cluster(size, colour))
    for name, colour in [('MapMarker_AA.png', (230, 40, 40, 255)), ('MapMarker_AB.png', (40, 120, 230, 255)),
                         ('MapMarker_AC.png', (40, 170, 70, 255)), ('MapMarker_AD.png', (250, 170, 20, 255)),
                         ('MapMarker_AE.png', (140, 70, 200, 255))]:
        pin_icon(os.path.join(OUT, 'icons', name), 32, 32, colour)
    # The round-headed pins; dot-ltblue.png is the program's default marker icon.
    for name, colour in [('dot-ltblue.png', (100, 180, 240, 255)), ('dot-red.png', (230, 40, 40, 255)),
                         ('dot-green.png', (40, 170, 70, 255)), ('dot-yellow.png', (250, 200, 20, 255)),
                         ('dot-purple.png', (140, 70, 200, 255))]:
        pin_icon(os.path.join(OUT, 'icons', name), 32, 32, colour, dot=(40, 40, 40, 255))


if __name__ == '__main__':
    main()
