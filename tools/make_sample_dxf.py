#!/usr/bin/python3
"""Writes the sample DXF files of the demo installation (data/*.DXF) with ezdxf.

The files are committed; setting up the demo needs no ezdxf. Run again after a change:

    /usr/bin/python3 tools/make_sample_dxf.py data [GRUNDRIS.DXF] [FORMEN.DXF]

(without file names all are written).

GRUNDRIS.DXF is the floor plan of a small house in millimetres, DXF R12: walls,
windows and doors as blocks (kept as macros when imported with "N" to the explode
question), a table with chairs as a 3 x 2 array, texts in two styles and several
alignments, dimensions (their drawing is an anonymous block of each dimension), a
dashed layer, blocks with attributes, polylines with widths and bulges, and solids.

FORMEN.DXF holds, in millimetres, the polyline shapes and solids that the import turns
into the drawing's own elements: rectangles of three widths, a square ring, a filled
square, an arrow head, a round ring, a wide circle, an octagon ring, an oblong, an arc and
a segment that widen, and solids that are rectangles, an arrow head, a triangle and a
trapezoid. A frame from (0, 0) marks the lower left corner of the drawing.

GR2000.DXF, GR2004.DXF, GR2007.DXF, GR2010.DXF, GR2013.DXF and GR2018.DXF are the floor
plan of GRUNDRIS.DXF in the later versions: the same entities (its polylines as
LWPOLYLINE), and then, on the layer HEUTE and inside the plan's extents, what only these
versions have: ELLIPSE, MTEXT with formatting codes, SPLINE, HATCH (a solid fill and a
pattern), an arc seen from below (extrusion 0, 0, -1), a POINT, and a line in paper space.
Imported, the entities that GRUNDRIS.DXF has give the records that it gives.
"""
import math
import os
import sys

import ezdxf


def add_layers(doc):
    # Names of the export's level assignment (1, 2-S, A) come back to their levels;
    # the others get the level of their first letter or level 0.
    for name, colour, linetype in [
        ("1", 7, "CONTINUOUS"),
        ("2-S", 1, "DASHED"),
        ("WAND", 7, "CONTINUOUS"),
        ("FENSTER", 5, "CONTINUOUS"),
        ("TUEREN", 3, "CONTINUOUS"),
        ("MOEBEL", 6, "CONTINUOUS"),
        ("TEXT", 2, "CONTINUOUS"),
        ("BEMASSUNG", 4, "CONTINUOUS"),
        ("ACHSEN", 1, "CENTER"),
        ("GARTEN", 3, "CONTINUOUS"),
    ]:
        if name not in doc.layers:
            doc.layers.add(name, color=colour, linetype=linetype)


def add_blocks(doc):
    tuer = doc.blocks.new("TUER", base_point=(0, 0))
    tuer.add_line((0, 0), (0, 900))
    tuer.add_arc((0, 0), 900, 0, 90)
    tuer.add_line((0, 0), (900, 0))

    fenster = doc.blocks.new("FENSTER", base_point=(0, 0))
    fenster.add_line((0, 0), (1200, 0))
    fenster.add_line((0, 240), (1200, 240))
    fenster.add_line((0, 120), (1200, 120))
    fenster.add_line((0, 0), (0, 240))
    fenster.add_line((1200, 0), (1200, 240))

    stuhl = doc.blocks.new("STUHL", base_point=(0, 0))
    for a, b in [((0, 0), (450, 0)), ((450, 0), (450, 450)), ((450, 450), (0, 450)),
                 ((0, 450), (0, 0)), ((0, 400), (450, 400))]:
        stuhl.add_line(a, b)

    tisch = doc.blocks.new("TISCH", base_point=(0, 0))
    tisch.add_circle((0, 0), 600)
    tisch.add_circle((0, 0), 40)

    # A room label with attributes: its ATTRIBs follow each INSERT as texts.
    raum = doc.blocks.new("RAUMNAME", base_point=(0, 0))
    raum.add_line((-600, -150), (600, -150))
    raum.add_attdef("NAME", (-550, 0), dxfattribs={"height": 200})
    raum.add_attdef("FLAECHE", (-550, -400), dxfattribs={"height": 150})


def add_walls(msp):
    outer = [(0, 0), (12000, 0), (12000, 8000), (0, 8000)]
    inner = [(365, 365), (11635, 365), (11635, 7635), (365, 7635)]
    for ring in (outer, inner):
        for i, a in enumerate(ring):
            msp.add_line(a, ring[(i + 1) % 4], dxfattribs={"layer": "WAND"})
    # Inner walls.
    for a, b in [((6000, 365), (6000, 7635)), ((6240, 365), (6240, 4000)),
                 ((6240, 4000), (11635, 4000)), ((6240, 4240), (11635, 4240))]:
        msp.add_line(a, b, dxfattribs={"layer": "WAND"})
    # A dashed line of the layer 2-S, and an axis of a CENTER layer.
    msp.add_line((0, -1000), (12000, -1000), dxfattribs={"layer": "2-S"})
    msp.add_line((6120, -1500), (6120, 9500), dxfattribs={"layer": "ACHSEN"})


def add_openings(msp):
    for x in (1500, 3800, 8000):
        msp.add_blockref("FENSTER", (x, 0), dxfattribs={"layer": "FENSTER"})
    msp.add_blockref("FENSTER", (12000, 1500), dxfattribs={"layer": "FENSTER", "rotation": 90})
    msp.add_blockref("TUER", (6000, 1000), dxfattribs={"layer": "TUEREN"})
    msp.add_blockref("TUER", (9000, 4240), dxfattribs={"layer": "TUEREN", "rotation": 90})
    # Mirrored: x scale -1 keeps it a macro reference with a negative scale.
    msp.add_blockref("TUER", (4000, 7635), dxfattribs={"layer": "TUEREN", "xscale": -1,
                                                       "rotation": 270})


def add_furniture(msp):
    msp.add_blockref("TISCH", (3000, 4000), dxfattribs={"layer": "MOEBEL"})
    # Chairs as an array of 3 columns and 2 rows.
    chairs = msp.add_blockref("STUHL", (1800, 2600), dxfattribs={"layer": "MOEBEL"})
    chairs.dxf.column_count = 3
    chairs.dxf.row_count = 2
    chairs.dxf.column_spacing = 900
    chairs.dxf.row_spacing = 2400
    # Unequal scales: the import expands this one into the block's lines.
    msp.add_blockref("STUHL", (9000, 6000), dxfattribs={"layer": "MOEBEL", "xscale": 2,
                                                        "yscale": 1})
    # Room labels with attributes.
    for (x, y), name, area in [((3000, 6800), "Wohnen", "38,2 m²"),
                               ((9000, 2000), "Küche", "18,4 m²"),
                               ((9000, 6000), "Bad", "12,1 m²")]:
        ref = msp.add_blockref("RAUMNAME", (x, y), dxfattribs={"layer": "TEXT"})
        ref.add_auto_attribs({"NAME": name, "FLAECHE": area})


def add_texts(msp):
    msp.add_text("Grundriss Erdgeschoss", dxfattribs={"layer": "TEXT", "height": 350,
                                                      "style": "STANDARD"}).set_pos((0, 9000))
    msp.add_text("Maßstab 1:50, alle Maße in mm", dxfattribs={"layer": "TEXT", "height": 180,
                                                             "style": "OpenSans"}
                 ).set_pos((12000, 8600), align="RIGHT")
    msp.add_text("Terrasse", dxfattribs={"layer": "TEXT", "height": 250}).set_pos(
        (3000, -2500), align="MIDDLE_CENTER")
    msp.add_text("Nord", dxfattribs={"layer": "TEXT", "height": 200, "rotation": 90}).set_pos(
        (13000, 7000))
    # A text longer than one record, and one with a line break and special characters.
    msp.add_text("Alle Wände 36,5 cm Mauerwerk, innen 24 cm, Putz beidseitig",
                 dxfattribs={"layer": "TEXT", "height": 120}).set_pos((0, -3500))
    msp.add_text("%%c 1200 Tisch^JEiche massiv", dxfattribs={"layer": "TEXT", "height": 100}
                 ).set_pos((2400, 3100))


def add_dimensions(msp):
    for p1, p2, base, angle in [((0, 0), (12000, 0), (0, -600), 0),
                                ((0, 0), (0, 8000), (-600, 0), 90),
                                ((6000, 8000), (12000, 8000), (0, 8600), 0)]:
        dim = msp.add_linear_dim(base=base, p1=p1, p2=p2, angle=angle,
                                 dxfattribs={"layer": "BEMASSUNG"})
        dim.render()


def add_shapes(msp):
    # Garden path: a wide polyline with a bulge; a tapering arrow; a closed outline.
    if msp.doc.dxfversion == "AC1009":
        msp.add_polyline2d([(0, -1800), (3000, -1800), (5000, -3000)],
                           dxfattribs={"layer": "GARTEN", "default_start_width": 120,
                                       "default_end_width": 120})
        pl = msp.add_polyline2d([(7000, -1800, 0, 0, 0.4), (9000, -1800, 0, 0, 0)],
                                format="xyseb", dxfattribs={"layer": "GARTEN"})
        pl.close(False)
        msp.add_polyline2d([(13500, 500, 0, 200, 0), (13500, 2000, 0, 0, 0)], format="xyseb",
                           dxfattribs={"layer": "1"})
        beet = msp.add_polyline2d([(7000, -2500), (11000, -2500), (11000, -3500),
                                   (7000, -3500)], dxfattribs={"layer": "GARTEN"})
        beet.close(True)
    else:
        # The same as LWPOLYLINE: constant width, bulge, widths per vertex, closed.
        msp.add_lwpolyline([(0, -1800), (3000, -1800), (5000, -3000)],
                           dxfattribs={"layer": "GARTEN", "const_width": 120})
        msp.add_lwpolyline([(7000, -1800, 0, 0, 0.4), (9000, -1800, 0, 0, 0)],
                           format="xyseb", dxfattribs={"layer": "GARTEN"})
        msp.add_lwpolyline([(13500, 500, 0, 200, 0), (13500, 2000, 0, 0, 0)], format="xyseb",
                           dxfattribs={"layer": "1"})
        msp.add_lwpolyline([(7000, -2500), (11000, -2500), (11000, -3500), (7000, -3500)],
                           close=True, dxfattribs={"layer": "GARTEN"})
    # Solids: a filled rectangle (chimney) and a triangle.
    msp.add_solid([(6500, 5000), (7000, 5000), (6500, 5500), (7000, 5500)],
                  dxfattribs={"layer": "WAND"})
    msp.add_solid([(13300, 7600), (13700, 7600), (13500, 8400)], dxfattribs={"layer": "1"})


def add_entities_of_today(doc, msp):
    """What only the later versions have, on the layer HEUTE inside the plan."""
    doc.layers.add("HEUTE", color=6)
    attribs = {"layer": "HEUTE"}
    # A quarter of an ellipse turned by 30 degrees, and a whole one.
    turn = math.radians(30)
    msp.add_ellipse((3000, 2000), major_axis=(800 * math.cos(turn), 800 * math.sin(turn)),
                    ratio=0.5, start_param=0, end_param=math.pi / 2, dxfattribs=attribs)
    msp.add_ellipse((9000, 7000), major_axis=(600, 0), ratio=0.4, dxfattribs=attribs)
    # Texts of several lines with formatting codes.
    msp.add_mtext("Erdgeschoss\\PWohnen {\\H2x;groß}", dxfattribs={
        "layer": "HEUTE", "char_height": 250, "insert": (1000, 5600), "attachment_point": 1})
    msp.add_mtext("{\\fArial|b1;Küche}\\P\\A1;Fläche \\S18,4^m²;\\P%%c 80", dxfattribs={
        "layer": "HEUTE", "char_height": 150, "insert": (9000, 3000), "attachment_point": 5,
        "rotation": 30})
    # Splines through fit points, and of control points.
    msp.add_spline([(1000, 1000), (2000, 1800), (3000, 1200), (4000, 2000)],
                   dxfattribs=attribs)
    msp.add_open_spline([(7000, 5000), (8000, 6500), (9000, 4500), (10000, 6000), (11000, 5000)],
                        degree=3, dxfattribs=attribs)
    # A solid fill with a bulge in its boundary, and a pattern hatch of edges.
    fill = msp.add_hatch(color=6, dxfattribs=attribs)
    fill.paths.add_polyline_path([(6500, 6000, 0), (7500, 6000, 0.5), (7500, 7000, 0),
                                  (6500, 7000, 0)], is_closed=True)
    pattern = msp.add_hatch(color=6, dxfattribs=attribs)
    pattern.set_pattern_fill("ANSI31", scale=20)
    edges = pattern.paths.add_edge_path()
    edges.add_line((4000, 6000), (5000, 6000))
    edges.add_arc((5000, 6500), radius=500, start_angle=270, end_angle=90)
    edges.add_line((5000, 7000), (4000, 7000))
    edges.add_line((4000, 7000), (4000, 6000))
    # An arc seen from below: a CAD program shows it at x -> -x.
    msp.add_arc((-2000, 3000), 400, 30, 120, dxfattribs={"layer": "HEUTE",
                                                         "extrusion": (0, 0, -1)})
    msp.add_point((5000, 5000), dxfattribs=attribs)
    doc.layout("Layout1").add_line((0, 0), (100000, 100000), dxfattribs=attribs)


def floor_plan(path, version="R12"):
    doc = ezdxf.new(version, setup=True)
    if version != "R12":
        doc.header["$INSUNITS"] = 4  # the plan is drawn in millimetres
    add_layers(doc)
    add_blocks(doc)
    msp = doc.modelspace()
    add_walls(msp)
    add_openings(msp)
    add_furniture(msp)
    add_texts(msp)
    add_dimensions(msp)
    add_shapes(msp)
    if version == "R12":
        doc.saveas(path, encoding="cp1252")
    else:
        # In the code page that the file declares (R2007 and later: UTF-8).
        add_entities_of_today(doc, msp)
        doc.saveas(path)


LATER_VERSIONS = ["R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]


def octagon(centre, across):
    """The vertices of a regular octagon with flats across the given width."""
    r = across / 2 / math.cos(math.radians(22.5))
    return [(centre[0] + r * math.cos(math.radians(22.5 + 45 * k)),
             centre[1] + r * math.sin(math.radians(22.5 + 45 * k))) for k in range(8)]


def shape_polylines(msp):
    def closed(points, width, layer="FORMEN"):
        pl = msp.add_polyline2d(points, dxfattribs={"layer": layer, "default_start_width": width,
                                                    "default_end_width": width})
        pl.close(True)

    # Rectangles: width 0 on a dashed layer, width 10 drawn clockwise, width 50 (filled).
    closed([(50, 50), (250, 50), (250, 150), (50, 150)], 0, layer="STRICH")
    closed([(300, 50), (300, 150), (500, 150), (500, 50)], 10)
    closed([(550, 50), (750, 50), (750, 100), (550, 100)], 50)
    # A square ring and a filled square (one segment as long as it is wide).
    closed([(800, 50), (840, 50), (840, 90), (800, 90)], 4)
    msp.add_polyline2d([(900, 60), (920, 60)], dxfattribs={
        "layer": "FORMEN", "default_start_width": 20, "default_end_width": 20})
    # A line ending in an arrow head that widens from 0 to 8 over 30.
    msp.add_polyline2d([(50, 250, 0, 0, 0), (100, 250, 0, 8, 0), (130, 250, 0, 0, 0)],
                       format="xyseb", dxfattribs={"layer": "FORMEN"})
    # A round ring of two half circles, and a wide circle.
    ring = msp.add_polyline2d([(190, 250, 4, 4, 1), (210, 250, 4, 4, 1)], format="xyseb",
                              dxfattribs={"layer": "FORMEN"})
    ring.close(True)
    circle = msp.add_polyline2d([(300, 350, 2, 2, 1), (500, 350, 2, 2, 1)], format="xyseb",
                                dxfattribs={"layer": "FORMEN"})
    circle.close(True)
    closed(octagon((650, 300), 80), 4)
    # An oblong: two half circles of radius 15 joined by straight sides of 60.
    oblong = msp.add_polyline2d([(800, 315, 4, 4, 1), (800, 285, 4, 4, 0), (860, 285, 4, 4, 1),
                                 (860, 315, 4, 4, 0)], format="xyseb",
                                dxfattribs={"layer": "FORMEN"})
    oblong.close(True)
    # A quarter arc widening from 0 to 10, and a straight segment from 2 to 10.
    msp.add_polyline2d([(50, 400, 0, 10, math.tan(math.radians(90) / 4)), (100, 450, 0, 0, 0)],
                       format="xyseb", dxfattribs={"layer": "FORMEN"})
    msp.add_polyline2d([(150, 400, 2, 10, 0), (300, 400, 0, 0, 0)], format="xyseb",
                       dxfattribs={"layer": "FORMEN"})


def shape_solids(msp):
    attribs = {"layer": "FLAECHEN"}
    # One rectangle with its corners in either order.
    msp.add_solid([(350, 500), (450, 500), (350, 550), (450, 550)], dxfattribs=attribs)
    msp.add_solid([(600, 500), (500, 500), (600, 550), (500, 550)], dxfattribs=attribs)
    # A slender triangle (base 8, sides 30) is an arrow head; a wide one is hatched.
    msp.add_solid([(650, 500), (658, 500), (654, 500 + math.sqrt(30 ** 2 - 4 ** 2))],
                  dxfattribs=attribs)
    msp.add_solid([(700, 500), (740, 500), (720, 500 + math.sqrt(60 ** 2 - 20 ** 2))],
                  dxfattribs=attribs)
    # A trapezoid, hatched along its base.
    msp.add_solid([(800, 500), (900, 500), (820, 560), (880, 560)], dxfattribs=attribs)


def shapes(path):
    doc = ezdxf.new("R12", setup=True)
    for name, colour, linetype in [("FORMEN", 3, "CONTINUOUS"), ("STRICH", 1, "DASHED"),
                                   ("FLAECHEN", 5, "CONTINUOUS"), ("RAHMEN", 7, "CONTINUOUS")]:
        doc.layers.add(name, color=colour, linetype=linetype)
    msp = doc.modelspace()
    msp.add_line((0, 0), (1000, 0), dxfattribs={"layer": "RAHMEN"})
    msp.add_line((0, 0), (0, 600), dxfattribs={"layer": "RAHMEN"})
    shape_polylines(msp)
    shape_solids(msp)
    doc.saveas(path, encoding="cp1252")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..",
                                                             "data")
    if len(sys.argv) < 3 or "GRUNDRIS.DXF" in sys.argv[2:]:
        floor_plan(os.path.join(out, "GRUNDRIS.DXF"))
    if len(sys.argv) < 3 or "FORMEN.DXF" in sys.argv[2:]:
        shapes(os.path.join(out, "FORMEN.DXF"))
    for version in LATER_VERSIONS:
        name = "GR%s.DXF" % version[1:]
        if len(sys.argv) < 3 or name in sys.argv[2:]:
            floor_plan(os.path.join(out, name), version)


if __name__ == "__main__":
    main()
