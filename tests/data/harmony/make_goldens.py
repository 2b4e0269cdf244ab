#!/usr/bin/python3
"""Writes the harmony fixtures: chords.tsv (every mode, tonic and degree) and motifs.tsv
(generated phrases for awkward seeds). Run from this folder with Debian's /usr/bin/python3;
commit its output."""

import struct

SCALES = [
    [0, 2, 4, 6, 7, 9, 11],  # lyd
    [0, 2, 4, 5, 7, 9, 11],  # ion
    [0, 2, 4, 5, 7, 9, 10],  # mix
    [0, 2, 3, 5, 7, 9, 10],  # dori
    [0, 2, 3, 5, 7, 8, 10],  # aeol
    [0, 1, 3, 5, 7, 8, 10],  # phry
    [0, 1, 3, 5, 6, 8, 10],  # loc
]
NAMES = ["c", "c\u266f", "d", "e\u266d", "e", "f", "f\u266f", "g", "a\u266d", "a", "b\u266d", "b"]
MOVES = [-2, -1, 1, 2, 3, -3, 1]


def chord(mode, tonic, degree):
    s = SCALES[mode]
    n = [s[(degree + k) % 7] for k in range(7)]
    r = n[0]
    third, fifth, seventh, ninth, fourth = [(n[k] - r) % 12 for k in (2, 4, 6, 1, 3)]
    if third == 4 and fifth == 7 and seventh == 11:
        q, slot, ext = ("major 9", n[2], n[1]) if ninth == 2 else ("major 7", n[2], n[0])
    elif third == 4 and fifth == 7 and fourth != 5:
        q, slot, ext = "7", n[2], n[0]
    elif third == 4 and fifth == 7:
        q, slot, ext = ("9 sus4", n[3], n[1]) if ninth == 2 else ("7 sus4", n[3], n[0])
    elif third == 3 and fifth == 7 and ninth == 2:
        q, slot, ext = "minor 9", n[2], n[1]
    elif third == 3 and fifth == 7 and fourth == 5:
        q, slot, ext = "minor 11", n[2], n[3]
    elif third == 3 and fifth == 7:
        q, slot, ext = "minor 7", n[2], n[0]
    else:
        q, slot, ext = "minor 7 \u266d5", n[2], n[0]
    pcs = [(tonic + v) % 12 for v in (n[0], slot, n[4], n[6], ext)]
    return NAMES[pcs[0]] + " " + q, pcs, 1 if third == 4 else 0


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def motif(n, slow, cap):
    count = max(0, min(n % 3 + 3, cap))  # Python's % is a floor modulo
    level = (217 * n + 104) % 97
    steps, durs = [], []
    for k in range(count):
        if k > 0:
            level = (31 * level + 11) % 97
        steps.append(0 if k == 0 else MOVES[level % 7])
        durs.append(f32(1.8 + 0.3 * (level % 5)) if slow else f32(0.16 + 0.08 * (level % 4)))
    return steps, durs


with open("chords.tsv", "w", encoding="utf-8") as out:
    out.write("# mode\ttonic\tdegree\tname\troot\tthird\tfifth\tseventh\textension\tmajor\n")
    for mode in range(7):
        for tonic in range(12):
            for degree in range(7):
                name, pcs, major = chord(mode, tonic, degree)
                out.write("%d\t%d\t%d\t%s\t%s\t%d\n" % (mode, tonic, degree, name,
                                                       "\t".join(map(str, pcs)), major))

SEEDS = [-2147483648, -2147483647, -1000000007, -217, -98, -97, -3, -2, -1, 0, 1, 2, 3, 4, 5,
         13, 50, 96, 97, 98, 104, 1000, 123456789, 2147483646, 2147483647]
CAPS = [6, 4, 3, 1, 0, -1, 100]

with open("motifs.tsv", "w", encoding="utf-8") as out:
    out.write("# seed\tslow\tcap\tcount\tsteps...\tdurations...\n")
    for seed in SEEDS:
        for slow in (0, 1):
            for cap in CAPS:
                steps, durs = motif(seed, slow, cap)
                fields = [seed, slow, cap, len(steps)] + steps + ["%.9g" % d for d in durs]
                out.write("\t".join(map(str, fields)) + "\n")
