#!/usr/bin/env python3
"""Reads an exported DXF file with ezdxf and prints what the layer tests compare.

usage: layer_peer.py FILE

One fact per line: "audit ERRORS", "insunits N", "measurement N", "layer NAME COLOUR" for
each layer of the table, "block NAME ENTITIES" for each block that is no layout, and
"entity TYPE LAYER" for each modelspace entity. Exit status 77 without ezdxf.
"""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)


def main(path):
    doc = ezdxf.readfile(path)
    print("audit", len(doc.audit().errors))
    print("insunits", doc.header.get("$INSUNITS", -1))
    print("measurement", doc.header.get("$MEASUREMENT", -1))
    for layer in doc.layers:
        print("layer", layer.dxf.name, layer.dxf.color)
    for block in doc.blocks:
        if not block.is_any_layout:
            print("block", block.name, len(block))
    for e in doc.modelspace():
        print("entity", e.dxftype(), e.dxf.layer)


if __name__ == "__main__":
    main(sys.argv[1])
