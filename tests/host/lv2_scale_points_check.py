#!/usr/bin/python3
"""Checks that the bundle's choice parameters are enumerated control ports whose scale points
carry their choice indexes, and that the level's port is in dB."""

import re
import sys

EXPECTED = {
    "density": [("1x", 0), ("2x", 1), ("3x", 2), ("4x", 3), ("5x", 4), ("6x", 5), ("7x", 6), ("8x", 7)],
    "quality": [("low", 0), ("high", 1)],
}


def port(text, symbol):
    """The description of the control port with this symbol, up to the end of its brackets."""
    match = re.search(r'(?ms)lv2:symbol "%s" ;\n(.*?)^\t\]' % symbol, text)
    return match.group(1) if match else None


def scale_points(text, name):
    block = port(text, name)
    if block is None or "lv2:enumeration" not in block:
        return None
    return [(label, float(value)) for label, value in
            re.findall(r'rdfs:label\s+"([^"]*)"\s*;\s*rdf:value\s+(-?[0-9.e+-]+)', block)]


def main():
    with open(sys.argv[1] + "/dsp.ttl", encoding="utf-8") as f:
        text = f.read()
    failures = 0
    for name, expected in EXPECTED.items():
        found = scale_points(text, name)
        if found != [(label, float(v)) for label, v in expected]:
            print("%s: scale points %r, expected %r" % (name, found, expected))
            failures += 1
    level = port(text, "volume")
    if level is None or "units:unit units:db" not in level:
        print("volume: no port in dB: %r" % level)
        failures += 1
    print("ok" if failures == 0 else "FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
