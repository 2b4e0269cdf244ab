"""Runs ardour_session.lua in Debian's headless DAW session tool (ardour7-lua, dummy backend)
many times over, some side by side, each with a HOME of its own, and checks every run: it ends
cleanly after all its steps, and its export is a float WAV of the whole range that is finite,
within +-1, not silent and without a pattern that repeats with the host's block. The host
must show every parameter at its default when the plug-in is inserted and, after the session
is reopened in a new process, at the value it was set to. In LV2 the sessions alternate
between two settings of all four parameters, and the exports must show the level and fx
settings: the sessions at -30 dB at least 15 dB quieter, those at fx 100 at least 3 dB wider
(side against mid) than those at fx 0 ("quality" drives only the picture, "chord density"
the world's chord zones).

    ardour_session.py VST3 <veltrane.vst3>
    ardour_session.py LV2 <veltrane.lv2> <plug-in URI>

Each stage runs under gdb, so that a crash comes with the stack of the thread that crashed.
Two crashes are faults of this session tool itself, seen as often with a Debian instrument (mda
EPiano) in the plug-in's place: malloc finding the heap corrupt during the export (in the
export's own objects as they are freed: port channels, encoders, graph, profile manager), and a
track's port registered twice. A stage that ends in one of those is run again (at most four
times); every other crash, a hang, a sanitizer report or a bad export fails the test at once.
The plug-in's own memory safety with long blocks and bad states is the hostile-host test's.

Environment: VELTRANE_SESSION_RUNS (20), VELTRANE_SESSION_PARALLEL (5).
"""

import glob
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

RATE = 48000
SECONDS = 8
HOST_BLOCK = 1024
RUN_TIMEOUT = 240
TOOL = "ardour7-lua"
# What the session tool's own faults look like in the output of a crashed stage.
HOST_FAULTS = ("register_port: Port already exists",)
HEAP_CHECKS = ("malloc_printerr", "_int_free", "_int_malloc")
ATTEMPTS = 5
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ardour_session.lua")
PRESET_ID = "7c1e5a30-0b7d-4c55-9d1e-5e55a0f10a01"
FORMAT_ID = "7c1e5a30-0b7d-4c55-9d1e-5e55a0f10a02"
# The parameters by label, as the host holds them: normalised in VST3, plain values in LV2.
VST3_DEFAULTS = {"chord density": 3 / 7, "fx": 0.35, "quality": 1.0, "level": (36 / 42) ** 1.6}
VST3_SETTINGS = [{"chord density": 0.714, "fx": 0.72, "level": 0.6}]
LV2_DEFAULTS = {"chord density": 3.0, "fx": 35.0, "quality": 1.0, "level": 0.0}
LV2_SETTINGS = [{"chord density": 5.0, "fx": 100.0, "quality": 0.0, "level": -30.0},
                {"chord density": 1.0, "fx": 0.0, "quality": 1.0, "level": 0.0}]
# How far a value read back may lie from the one set (VST3 snaps a choice to its step).
VALUE_TOLERANCE = 1e-3
QUIET_DROP_DB = 15.0
FX_WIDENING_DB = 3.0

EXPORT_FORMAT = """<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="float wav" id="%s" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
""" % FORMAT_ID

EXPORT_PRESET = """<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="%s" name="float wav">
  <ExportFormat id="%s"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
""" % (PRESET_ID, FORMAT_ID)


def read_float_wav(path):
    """The frames of a 32-bit float WAV as an (n, channels) array."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE and len(body) >= 26:
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif chunk == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError("no format or data chunk")
    tag, channels, rate, _, _, bits = fmt
    if tag != 3 or bits != 32:
        raise ValueError("not 32-bit float (format %d, %d bits)" % (tag, bits))
    frame = 4 * channels
    return rate, np.frombuffer(samples[:len(samples) // frame * frame], dtype="<f4").reshape(-1, channels)


def block_pattern(x):
    """A block size and phase where the signal jumps far more often than elsewhere, or None.
    The measure is the second difference; a few samples written wrongly at the same place of
    every host block stand far above its mean there."""
    d = np.abs(x[2:] - 2.0 * x[1:-1] + x[:-2])
    overall = float(np.mean(d)) + 1e-9
    for block in (64, 128, 256, 512, 1024, 2048, 4096, 8192):
        blocks = len(d) // block
        if blocks < 8:
            continue
        shaped = d[:blocks * block].reshape(blocks, block)
        # d[j] is centred on sample j + 1, so a wrong first sample of a block shows in the
        # last two columns and the first one.
        for phase in list(range(4)) + list(range(block - 4, block)):
            column = shaped[:, phase]
            if float(np.median(column)) > 8.0 * overall and float(np.median(column)) > 1e-4:
                return block, (phase + 1) % block
    return None


def export_measures(path):
    """(rms in dBFS, side against mid in dB) of an exported file."""
    x = read_float_wav(path)[1].astype(np.float64)
    rms = 10.0 * np.log10(max(float(np.mean(x ** 2)), 1e-30))
    mid, side = x[:, 0] + x[:, 1], x[:, 0] - x[:, 1]
    return rms, 10.0 * np.log10(max(float(np.sum(side ** 2)), 1e-30) / max(float(np.sum(mid ** 2)), 1e-30))


def host_values(text, tag):
    """The parameter values a stage printed under tag ("INITIAL", "SET", "GOT"), by label."""
    values = {}
    for line in text.splitlines():
        if line.startswith(tag + " "):
            label, value = line[len(tag) + 1:].rsplit(" ", 1)
            values[label] = float(value)
    return values


def compare_values(what, found, wanted):
    """What differs between the values the host shows and the wanted ones, or None."""
    wrong = ["%s %s (expected %g)" % (label, found.get(label, "missing"), value)
             for label, value in sorted(wanted.items())
             if label not in found or abs(found[label] - value) > VALUE_TOLERANCE]
    return "%s: %s" % (what, ", ".join(wrong)) if wrong else None


def check_export(path):
    """What is wrong with an exported file, or None."""
    try:
        rate, frames = read_float_wav(path)
    except (OSError, ValueError) as error:
        return "export unreadable: %s" % error
    if rate != RATE or frames.shape[1] != 2:
        return "export is %d Hz, %d channels" % (rate, frames.shape[1])
    if abs(frames.shape[0] - SECONDS * RATE) > HOST_BLOCK:
        return "export has %d frames, expected %d" % (frames.shape[0], SECONDS * RATE)
    x = frames.astype(np.float64)
    if not np.isfinite(x).all():
        bad = np.argwhere(~np.isfinite(x))[:5].tolist()
        return "non-finite samples at (frame, channel) %s" % bad
    peak = float(np.max(np.abs(x)))
    if peak > 1.0:
        bad = np.argwhere(np.abs(x) > 1.0)[:5].tolist()
        return "samples beyond +-1 (peak %g) at (frame, channel) %s" % (peak, bad)
    for channel in range(2):
        if float(np.sqrt(np.mean(x[:, channel] ** 2))) < 1e-4:
            return "channel %d is silent" % channel
        pattern = block_pattern(x[:, channel])
        if pattern is not None:
            return "channel %d jumps at sample %d of every %d-sample block" % (channel, pattern[1], pattern[0])
    return None


def prepare_home(home, vst3, bundle):
    export_dir = os.path.join(home, ".config", "ardour7", "export")
    os.makedirs(export_dir)
    with open(os.path.join(export_dir, "float wav.format"), "w") as f:
        f.write(EXPORT_FORMAT)
    with open(os.path.join(export_dir, "float wav.preset"), "w") as f:
        f.write(EXPORT_PRESET)
    if not vst3:
        return None
    # The session tool finds VST3 plug-ins only through the cache its scanner writes.
    os.makedirs(os.path.join(home, ".vst3"))
    link = os.path.join(home, ".vst3", "veltrane.vst3")
    os.symlink(bundle, link)
    scanners = sorted(glob.glob("/usr/lib/ardour*/ardour-vst3-scanner"))
    if not scanners:
        return "ardour-vst3-scanner is not installed"
    env = dict(os.environ, HOME=home, LD_LIBRARY_PATH=os.path.dirname(scanners[-1]))
    scan = subprocess.run([scanners[-1], "-f", link], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    if scan.returncode != 0:
        return "the VST3 scan failed: %s" % scan.stdout.decode(errors="replace")[-2000:]
    return None


def tool_command():
    """The session tool's binary and environment, as its wrapper script sets them."""
    env, binary = {}, None
    with open(shutil.which(TOOL)) as f:
        for line in f:
            line = line.strip()
            if line.startswith("export ") and "=" in line:
                name, value = line[7:].split("=", 1)
                env[name] = value.split("${")[0].rstrip(":")
            elif line.startswith("exec "):
                binary = line.split()[1]
    return binary, env


def run_stage(env, work):
    """One stage under gdb: (exit status or None for a hang, output)."""
    binary, tool_env = tool_command()
    command = ["gdb", "-q", "-nx", "-batch", "-ex", "set pagination off", "-ex", "set print thread-events off",
               "-ex", "run", "-ex", "bt 40", "--args", binary, SCRIPT]
    process = subprocess.Popen(command, env=dict(env, **tool_env), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        return None, output.decode(errors="replace")
    text = output.decode(errors="replace")
    if "received signal SIG" in text:
        return -1, text
    if "exited normally]" in text:
        return 0, text
    code = re.search(r"exited with code (\d+)\]", text)
    return (int(code.group(1), 8) if code else -1), text


def settings_for(vst3, index):
    settings = VST3_SETTINGS if vst3 else LV2_SETTINGS
    return settings[index % len(settings)]


def run_session(index, vst3, bundle, plugin_id, root):
    """One session; returns (index, failure or None, stages run again after a host fault,
    the export's measures or None)."""
    work = os.path.join(root, "run-%02d" % index)
    home = os.path.join(work, "home")
    os.makedirs(home)
    problem = prepare_home(home, vst3, bundle)
    if problem:
        return index, problem, 0, None
    settings = settings_for(vst3, index)

    session = os.path.join(work, "session")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               VELTRANE_SESSION_DIR=session, VELTRANE_FORMAT="VST3" if vst3 else "LV2",
               VELTRANE_PLUGIN=plugin_id, VELTRANE_SECONDS=str(SECONDS),
               VELTRANE_EXPORT_PRESET=PRESET_ID, VELTRANE_BLOCK=str(HOST_BLOCK),
               VELTRANE_SET=",".join("%s=%r" % item for item in sorted(settings.items())))
    if not vst3:
        env["LV2_PATH"] = os.path.dirname(bundle)
    host_faults = 0
    texts = {}
    for stage, last_step in (("make", "closed"), ("reopen", "done")):
        env["VELTRANE_STAGE"] = stage
        for attempt in range(ATTEMPTS):
            if stage == "make":
                shutil.rmtree(session, ignore_errors=True)
            status, text = run_stage(env, work)
            steps = [line[5:] for line in text.splitlines() if line.startswith("STEP ")]
            last = steps[-1] if steps else "nothing"
            if status == 0 and last == last_step and "Sanitizer" not in text:
                texts[stage] = text
                break
            if status is None:
                return index, "%s: hung after step \"%s\":\n%s" % (stage, last, text[-3000:]), host_faults, None
            host_fault = any(fault in text for fault in HOST_FAULTS) or (
                last == "saved" and status == -1 and any(check in text for check in HEAP_CHECKS))
            if status != 0 and host_fault and attempt + 1 < ATTEMPTS:
                host_faults += 1
                continue
            return index, "%s: ended with status %d after step \"%s\":\n%s" % (
                stage, status, last, text[-4000:]), host_faults, None

    values = [("shown at insertion", host_values(texts["make"], "INITIAL"), VST3_DEFAULTS if vst3 else LV2_DEFAULTS),
              ("set", host_values(texts["make"], "SET"), settings),
              ("shown after reopening", host_values(texts["reopen"], "GOT"), settings)]
    for what, found, wanted in values:
        problem = compare_values(what, found, wanted)
        if problem:
            return index, problem, host_faults, None

    exports = glob.glob(os.path.join(session, "export", "*.wav"))
    if len(exports) != 1:
        return index, "%d exported files" % len(exports), host_faults, None
    problem = check_export(exports[0])
    return index, problem, host_faults, None if problem else export_measures(exports[0])


def check_settings_heard(measures):
    """In LV2, what the exports of the two settings fail to show, as a list of problems."""
    def of(key, value):
        found = [m for i, m in measures.items() if LV2_SETTINGS[i % len(LV2_SETTINGS)][key] == value]
        return float(np.median([m[0] for m in found])), float(np.median([m[1] for m in found]))
    problems = []
    quiet, loud = of("level", -30.0)[0], of("level", 0.0)[0]
    print("level -30 dB: median %.1f dBFS; 0 dB: %.1f dBFS" % (quiet, loud))
    if quiet > loud - QUIET_DROP_DB:
        problems.append("level -30 dB is only %.1f dB quieter than 0 dB" % (loud - quiet))
    wet, dry = of("fx", 100.0)[1], of("fx", 0.0)[1]
    print("fx 100: median side/mid %.1f dB; fx 0: %.1f dB" % (wet, dry))
    if wet < dry + FX_WIDENING_DB:
        problems.append("fx 100 is only %.1f dB wider than fx 0" % (wet - dry))
    return problems


def main():
    args = sys.argv[1:]
    if not ((len(args) == 2 and args[0] == "VST3") or (len(args) == 3 and args[0] == "LV2")):
        print(__doc__, file=sys.stderr)
        return 2
    for program, package in ((TOOL, "ardour"), ("gdb", "gdb")):
        if shutil.which(program) is None:
            print("FAIL: %s is not installed (Debian package %s, see scripts/setup.sh)" % (program, package))
            return 1
    vst3 = args[0] == "VST3"
    bundle = os.path.realpath(args[1])
    plugin_id = "veltrane" if vst3 else args[2]
    runs = int(os.environ.get("VELTRANE_SESSION_RUNS", "20"))
    parallel = int(os.environ.get("VELTRANE_SESSION_PARALLEL", "5"))

    root = tempfile.mkdtemp(prefix="veltrane-session-")
    started = time.monotonic()
    failures = []
    retried = 0
    measures = {}
    try:
        with ThreadPoolExecutor(max_workers=parallel) as pool:
            for index, failure, host_faults, measured in pool.map(
                    lambda i: run_session(i, vst3, bundle, plugin_id, root), range(runs)):
                print("run %2d: %s%s%s" % (index, "ok" if failure is None else "FAIL",
                                           " (%d host faults run again)" % host_faults if host_faults else "",
                                           ", %.1f dBFS, side/mid %.1f dB" % measured if measured else ""))
                retried += host_faults
                if failure is not None:
                    failures.append("run %d: %s" % (index, failure))
                else:
                    measures[index] = measured
    finally:
        shutil.rmtree(root, ignore_errors=True)

    if not vst3 and not failures:
        failures += check_settings_heard(measures)

    for failure in failures:
        print("FAIL: " + failure)
    print("%s: %d sessions, %d failed, %d stages run again after a fault of the session tool, %.0f s"
          % (args[0], runs, len(failures), retried, time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
