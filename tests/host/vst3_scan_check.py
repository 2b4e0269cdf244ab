#!/usr/bin/python3
"""Scans the VST3 bundle with Ardour's VST3 scanner (a host that is not built on JUCE) and
checks what it found from the cache entry it writes: one plug-in, its name, vendor and
version, the category "Instrument|Synth", no audio inputs, one stereo output and no aux
buses, one MIDI input and one MIDI output.

usage: vst3_scan_check.py <veltrane.vst3>

The scanner runs with a HOME of its own, so its cache and the plug-in's files stay there.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

EXPECTED = {
    "name": "veltrane",
    "vendor": "Ombry",
    "category": "Instrument|Synth",
    "version": "1.0.0",
    "n_inputs": "0",
    "n_outputs": "2",
    "n_aux_inputs": "0",
    "n_aux_outputs": "0",
    "n_midi_inputs": "1",
    "n_midi_outputs": "1",
}
TIMEOUT_SECONDS = 120


def scanner():
    """Debian installs the scanner beside Ardour's private libraries."""
    found = sorted(glob.glob("/usr/lib/ardour*/ardour-vst3-scanner"))
    return found[-1] if found else None


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    bundle = os.path.realpath(sys.argv[1])
    if not os.path.isdir(bundle):
        print("FAIL: no VST3 bundle at " + bundle)
        return 1
    tool = scanner()
    if tool is None:
        print("FAIL: ardour-vst3-scanner is not installed (Debian package ardour, see scripts/setup.sh)")
        return 1

    home = tempfile.mkdtemp(prefix="veltrane-vst3-scan-")
    try:
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   LD_LIBRARY_PATH=os.path.dirname(tool))
        try:
            run = subprocess.run([tool, "-f", "-v", bundle], env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            print("FAIL: the scanner took longer than %d s" % TIMEOUT_SECONDS)
            return 1
        output = run.stdout.decode("utf-8", "replace")
        if run.returncode != 0:
            print("FAIL: the scanner ended with status %d:\n%s" % (run.returncode, output))
            return 1

        caches = glob.glob(os.path.join(home, ".cache", "ardour*", "vst", "*.v3i"))
        if len(caches) != 1:
            print("FAIL: %d cache files written, 1 expected:\n%s" % (len(caches), output))
            return 1
        try:
            root = ElementTree.parse(caches[0]).getroot()
        except ElementTree.ParseError as error:
            print("FAIL: the cache file does not parse (%s)" % error)
            return 1

        infos = root.findall("VST3Info")
        if len(infos) != 1:
            print("FAIL: %d plug-ins found, 1 expected:\n%s" % (len(infos), output))
            return 1
        info = infos[0].attrib
        wrong = ["%s is %r, expected %r" % (key, info.get(key), value)
                 for key, value in EXPECTED.items() if info.get(key) != value]
        if wrong:
            print("FAIL: " + "; ".join(wrong) + "\n" + output)
            return 1
        print("ardour-vst3-scanner: %s by %s, %s, %s outputs, %s MIDI in, %s MIDI out"
              % (info["name"], info["vendor"], info["category"], info["n_outputs"],
                 info["n_midi_inputs"], info["n_midi_outputs"]))
        return 0
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
