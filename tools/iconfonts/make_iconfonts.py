#!/usr/bin/env python3
"""Builds the application's icon fonts from an open icon font.

Each output font holds only the glyphs the screens use, at the code points the screens
ask for, under the family name the screens ask for.

    make_iconfonts.py --source MaterialIcons-Regular.ttf --table glyphs.tsv --out DIR
"""
import argparse
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

# Output file per family. File names differ by more than case so that the fonts can also
# live side by side on a case-insensitive file system.
FILES = {
    "tovrim": "tovrim.ttf",
    "iconfont": "iconfont.ttf",
    "IconFont": "iconfont-menu.ttf",
}


def read_table(path):
    """{family: {code point: (name, source code point)}} from the tab-separated table."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) < 4:
                sys.exit(f"{path}:{number}: expected family, code point, name, source code point")
            family, point, name, source = fields[:4]
            if family not in FILES:
                sys.exit(f"{path}:{number}: unknown family {family!r}")
            entry = (name, int(source, 16))
            glyphs = table.setdefault(family, {})
            cp = int(point, 16)
            if cp in glyphs and glyphs[cp] != entry:
                sys.exit(f"{path}:{number}: U+{cp:04X} of {family} is given twice")
            glyphs[cp] = entry
    return table


def merge_case_twins(table):
    """Qt finds families case-insensitively: families equal but for case share all glyphs."""
    merged = {}
    for family in table:
        union = {}
        for other, glyphs in table.items():
            if other.lower() != family.lower():
                continue
            for cp, entry in glyphs.items():
                if cp in union and union[cp] != entry:
                    sys.exit(f"U+{cp:04X} means {union[cp][0]} in one of {family}/{other} "
                             f"and {entry[0]} in the other; give both one glyph")
                union[cp] = entry
        merged[family] = union
    return merged


def set_names(font, family):
    name = font["name"]
    name.names = []
    for name_id, text in ((1, family), (2, "Regular"), (3, f"{family}-Regular"),
                          (4, family), (5, "Version 1.0"), (6, f"{family}-Regular")):
        name.setName(text, name_id, 3, 1, 0x409)   # Windows, Unicode BMP, English
        name.setName(text, name_id, 1, 0, 0)       # Macintosh, Roman, English


def build(source_path, family, glyphs, out_path):
    font = TTFont(source_path)
    source_cmap = font.getBestCmap()
    mapping = {}
    for cp, (icon, source_cp) in sorted(glyphs.items()):
        glyph = source_cmap.get(source_cp)
        if glyph is None:
            sys.exit(f"{family} U+{cp:04X}: the source font has no {icon} at U+{source_cp:04X}")
        mapping[cp] = glyph

    options = subset.Options()
    options.layout_features = []          # the ligatures that spell icon names are not needed
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=sorted(set(mapping.values())))
    subsetter.subset(font)

    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = []
    for platform, encoding in ((3, 1), (0, 3)):
        sub = CmapSubtable.newSubtable(4)
        sub.platformID = platform
        sub.platEncID = encoding
        sub.language = 0
        sub.cmap = dict(mapping)
        cmap.tables.append(sub)
    font["cmap"] = cmap
    os2 = font["OS/2"]
    os2.usFirstCharIndex = min(mapping)
    os2.usLastCharIndex = max(mapping)
    os2.achVendID = "SRVK"
    set_names(font, family)
    font.save(out_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, help="the open icon font (TTF)")
    parser.add_argument("--table", required=True, help="glyphs.tsv")
    parser.add_argument("--out", required=True, help="folder for the fonts")
    args = parser.parse_args()

    table = merge_case_twins(read_table(args.table))
    os.makedirs(args.out, exist_ok=True)
    for family, file_name in FILES.items():
        if family not in table:
            sys.exit(f"the table gives no glyph for {family}")
        build(args.source, family, table[family], os.path.join(args.out, file_name))


if __name__ == "__main__":
    main()
