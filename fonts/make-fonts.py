#!/usr/bin/python3
"""Rebuilds the two embedded fonts and their licence files.

Run by hand from the repository (the build only embeds the committed .ttf files):

    /usr/bin/python3 fonts/make-fonts.py [--sources DIR] [--out DIR]

Needs Debian's fonts-inter, fonts-noto-core, python3-fonttools and python3-brotli, and npm
(`./scripts/setup.sh fonts` installs them): Instrument Serif comes from the npm package
pinned in fonts/npm/, installed with `npm ci` into DIR (default build/font-sources, never
committed). --out writes the
results elsewhere than fonts/ (to compare two runs: the output is the same bytes each time).

Ombry Sans: Inter Regular, subset, TrueType outlines at 2048 units per em, tabular figures.
Ombry Serif Italic: Instrument Serif Italic's Latin subset whole, 1000 units per em.
Both get flat, natural and sharp from Noto Music (neither source has them), then the
printed look: ink spread (outlines grown outward, counters shrink), a wobble of every
outline along a fixed noise field, and for the sans a little extra tracking.

JUCE 7 has no glyph fallback, so every character the plug-in shows must be in these
files. The outputs are SIL Open Font License 1.1 derivatives, renamed as the licence asks
of modified versions.
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import zlib
from array import array

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.scaleUpem import scale_upem
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates
from fontTools.ttLib.tables import ttProgram
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.pens.transformPen import TransformPen
from fontTools import subset

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
INTER = "/usr/share/fonts/opentype/inter/Inter-Regular.otf"
MUSIC = "/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf"
SERIF_PACKAGE = "node_modules/@fontsource/instrument-serif"
SERIF_FILE = SERIF_PACKAGE + "/files/instrument-serif-latin-400-italic.woff2"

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

# The printed look, in font units. Spread: how far outlines grow outward. Wobble: the
# largest displacement of a point on each axis, over a noise lattice of the given cell
# size. Step: straight edges longer than this get control points so they can bend.
# Tracking: added to every advance, half before and half after the glyph.
SANS_LOOK = dict(spread=9.0, wobble=9.0, cell=190.0, step=150.0, tracking=20)
SERIF_LOOK = dict(spread=4.0, wobble=5.0, cell=90.0, step=70.0, tracking=0)
WOBBLE_SEED = 0x5EED0BB1

# Fixed timestamps (seconds since 1904), so a rebuild gives the same bytes.
CREATED = 3786825600   # 2024-01-01
MODIFIED = CREATED


# ---------------------------------------------------------------- sources

def install_serif(sources):
    """Installs the pinned npm package into sources and returns the font file's path."""
    os.makedirs(sources, exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        shutil.copyfile(os.path.join(HERE, "npm", name), os.path.join(sources, name))
    subprocess.run(["npm", "ci", "--ignore-scripts", "--no-audit", "--no-fund"],
                   cwd=sources, check=True)
    return os.path.join(sources, SERIF_FILE)


# ---------------------------------------------------------------- conversions

def tabular_figures(font):
    """Points the cmap's digits at the glyphs the font's 'tnum' feature would use."""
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
    sys.exit("the sans source has no tabular figures")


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
        # The slanted glyph keeps the upright one's side bearings, so it never runs into its
        # neighbours.
        source_advance, source_lsb = music["hmtx"][source]
        upright = TTGlyphPen(None)
        mset[source].draw(TransformPen(upright, (scale, 0, 0, scale, 0, 0)))
        upright = upright.glyph()
        upright.recalcBounds(glyf)
        rsb = source_advance * scale - upright.xMax
        slanted = TTGlyphPen(None)
        mset[source].draw(TransformPen(slanted, (scale, 0, skew * scale, scale, 0, 0)))
        probe = slanted.glyph()
        probe.recalcBounds(glyf)
        shift = source_lsb * scale - probe.xMin
        pen = TTGlyphPen(None)
        mset[source].draw(TransformPen(pen, (scale, 0, skew * scale, scale, shift, 0)))
        glyph = pen.glyph()
        glyph.recalcBounds(glyf)
        if name not in order:
            order.append(name)
        glyf.glyphs[name] = glyph
        advance = round(glyph.xMax + rsb)
        hmtx.metrics[name] = (advance, glyph.xMin)
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = name

    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    font["maxp"].numGlyphs = len(order)
    if "post" in font and font["post"].formatType == 2.0:
        font["post"].glyphOrder = order


def subset_font(font, keep):
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    options.glyph_names = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "DSIG", "gasp", "fpgm", "prep", "cvt ", "STAT"]
    cmap = font.getBestCmap()
    kept = [c for c in sorted(keep) if c in cmap]
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=[cmap[c] for c in kept], unicodes=kept)
    subsetter.subset(font)


# ---------------------------------------------------------------- the printed look

def noise(u, v, a, b, period=4096):
    """Smooth value noise in [0, 1): hashed lattice corners, smoothstep between them."""
    def corner(p, q):
        h = (((p % period) + a) * 374761393 + ((q % period) + b) * 668265263) & 0xFFFFFFFF
        h ^= h >> 13
        h = (h * 1274126177) & 0xFFFFFFFF
        return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0

    i, j = math.floor(u), math.floor(v)
    fu, fv = u - i, v - j
    su, sv = fu * fu * (3 - 2 * fu), fv * fv * (3 - 2 * fv)
    top = corner(i, j) + (corner(i + 1, j) - corner(i, j)) * su
    bottom = corner(i, j + 1) + (corner(i + 1, j + 1) - corner(i, j + 1)) * su
    return top + (bottom - top) * sv


def contours_of(glyph, glyf):
    """The glyph's contours as lists of [x, y, on-curve], components resolved."""
    coords, ends, flags = glyph.getCoordinates(glyf)
    contours, start = [], 0
    for end in ends:
        contours.append([[float(coords[k][0]), float(coords[k][1]), bool(flags[k] & 1)]
                         for k in range(start, end + 1)])
        start = end + 1
    return contours


def spread(contour, distance):
    """Moves every point outward by distance along its corner's bisector (miter, limit 2).

    TrueType outer contours run clockwise, so outward is the left of the direction of travel;
    holes run the other way and shrink, as counters do when ink spreads."""
    n = len(contour)
    if n < 3 or distance == 0:
        return contour

    def neighbour(i, step):
        x, y = contour[i][0], contour[i][1]
        k = i
        for _ in range(n - 1):
            k = (k + step) % n
            dx, dy = contour[k][0] - x, contour[k][1] - y
            if dx * dx + dy * dy > 1e-6:
                return dx, dy
        return None

    out = []
    for i, (x, y, on) in enumerate(contour):
        back, ahead = neighbour(i, -1), neighbour(i, 1)
        if back is None or ahead is None:
            out.append([x, y, on])
            continue
        lin = math.hypot(*back)
        lout = math.hypot(*ahead)
        din = (-back[0] / lin, -back[1] / lin)
        dout = (ahead[0] / lout, ahead[1] / lout)
        n1 = (-din[1], din[0])
        n2 = (-dout[1], dout[0])
        mx, my = n1[0] + n2[0], n1[1] + n2[1]
        length = math.hypot(mx, my)
        if length < 1e-6:
            mx, my, length = n1[0], n1[1], 1.0
        mx, my = mx / length, my / length
        scale = distance / max(mx * n1[0] + my * n1[1], 0.5)
        out.append([x + mx * scale, y + my * scale, on])
    return out


def densify(contour, step):
    """Gives straight edges longer than step evenly spaced control points; the edge stays
    straight until the wobble bends it."""
    n = len(contour)
    if n < 2:
        return contour
    out = []
    for i in range(n):
        a, b = contour[i], contour[(i + 1) % n]
        out.append(a)
        if a[2] and b[2]:
            length = math.hypot(b[0] - a[0], b[1] - a[1])
            if length > 0.75 * step:
                m = max(1, round(length / step))
                for j in range(1, m + 1):
                    t = j / (m + 1)
                    out.append([a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, False])
    return out


def wobble(contour, amount, cell, ox, oy):
    """Displaces every point along a smooth noise field of its position (and the glyph's offset)."""
    out = []
    for x, y, on in contour:
        u, v = x / cell + ox, y / cell + oy
        dx = amount * (2.0 * noise(u, v, WOBBLE_SEED & 0xFFFF, 393) - 1.0)
        dy = amount * (2.0 * noise(u + 40.0, v + 17.0, WOBBLE_SEED >> 16, 2931) - 1.0)
        out.append([x + dx, y + dy, on])
    return out


def smooth_points(contour):
    """The on-curve points where the outline runs straight through (smooth joins), each with
    where it lies between its two neighbours (0..1)."""
    n = len(contour)
    joins = []
    for i, (x, y, on) in enumerate(contour):
        if not on or n < 3:
            continue
        a, b = contour[i - 1], contour[(i + 1) % n]
        if a[2] and b[2]:
            continue
        ax, ay, bx, by = x - a[0], y - a[1], b[0] - x, b[1] - y
        la, lb = math.hypot(ax, ay), math.hypot(bx, by)
        if la < 1e-6 or lb < 1e-6:
            continue
        if ax * bx + ay * by <= 0 or abs(ax * by - ay * bx) > 0.1 * la * lb:
            continue
        joins.append((i, la / (la + lb)))
    return joins


def keep_smooth(contour, joins):
    """Puts each smooth join back on the line between its displaced neighbours, so the wobble
    bends curves without kinking them."""
    n = len(contour)
    for i, t in joins:
        a, b = contour[i - 1], contour[(i + 1) % n]
        contour[i][0] = a[0] + (b[0] - a[0]) * t
        contour[i][1] = a[1] + (b[1] - a[1]) * t
    return contour


def print_look(font, look):
    """Ink spread, outline wobble and tracking over every glyph, composites resolved first."""
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    order = font.getGlyphOrder()
    resolved = {name: contours_of(glyf[name], glyf) for name in order}
    track = look["tracking"]

    for name in order:
        advance, _ = hmtx[name]
        shift = track / 2 if advance > 0 else 0
        h = zlib.crc32(name.encode("ascii")) ^ WOBBLE_SEED
        ox, oy = (h & 0x3FF) * 0.37, ((h >> 10) & 0x3FF) * 0.37

        points, ends, flags = [], [], array("B")
        for contour in resolved[name]:
            contour = spread(contour, look["spread"])
            contour = densify(contour, look["step"])
            joins = smooth_points(contour)
            contour = wobble(contour, look["wobble"], look["cell"], ox, oy)
            contour = keep_smooth(contour, joins)
            for x, y, on in contour:
                points.append((round(x + shift), round(y)))
                flags.append(1 if on else 0)
            ends.append(len(points) - 1)

        glyph = Glyph()
        glyph.numberOfContours = len(ends)
        if ends:
            glyph.coordinates = GlyphCoordinates(points)
            glyph.endPtsOfContours = ends
            glyph.flags = flags
            glyph.program = ttProgram.Program()
            glyph.program.fromBytecode(b"")
            glyph.recalcBounds(glyf)
        glyf.glyphs[name] = glyph
        xmin = getattr(glyph, "xMin", 0) if ends else 0
        hmtx.metrics[name] = (advance + (track if advance > 0 else 0), xmin)

    maxp = font["maxp"]
    maxp.maxComponentElements = 0
    maxp.maxComponentDepth = 0
    font["OS/2"].recalcAvgCharWidth(font)


# ---------------------------------------------------------------- names and output

def rename(font, family, style, postscript, sources):
    name = font["name"]
    keep = {0: "; ".join(sources),
            1: family,
            2: style,
            3: "0.100;OMBR;" + postscript,
            4: family + " " + style,
            5: "Version 0.100",
            6: postscript,
            13: "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
            14: "https://openfontlicense.org"}
    name.names = []
    for name_id, text in keep.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    head = font["head"]
    head.fontRevision = 0.1
    head.created = CREATED
    head.modified = MODIFIED
    font["OS/2"].achVendID = "OMBR"


def write_licence(path, title, lines, ofl_body):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(title + "\n\n")
        for line in lines:
            f.write(line + "\n")
        f.write("\nThis Font Software is licensed under the SIL Open Font License, Version 1.1.\n")
        f.write("This license is copied below, and is also available with a FAQ at: https://openfontlicense.org\n\n")
        f.write(ofl_body)


def ofl_text(sources):
    """The licence text itself, from the serif package (the same OFL 1.1 for every source)."""
    with open(os.path.join(sources, SERIF_PACKAGE, "LICENSE"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("SIL OPEN FONT LICENSE Version 1.1")
    return text[start:].rstrip() + "\n"


def build_sans(music, out):
    font = TTFont(INTER, recalcTimestamp=False)
    tabular_figures(font)
    subset_font(font, KEEP)
    cff_to_glyf(font)
    scale_upem(font, 2048)
    merge_accidentals(font, music, 0.0)
    print_look(font, SANS_LOOK)
    rename(font, "Ombry Sans", "Regular", "OmbrySans-Regular",
           ["Copyright 2020 The Inter Project Authors",
            "Copyright 2018 Google Inc. (music accidentals from Noto Music)",
            "Modified 2024 by Ombry"])
    font.save(os.path.join(out, "OmbrySans.ttf"))


def build_serif(path, music, out):
    font = TTFont(path, recalcTimestamp=False)
    font.flavor = None
    subset_font(font, set(font.getBestCmap()))   # the whole Latin subset
    merge_accidentals(font, music, -font["post"].italicAngle)
    print_look(font, SERIF_LOOK)
    rename(font, "Ombry Serif", "Italic", "OmbrySerif-Italic",
           ["Copyright 2022 The Instrument Serif Project Authors",
            "Copyright 2018 Google Inc. (music accidentals from Noto Music)",
            "Modified 2024 by Ombry"])
    font.save(os.path.join(out, "OmbrySerifItalic.ttf"))


def main():
    parser = argparse.ArgumentParser(description="Rebuilds the embedded fonts.")
    parser.add_argument("--sources", default=os.path.join(REPO, "build", "font-sources"),
                        help="folder for the npm package (default build/font-sources)")
    parser.add_argument("--out", default=HERE, help="folder for the fonts (default fonts/)")
    args = parser.parse_args()

    for path in (INTER, MUSIC):
        if not os.path.exists(path):
            sys.exit("missing " + path + ": install fonts-inter and fonts-noto-core")
    sources = os.path.abspath(args.sources)
    serif = install_serif(sources)
    os.makedirs(args.out, exist_ok=True)

    music = TTFont(MUSIC)
    build_sans(music, args.out)
    build_serif(serif, music, args.out)

    body = ofl_text(sources)
    write_licence(os.path.join(args.out, "OmbrySans-OFL.txt"), "Ombry Sans (OmbrySans.ttf)",
                  ["Copyright 2020 The Inter Project Authors (Inter 3.019, Debian package fonts-inter).",
                   "Copyright 2018 Google Inc. (flat, natural and sharp from Noto Music, Debian package fonts-noto-core).",
                   "Modified by Ombry: subset, converted to TrueType outlines, tabular figures, accidentals merged,",
                   "ink spread, outline wobble, tracking, renamed."], body)
    write_licence(os.path.join(args.out, "OmbrySerifItalic-OFL.txt"), "Ombry Serif Italic (OmbrySerifItalic.ttf)",
                  ["Copyright 2022 The Instrument Serif Project Authors (Instrument Serif Italic, Latin subset,",
                   "npm package @fontsource/instrument-serif 5.3.1).",
                   "Copyright 2018 Google Inc. (flat, natural and sharp from Noto Music, Debian package fonts-noto-core).",
                   "Modified by Ombry: hinting removed, slanted accidentals merged, ink spread, outline wobble, renamed."],
                  body)


if __name__ == "__main__":
    main()
