#!/usr/bin/python3
"""Writes worlds.txt: what a build makes of a few seeds, computed independently of the engine.

Reads the authored isles and the things from the engine's data files, then places the shore
things, picks the home thing, the start place, the weather patches, the mode birds and the
whale. Values are printed with repr, so the test can compare them exactly.

Run from the repository root: /usr/bin/python3 tests/data/worldbuild/make_worlds.py
"""
import math, re, struct, sys

W, D = 63000.0, 42000.0
# 38020: the z draw of patch 134 rounds to 1 in single precision and must wrap to 0.
SEEDS = [0, 1, 7, 12345, 38020, 99999, 100001, 305419897, 2147483647, -1, -2023]

def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]

def wrap(v, w):
    return math.fmod(math.fmod(v, w) + w, w)

def wrapf(v, w):
    r = f32(wrap(v, w))
    return f32(r - w) if r >= w else r

def wdiff(d, w):
    return math.fmod(math.fmod(d, w) + 1.5 * w, w) - 0.5 * w

def fdist(ax, az, bx, bz):
    dx, dz = f32(wdiff(ax - bx, W)), f32(wdiff(az - bz, D))
    return f32(math.sqrt(dx * dx + dz * dz))

def rows(path, width):
    text = open(path).read()
    return [tuple(float(v) for v in m.split(','))
            for m in re.findall(r'\{\s*(-?\d+(?:\s*,\s*-?\d+){%d})\s*\}' % (width - 1), text)]

isles = [(x, z, r, int(t)) for x, z, r, t, _ in rows('Source/world/SkerrowsData.cpp', 5)]
things = [(x, z, int(k)) for x, z, k in rows('Source/world/Things.cpp', 3)]
assert len(isles) == 456 and len(things) == 100
SANDBAR, VOLCANO, REEF = 0, 4, 5


def world(seed):
    seed &= 0xFFFFFFFF
    out = []
    placed = []
    for i, (tx, tz, kind) in enumerate(things):
        if kind != 0:
            placed.append((f32(tx), f32(tz), -1, kind))
            continue
        best, near = math.inf, -1
        for j, (ix, iz, r, t) in enumerate(isles):   # the village isle is gone at build
            d = fdist(tx, tz, ix, iz)
            if d < best:
                best, near = d, j
        ix, iz, r, t = isles[near]
        a = (i + 1) * 2.4
        o = 0.62 if t == REEF else (0.4 if t == VOLCANO else 0.28)
        placed.append((wrapf(ix + math.cos(a) * r * o, W), wrapf(iz + math.sin(a) * r * o, D), near, kind))
    for i, (x, z, isle, kind) in enumerate(placed):
        out.append('thing %d %r %r %d' % (i, x, z, isle))

    home = 0
    if seed != 0:
        cand = [i for i, (x, z, isle, kind) in enumerate(placed)
                if kind == 0 and 0 <= isle < 456 and isles[isle][3] not in (SANDBAR, REEF) and isles[isle][2] >= 110]
        if cand:
            h = (seed * 0x9E3779B1) & 0xFFFFFFFF
            h ^= h >> 15
            h = (h * 0x85EBCA77) & 0xFFFFFFFF
            h ^= h >> 13
            home = cand[h % len(cand)]
    hx, hz = placed[home][0], placed[home][1]
    out.append('home %d %r %r' % (home, hx, hz))
    out.append('legacy %r %r' % (placed[0][0], placed[0][1]))
    px, pz = wrap(hx + 9.0, W), wrap(hz + 6.0, D)
    out.append('start %r %r' % (px, pz))

    t = (seed % 100000) * 7919 + 17
    def draw():
        nonlocal t
        t = (t * 1103515245 + 12345) & 0xFFFFFFFFFFFFFFFF
        return (t & 0x7FFFFFFF) / 2147483648.0
    for p in range(160):
        u = [draw() for _ in range(9)]
        kind = 0 if u[0] < 0.5 else (1 if u[0] < 0.8 else 2)
        vals = (wrap(f32(u[1]) * W, W), wrap(f32(u[2]) * D, D), f32(500 + 500 * u[3]),
                f32((u[4] - 0.5) * 3), f32((u[5] - 0.5) * 3), f32(500 + 500 * u[6]), f32(500 * u[7]), f32(u[8]))
        out.append('patch %d %d ' % (p, kind) + ' '.join(repr(v) for v in vals))
        t &= 0x7FFFFFFF
    out.append('patch 160 0 %r %r 650.0 0.0 0.0 800.0 250.0 %r'
               % (wrap(px + 846.963710092553, W), wrap(pz + 1238.0034223645175, D), f32(draw())))

    for i in range(7):
        a = 0.4 + 6.283 * i / 7.0
        r = ((37 * i) % 256) % 5 + 4
        out.append('bird %d %r %r %r' % (i, wrap(px + math.sin(a) * r, W), wrap(pz + math.cos(a) * r, D), f32(a + 2.0)))
    out.append('whale %r %r' % (wrap(px - 1300.0, W), wrap(pz + 900.0, D)))
    return out

with open('tests/data/worldbuild/worlds.txt', 'w') as f:
    for s in SEEDS:
        f.write('seed %d\n' % s)
        for line in world(s):
            f.write(line + '\n')
        f.write('end\n')
