#!/usr/bin/python3
"""Writes the scale points of choice parameters in an LV2 bundle's dsp.ttl as plain values.

The generated file states each choice parameter's range as 0..N-1 but its scale points as
normalised values 0..1, so hosts label and set the choices wrongly. Each scale point of a
parameter whose range is 0..N-1 with N scale points becomes its index."""

import re
import sys


def fix(text):
    blocks = re.split(r"(?m)^(?=plug:)", text)
    out = []
    for block in blocks:
        low = re.search(r"lv2:minimum\s+(-?[0-9.]+)", block)
        high = re.search(r"lv2:maximum\s+(-?[0-9.]+)", block)
        values = re.findall(r"rdf:value\s+(-?[0-9.e+-]+)\s*;", block)
        if low and high and values and "lv2:enumeration" in block:
            top = float(high.group(1))
            if float(low.group(1)) == 0.0 and top == len(values) - 1 and top > 1:
                counter = iter(range(len(values)))
                block = re.sub(r"(rdf:value\s+)(-?[0-9.e+-]+)(\s*;)",
                               lambda m: m.group(1) + str(next(counter)) + m.group(3), block)
        out.append(block)
    return "".join(out)


if __name__ == "__main__":
    path = sys.argv[1]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    fixed = fix(text)
    if fixed != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(fixed)
