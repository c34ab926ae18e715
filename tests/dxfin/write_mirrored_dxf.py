#!/usr/bin/env python3
"""Writes a DXF R2018 file with ezdxf whose entities lie in the plane seen from below
(extrusion 0, 0, -1) and says where ezdxf puts them in world coordinates.

usage: write_mirrored_dxf.py FILE

  arc CX CY R SX SY EX EY    the arc: centre, radius, start and end point (WCS)
  vertex X Y                 each vertex of the polyline (WCS)
  bulgecentre X Y            the centre of its arc segment (WCS)
  circle X Y                 the centre of a circle in a tilted plane (0.6, 0, 0.8), seen
                             from above
  line X1 Y1 X2 Y2           each line of a block inserted from below, turned and scaled
                             unequally (so that the import expands it)
Exit status 77 when ezdxf is not installed.
"""
import sys

try:
    import ezdxf
    from ezdxf.math import Vec2, bulge_to_arc
except ImportError:
    sys.exit(77)


def main(path):
    doc = ezdxf.new("R2018")
    doc.header["$INSUNITS"] = 4  # millimetres, as the expected values are
    msp = doc.modelspace()
    arc = msp.add_arc((300, 200), 50, 30, 120, dxfattribs={"extrusion": (0, 0, -1)})
    ocs = arc.ocs()
    c = ocs.to_wcs(arc.dxf.center)
    s = ocs.to_wcs(Vec2.from_deg_angle(30, 50) + Vec2(300, 200))
    e = ocs.to_wcs(Vec2.from_deg_angle(120, 50) + Vec2(300, 200))
    print("arc %.6f %.6f %.6f %.6f %.6f %.6f %.6f" % (c.x, c.y, 50, s.x, s.y, e.x, e.y))
    points = [(100, 100, 0, 0, 0), (200, 100, 0, 0, 0.5), (200, 150, 0, 0, 0)]
    pl = msp.add_lwpolyline(points, format="xyseb", dxfattribs={"extrusion": (0, 0, -1)})
    pocs = pl.ocs()
    for x, y, *_ in points:
        v = pocs.to_wcs((x, y, 0))
        print("vertex %.6f %.6f" % (v.x, v.y))
    centre, _, _, _ = bulge_to_arc((200, 100), (200, 150), 0.5)
    v = pocs.to_wcs((centre.x, centre.y, 0))
    print("bulgecentre %.6f %.6f" % (v.x, v.y))
    circle = msp.add_circle((40, 30), 10, dxfattribs={"extrusion": (0.6, 0, 0.8)})
    v = circle.ocs().to_wcs(circle.dxf.center)
    print("circle %.6f %.6f" % (v.x, v.y))
    block = doc.blocks.new("B")
    block.add_line((0, 0), (10, 0))
    block.add_line((0, 0), (0, 5))
    ref = msp.add_blockref("B", (100, 50), dxfattribs={
        "rotation": 30, "xscale": 1, "yscale": 2, "extrusion": (0, 0, -1)})
    for e in ref.virtual_entities():
        print("line %.6f %.6f %.6f %.6f" % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x,
                                             e.dxf.end.y))
    doc.saveas(path)


if __name__ == "__main__":
    main(sys.argv[1])
