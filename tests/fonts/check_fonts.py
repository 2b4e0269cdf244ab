#!/usr/bin/python3
"""Checks the two embedded fonts: names, version, units, digits, and that every character of
every string literal in the plug-in's sources has a real glyph in both (JUCE 7 has no glyph
fallback, so a missing one would show as a box).

    check_fonts.py FONTS_DIR SOURCE_DIR
    check_fonts.py --self-test
"""

import os
import sys
import unittest

from fontTools.ttLib import TTFont

FONTS = {
    "OmbrySans.ttf": dict(family="Ombry Sans", style="Regular", postscript="OmbrySans-Regular",
                          upem=2048, italic=False),
    "OmbrySerifItalic.ttf": dict(family="Ombry Serif", style="Italic", postscript="OmbrySerif-Italic",
                                 upem=1000, italic=True),
}


# ---------------------------------------------------------------- C++ string literals

def _decode_escapes(body):
    """The bytes of a C++ narrow string literal's body."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        i += 1
        e = body[i]
        simple = {"n": 10, "t": 9, "r": 13, "a": 7, "b": 8, "f": 12, "v": 11,
                  "\\": 92, "'": 39, '"': 34, "?": 63}
        if e in simple:
            out.append(simple[e])
            i += 1
        elif e == "x":
            j = i + 1
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            value = int(body[i + 1:j], 16)
            if value > 0xFF:
                raise ValueError("hex escape out of range: \\" + body[i:j])
            out.append(value)
            i = j
        elif e in "01234567":
            j = i
            while j < len(body) and j < i + 3 and body[j] in "01234567":
                j += 1
            out.append(int(body[i:j], 8) & 0xFF)
            i = j
        elif e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(body[i + 1:i + 1 + n], 16)).encode("utf-8")
            i += 1 + n
        else:
            raise ValueError("unknown escape \\" + e)
    return bytes(out)


def string_literals(text):
    """The string literals of a C++ source text, adjacent ones joined, as decoded text.

    Comments, character literals and raw strings are understood; wide and UTF-16/32 literals
    (none are used) are read like narrow ones."""
    pieces = []        # (position, bytes) of each literal
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            k = i
            while k > 0 and (text[k - 1].isalnum() or text[k - 1] == "_"):
                k -= 1
            raw = text[k:i] in ("R", "u8R", "uR", "UR", "LR")
            if raw:
                open_paren = text.index("(", i)
                delimiter = ")" + text[i + 1:open_paren] + '"'
                close = text.index(delimiter, open_paren)
                pieces.append((i, text[open_paren + 1:close].encode("utf-8"), close + len(delimiter)))
                i = close + len(delimiter)
            else:
                j = i + 1
                while text[j] != '"':
                    j += 2 if text[j] == "\\" else 1
                pieces.append((i, _decode_escapes(text[i + 1:j]), j + 1))
                i = j + 1
        else:
            i += 1

    # Join literals that only whitespace, comments or an encoding prefix separate.
    joined = []
    for start, data, end in pieces:
        if joined:
            between = text[joined[-1][1]:start]
            for token in ("u8R", "u8", "LR", "uR", "UR", "R", "L", "u", "U"):
                if between.endswith(token):
                    between = between[:-len(token)]
                    break
            if _only_space_and_comments(between):
                joined[-1] = (joined[-1][0] + data, end)
                continue
        joined.append((data, end))
    return [data.decode("utf-8") for data, _ in joined]


def _only_space_and_comments(text):
    i = 0
    while i < len(text):
        if text[i].isspace():
            i += 1
        elif text.startswith("//", i):
            k = text.find("\n", i)
            i = len(text) if k < 0 else k
        elif text.startswith("/*", i):
            k = text.find("*/", i)
            if k < 0:
                return False
            i = k + 2
        else:
            return False
    return True


def source_texts(source_dir):
    """Every string literal of every .h and .cpp file under source_dir, with its file."""
    for root, dirs, files in os.walk(source_dir):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    for literal in string_literals(f.read()):
                        yield path, literal


# ---------------------------------------------------------------- the fonts

def name_of(font, name_id):
    """The name record's text, the same on the Windows and the Mac platform, else None."""
    texts = {r.toUnicode() for r in font["name"].names
             if r.nameID == name_id and (r.platformID, r.platEncID) in ((3, 1), (1, 0))}
    return texts.pop() if len(texts) == 1 else None


def has_real_glyph(font, code):
    cmap = font.getBestCmap()
    if code not in cmap:
        return False
    if chr(code).isspace():
        return font["hmtx"][cmap[code]][0] > 0
    glyph = font["glyf"][cmap[code]]
    return glyph.numberOfContours != 0 and font["hmtx"][cmap[code]][0] > 0


class EmbeddedFonts(unittest.TestCase):
    fonts_dir = None
    source_dir = None

    @classmethod
    def setUpClass(cls):
        cls.fonts = {name: TTFont(os.path.join(cls.fonts_dir, name)) for name in FONTS}

    def test_names_version_and_units(self):
        for file, want in FONTS.items():
            with self.subTest(file):
                font = self.fonts[file]
                self.assertEqual(font.sfntVersion, "\x00\x01\x00\x00")   # TrueType outlines
                self.assertIn("glyf", font)
                self.assertEqual(name_of(font, 1), want["family"])
                self.assertEqual(name_of(font, 2), want["style"])
                self.assertEqual(name_of(font, 4), want["family"] + " " + want["style"])
                self.assertEqual(name_of(font, 6), want["postscript"])
                self.assertEqual(name_of(font, 5), "Version 0.100")
                self.assertAlmostEqual(font["head"].fontRevision, 0.1, places=3)
                self.assertEqual(font["head"].unitsPerEm, want["upem"])
                self.assertEqual(bool(font["OS/2"].fsSelection & 1), want["italic"])
                self.assertEqual(bool(font["head"].macStyle & 2), want["italic"])

    def test_every_character_in_the_sources_has_a_glyph_in_both(self):
        needed = {}
        for path, literal in source_texts(self.source_dir):
            for ch in literal:
                if ord(ch) >= 0x20 and ord(ch) != 0x7F:
                    needed.setdefault(ord(ch), os.path.relpath(path, self.source_dir))
        for code in range(0x20, 0x7F):
            needed.setdefault(code, "printable ASCII")
        # The accidentals of the chord and tonic names must be among the characters found.
        for code in (0x266D, 0x266F):
            self.assertIn(code, needed)
        needed.setdefault(0x266E, "the natural sign")

        for file, font in self.fonts.items():
            missing = ["U+%04X (%s)" % (code, where) for code, where in sorted(needed.items())
                       if not has_real_glyph(font, code)]
            self.assertEqual(missing, [], file)

    def test_sans_digits_share_one_advance(self):
        font = self.fonts["OmbrySans.ttf"]
        cmap = font.getBestCmap()
        advances = {chr(c): font["hmtx"][cmap[c]][0] for c in range(0x30, 0x3A)}
        self.assertEqual(len(set(advances.values())), 1, advances)


class LiteralReader(unittest.TestCase):
    def test_cases(self):
        rows = [
            ('f ("a\\xE2\\x99\\xAD" "5");', ["a\u266d5"]),
            ('x = "c\\xE2\\x99" /* split */ "\\xAF";', ["c\u266f"]),
            ('// "not this"\nconst char* s = "yes";', ["yes"]),
            ("/* \"nor this\" */ char c = '\"'; auto t = \"b\";", ["b"]),
            ('auto r = R"x(raw "quoted" \\n)x";', ['raw "quoted" \\n']),
            ('auto u = u8"\\u00e9t\\303\\251";', ["\u00e9t\u00e9"]),
            ('"one", "two"', ["one", "two"]),
            ('"esc \\" quote\\\\"', ['esc " quote\\']),
        ]
        for text, want in rows:
            with self.subTest(text):
                self.assertEqual(string_literals(text), want)

    def test_a_bad_escape_is_an_error(self):
        with self.assertRaises(ValueError):
            string_literals('"\\x1234"')


def main():
    if sys.argv[1:] == ["--self-test"]:
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(LiteralReader)
    else:
        if len(sys.argv) != 3:
            sys.exit(__doc__)
        EmbeddedFonts.fonts_dir, EmbeddedFonts.source_dir = sys.argv[1], sys.argv[2]
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(EmbeddedFonts)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
