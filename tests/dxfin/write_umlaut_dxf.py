#!/usr/bin/env python3
"""Writes a DXF R12 file with ezdxf whose texts, layer and block hold umlauts and signs,
for the import test of code pages, and says what the import must make of each text.

usage: write_umlaut_dxf.py FILE

ezdxf declares $DWGCODEPAGE ANSI_1252 and writes a character that Windows-1252 lacks as
"\\U+xxxx". One line per text, in UTF-8, as code page 437 shows it ("?" where it has no
such character):
  text OWNER SHOWN                OWNER "*" for the drawing, else the block name
  layer NAME                      a layer of the file
Exit status 77 when ezdxf is not installed.
"""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)

# What is written, and what code page 437 shows of it.
DRAWING_TEXTS = [
    ("Küche", "Küche"),
    ("Grundriß EG", "Grundriß EG"),
    ("ÄÖÜ äöü 24,5 m²", "ÄÖÜ äöü 24,5 m²"),
    ("15° ±0,00 µ", "15° ±0,00 µ"),
    ("φ40 %%P5 %%c10", "φ40 ±5 10"),  # φ as \U+03c6; %%P the plus-minus sign
    ("Wand │ Tür ─", "Wand │ Tür ─"),  # box drawing as \U+2502, \U+2500
    ("Preis 5 €", "Preis 5 ?"),  # Windows-1252 has the euro sign, code page 437 not
]
BLOCK_TEXTS = [("Maßstab", "Maßstab"), ("Übersicht", "Übersicht")]


def main(path):
    doc = ezdxf.new("R12")
    doc.layers.add("KÜCHE")
    msp = doc.modelspace()
    facts = []
    for i, (text, shown) in enumerate(DRAWING_TEXTS):
        msp.add_text(text, dxfattribs={"layer": "KÜCHE", "height": 10, "insert": (0, 20 * i)})
        facts.append("text * " + shown)
    block = doc.blocks.new("SCHRIFT", base_point=(0, 0))
    for i, (text, shown) in enumerate(BLOCK_TEXTS):
        block.add_text(text, dxfattribs={"height": 5, "insert": (0, 10 * i)})
        facts.append("text SCHRIFT " + shown)
    block.add_line((0, 0), (50, 0))
    msp.add_blockref("SCHRIFT", (200, 0))
    facts.append("layer KÜCHE")
    doc.saveas(path)
    sys.stdout.reconfigure(encoding="utf-8")
    print("\n".join(facts))


if __name__ == "__main__":
    main(sys.argv[1])
