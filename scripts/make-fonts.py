#!/usr/bin/python3
"""Builds the three brand fonts from freely licensed Debian fonts.

The glyphs are the upstream ones; only the naming changes, so that each file provides exactly
one family of its own ("BrivaTag Black", "BrivaTag Semi", "BrivaTag Text") and the toolkit
cannot match it under its upstream name. Run with Debian's python3-fonttools:

    /usr/bin/python3 scripts/make-fonts.py [output folder]   (default: fonts/)
"""

import os
import sys

from fontTools.ttLib import TTFont

SOURCES = [
    # (upstream file, new family, new PostScript name, output file)
    ("/usr/share/fonts/truetype/lato/Lato-Black.ttf", "BrivaTag Black", "BrivaTag-Black",
     "BrivaTagBlack.ttf"),
    ("/usr/share/fonts/truetype/lato/Lato-Semibold.ttf", "BrivaTag Semi", "BrivaTag-Semi",
     "BrivaTagSemi.ttf"),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "BrivaTag Text", "BrivaTag-Text",
     "BrivaTagText.ttf"),
]

# Typographic and WWS family/subfamily names: left in place, the toolkit would group the face
# under the upstream family ("Lato") before it looked at ID 1.
DROPPED_IDS = {16, 17, 21, 22}


def rename(src, family, psname, dst):
    # Keep the upstream timestamps so that re-running gives the same bytes.
    font = TTFont(src, recalcTimestamp=False)
    name = font["name"]
    version = font["head"].fontRevision
    name.names = [r for r in name.names if r.nameID not in DROPPED_IDS]
    for rec in list(name.names):
        new = {
            1: family,
            2: "Regular",
            3: f"{family};{version:.3f}",
            4: family,
            6: psname,
        }.get(rec.nameID)
        if new is not None:
            name.setName(new, rec.nameID, rec.platformID, rec.platEncID, rec.langID)
    font.save(dst)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "fonts")
    os.makedirs(out, exist_ok=True)
    for src, family, psname, fname in SOURCES:
        rename(src, family, psname, os.path.join(out, fname))


if __name__ == "__main__":
    main()
