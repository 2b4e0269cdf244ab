#!/usr/bin/python3
"""Checks which folder of Source/ may include which.

    check_includes.py SOURCE_DIR    prints every forbidden #include and fails if there is one
    check_includes.py --self-test   runs the rules over small trees with known answers

Rules, by the folder of the including file (paths relative to Source/):
- engine/dsp/: nothing outside engine/dsp/.
- engine/ and world/: no JUCE; nothing of the plug-in, the kit, the picture or the editor;
  world/ nothing of engine/ either.
- kit/: JUCE, its own headers and the embedded fonts (BinaryData.h); no product code.
- picture/ and editor/: of the engine only the game input, the snapshot, the world record,
  the notes and the constant tables (see ENGINE_DOORS); world/ headers are pure functions and
  constant tables. The central files (PluginProcessor.h, PluginEditor.h, Picture.h) are open.
Quoted includes are resolved against the including file's folder first, then Source/.
"""

import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_EXTENSIONS = ('.h', '.hpp', '.cpp', '.cc', '.inl')

# The engine headers the picture and the editor may include.
ENGINE_DOORS = {
    'engine/GameInput.h',
    'engine/Notes.h',
    'engine/publish/Snapshot.h',
    'engine/publish/WorldRecord.h',
    'engine/harmony/HarmonyTables.h',
}

def is_juce(name):
    return name.startswith('juce_') or name.startswith('JuceHeader') or name == 'BinaryData.h'


def resolve(source_dir, including, name):
    """The included file's path relative to Source/, or None when it is not ours."""
    here = os.path.dirname(including)
    local = os.path.normpath(os.path.join(here, name))
    if os.path.exists(os.path.join(source_dir, local)) and not local.startswith('..'):
        return local.replace(os.sep, '/')
    if os.path.exists(os.path.join(source_dir, name)):
        return os.path.normpath(name).replace(os.sep, '/')
    return None


def through_doors(target):
    return not target.startswith('engine/') or target in ENGINE_DOORS


# By the including file's folder, the first that matches: which of our files it may include.
RULES = [
    ('engine/dsp/', lambda t: t.startswith('engine/dsp/'), 'engine/dsp/ includes nothing outside itself'),
    ('world/', lambda t: t.startswith('world/'), 'world/ includes only world/'),
    ('engine/', lambda t: t.startswith(('engine/', 'world/')), 'the engine includes only engine/ and world/'),
    ('kit/', lambda t: t.startswith('kit/'), 'kit/ includes no product code'),
    ('picture/', through_doors, 'the picture reaches the engine only through ' + ', '.join(sorted(ENGINE_DOORS))),
    ('editor/', through_doors, 'the editor reaches the engine only through ' + ', '.join(sorted(ENGINE_DOORS))),
]


def violation(rel, target, name, angled):
    """Why rel may not include target (a path in Source/, or None) spelled name; None if it may."""
    if rel.startswith(('engine/', 'world/')) and is_juce(name.split('/')[0]):
        return 'the engine is plain C++ with no JUCE'
    if target is None:
        return None
    for folder, allowed, why in RULES:
        if rel.startswith(folder):
            return None if allowed(target) else why
    return None


def check(source_dir):
    problems = []
    for root, _, files in os.walk(source_dir):
        for f in sorted(files):
            if not f.endswith(SOURCE_EXTENSIONS):
                continue
            path = os.path.join(root, f)
            rel = os.path.relpath(path, source_dir).replace(os.sep, '/')
            with open(path, encoding='utf-8', errors='replace') as text:
                for number, line in enumerate(text, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    angled, name = m.group(1) == '<', m.group(2)
                    target = None if angled else resolve(source_dir, rel, name)
                    why = violation(rel, target, name, angled)
                    if why:
                        problems.append(f'{rel}:{number}: #include {m.group(1)}{name}{">" if angled else chr(34)}: {why}')
    return problems


# (including file, included name, forbidden?)
SELF_TEST_CASES = [
    ('engine/dsp/Biquad.cpp', '"engine/dsp/Biquad.h"', False),
    ('engine/dsp/Biquad.cpp', '"Biquad.h"', False),
    ('engine/dsp/Biquad.cpp', '<cmath>', False),
    ('engine/dsp/Biquad.cpp', '"engine/Game.h"', True),
    ('engine/dsp/Biquad.cpp', '"world/Wrap.h"', True),
    ('engine/dsp/Biquad.cpp', '"../synth/Synth.h"', True),
    ('engine/synth/Synth.cpp', '"engine/dsp/Biquad.h"', False),
    ('engine/synth/Synth.cpp', '"world/Wrap.h"', False),
    ('engine/synth/Synth.cpp', '<juce_core/juce_core.h>', True),
    ('engine/synth/Synth.cpp', '"kit/Theme.h"', True),
    ('engine/Game.cpp', '"PluginProcessor.h"', True),
    ('world/Terrain.cpp', '"world/Wrap.h"', False),
    ('world/Terrain.cpp', '"engine/dsp/Biquad.h"', True),
    ('world/Terrain.cpp', '"engine/Game.h"', True),
    ('kit/Theme.cpp', '"kit/Theme.h"', False),
    ('kit/Theme.cpp', '"BinaryData.h"', False),
    ('kit/Theme.cpp', '<juce_gui_basics/juce_gui_basics.h>', False),
    ('kit/Theme.cpp', '"engine/publish/Snapshot.h"', True),
    ('kit/Theme.cpp', '"PluginProcessor.h"', True),
    ('kit/Theme.cpp', '"world/Things.h"', True),
    ('picture/Frame.cpp', '"engine/publish/Snapshot.h"', False),
    ('picture/Frame.cpp', '"engine/GameInput.h"', False),
    ('picture/Frame.cpp', '"engine/Notes.h"', False),
    ('picture/Frame.cpp', '"world/Terrain.h"', False),
    ('picture/Frame.cpp', '"PluginProcessor.h"', False),
    ('picture/Frame.cpp', '"engine/Game.h"', True),
    ('picture/Frame.cpp', '"engine/synth/Synth.h"', True),
    ('editor/midi/Writer.cpp', '"engine/Notes.h"', False),
    ('editor/midi/Writer.cpp', '"engine/Game.h"', True),
    ('editor/midi/Writer.cpp', '"../../engine/Game.h"', True),
    ('PluginProcessor.cpp', '"engine/Game.h"', False),
]


def self_test():
    headers = {'engine/dsp/Biquad.h', 'engine/Game.h', 'engine/GameInput.h', 'engine/Notes.h',
               'engine/synth/Synth.h', 'engine/publish/Snapshot.h', 'world/Wrap.h', 'world/Terrain.h',
               'world/Things.h', 'kit/Theme.h', 'PluginProcessor.h'}
    failures = 0
    for including, name, forbidden in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as tree:
            for h in headers:
                os.makedirs(os.path.join(tree, os.path.dirname(h)), exist_ok=True)
                open(os.path.join(tree, h), 'w').close()
            path = os.path.join(tree, including)
            os.makedirs(os.path.dirname(path) or tree, exist_ok=True)
            with open(path, 'w') as f:
                f.write(f'#include {name}\n')
            found = bool(check(tree))
        if found != forbidden:
            failures += 1
            print(f'FAIL {including} including {name}: expected {"forbidden" if forbidden else "allowed"}')
    print(f'{len(SELF_TEST_CASES) - failures} of {len(SELF_TEST_CASES)} cases right')
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == '--self-test':
        return self_test()
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
