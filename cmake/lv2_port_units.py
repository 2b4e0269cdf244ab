#!/usr/bin/python3
"""Gives control ports of an LV2 bundle's dsp.ttl their unit, which JUCE's generated
description cannot know: lv2_port_units.py <dsp.ttl> SYMBOL=UNIT... (UNIT an LV2 units: name,
such as db). Fails when a named port is missing, so that a changed description is noticed."""

import re
import sys


def add_units(text, units):
    for symbol, unit in units.items():
        port = re.search(r'(?m)^(\s*)lv2:symbol "%s" ;\n' % re.escape(symbol), text)
        if port is None:
            raise ValueError("no port with the symbol %r" % symbol)
        block_end = text.find("]", port.end())
        if "units:unit" in text[port.end():block_end]:
            continue
        line = "%sunits:unit units:%s ;\n" % (port.group(1), unit)
        text = text[:port.end()] + line + text[port.end():]
    return text


def main():
    path, pairs = sys.argv[1], sys.argv[2:]
    units = dict(pair.split("=", 1) for pair in pairs)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    try:
        fixed = add_units(text, units)
    except ValueError as error:
        print("%s: %s" % (path, error), file=sys.stderr)
        return 1
    if fixed != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(fixed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
