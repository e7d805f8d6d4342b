# Makes drawings with ezdxf and writes what ezdxf reads back from them, for the DXF tests.
#   make_drawings.py OUTDIR
# For each drawing NAME it writes NAME.dxf and NAME.ref: one line per model-space entity in
# file order, then "BBOX x0 y0 x1 y1" from ezdxf.bbox.extents over the entities whose box
# ezdxf computes exactly or nearly so (all but TEXT, rotated INSERTs, HATCH and polylines with
# bulges). R2000 drawings also hold the
# newer entities (LWPOLYLINE, ELLIPSE, SPLINE, HATCH); every drawing has polylines with bulges.
import math
import random
import sys

import ezdxf
from ezdxf import bbox


def populate(doc, rng):
    doc.layers.new("RED", dxfattribs={"color": 1})
    doc.layers.new("OFF", dxfattribs={"color": -5})
    door = doc.blocks.new("DOOR", base_point=(2, 1))
    door.add_line((2, 1), (12, 1))
    door.add_arc((2, 1), 10, 0, 90)
    door.add_circle((5, 5), 2, dxfattribs={"color": 0})
    # A block inserted by a block defined before it, so that it is a forward reference.
    frame = doc.blocks.new("A_FRAME", base_point=(0, 0))
    frame.add_blockref("Z_LATER", (3, 3))
    later = doc.blocks.new("Z_LATER", base_point=(0, 0))
    later.add_point((1, 1))
    later.add_line((0, 0), (4, 2))
    msp = doc.modelspace()

    def p():
        return (rng.uniform(-500, 500), rng.uniform(-300, 300))

    newer = doc.dxfversion >= "AC1015"
    for i in range(90):
        kind = i % 15
        layer = rng.choice(["0", "RED", "OFF"])
        attribs = {"layer": layer, "color": rng.choice([0, 3, 256, 7])}
        if kind > 10 and not newer:
            continue
        if kind == 0:
            msp.add_line(p(), p(), dxfattribs=attribs)
        elif kind == 1:
            msp.add_point(p(), dxfattribs=attribs)
        elif kind == 2:
            msp.add_circle(p(), rng.uniform(0.5, 40), dxfattribs=attribs)
        elif kind == 3:
            msp.add_arc(p(), rng.uniform(0.5, 40), rng.uniform(0, 360), rng.uniform(0, 360), dxfattribs=attribs)
        elif kind == 4:
            msp.add_solid([p(), p(), p(), p()], dxfattribs=attribs)
        elif kind == 5:
            msp.add_trace([p(), p(), p()], dxfattribs=attribs)
        elif kind == 6:
            msp.add_3dface([p(), p(), p(), p()], dxfattribs=attribs)
        elif kind == 7:
            msp.add_polyline2d([p() for _ in range(rng.randint(2, 9))], close=rng.random() < 0.5, dxfattribs=attribs)
        elif kind == 8:
            msp.add_blockref("DOOR", p(), dxfattribs={"xscale": rng.uniform(0.5, 3), "yscale": rng.uniform(0.5, 3), **attribs})
        elif kind == 9:
            msp.add_blockref("A_FRAME", p(), dxfattribs={"xscale": 2, **attribs})
        elif kind == 10:
            msp.add_polyline2d(bulged(rng, p), format="xyb", close=rng.random() < 0.5, dxfattribs=attribs)
        elif kind == 11:
            msp.add_lwpolyline(bulged(rng, p), format="xyb", close=rng.random() < 0.5, dxfattribs=attribs)
        elif kind == 12:
            full = rng.random() < 0.3
            msp.add_ellipse(p(), (rng.uniform(-40, 40), rng.uniform(-40, 40)), rng.uniform(0.1, 1),
                            0 if full else rng.uniform(-7, 7), math.tau if full else rng.uniform(-7, 7),
                            dxfattribs=attribs)
        elif kind == 13:
            points = [p() for _ in range(rng.randint(4, 8))]
            if rng.random() < 0.5:
                msp.add_open_spline(points, degree=rng.randint(2, 3), dxfattribs=attribs)
            else:
                msp.add_rational_spline(points, [rng.uniform(0.5, 3) for _ in points], dxfattribs=attribs)
        else:
            add_hatch(msp, rng, p, attribs)
    msp.add_blockref("DOOR", p(), dxfattribs={"rotation": 30})
    msp.add_text("Grundriss", dxfattribs={"insert": p(), "height": 5, "width": 0.8, "rotation": 15})


def bulged(rng, p):
    return [(*p(), rng.choice([0, 0, 1, -1, rng.uniform(-3, 3)])) for _ in range(rng.randint(2, 7))]


def add_hatch(msp, rng, p, attribs):
    hatch = msp.add_hatch(dxfattribs=attribs)
    if rng.random() < 0.3:
        hatch.set_pattern_fill("ANSI31", scale=0.5)
    hatch.paths.add_polyline_path([(x, y, b) for x, y, b in bulged(rng, p)])
    edges = hatch.paths.add_edge_path()
    x, y = p()
    edges.add_line((x, y), (x + 30, y))
    edges.add_arc((x + 30, y + 10), 10, -90, 90, ccw=rng.random() < 0.5)
    edges.add_ellipse((x + 15, y + 20), (15, 0), rng.uniform(0.2, 1), rng.uniform(0, 360), rng.uniform(0, 360),
                      ccw=rng.random() < 0.5)
    edges.add_spline(control_points=[(x, y + 20), (x - 10, y + 15), (x - 5, y + 5), (x, y)],
                     knot_values=[0, 0, 0, 0, 1, 1, 1, 1], degree=3)
    hatch.set_seed_points([(1e5, 1e5)])  # a point inside, not part of the boundary


def spline_points(e):
    """The curve at the points the reader samples: 16 a knot span, and the end."""
    curve = e.construction_tool()
    knots, degree, count = curve.knots(), curve.degree, curve.count
    params = []
    for k in range(degree, count):
        lo, hi = knots[k], knots[k + 1]
        if lo < hi:
            params += [lo + (hi - lo) * j / 16 for j in range(16)]
    params.append(knots[count])
    return [curve.point(t) for t in params]


def xy(v):
    return "%.17g %.17g" % (v[0], v[1])


def box_of(e):
    box = bbox.extents([e])
    return "%s %s" % (xy(box.extmin), xy(box.extmax))


def polyline(e, closed, points):
    """Closed flag, vertices with their bulges, and the box ezdxf measures."""
    return "POLYLINE %d %d %s %s" % (int(closed), len(points), " ".join("%s %.17g" % (xy(v), v[2]) for v in points),
                                     box_of(e))


def is_bulged(e):
    if e.dxftype() == "POLYLINE":
        return any(v.dxf.bulge for v in e.vertices)
    return e.dxftype() == "LWPOLYLINE" and any(b for *_, b in e.get_points("xyb"))


def describe(e):

    t = e.dxftype()
    d = e.dxf
    if t == "LINE":
        return "LINE %s %s" % (xy(d.start), xy(d.end))
    if t == "POINT":
        return "POINT %s" % xy(d.location)
    if t == "CIRCLE":
        return "CIRCLE %s %.17g" % (xy(d.center), d.radius)
    if t == "ARC":
        return "ARC %s %.17g %.17g %.17g" % (xy(d.center), d.radius, d.start_angle, d.end_angle)
    if t in ("SOLID", "TRACE", "3DFACE"):
        return "%s %s %s %s %s" % (t, xy(d.vtx0), xy(d.vtx1), xy(d.vtx2), xy(d.vtx3))
    if t == "POLYLINE":
        points = [(v.dxf.location.x, v.dxf.location.y, v.dxf.bulge) for v in e.vertices]
        return polyline(e, e.is_closed, points)
    if t == "LWPOLYLINE":
        return polyline(e, e.closed, list(e.get_points("xyb")))
    if t == "ELLIPSE":
        return "ELLIPSE %s %s %.17g %.17g %.17g" % (xy(d.center), xy(d.major_axis), d.ratio, d.start_param, d.end_param)
    if t == "SPLINE":
        points = spline_points(e)
        return "SPLINE %d %s" % (len(points), " ".join(xy(v) for v in points))
    if t == "HATCH":
        return "HATCH %d %d %s" % (d.solid_fill, len(e.paths), box_of(e))
    if t == "INSERT":
        return "INSERT %s %s %.17g %.17g %.17g" % (d.name, xy(d.insert), d.xscale, d.yscale, d.rotation)
    if t == "TEXT":
        return "TEXT %s %.17g %.17g %.17g %s" % (xy(d.insert), d.height, d.width, d.rotation, d.text)
    raise ValueError(t)


def write(path, doc):
    msp = doc.modelspace()
    # ezdxf measures arcs on their Bezier approximation, a little outside the arc: the large
    # ones of bulges and hatches are compared one by one, with a tolerance of their own.
    exact = [e for e in msp if e.dxftype() not in ("TEXT", "HATCH") and not is_bulged(e)
             and not (e.dxftype() == "INSERT" and e.dxf.rotation)]
    box = bbox.extents(exact)
    with open(path, "w", encoding="utf-8") as f:
        for e in msp:
            f.write(describe(e) + "\n")
        f.write("BBOX %.17g %.17g %.17g %.17g\n" % (box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))


def main():
    out = sys.argv[1]
    for name, version, fmt in [("r12", "R12", "asc"), ("r12bin", "R12", "bin"), ("r2000", "R2000", "asc"),
                               ("r2000bin", "R2000", "bin")]:
        doc = ezdxf.new(version)
        populate(doc, random.Random(1234))
        doc.saveas("%s/%s.dxf" % (out, name), fmt=fmt)
        write("%s/%s.ref" % (out, name), ezdxf.readfile("%s/%s.dxf" % (out, name)))


main()
