#!/usr/bin/env python3
"""Draws the bitmaps of the built-in control skin and writes them as C++ tables.

Every picture is drawn here from shapes (rounded rectangles, circles, strokes)
sampled 4 x 4 times per pixel, so that edges get partial alpha. Frames are
drawn whole at their smallest size (corner, one pixel of edge, corner) and cut
into their eight pieces; the slider's caps and track are cut from one groove.

    tools/gen_control_skin.py > render/control_skin_pixels.cpp
"""
import math

SAMPLES = 4


def coverage(inside, x, y):
    """Fraction of the pixel (x, y) for which inside(px, py) holds."""
    hits = 0
    for j in range(SAMPLES):
        for i in range(SAMPLES):
            if inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(px, py):
        if not (x0 <= px <= x1 and y0 <= py <= y1):
            return False
        cx = min(max(px, x0 + r), x1 - r)
        cy = min(max(py, y0 + r), y1 - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def stroke(points, half_width):
    """A polyline of the given half width with round joins."""
    def inside(px, py):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
            if (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2 <= half_width ** 2:
                return True
        return False
    return inside


def triangle(a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])

    def inside(px, py):
        p = (px, py)
        d1, d2, d3 = side(p, a, b), side(p, b, c), side(p, c, a)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))
    return inside


class Picture:
    """RGB planes and an alpha plane; starts fully transparent."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.rgb = [[(0, 0, 0)] * width for _ in range(height)]
        self.alpha = [[0.0] * width for _ in range(height)]

    def paint(self, inside, colour):
        """Paints colour(x, y) -> (r, g, b) where inside holds, over what is there."""
        for y in range(self.height):
            for x in range(self.width):
                a = coverage(inside, x, y)
                if a == 0:
                    continue
                r, g, b = colour(x, y)
                under, ua = self.rgb[y][x], self.alpha[y][x]
                out = ua * (1 - a) + a
                mix = [(u * ua * (1 - a) + c * a) / out for u, c in zip(under, (r, g, b))]
                self.rgb[y][x] = tuple(mix)
                self.alpha[y][x] = out

    def crop(self, x0, y0, x1, y1):
        part = Picture(x1 - x0, y1 - y0)
        part.rgb = [row[x0:x1] for row in self.rgb[y0:y1]]
        part.alpha = [row[x0:x1] for row in self.alpha[y0:y1]]
        return part

    def planes(self):
        rgb = [[round(c[k]) for row in self.rgb for c in row] for k in range(3)]
        alpha = [round(255 * a) for row in self.alpha for a in row]
        return rgb, alpha


def grey(v):
    return lambda x, y: (v, v, v)


def ramp(top, bottom, y0, y1):
    """A vertical gradient from top at y0 to bottom at y1 (grey levels or RGB)."""
    def colour(x, y):
        t = min(1.0, max(0.0, (y + 0.5 - y0) / (y1 - y0)))
        if isinstance(top, tuple):
            return tuple(a + (b - a) * t for a, b in zip(top, bottom))
        v = top + (bottom - top) * t
        return (v, v, v)
    return colour


RIM = 0x6A
DARK_BLUE = (0x1E, 0x3C, 0x9A)


# --- Check boxes and radio buttons -------------------------------------------

def check_box(state):
    p = Picture(28, 28)
    outer = rounded_rect(1, 1, 27, 27, 5)
    inner = rounded_rect(3, 3, 25, 25, 3.5)
    if state == 2:
        p.paint(outer, grey(0))
        p.paint(outer, lambda x, y: (0x4A, 0x66, 0xA8))
        p.paint(inner, ramp((0xD6, 0xE4, 0xFA), (0xA8, 0xC4, 0xF0), 3, 25))
    else:
        p.paint(outer, grey(RIM))
        p.paint(inner, ramp(0xFC, 0xE6, 3, 25))
    if state > 0:
        p.paint(stroke([(7.5, 14.5), (12, 19.5), (20.5, 8)], 1.9), lambda x, y: DARK_BLUE)
    return p


def radio_button(state):
    p = Picture(24, 24)
    p.paint(circle(12, 12, 11), grey(RIM))
    p.paint(circle(12, 12, 9), ramp(0xFC, 0xE6, 3, 21))
    if state == 1:
        p.paint(circle(12, 12, 5.5), ramp((0x4A, 0x8A, 0xEE), (0x20, 0x58, 0xC8), 6.5, 17.5))
    elif state == 2:
        p.paint(circle(12, 12, 5.5), ramp((0x2A, 0x50, 0xA8), (0x14, 0x32, 0x80), 6.5, 17.5))
    return p


# --- Frames ------------------------------------------------------------------

def cut_frame(p, left, right, top, bottom):
    """The eight pieces of a frame drawn with a one-pixel middle, in the order
    left, right, top, bottom edge, top-left, bottom-left, top-right,
    bottom-right corner."""
    w, h = p.width, p.height
    assert w == left + 1 + right and h == top + 1 + bottom
    return [
        p.crop(0, top, left, top + 1),
        p.crop(left + 1, top, w, top + 1),
        p.crop(left, 0, left + 1, top),
        p.crop(left, top + 1, left + 1, h),
        p.crop(0, 0, left, top),
        p.crop(0, top + 1, left, h),
        p.crop(left + 1, 0, w, top),
        p.crop(left + 1, top + 1, w, h),
    ]


FILL = 0xE5


def button_body(width, height):
    """A rounded button: dark grey rim, light at the top and darker at the
    bottom, the fill grey in the middle rows."""
    p = Picture(width, height)
    p.paint(rounded_rect(0, 0, width, height, 7), grey(RIM))

    def body(x, y):
        if y < 16:
            v = FILL + (0xFC - FILL) * (1 - (y + 0.5) / 16)
        elif y >= height - 14:
            v = FILL - (FILL - 0xC4) * ((y + 0.5 - (height - 14)) / 14)
        else:
            v = FILL
        return (v, v, v)
    p.paint(rounded_rect(2, 2, width - 2, height - 2, 5.5), body)
    return p


def push_button_frame():
    return cut_frame(button_body(17, 49), 8, 8, 24, 24)


def popup_menu_frame():
    p = button_body(37, 49)
    # The arrow column: a separator and an up and a down arrow about the
    # middle row.
    p.paint(lambda x, y: 9.5 <= x <= 11 and 6 <= y <= 43, grey(0xA4))
    p.paint(triangle((18, 20.5), (30, 20.5), (24, 14)), grey(0x3C))
    p.paint(triangle((18, 28.5), (30, 28.5), (24, 35)), grey(0x3C))
    return cut_frame(p, 8, 28, 24, 24)


def text_field_frame():
    p = Picture(9, 9)
    p.paint(rounded_rect(0, 0, 9, 9, 1.5), lambda x, y: (0x50, 0x6E, 0xA6) if y < 2 else
            (0x8C, 0xAA, 0xD6))
    p.paint(lambda x, y: 2 <= x <= 7 and 2 <= y <= 7, grey(0xFF))
    return cut_frame(p, 4, 4, 4, 4)


def popup_list_frame():
    p = Picture(9, 9)
    p.paint(lambda x, y: True, grey(0x80))
    p.paint(lambda x, y: 2 <= x <= 7 and 2 <= y <= 7, grey(0xFF))
    return cut_frame(p, 4, 4, 4, 4)


# --- Slider ------------------------------------------------------------------

def slider_groove():
    """Left cap, track and right cap cut from one rounded groove."""
    p = Picture(17, 8)
    p.paint(rounded_rect(0, 0, 17, 8, 4), grey(0x8C))
    p.paint(rounded_rect(1, 1.5, 16, 7, 3), ramp(0xB8, 0xEC, 1.5, 7))
    return [p.crop(0, 0, 8, 8), p.crop(8, 0, 9, 8), p.crop(9, 0, 17, 8)]


def thumb(width):
    p = Picture(width, 36)
    p.paint(rounded_rect(0.5, 0.5, width - 0.5, 35.5, min(6, width / 2 - 1)), grey(0x78))
    p.paint(rounded_rect(2.5, 2.5, width - 2.5, 33.5, min(4.5, width / 2 - 3)),
            ramp(0xFA, 0xD8, 2.5, 33.5))
    for y in (14, 17.5, 21):
        p.paint(lambda px, py, y=y: width / 2 - 3 <= px <= width / 2 + 3 and y <= py <= y + 1.2,
                grey(0xA0))
    return p


# --- Output ------------------------------------------------------------------

def emit_plane(name, values, width):
    lines = ["static const uint8_t %s[%d] = {" % (name, len(values))]
    for k in range(0, len(values), width):
        lines.append("    " + ", ".join(str(v) for v in values[k:k + width]) + ",")
    lines.append("};")
    return lines


def emit_image(name, p, kind):
    """kind: 'grey' (one plane), 'greya', 'rgba'. Returns the lines of its
    planes and its initialiser."""
    rgb, alpha = p.planes()
    lines = []
    if kind == "rgba":
        for k, plane in enumerate("RGB"):
            lines += emit_plane("%s%s" % (name, plane), rgb[k], p.width)
        planes = ["%sR" % name, "%sG" % name, "%sB" % name]
    else:
        assert all(r == g == b for r, g, b in zip(*rgb)), name
        lines += emit_plane(name + "Grey", rgb[0], p.width)
        planes = [name + "Grey"] * 3
    if kind in ("greya", "rgba"):
        lines += emit_plane(name + "Alpha", alpha, p.width)
        planes.append(name + "Alpha")
    else:
        assert all(a == 255 for a in alpha), name
        planes.append("nullptr")
    init = "{%d, %d, %s}" % (p.width, p.height, ", ".join(planes))
    return lines, init


def emit_array(out, name, comment, images):
    inits = []
    for suffix, p, kind in images:
        lines, init = emit_image("k" + name + suffix, p, kind)
        out += lines
        inits.append(init)
    out.append("")
    out.append("// " + comment)
    out.append("const SkinImage kSkin%s[%d] = {" % (name, len(inits)))
    for init in inits:
        out.append("    " + init + ",")
    out.append("};")
    out.append("")


PIECES = ["LeftEdge", "RightEdge", "TopEdge", "BottomEdge", "TopLeft", "BottomLeft", "TopRight",
          "BottomRight"]


def main():
    out = [
        "// Generated by tools/gen_control_skin.py; do not edit.",
        '#include "render/control_skin_pixels.h"',
        "",
        "#include <cstdint>",
        "",
        "namespace oxe {",
        "",
    ]
    emit_array(out, "CheckBox", "Off, on, pressed.",
               [("Off", check_box(0), "greya"), ("On", check_box(1), "rgba"),
                ("Pressed", check_box(2), "rgba")])
    emit_array(out, "RadioButton", "Off, on, pressed.",
               [("Off", radio_button(0), "greya"), ("On", radio_button(1), "rgba"),
                ("Pressed", radio_button(2), "rgba")])
    for name, pieces, kind in [("PushButtonFrame", push_button_frame(), "greya"),
                               ("TextFieldFrame", text_field_frame(), "rgba"),
                               ("PopupMenuFrame", popup_menu_frame(), "greya"),
                               ("PopupListFrame", popup_list_frame(), "grey")]:
        emit_array(out, name, "Edges left, right, top, bottom; corners top-left, bottom-left, "
                   "top-right, bottom-right.",
                   [(suffix, p, kind) for suffix, p in zip(PIECES, pieces)])
    left, track, right = slider_groove()
    emit_array(out, "Slider", "Left cap, track, right cap, wide thumb, narrow thumb.",
               [("LeftCap", left, "greya"), ("Track", track, "greya"),
                ("RightCap", right, "greya"), ("WideThumb", thumb(20), "greya"),
                ("NarrowThumb", thumb(12), "greya")])
    out.append("}  // namespace oxe")
    print("\n".join(out))


if __name__ == "__main__":
    main()
