#!/usr/bin/env python3
"""Writes a DXF R12 file with ezdxf for the import tests and says where its entities are.

usage: write_peer_dxf.py FILE

One line per fact, in DXF units, for the C++ test to compare with the imported records:
  line X1 Y1 X2 Y2                layer 1
  arc CX CY R START END           layer 2 (a circle is 0 360)
  text X Y HEIGHT TEXT            layer 3 (the insertion point ezdxf writes)
  polyarc CX CY R WIDTH           layer 4, a polyline segment with a bulge
  solid X Y                       layer 5, the corner of a rectangular solid
  insert X Y                      a macro reference (with each array cell)
  attrib X Y TEXT                 layer 6, an attribute of an insert
  dimtext TEXT                    layer 7, the text of the dimension's drawing
Exit status 77 when ezdxf is not installed.
"""
import math
import sys

try:
    import ezdxf
    from ezdxf.math import bulge_to_arc
except ImportError:
    sys.exit(77)


def main(path):
    doc = ezdxf.new("R12", setup=True)
    for name in ("1", "2", "3", "4", "5", "6", "7"):
        doc.layers.add(name)
    msp = doc.modelspace()
    facts = []

    # A corner near the origin keeps the drawing's origin at (0, 0).
    for a, b in [((1, 1), (801, 1)), ((100, 700), (350.5, 612.25)), ((900, 100), (900, 900))]:
        msp.add_line(a, b, dxfattribs={"layer": "1"})
        facts.append("line %g %g %g %g" % (a[0], a[1], b[0], b[1]))
    msp.add_circle((400, 400), 50, dxfattribs={"layer": "2"})
    facts.append("arc 400 400 50 0 360")
    msp.add_arc((600, 300), 80, 350, 10, dxfattribs={"layer": "2"})
    facts.append("arc 600 300 80 350 370")
    msp.add_arc((200, 200), 30.5, 45, 135, dxfattribs={"layer": "2"})
    facts.append("arc 200 200 30.5 45 135")

    for text, pos, height, align, style in [
        ("Links unten", (50, 800), 20, "LEFT", "STANDARD"),
        ("Mitte", (500, 850), 25, "MIDDLE_CENTER", "OpenSans"),
        ("Rechts", (850, 750), 15, "RIGHT", "STANDARD"),
    ]:
        t = msp.add_text(text, dxfattribs={"layer": "3", "height": height, "style": style})
        t.set_placement(pos, align=ezdxf.enums.TextEntityAlignment[align])
        ins = t.dxf.insert
        facts.append("text %g %g %g %s" % (ins[0], ins[1], height, text))

    # A polyline with a bulge (a half circle) and a constant width.
    start, end, bulge, width = (100, 500), (300, 500), 1.0, 4.0
    pl = msp.add_polyline2d([(start[0], start[1], width, width, bulge), (end[0], end[1], width,
                                                                          width, 0)],
                            format="xyseb", dxfattribs={"layer": "4"})
    centre, _, _, radius = bulge_to_arc(start, end, bulge)
    facts.append("polyarc %g %g %g %g" % (centre[0], centre[1], radius, width))

    msp.add_solid([(700, 500), (800, 500), (700, 560), (800, 560)], dxfattribs={"layer": "5"})
    facts.append("solid 700 500")

    block = doc.blocks.new("SCHILD", base_point=(0, 0))
    block.add_line((0, 0), (40, 0))
    block.add_line((0, 0), (0, 20))
    block.add_attdef("NR", (5, 5), dxfattribs={"height": 8})
    ref = msp.add_blockref("SCHILD", (600, 650), dxfattribs={"layer": "6"})
    ref.add_auto_attribs({"NR": "A17"})
    facts.append("insert 600 650")
    for attrib in ref.attribs:
        p = attrib.dxf.insert
        facts.append("attrib %g %g %s" % (p[0], p[1], attrib.dxf.text))
    arr = msp.add_blockref("SCHILD", (50, 50), dxfattribs={"layer": "6"})
    arr.dxf.column_count, arr.dxf.row_count = 3, 2
    arr.dxf.column_spacing, arr.dxf.row_spacing = 60, 30
    for i in range(3):
        for j in range(2):
            facts.append("insert %g %g" % (50 + 60 * i, 50 + 30 * j))

    dim = msp.add_linear_dim(base=(100, 950), p1=(100, 900), p2=(500, 900),
                             dxfattribs={"layer": "7"})
    dim.render()
    for e in doc.blocks[dim.dimension.dxf.geometry]:
        if e.dxftype() == "TEXT":
            facts.append("dimtext 0 0 %s" % e.dxf.text)

    doc.saveas(path)
    print("\n".join(facts))


if __name__ == "__main__":
    main(sys.argv[1])
