#!/usr/bin/python3
"""Runs the LV2 bundle in jalv on a JACK server of its own (dummy driver), records its audio
through libjack with no input at all, and checks that the world plays: the output is not
silent, its level is sane, and no sample is clipped or non-finite. Then jalv's own console
command "set" changes the "volume" and "fx" parameters (the plug-in's control ports) while it
plays, and each change must show in the recording; a preset of the plug-in's own state
(jalv's "preset" command, lilv's state restore, written here with the parameter tree the
processor saves) must change it too. jalv must list every parameter under its symbol with
its default at the start and with the value it was set to at the end ("chord density" and
"quality" are set as well; they do not change the sound at once).

usage: jalv_world.py <veltrane.lv2> <plug-in URI>

The server, the clean-up and the watchdog are jalv_midi.py's.
"""

import array
import ctypes
import math
import os
import re
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jalv_midi import Failure, JackControl, main_on_own_server, start_server, RATE, WAIT_SECONDS  # noqa: E402

TOTAL_SECONDS = 170      # the watchdog's limit for the whole run
RECORD_SECONDS = 60      # room in the recording buffer

START_SECONDS = 1.5      # the world's first moments are left out
BASE_SECONDS = 3.0
LEVEL_SETTLE = 0.5       # the output gain glides in 20 ms
LEVEL_SECONDS = 2.0
FX_SETTLE = 2.5          # the space smooths over 0.25 s, its reverbs ring for seconds
FX_SECONDS = 3.0

QUIET_DB = -30.0         # "volume" for the quiet part: at least QUIET_DROP_DB below the loud parts
QUIET_DROP_DB = 15.0

SILENT_DBFS = -70.0      # the world's output must be louder than this
LOUD_DBFS = -3.0         # and quieter than this
CLIP = 0.999             # the output stage clamps to +-1; a sample this high counts as clipped
FX_CHANGE_DB = 3.0       # the side-to-mid ratio must move at least this much between fx 0 and 100


class Recorder:
    """A JACK client with two audio inputs that keeps everything it hears, from its own
    process callback, in one buffer made before activation."""

    AUDIO_TYPE = b"32 bit float mono audio"
    PORT_IS_INPUT = 0x1

    def __init__(self, lib):
        self.lib = lib
        lib.jack_port_register.restype = ctypes.c_void_p
        lib.jack_port_register.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p,
                                           ctypes.c_ulong, ctypes.c_ulong]
        lib.jack_port_get_buffer.restype = ctypes.c_void_p
        lib.jack_port_get_buffer.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
        lib.jack_set_process_callback.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
        lib.jack_activate.argtypes = [ctypes.c_void_p]
        lib.jack_deactivate.argtypes = [ctypes.c_void_p]
        self.capacity = RECORD_SECONDS * RATE
        self.channels = [(ctypes.c_float * self.capacity)() for _ in range(2)]
        self.frames = 0
        self.client = None
        self.ports = []
        self.callback = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_uint32, ctypes.c_void_p)(self.process)

    def process(self, nframes, _arg):
        n = min(nframes, self.capacity - self.frames)
        if n > 0:
            for port, channel in zip(self.ports, self.channels):
                source = self.lib.jack_port_get_buffer(port, nframes)
                ctypes.memmove(ctypes.addressof(channel) + 4 * self.frames, source, 4 * n)
            self.frames += n
        return 0

    def open(self, server, name):
        self.name = name
        status = ctypes.c_int(0)
        self.client = self.lib.jack_client_open(name.encode(), JackControl.NO_START_SERVER | JackControl.SERVER_NAME,
                                                ctypes.byref(status), server.encode())
        if not self.client:
            raise Failure("the recorder could not join the server (status %d)" % status.value)
        for side in ("left", "right"):
            port = self.lib.jack_port_register(self.client, side.encode(), self.AUDIO_TYPE, self.PORT_IS_INPUT, 0)
            if not port:
                raise Failure("the recorder could not register its %s port" % side)
            self.ports.append(port)
        self.lib.jack_set_process_callback(self.client, ctypes.cast(self.callback, ctypes.c_void_p), None)
        if self.lib.jack_activate(self.client) != 0:
            raise Failure("the recorder could not be activated")

    def close(self):
        if self.client:
            self.lib.jack_deactivate(self.client)
            self.lib.jack_client_close(self.client)
            self.client = None

    def mark(self):
        return self.frames

    def wait_until(self, frame, watched):
        """Waits until the recording has reached frame (the server's clock, not the wall's)."""
        deadline = time.monotonic() + WAIT_SECONDS + (frame - self.frames) / RATE
        while self.frames < frame:
            for proc in watched:
                if proc.poll() is not None:
                    raise Failure("%s ended (status %s) while recording" % (proc.log_name, proc.returncode))
            if time.monotonic() > deadline:
                raise Failure("the recording stalled at %d frames of %d" % (self.frames, frame))
            time.sleep(0.02)

    def span(self, start, seconds):
        end = min(start + int(seconds * RATE), self.frames)
        return [array.array("f", bytes(memoryview(ch).cast("B")[4 * start:4 * end])) for ch in self.channels]


class Measure:
    """Level and shape of a stretch of stereo audio."""

    def __init__(self, name, left, right):
        self.name = name
        self.frames = len(left)
        self.nonfinite = sum(1 for v in left if not math.isfinite(v)) + sum(1 for v in right if not math.isfinite(v))
        self.clipped = sum(1 for v in left if math.isfinite(v) and abs(v) >= CLIP) \
            + sum(1 for v in right if math.isfinite(v) and abs(v) >= CLIP)
        finite = [(l, r) for l, r in zip(left, right) if math.isfinite(l) and math.isfinite(r)]
        self.peak = max((max(abs(l), abs(r)) for l, r in finite), default=0.0)
        energy = sum(l * l + r * r for l, r in finite)
        mid = sum((l + r) * (l + r) for l, r in finite)
        side = sum((l - r) * (l - r) for l, r in finite)
        self.rms_db = 10.0 * math.log10(max(energy / max(2 * len(finite), 1), 1e-30))
        self.side_db = 10.0 * math.log10(max(side, 1e-30) / max(mid, 1e-30))

    def __str__(self):
        return "%-10s rms %6.1f dBFS, peak %.3f, side/mid %6.1f dB" % (self.name, self.rms_db, self.peak, self.side_db)


def check_sane(m, audible=True):
    if m.frames < 0.9 * RATE:
        raise Failure("%s: only %d frames recorded" % (m.name, m.frames))
    if m.nonfinite:
        raise Failure("%s: %d non-finite samples" % (m.name, m.nonfinite))
    if m.clipped:
        raise Failure("%s: %d clipped samples (peak %.4f)" % (m.name, m.clipped, m.peak))
    if audible and m.rms_db < SILENT_DBFS:
        raise Failure("%s: the world is silent (%.1f dBFS)" % (m.name, m.rms_db))
    if m.rms_db > LOUD_DBFS:
        raise Failure("%s: the world is too loud (%.1f dBFS)" % (m.name, m.rms_db))


def juce_base64(data):
    """JUCE's own base64 (MemoryBlock::toBase64Encoding): the byte count, a dot, then six bits
    at a time from the lowest bit up, in its own alphabet."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    value = int.from_bytes(data, "little")
    chars = ((len(data) * 8) + 5) // 6
    return "%d.%s" % (len(data), "".join(alphabet[(value >> (6 * i)) & 63] for i in range(chars)))


def plugin_state(volume, fx):
    """The host state the processor writes (copyXmlToBinary of its parameter tree)."""
    xml = ('<?xml version="1.0" encoding="UTF-8"?> <skerrows editorSize="784">'
           '<PARAM id="density" value="3.0"/><PARAM id="fx" value="%g"/>'
           '<PARAM id="quality" value="1.0"/><PARAM id="volume" value="%g"/></skerrows>' % (fx, volume))
    text = xml.encode() + b"\0"
    return struct.pack("<II", 0x21324356, len(text) - 1) + text


def write_presets(folder, uri, presets):
    """An LV2 bundle of presets that carry the plug-in's whole state; returns their URIs."""
    folder = os.path.join(folder, "lv2")
    bundle = os.path.join(folder, "veltrane-test-presets.lv2")
    os.makedirs(bundle)
    uris = {}
    lines = ["@prefix lv2: <http://lv2plug.in/ns/lv2core#> .",
             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .",
             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .",
             "@prefix state: <http://lv2plug.in/ns/ext/state#> .", ""]
    for name, (volume, fx) in presets.items():
        uris[name] = "urn:veltrane-test:" + name
        lines += ["<%s> a pset:Preset ;" % uris[name],
                  "    lv2:appliesTo <%s> ;" % uri,
                  "    rdfs:label \"%s\" ;" % name,
                  "    state:state [ <%s:StateString> \"%s\" ] ." % (uri, juce_base64(plugin_state(volume, fx))), ""]
    with open(os.path.join(bundle, "manifest.ttl"), "w") as f:
        f.write("\n".join(lines))
    return folder, uris


class Instance:
    """One jalv running the plug-in, its outputs connected to the recorder."""

    def __init__(self, procs, control, recorder, name, uri, home, extra_args, watched):
        os.makedirs(home)
        procs.env["HOME"] = home      # each instance its own world folder and world lock
        self.recorder = recorder
        self.procs = procs
        self.jalv = procs.start(name, ["jalv", "-x", "-n", name] + extra_args + [uri], stdin=subprocess.PIPE)
        self.watched = watched + [self.jalv]
        outputs = [name + ":audio_out_1", name + ":audio_out_2"]
        control.wait_for_ports(outputs, self.watched)
        for source, side in zip(outputs, ("left", "right")):
            control.connect(source, recorder.name + ":" + side)
        self.start = recorder.mark()

    def command(self, text):
        try:
            self.jalv.stdin.write((text + "\n").encode())
            self.jalv.stdin.flush()
        except OSError as error:
            raise Failure("jalv does not take commands (%s)" % error)

    def record(self, name, seconds, settle=0.0, audible=True):
        """The next stretch after settle seconds; checked for sanity."""
        start = self.recorder.mark() + int(settle * RATE)
        self.recorder.wait_until(start + int(seconds * RATE), self.watched)
        m = Measure(name, *self.recorder.span(start, seconds))
        print(m, flush=True)
        check_sane(m, audible)
        return m

    def record_at(self, name, offset, seconds):
        """The stretch from offset seconds after the connection; checked for sanity."""
        start = self.start + int(offset * RATE)
        self.recorder.wait_until(start + int(seconds * RATE), self.watched)
        m = Measure(name, *self.recorder.span(start, seconds))
        print(m, flush=True)
        check_sane(m)
        return m

    def finish(self):
        self.jalv.stdin.close()
        try:
            self.jalv.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end at the end of its input" % self.jalv.log_name)
        if self.jalv.returncode != 0:
            raise Failure("%s ended with status %d" % (self.jalv.log_name, self.jalv.returncode))


def listed_controls(log):
    """The last value jalv printed for each control ("symbol = value" lines, prompts removed)."""
    values = {}
    for line in log.replace("> ", "\n").splitlines():
        match = re.match(r"^\s*([A-Za-z_][A-Za-z0-9_]*) = (-?[0-9.]+)\s*$", line)
        if match:
            values[match.group(1)] = float(match.group(2))
    return values


def first_listing(log):
    """The values of jalv's first "controls" answer: the lines before the first prompt."""
    return listed_controls(log.split("> ", 1)[0])


def expect_controls(found, wanted, when):
    wrong = ["%s %s (expected %g)" % (name, found.get(name, "missing"), value)
             for name, value in sorted(wanted.items()) if found.get(name) != value]
    if wrong:
        raise Failure("jalv lists the parameters %s as: %s" % (when, ", ".join(wrong)))


def quieter(quiet, louder, what):
    if quiet.rms_db > min(m.rms_db for m in louder) - QUIET_DROP_DB:
        raise Failure("%s did not lower the output by %g dB: %s, against %s"
                      % (what, QUIET_DROP_DB, quiet, "; ".join(map(str, louder))))
    return min(m.rms_db for m in louder) - quiet.rms_db


def wider(wet, dry, what):
    if wet.side_db < max(m.side_db for m in dry) + FX_CHANGE_DB:
        raise Failure("%s did not widen the output by %g dB: %s, against %s"
                      % (what, FX_CHANGE_DB, wet, "; ".join(map(str, dry))))
    return wet.side_db - max(m.side_db for m in dry)


def run(uri, procs, control, clients, token, folder):
    (recorder,) = clients
    names = {role: "vt_%s_%s" % (role, token) for role in ("inst", "rec", "control")}
    preset_folder, presets = write_presets(folder, uri, {"quiet": (QUIET_DB, 35), "loud": (0, 35),
                                                         "dry": (0, 0), "wet": (0, 100)})
    procs.env["LV2_PATH"] += os.pathsep + preset_folder

    jackd, server = start_server(procs, control, names["control"])
    procs.env["JACK_DEFAULT_SERVER"] = server
    recorder.open(server, names["rec"])

    # The world alone, then the two parameters changed by the host while it plays.
    first = Instance(procs, control, recorder, names["inst"], uri, os.path.join(folder, "home1"), [], [jackd])
    first.record("start", START_SECONDS)
    base = first.record_at("base", START_SECONDS, BASE_SECONDS)
    first.command("set volume %g" % QUIET_DB)
    quiet = first.record("quiet", LEVEL_SECONDS, LEVEL_SETTLE, audible=False)
    first.command("set volume 0")
    loud = first.record("loud", LEVEL_SECONDS, LEVEL_SETTLE)
    first.command("set fx 0")
    dry = first.record("fx 0", FX_SECONDS, FX_SETTLE)
    first.command("set fx 100")
    wet = first.record("fx 100", FX_SECONDS, FX_SETTLE)
    first.command("preset " + presets["dry"])
    dry2 = first.record("fx 0 by preset", FX_SECONDS, FX_SETTLE)
    first.command("preset " + presets["quiet"])
    quiet2 = first.record("quiet by preset", LEVEL_SECONDS, LEVEL_SETTLE, audible=False)
    first.command("set density 6")
    first.command("set quality 0")
    first.command("controls")
    first.finish()
    level_drop = quieter(quiet, [base, loud], "\"volume\" at %g dB" % QUIET_DB)
    quieter(quiet2, [loud, dry2], "a preset with \"volume\" at %g dB" % QUIET_DB)
    widening = wider(wet, [dry, dry2], "\"fx\" at 100")

    log = procs.log(first.jalv)
    expect_controls(first_listing(log), {"density": 3, "fx": 35, "quality": 1, "volume": 0}, "at the start")
    # The presets change the plug-in's state, not jalv's ports.
    expect_controls(listed_controls(log), {"density": 6, "fx": 100, "quality": 0, "volume": 0}, "at the end")

    recorder.close()
    print("jalv: the world plays; \"volume\" at %g dB lowers it by %.1f dB; \"fx\" at 100 widens it by %.1f dB over 0"
          % (QUIET_DB, level_drop, widening))


if __name__ == "__main__":
    sys.exit(main_on_own_server(__doc__, "veltrane-jalv-world-", TOTAL_SECONDS, run,
                                make_clients=lambda control: [Recorder(control.lib)]))
