#!/usr/bin/python3
"""Runs the LV2 bundle in jalv on a private JACK server (dummy driver), plays a looping
sequence of overlapping host notes into it with jack_midiseq and checks, with jack_midi_dump
on both sides, that every host note comes back on MIDI channel 6 with its note-off.

usage: jalv_midi.py <veltrane.lv2> <plug-in URI>

Every process started here is stopped again, also when a check fails or this script is
killed: the children get SIGTERM when their parent dies.
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

RATE = 48000
PERIOD = 512
WAIT_SECONDS = 30        # for the server, ports and exits on a loaded machine
PLAY_SECONDS = 3.0

# A 0.4 s loop: 60 and 64 overlap, 67 stands alone; all events lie 2400 samples apart, so no
# two fall into one period.
LOOP = 19200
NOTES = [(0, 60, 7200), (2400, 64, 7200), (12000, 67, 2400)]
MIN_EVENTS = 6 * 3       # three whole loops must come back

LAYER_CHANNEL = 6        # 0-based: "your playing"

libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


class Failure(Exception):
    pass


class Processes:
    """Background processes with their logs; stop_all ends each of them by its own pid."""

    def __init__(self, folder, env):
        self.folder, self.env = folder, env
        self.running = []

    def start(self, name, args, stdin=subprocess.DEVNULL):
        parent = os.getpid()

        def tie_to_parent():
            libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
            if os.getppid() != parent:
                os._exit(1)

        log = open(os.path.join(self.folder, name + ".log"), "wb")
        proc = subprocess.Popen(args, stdin=stdin, stdout=log, stderr=subprocess.STDOUT,
                                env=self.env, preexec_fn=tie_to_parent)
        proc.log_name = name
        self.running.append(proc)
        return proc

    def log(self, proc):
        with open(os.path.join(self.folder, proc.log_name + ".log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    @staticmethod
    def stop(proc, sig=signal.SIGTERM, grace=10.0):
        """Asks proc to end with sig, kills it after grace seconds; returns True if it obeyed."""
        if proc.poll() is not None:
            return True
        try:
            proc.send_signal(sig)
            proc.wait(timeout=grace)
            return True
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            return False

    def stop_all(self):
        # A second termination signal must not cut the clean-up short.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        # Clients first, the server last.
        for proc in reversed(self.running):
            if proc.stdin:
                try:
                    proc.stdin.close()
                except OSError:
                    pass
            self.stop(proc)


def jack(env, *args):
    result = subprocess.run(list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, timeout=WAIT_SECONDS + 15)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def wait_for_ports(env, ports, watched):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        _, listing = jack(env, "jack_lsp")
        present = set(listing.split())
        missing = [p for p in ports if p not in present]
        if not missing:
            return
        for proc in watched:
            if proc.poll() is not None:
                raise Failure("%s ended (status %s) before its ports appeared" % (proc.log_name, proc.returncode))
        if time.monotonic() > deadline:
            raise Failure("ports missing after %d s: %s" % (WAIT_SECONDS, ", ".join(missing)))
        time.sleep(0.1)


def connect(env, source, destination):
    status, text = jack(env, "jack_connect", source, destination)
    if status != 0:
        raise Failure("jack_connect %s %s: %s" % (source, destination, text.strip()))


def read_dump(text):
    """jack_midi_dump lines ("  480: 96 40 40 note on ...") as lists of bytes."""
    messages = []
    for line in text.splitlines():
        m = re.match(r"^\s*\d+:((?:\s[0-9a-fA-F]{2})+)", line)
        if m:
            messages.append([int(b, 16) for b in m.group(1).split()])
    return messages


def note_event(message):
    """("on", note) or ("off", note) for a note message, else None."""
    if len(message) < 3:
        return None
    kind = message[0] & 0xF0
    if kind == 0x90 and message[2] > 0:
        return ("on", message[1])
    if kind == 0x80 or kind == 0x90:
        return ("off", message[1])
    return None


def expected_echo(sent):
    """What the plug-in sends back for host notes: a note-on for each press, a note-off for
    each release of a held key; a release of a key that is not held gives nothing."""
    held, echo = set(), []
    for kind, note in sent:
        if kind == "on":
            if note in held:
                echo.append(("off", note))
            held.add(note)
            echo.append(("on", note))
        elif note in held:
            held.discard(note)
            echo.append(("off", note))
    return echo


def check_echo(sent, received):
    """The plug-in saw the sequence from some point on (its input was connected a little
    after the reference dump's): some tail of what was sent must come back exactly."""
    if len(received) < MIN_EVENTS:
        raise Failure("only %d note events came back on channel 6 (%s), at least %d expected"
                      % (len(received), received, MIN_EVENTS))
    for start in range(len(sent) + 1):
        if expected_echo(sent[start:]) == received:
            return
    raise Failure("channel 6 does not echo the host notes:\n  sent     %s\n  received %s" % (sent, received))


def run(bundle, uri, folder):
    server = "veltrane-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
    home = os.path.join(folder, "home")
    os.mkdir(home)
    env = dict(os.environ, JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1",
               LV2_PATH=os.path.dirname(bundle), HOME=home)
    procs = Processes(folder, env)
    try:
        jackd = procs.start("jackd", ["jackd", "-n", server, "--no-realtime",
                                      "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)])
        status, text = jack(env, "jack_wait", "-w", "-t", str(WAIT_SECONDS))
        if status != 0 or jackd.poll() is not None:
            raise Failure("the JACK server %s did not start: %s" % (server, text.strip()))

        # jalv runs until its standard input ends.
        jalv = procs.start("jalv", ["jalv", "-x", "-n", "inst", uri], stdin=subprocess.PIPE)
        # JUCE names the LV2 MIDI ports by their symbols "in" and "out".
        wait_for_ports(env, ["inst:in", "inst:out", "inst:audio_out_1", "inst:audio_out_2"], [jackd, jalv])

        out_dump = procs.start("out_dump", ["jack_midi_dump", "out_dump"])
        in_dump = procs.start("in_dump", ["jack_midi_dump", "in_dump"])
        wait_for_ports(env, ["out_dump:input", "in_dump:input"], [jackd, jalv, out_dump, in_dump])
        connect(env, "inst:out", "out_dump:input")

        seq_args = ["jack_midiseq", "seq", str(LOOP)]
        for start, note, length in NOTES:
            seq_args += [str(start), str(note), str(length)]
        seq = procs.start("seq", seq_args)
        wait_for_ports(env, ["seq:out"], [jackd, jalv, seq])
        connect(env, "seq:out", "in_dump:input")
        connect(env, "seq:out", "inst:in")

        time.sleep(PLAY_SECONDS)
        for proc in (jackd, jalv, out_dump, in_dump, seq):
            if proc.poll() is not None:
                raise Failure("%s ended early (status %s)" % (proc.log_name, proc.returncode))

        # Closing the sequencer drops both of its connections between two periods, so the
        # reference and the plug-in saw the same last event.
        if not procs.stop(seq):
            raise Failure("jack_midiseq did not end on SIGTERM")
        time.sleep(0.5)
        for dump in (out_dump, in_dump):
            if not procs.stop(dump, signal.SIGINT):
                raise Failure("%s did not end on SIGINT" % dump.log_name)

        jalv.stdin.close()
        try:
            jalv.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("jalv did not end at the end of its input")
        if jalv.returncode != 0:
            raise Failure("jalv ended with status %d" % jalv.returncode)

        sent = [e for e in map(note_event, read_dump(procs.log(in_dump))) if e]
        layer = []
        for message in read_dump(procs.log(out_dump)):
            if (message[0] & 0x0F) == LAYER_CHANNEL and message[0] < 0xF0:
                layer.append(note_event(message) or ("other", tuple(message)))
        check_echo(sent, layer)
        offs = sum(1 for kind, _ in layer if kind == "off")
        print("jalv: %d host note events sent, %d came back on channel 6 (%d note-offs)"
              % (len(sent), len(layer), offs))
    except Failure:
        for proc in procs.running:
            print("---- %s log ----\n%s" % (proc.log_name, procs.log(proc)[-4000:]))
        raise
    finally:
        procs.stop_all()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    bundle = os.path.realpath(sys.argv[1])
    if not os.path.isfile(os.path.join(bundle, "manifest.ttl")):
        print("FAIL: no LV2 bundle at " + bundle)
        return 1

    # A termination signal unwinds through the clean-up like a failure does.
    def on_signal(number, _frame):
        raise Failure("stopped by signal %d" % number)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, on_signal)

    folder = tempfile.mkdtemp(prefix="veltrane-jalv-")
    try:
        run(bundle, sys.argv[2], folder)
        return 0
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    except subprocess.TimeoutExpired as timeout:
        print("FAIL: %s took longer than %s s" % (" ".join(timeout.cmd), timeout.timeout))
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
