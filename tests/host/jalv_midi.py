#!/usr/bin/python3
"""Runs the LV2 bundle in jalv on a JACK server of its own (dummy driver), plays a looping
sequence of overlapping host notes into it with jack_midiseq and checks, with jack_midi_dump
on both sides, that every host note comes back on MIDI channel 6 with its note-off.

usage: jalv_midi.py <veltrane.lv2> <plug-in URI>

Every process started here is stopped again when a check fails, when this script is
stopped by a signal, when its watchdog fires, and when this script dies.
"""

import ctypes
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import uuid

RATE = 48000
PERIOD = 512
WAIT_SECONDS = 30        # for the server, ports and exits on a loaded machine
PLAY_SECONDS = 3.0
# A period waits for every client (synchronous mode) up to this long: on a loaded machine a
# late client must not make the server run on and hand the plug-in a period's input twice.
CLIENT_TIMEOUT_MS = 4000
TOTAL_SECONDS = 150      # the watchdog's limit for the whole run

# JACK registers at most 8 servers per machine and frees the entry of a server that died
# without unregistering only when a server of the same name starts. So the server takes
# one of 8 fixed names, each guarded by a lock file that the server inherits: the name is
# in use exactly while the lock is held, and a dead server's entry is reclaimed by the
# next run that takes its name.
SERVER_SLOTS = 8
SHM = "/dev/shm"         # where JACK keeps its semaphores and sockets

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
    """Background processes with their logs; each is stopped by its own pid."""

    def __init__(self, folder, env):
        self.folder, self.env = folder, env
        self.running = []
        self.lock = threading.Lock()

    def start(self, name, args, stdin=subprocess.DEVNULL, pass_fds=(), death_signal=signal.SIGKILL):
        """Starts args in the background; the process gets death_signal when this script dies."""
        parent = os.getpid()

        def tie_to_parent():
            libc.prctl(PR_SET_PDEATHSIG, death_signal)
            if os.getppid() != parent:
                os._exit(1)

        with open(os.path.join(self.folder, name + ".log"), "wb") as log:
            proc = subprocess.Popen(args, stdin=stdin, stdout=log, stderr=subprocess.STDOUT,
                                    env=self.env, preexec_fn=tie_to_parent, pass_fds=pass_fds)
        proc.log_name = name
        proc.log_path = os.path.join(self.folder, name + ".log")
        with self.lock:
            self.running.append(proc)
        return proc

    def log(self, proc):
        with open(os.path.join(self.folder, proc.log_name + ".log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def print_logs(self):
        self.print_stacks()
        for proc in list(self.running):
            print("---- %s log ----\n%s" % (proc.log_name, self.log(proc)[-4000:]), flush=True)

    # The hosts whose threads are shown when a run fails while they still run.
    STACK_NAMES = ("juce", "jalv", "standalone")

    def print_stacks(self):
        """Every thread's stack of each host still running: where a host that stopped
        answering waits."""
        for proc in list(self.running):
            if proc.poll() is not None or not proc.log_name.startswith(self.STACK_NAMES):
                continue
            try:
                out = subprocess.run(["gdb", "-batch", "-nx", "-p", str(proc.pid), "-ex", "thread apply all bt 25"],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=90).stdout
            except (OSError, subprocess.SubprocessError) as e:
                out = str(e).encode()
            lines = [line for line in out.decode("utf-8", "replace").splitlines()
                     if line.startswith(("Thread ", "#"))]
            print("---- %s threads ----\n%s" % (proc.log_name, "\n".join(lines)), flush=True)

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

    def stop_all(self, grace=10.0):
        # Clients first, the server last.
        with self.lock:
            procs = list(reversed(self.running))
        for proc in procs:
            if proc.stdin:
                try:
                    proc.stdin.close()
                except OSError:
                    pass
            self.stop(proc, grace=grace)


class JackControl:
    """A client of this run's own on its server, through libjack itself: JACK's command-line
    tools (jack_lsp, jack_connect, jack_wait) open clients of one fixed name, and JACK keeps a
    client's socket under its name alone, so those collide between runs on other servers."""

    NO_START_SERVER, SERVER_NAME = 0x01, 0x04

    def __init__(self):
        self.lib = ctypes.CDLL("libjack.so.0")
        self.lib.jack_client_open.restype = ctypes.c_void_p
        self.lib.jack_get_ports.restype = ctypes.POINTER(ctypes.c_char_p)
        self.lib.jack_get_ports.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong]
        self.lib.jack_connect.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
        self.lib.jack_client_close.argtypes = [ctypes.c_void_p]
        self.lib.jack_free.argtypes = [ctypes.c_void_p]
        # Failed attempts while a server starts are expected; the last message explains a failure.
        self.messages = []
        self.on_message = ctypes.CFUNCTYPE(None, ctypes.c_char_p)(
            lambda text: self.messages.append(text.decode("utf-8", "replace")))
        self.lib.jack_set_error_function(self.on_message)
        self.lib.jack_set_info_function(self.on_message)
        self.client = None

    def open(self, server, name, jackd):
        """Connects to server once it is up; Failure when jackd ends first or takes too long."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            status = ctypes.c_int(0)
            self.client = self.lib.jack_client_open(name.encode(), self.NO_START_SERVER | self.SERVER_NAME,
                                                    ctypes.byref(status), server.encode())
            if self.client:
                return
            if jackd.poll() is not None:
                raise Failure("jackd ended (status %s)" % jackd.returncode)
            if time.monotonic() > deadline:
                raise Failure("the JACK server %s did not start in %d s: %s"
                              % (server, WAIT_SECONDS, self.messages[-1:] or "no message"))
            time.sleep(0.1)

    def close(self):
        if self.client:
            self.lib.jack_client_close(self.client)
            self.client = None

    def ports(self):
        found = self.lib.jack_get_ports(self.client, None, None, 0)
        names = set()
        if found:
            i = 0
            while found[i] is not None:
                names.add(found[i].decode("utf-8", "replace"))
                i += 1
            self.lib.jack_free(found)
        return names

    def wait_for_ports(self, ports, watched):
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            # A server busy with a crashed client answers slowly: look at the processes first.
            for proc in watched:
                if proc.poll() is not None:
                    raise Failure("%s ended (status %s) before its ports appeared" % (proc.log_name, proc.returncode))
            missing = [p for p in ports if p not in self.ports()]
            if not missing:
                return
            if time.monotonic() > deadline:
                raise Failure("ports missing after %d s: %s" % (WAIT_SECONDS, ", ".join(missing)))
            time.sleep(0.1)

    def connect(self, source, destination):
        # A client's ports appear before it is activated, and until then they cannot be connected.
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            status = self.lib.jack_connect(self.client, source.encode(), destination.encode())
            if status == 0:
                return
            if time.monotonic() > deadline:
                raise Failure("cannot connect %s to %s (%d): %s" % (source, destination, status, self.messages[-1:]))
            time.sleep(0.05)


def remove_leftovers(server):
    """Removes what killed runs left in /dev/shm: the semaphores and socket of a server of
    this name (only while holding the name's lock, when no such server runs) and the client
    sockets of runs whose script is gone (their names carry its pid)."""
    for name in os.listdir(SHM):
        stale = name.startswith("jack_sem.%d_%s_" % (os.getuid(), server)) or name.startswith("jack_%s_" % server)
        client = re.match(r"^jack_vt_[a-z]+_(\d+)_[0-9a-f]{8}_", name)
        if client and int(client.group(1)) != os.getpid():
            try:
                os.kill(int(client.group(1)), 0)
            except ProcessLookupError:
                stale = True
            except OSError:
                pass
        if stale:
            try:
                os.unlink(os.path.join(SHM, name))
            except OSError:
                pass


def start_server(procs, control, control_name):
    """Starts jackd under a free slot name; returns (process, server name)."""
    deadline = time.monotonic() + WAIT_SECONDS
    failures = []
    while True:
        for slot in range(SERVER_SLOTS):
            path = os.path.join(tempfile.gettempdir(), "veltrane-jack-slot-%d.lock" % slot)
            lock = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o666)
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                os.close(lock)
                continue
            server = "veltrane_host_%d" % slot
            remove_leftovers(server)
            try:
                # A server whose parent died may still unregister itself.
                jackd = procs.start("jackd", ["jackd", "-n", server, "--no-realtime", "--sync",
                                              "--timeout", str(CLIENT_TIMEOUT_MS),
                                              "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)],
                                    pass_fds=(lock,), death_signal=signal.SIGTERM)
            finally:
                os.close(lock)   # the server holds the lock from here on
            try:
                control.open(server, control_name, jackd)
                return jackd, server
            except Failure as failure:
                procs.stop(jackd)
                failures.append("%s: %s: %s" % (server, failure, procs.log(jackd).strip()[-400:]))
        if time.monotonic() > deadline:
            raise Failure("no JACK server could start:\n  " + "\n  ".join(failures[-SERVER_SLOTS:]))
        time.sleep(0.5)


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


def run(uri, procs, control, _clients, token, _folder):
    inst, out_name, in_name, seq_name, control_name = (
        "vt_%s_%s" % (role, token) for role in ("inst", "out", "in", "seq", "control"))

    jackd, server = start_server(procs, control, control_name)
    procs.env["JACK_DEFAULT_SERVER"] = server

    # jalv runs until its standard input ends.
    jalv = procs.start("jalv", ["jalv", "-x", "-n", inst, uri], stdin=subprocess.PIPE)
    # JUCE names the LV2 MIDI ports by their symbols "in" and "out".
    control.wait_for_ports([inst + p for p in (":in", ":out", ":audio_out_1", ":audio_out_2")], [jackd, jalv])

    out_dump = procs.start("out_dump", ["jack_midi_dump", out_name])
    in_dump = procs.start("in_dump", ["jack_midi_dump", in_name])
    control.wait_for_ports([out_name + ":input", in_name + ":input"], [jackd, jalv, out_dump, in_dump])
    control.connect(inst + ":out", out_name + ":input")

    seq_args = ["jack_midiseq", seq_name, str(LOOP)]
    for start, note, length in NOTES:
        seq_args += [str(start), str(note), str(length)]
    seq = procs.start("seq", seq_args)
    control.wait_for_ports([seq_name + ":out"], [jackd, jalv, seq])
    control.connect(seq_name + ":out", in_name + ":input")
    control.connect(seq_name + ":out", inst + ":in")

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


def main_on_own_server(doc, folder_prefix, total_seconds, run, make_clients=lambda control: ()):
    """The command line, run folder and environment, watchdog, signal handling and clean-up
    of a check on a JACK server of its own; returns the exit status.

    run(uri, procs, control, clients, token, folder) does the check and raises Failure. The
    clients, made by make_clients(control) before the run, live until the clean-up; they are
    closed (before the control client) only after a run that passed."""
    if len(sys.argv) != 3:
        print(doc, file=sys.stderr)
        return 2
    bundle = os.path.realpath(sys.argv[1])
    if not os.path.isfile(os.path.join(bundle, "manifest.ttl")):
        print("FAIL: no LV2 bundle at " + bundle)
        return 1

    folder = tempfile.mkdtemp(prefix=folder_prefix)
    home = os.path.join(folder, "home")
    os.mkdir(home)
    env = dict(os.environ, JACK_NO_START_SERVER="1", LV2_PATH=os.path.dirname(bundle), HOME=home)
    procs = Processes(folder, env)
    control = JackControl()
    clients = make_clients(control)

    # A libjack call can block for good when a server hangs, and a blocked call holds off
    # Python's signal handlers: the watchdog thread ends everything by itself then.
    def give_up():
        print("FAIL: the run took longer than %d s" % total_seconds, flush=True)
        procs.print_logs()
        procs.stop_all(grace=3.0)
        shutil.rmtree(folder, ignore_errors=True)
        os._exit(1)
    watchdog = threading.Timer(total_seconds, give_up)
    watchdog.daemon = True
    watchdog.start()

    # A termination signal unwinds through the clean-up like a failure does.
    def on_signal(number, _frame):
        raise Failure("stopped by signal %d" % number)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, on_signal)

    status = 1
    try:
        run(sys.argv[2], procs, control, clients, "%d_%s" % (os.getpid(), uuid.uuid4().hex[:8]), folder)
        status = 0
    except Failure as failure:
        print("FAIL: %s" % failure)
        procs.print_logs()
    except subprocess.TimeoutExpired as timeout:
        print("FAIL: %s took longer than %s s" % (" ".join(timeout.cmd), timeout.timeout))
        procs.print_logs()
    finally:
        # A second termination signal must not cut the clean-up short.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        # After a failure the server may hang on a crashed client: leave the clients to the
        # end of this process rather than wait for the server's answer.
        if status == 0:
            for client in clients:
                client.close()
            control.close()
        procs.stop_all()
        shutil.rmtree(folder, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main_on_own_server(__doc__, "veltrane-jalv-", TOTAL_SECONDS, run))
