#!/usr/bin/python3
"""Rebuilds the two embedded fonts from Debian's font packages.

Needs: fonts-inter, fonts-noto-core, python3-fonttools (Debian 12).
Run from anywhere: /usr/bin/python3 fonts/make-fonts.py

JUCE 7 has no glyph fallback, so every character the plug-in shows must be in
these files. Both get the music accidentals (flat, natural, sharp) merged in
from Noto Music, scaled to the host's cap height. The sans maps its figures to
the tabular forms, so numbers that change do not jitter.

The outputs are SIL Open Font License 1.1 derivatives and are renamed, as the
licence asks of modified versions.
"""

import math
import os
import sys

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.scaleUpem import scale_upem
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.pens.transformPen import TransformPen
from fontTools import subset

HERE = os.path.dirname(os.path.abspath(__file__))
INTER = "/usr/share/fonts/opentype/inter/Inter-Regular.otf"
SERIF = "/usr/share/fonts/truetype/noto/NotoSerifDisplay-Italic.ttf"
MUSIC = "/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf"

ACCIDENTALS = (0x266D, 0x266E, 0x266F)
# Noto Music draws its accidentals small beside text; this brings them to letter size.
ACCIDENTAL_SIZE = 1.3

# Latin text, common punctuation and the few symbols a user interface needs.
KEEP = set(range(0x20, 0x7F)) | set(range(0xA0, 0x180)) | {
    0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E,
    0x2022, 0x2026, 0x2032, 0x2033, 0x2039, 0x203A, 0x20AC, 0x2122,
    0x2190, 0x2191, 0x2192, 0x2193, 0x2194, 0x2212, 0x2248, 0x2260,
    0x2264, 0x2265, 0x00D7, 0x00F7,
}


def tabular_figures(font):
    """Points the cmap's digits at the glyphs the font's 'tnum' feature would use."""
    if "GSUB" not in font:
        return
    cmap = font.getBestCmap()
    digits = {cmap[c]: c for c in range(0x30, 0x3A) if c in cmap}
    gsub = font["GSUB"].table
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            for sub in gsub.LookupList.Lookup[index].SubTable:
                mapping = getattr(sub, "mapping", None) or {}
                for name, target in mapping.items():
                    if name in digits:
                        for table in font["cmap"].tables:
                            if table.isUnicode() and digits[name] in table.cmap:
                                table.cmap[digits[name]] = target
        return


def cff_to_glyf(font, max_err=1.0):
    """Converts cubic CFF outlines to quadratic TrueType outlines in place."""
    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyphs = {}
    for name in glyph_order:
        pen = TTGlyphPen(None)
        glyph_set[name].draw(Cu2QuPen(pen, max_err, reverse_direction=True))
        glyphs[name] = pen.glyph()

    glyf = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = glyphs
    font["glyf"] = glyf
    font["loca"] = newTable("loca")
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]

    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs",
                  "maxInstructionDefs", "maxStackElements", "maxSizeOfInstructions",
                  "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    maxp.maxComponentDepth = 0

    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order

    font["head"].glyphDataFormat = 0
    font.sfntVersion = "\x00\x01\x00\x00"
    for name in glyph_order:
        glyphs[name].recalcBounds(glyf)


def merge_accidentals(font, music, skew_degrees):
    """Copies flat, natural and sharp from the music font, sized so a flat is about as tall as a capital."""
    mcmap = music.getBestCmap()
    mset = music.getGlyphSet()
    scale = ACCIDENTAL_SIZE * font["OS/2"].sCapHeight / music["OS/2"].sCapHeight
    skew = math.tan(math.radians(skew_degrees))
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    order = list(font.getGlyphOrder())

    for code in ACCIDENTALS:
        source = mcmap[code]
        name = "uni%04X" % code
        pen = TTGlyphPen(None)
        mset[source].draw(TransformPen(pen, (scale, 0, skew * scale, scale, 0, 0)))
        glyph = pen.glyph()
        glyph.recalcBounds(glyf)
        if name not in order:
            order.append(name)
        glyf.glyphs[name] = glyph
        advance = round(music["hmtx"][source][0] * scale)
        hmtx.metrics[name] = (advance, getattr(glyph, "xMin", 0))
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = name

    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    font["maxp"].numGlyphs = len(order)
    if "post" in font and font["post"].formatType == 2.0:
        font["post"].glyphOrder = order


def rename(font, family, style, postscript, sources):
    name = font["name"]
    copyright_text = "; ".join(sources)
    keep = {0: copyright_text,
            1: family,
            2: style,
            3: "0.100;OMBRY;" + postscript,
            4: family + " " + style,
            5: "Version 0.100",
            6: postscript,
            13: "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
            14: "https://openfontlicense.org"}
    name.names = []
    for name_id, text in keep.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    font["head"].fontRevision = 0.1
    os2 = font["OS/2"]
    os2.achVendID = "OMBR"


def subset_font(font):
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    options.glyph_names = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "DSIG", "gasp", "fpgm", "prep", "cvt "]
    cmap = font.getBestCmap()
    keep_glyphs = [cmap[c] for c in sorted(KEEP) if c in cmap]
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=keep_glyphs, unicodes=[c for c in KEEP if c in cmap])
    subsetter.subset(font)


def build_sans(music):
    font = TTFont(INTER)
    tabular_figures(font)
    subset_font(font)
    cff_to_glyf(font)
    scale_upem(font, 2048)
    merge_accidentals(font, music, 0.0)
    rename(font, "Ombry Sans", "Regular", "OmbrySans-Regular",
           ["Copyright 2016-2022 The Inter Project Authors",
            "Copyright 2018 Google Inc. (music accidentals from Noto Music)",
            "Modified 2024 by Ombry"])
    font.save(os.path.join(HERE, "OmbrySans.ttf"))


def build_serif(music):
    font = TTFont(SERIF)
    subset_font(font)
    merge_accidentals(font, music, -font["post"].italicAngle)
    rename(font, "Ombry Serif", "Italic", "OmbrySerif-Italic",
           ["Copyright 2016 Google Inc. (Noto Serif Display)",
            "Copyright 2018 Google Inc. (music accidentals from Noto Music)",
            "Modified 2024 by Ombry"])
    font.save(os.path.join(HERE, "OmbrySerifItalic.ttf"))


def main():
    for path in (INTER, SERIF, MUSIC):
        if not os.path.exists(path):
            sys.exit("missing " + path + ": install fonts-inter and fonts-noto-core")
    music = TTFont(MUSIC)
    build_sans(music)
    build_serif(music)


if __name__ == "__main__":
    main()
