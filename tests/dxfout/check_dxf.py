#!/usr/bin/env python3
"""Reads a DXF file with ezdxf, audits it and describes what a reader sees.

usage: check_dxf.py FILE [N] [--lines]

Prints JSON (or, with --lines, one fact per line for the C++ tests):
  audit_errors, audit_fixes  counts from ezdxf's audit()
  entities                   modelspace entity counts by type
  layers, blocks             names in the file (blocks without the layout blocks)
  block_entities             per block, its entity counts by type
  first                      the first N modelspace entities with their main values
                             (with --lines a TEXT's value follows on a line of its own,
                             "first_text I VALUE", control characters and "\\" as \\xNN)
  texts                      every TEXT of the modelspace ("*") and of each block, as a
                             reader shows it: "\\U+XXXX" and the %% codes decoded (with
                             --lines "text OWNER VALUE", escaped as first_text)
Exit status 0 when the file was read, 1 when ezdxf could not read it, 77 when ezdxf is
not installed.
"""
import json
import sys

try:
    import ezdxf
    from ezdxf.tools.text import plain_text
except ImportError:
    print(json.dumps({"skip": "python3-ezdxf is not installed"}))
    sys.exit(77)


def point(p):
    return [round(float(p[0]), 7), round(float(p[1]), 7)]


def describe(e):
    t = e.dxftype()
    d = {"type": t, "layer": e.dxf.layer}
    if t == "LINE":
        d["points"] = [point(e.dxf.start), point(e.dxf.end)]
    elif t in ("CIRCLE", "ARC"):
        d["points"] = [point(e.dxf.center)]
        d["radius"] = e.dxf.radius
        if t == "ARC":
            d["start_angle"] = e.dxf.start_angle
            d["end_angle"] = e.dxf.end_angle
    elif t == "TEXT":
        d["points"] = [point(e.dxf.insert)]
        d["text"] = e.dxf.text
        d["height"] = e.dxf.height
        d["rotation"] = e.dxf.rotation
        d["width"] = e.dxf.width
        d["style"] = e.dxf.style
    elif t == "INSERT":
        d["points"] = [point(e.dxf.insert)]
        d["name"] = e.dxf.name
        d["xscale"] = e.dxf.xscale
        d["yscale"] = e.dxf.yscale
        d["rotation"] = e.dxf.rotation
    elif t == "POLYLINE":
        d["closed"] = bool(e.is_closed)
        d["points"] = [point(v.dxf.location) for v in e.vertices]
        d["bulges"] = [v.dxf.bulge for v in e.vertices]
        d["widths"] = [e.dxf.default_start_width, e.dxf.default_end_width]
    elif t in ("SOLID", "TRACE"):
        d["points"] = [point(e.dxf.get(f"vtx{i}")) for i in range(4)]
    return d


def line_text(text):
    """A text value on one line: control characters and the backslash escaped."""
    return "".join(c if c >= " " and c != "\\" else f"\\x{ord(c):02x}" for c in text)


def shown_text(e):
    """What a reader shows of a TEXT: the escapes and the %% codes decoded."""
    return plain_text(ezdxf.decode_dxf_unicode(e.dxf.text))


def counts(entities):
    c = {}
    for e in entities:
        c[e.dxftype()] = c.get(e.dxftype(), 0) + 1
    return c


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    as_lines = "--lines" in sys.argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    n = int(args[1]) if len(args) > 1 else 10
    try:
        doc = ezdxf.readfile(args[0])
    except Exception as exc:  # the file is not readable DXF
        print(json.dumps({"error": f"{type(exc).__name__}: {exc}"}))
        return 1
    auditor = doc.audit()
    msp = doc.modelspace()
    blocks = [b for b in doc.blocks if not b.name.startswith("*")]
    report = {
        "audit_errors": len(auditor.errors),
        "audit_fixes": len(auditor.fixes),
        "audit_messages": [f"{x.code} {x.message}" for x in auditor.errors + auditor.fixes],
        "entities": counts(msp),
        "layers": [layer.dxf.name for layer in doc.layers],
        "blocks": [b.name for b in blocks],
        "block_entities": {b.name: counts(b) for b in blocks},
        "first": [describe(e) for e in list(msp)[:n]],
        "texts": [["*", shown_text(e)] for e in msp.query("TEXT")]
        + [[b.name, shown_text(e)] for b in blocks for e in b.query("TEXT")],
    }
    if not as_lines:
        print(json.dumps(report, indent=1))
        return 0
    out = [f"audit_errors {report['audit_errors']}", f"audit_fixes {report['audit_fixes']}"]
    out += [f"audit_message {m}" for m in report["audit_messages"]]
    out += [f"entity {k} {v}" for k, v in report["entities"].items()]
    out += [f"layer {name}" for name in report["layers"]]
    for b in blocks:
        out.append(f"block {b.name}")
        out += [f"block_entity {b.name} {k} {v}" for k, v in counts(b).items()]
    for i, d in enumerate(report["first"]):
        fields = " ".join(f"{p[0]!r} {p[1]!r}" for p in d.get("points", []))
        out.append(f"first {i} {d['type']} {d['layer']} {len(d.get('points', []))} {fields}")
        if "text" in d:
            out.append(f"first_text {i} {line_text(d['text'])}")
    out += [f"text {owner} {line_text(text)}" for owner, text in report["texts"]]
    # Texts go out as UTF-8 whatever the locale, so that the tests see every character.
    sys.stdout.reconfigure(encoding="utf-8", errors="backslashreplace")
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
