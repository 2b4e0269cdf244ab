#!/usr/bin/python3
"""The editor in a real host on an X server of its own: screenshots of the world by day (on
land), at night (in flight) and under water in the light and the dark theme, and by day with
the map and each panel open (in the dark theme, in the Standalone and jalv in both), each
checked by a
pixel probe (a drawn picture has many colours, an open card shows its paper colour); one
contact sheet per host. With --gestures, a click sings, a hold walks and a double click takes
off, each checked by the hint it teaches in "hints.txt"; the walk also by the world the
plug-in saves as the host closes (jalv is closed with SIGTERM), and in the JUCE host and jalv
the sing by the bird's call and the walk by its footsteps among the MIDI the host receives (the
JUCE host's log, a jack_midi_dump on jalv's MIDI out). The gestures go on through the menus: a bird picked in the
mode menu and a world saved, another bird picked and the saved world opened again (each
checked by the header's mode text, the file on disk and the mode of the world saved at the
close), and the played MIDI exported from the export card (the file read back must hold notes).

usage: window_shots.py <shots folder> <shot_worlds> standalone <veltrane> [--gestures]
       window_shots.py <shots folder> <shot_worlds> juce <veltrane_host_editor> <veltrane.vst3> [--gestures]
       window_shots.py <shots folder> <shot_worlds> jalv <veltrane.lv2> <plug-in URI> [--gestures]

The scenes come from saved worlds the host loads as its autosave; the theme, the map and the
panels from clicks on the window. The JACK server, the processes and the clean-up are
jalv_midi.py's.
"""

import os
import re
import signal
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

import mido
from PIL import Image, ImageChops, ImageDraw, ImageGrab

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jalv_midi import (Failure, JackControl, Processes, main_on_own_server, note_event, read_dump,  # noqa: E402
                       start_server)

TOTAL_SECONDS = 420
PICTURE_SECONDS = 60          # the first frame: the world shader's first compile is ~12 s
DESIGN = 560.0                # the editor's design surface, scaled to the window
GAME = (12, 42, 536, 480)     # the play surface in design units
MIN_COLOURS = 8000            # distinct colours in the play surface of a drawn picture (over
                              # 20,000 in every scene and panel; "loading" on its paper ~1,100)

# Header and panel controls, in design units: (where to click, the card's area).
TITLE = (30, 22)
MAP = (311, 23)
MENU = (518, 23)
SIGNATURE = (490, 543)
REST = (380, 550)
MODE_MENU = (412, 23)         # the header's mode menu, and the box its label is drawn in
MODE_BOX = (387, 15, 50, 16)
MODE_ORDER = [1, 3, 5, 0, 2, 4, 6]   # the mode menu's items as bird indices, top to bottom
SAVE = (379, 220)             # the menu card's "save", "load" and "export midi"
LOAD = (442, 220)
EXPORT = (434, 196)
EXPORT_SAVE = (383, 389)      # the export card's "save file" and "close"
EXPORT_CLOSE = (177, 389)
PANELS = [
    # name, the clicks that open it, the click that closes it, the card's area and a part of
    # it clear of the menu's card
    ("map", [MAP], (487, 465), (20, 84, 520, 396), (60, 88, 400, 20)),
    ("menu", [MENU], MENU, (342, 48, 200, 188), (350, 60, 180, 160)),
    ("found", [MENU, (434, 84)], (183, 395), (130, 151, 300, 262), (140, 250, 180, 150)),
    ("export", [MENU, (434, 196)], (177, 389), (120, 159, 320, 246), (130, 250, 200, 140)),
    ("sound", [SIGNATURE], (442, 56), (12, 42, 536, 138), (20, 50, 300, 120)),
    ("confirm", [MENU, (505, 220)], (212, 325), (140, 223, 280, 118), (150, 240, 180, 90)),
]
MENU_PART = PANELS[1][4]
CARD = {"light": (247, 243, 234), "dark": (27, 24, 27)}   # the cards' paper in each theme
CARD_SHOWN = 0.40             # share of a card's area in its paper colour while it is open
CARD_GONE = 0.10              # and at most this once it has closed

WORLD_FILE = os.path.join(".config", "Ombry", "veltrane", "world.skerrows")
HINTS_FILE = os.path.join(".config", "Ombry", "veltrane", "hints.txt")
SETTINGS_FILE = os.path.join(".config", "Ombry", "family.settings")


class Screen:
    """An Xvfb of this run's own, so windows of other tests never cover the shots."""

    def __init__(self, procs):
        read, write = os.pipe()
        self.proc = procs.start("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), death_signal=signal.SIGTERM)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk or time.monotonic() > deadline:
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        self.pointer = None
        procs.env["DISPLAY"] = self.display

    def run(self, args):
        return subprocess.run(args, env=dict(os.environ, DISPLAY=self.display), check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30).stdout.decode()

    def editor(self):
        """The editor's GL window (square, at least 300 pixels): (x, y, size), or None."""
        found = None
        for line in self.run(["xwininfo", "-root", "-tree"]).splitlines():
            for word in line.split():
                if "x" in word and "+" in word:
                    try:
                        size, rest = word.split("+", 1)
                        w, h = (int(v) for v in size.split("x"))
                    except ValueError:
                        continue
                    if w == h and w >= 300:
                        absolute = line.split()[-1].lstrip("+").split("+")
                        found = (int(absolute[0]), int(absolute[1]), w)
                    break
        return found

    def windows(self):
        """Every window on the screen: {id: (x, y, w, h)} with x, y on the root."""
        found = {}
        for line in self.run(["xwininfo", "-root", "-tree"]).splitlines():
            words = line.split()
            if not words or not words[0].startswith("0x") or len(words) < 3:
                continue
            try:
                size = words[-2].split("+", 1)[0]
                w, h = (int(v) for v in size.split("x"))
                x, y = (int(v) for v in words[-1].lstrip("+").split("+"))
            except ValueError:
                continue
            found[words[0]] = (x, y, w, h)
        return found

    def named(self, title):
        """The ids of the windows whose name is title."""
        done = subprocess.run(["xdotool", "search", "--name", "^%s$" % title],
                              env=dict(os.environ, DISPLAY=self.display),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        return done.stdout.decode().split()

    def grab(self, area, path):
        x, y, size = area
        image = ImageGrab.grab(bbox=(x, y, x + size, y + size), xdisplay=self.display).convert("RGB")
        image.save(path)
        return image

    def at(self, area, point):
        x, y, size = area
        s = size / DESIGN
        return int(x + point[0] * s), int(y + point[1] * s)

    def click(self, area, point, double=False):
        x, y = self.at(area, point)
        self.move(x, y)
        time.sleep(0.4)
        if double:
            self.run(["xdotool", "click", "--repeat", "2", "--delay", "120", "1"])
        else:
            # A press and a release a moment apart, as a hand makes them.
            self.run(["xdotool", "mousedown", "1", "sleep", "0.1", "mouseup", "1"])

    def move(self, x, y):
        # --sync waits for the pointer to arrive, and for good when it is there already.
        if (x, y) != self.pointer:
            self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        self.pointer = (x, y)

    def rest(self, area):
        """The pointer off to the paper below the play surface, where no tooltip waits to
        cover the next button."""
        self.move(*self.at(area, REST))

    def hold(self, area, point, seconds):
        self.move(*self.at(area, point))
        time.sleep(0.15)
        self.run(["xdotool", "mousedown", "1"])
        time.sleep(seconds)
        self.run(["xdotool", "mouseup", "1"])


def crop(image, area_design):
    s = image.width / DESIGN
    x, y, w, h = area_design
    return image.crop((int(x * s), int(y * s), int((x + w) * s), int((y + h) * s)))


def colours(image):
    return len(image.getcolors(1 << 24) or [])


def mean(image):
    pixels = image.resize((1, 1), Image.BOX).getpixel((0, 0))
    return sum(pixels) / 3.0


def card_share(image, part, theme):
    """The share of the pixels of part (design units) within 6 of the card colour."""
    r, g, b = CARD[theme]
    pixels = list(crop(image, part).getdata())
    near = sum(1 for p in pixels if abs(p[0] - r) <= 6 and abs(p[1] - g) <= 6 and abs(p[2] - b) <= 6)
    return near / max(len(pixels), 1)


class Session:
    """One host process with the editor open on the screen."""

    def __init__(self, screen, shots, host, start, close):
        self.screen, self.shots, self.host = screen, shots, host
        self.proc = start()
        self.close_host = close
        self.area = None
        deadline = time.monotonic() + PICTURE_SECONDS
        retried = False
        while True:
            if self.proc.poll() is not None:
                # Under load the host's toolkit once found the X server not answering before it
                # loaded the plug-in at all: one more start for that alone.
                with open(self.proc.log_path, "rb") as f:
                    no_display = b"Cannot open display" in f.read()
                if no_display and not retried and screen.proc.poll() is None:
                    print("the %s could not open the display (status %s); starting it once more"
                          % (host, self.proc.returncode), flush=True)
                    retried = True
                    self.proc = start()
                    continue
                raise Failure("the %s ended (status %s) before its picture showed" % (host, self.proc.returncode))
            if time.monotonic() > deadline:
                raise Failure("the %s showed no picture within %d s" % (host, PICTURE_SECONDS))
            self.area = self.area or screen.editor()
            if self.area and colours(crop(self.shot("probe"), GAME)) >= MIN_COLOURS:
                break
            time.sleep(0.5)

    def shot(self, name):
        # The probes are many; the log names the kept shots, so a failure shows near its top.
        if name != "probe":
            print("%6.1f s %s %s" % (time.monotonic() - START, self.host, name), flush=True)
        return self.screen.grab(self.area, os.path.join(self.shots, "%s-%s.png" % (self.host, name)))

    def settled(self, name, settle=1.5):
        """A shot after the window had time to draw a few frames; probed for a picture."""
        time.sleep(settle)
        image = self.shot(name)
        count = colours(crop(image, GAME))
        if count < MIN_COLOURS:
            raise Failure("%s-%s: the play surface shows %d colours (a drawn world has over %d)"
                          % (self.host, name, count, MIN_COLOURS))
        return image

    def click(self, point, double=False):
        self.screen.click(self.area, point, double)

    def until(self, what, changed, seconds=20.0):
        """Shots until changed(shot) holds; on a loaded machine a frame can take a second."""
        deadline = time.monotonic() + seconds
        while True:
            image = self.shot("probe")
            if changed(image):
                return image
            if time.monotonic() > deadline:
                raise Failure("%s: %s" % (self.host, what))
            time.sleep(0.3)

    def click_until(self, point, what, changed):
        """A click, then shots until changed(shot) holds. X can drop a click that comes while
        the window is busy: after fifteen seconds without the change the click is tried once more."""
        self.click(point)
        try:
            image = self.until("", changed, 15.0)
        except Failure:
            self.click(point)
            image = self.until(what + " (clicked twice)", changed)
        self.screen.rest(self.area)
        return image

    def switch_theme(self, before, home):
        """A click on the title switches light and dark: the theme's setting is written at
        once, and the header's paper must change when the window draws again. A click is tried
        again only when the setting still shows the old theme a while later; a click the busy
        window took late as well would switch it back, so the setting must also stay."""
        settings = os.path.join(home, SETTINGS_FILE)

        def light():
            try:
                with open(settings) as f:
                    text = f.read()
            except OSError:
                return True
            found = re.search(r'<VALUE name="light" val="([^"]*)"', text)
            return found is None or found.group(1) not in ("0", "false")
        wanted = not light()
        for _ in range(3):
            self.click(TITLE)
            deadline = time.monotonic() + 20
            while light() != wanted and time.monotonic() < deadline:
                time.sleep(0.2)
            time.sleep(2.0)
            if light() == wanted:
                self.screen.rest(self.area)
                break
        if light() != wanted:
            raise Failure("%s: three clicks on the title did not switch the theme" % self.host)
        header = (150, 4, 130, 30)
        self.until("the theme was switched, but the window did not change",
                   lambda image: abs(mean(crop(image, header)) - mean(crop(before, header))) > 40, 30.0)

    def panels(self, theme):
        """Opens and closes each panel: the card's own colour must fill much of the card's
        area after the clicks that open it, and leave it after the click that closes it."""
        for name, opening, closing, _, part in PANELS:
            for i, point in enumerate(opening):
                # Each click must show its own card: the menu's, then the panel's.
                where = part if i == len(opening) - 1 else MENU_PART
                self.click_until(point, "%s-%s: the click at %s showed no card" % (name, theme, point),
                                 lambda image: card_share(image, where, theme) > CARD_SHOWN)
            self.settled("%s-%s" % (name, theme), settle=0.5)
            self.click_until(closing, "%s-%s: the card did not close" % (name, theme),
                             lambda image: card_share(image, part, theme) < CARD_GONE)

    def close(self):
        self.close_host(self)
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("the %s did not close" % self.host)


def read_world(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != 17784:
        raise Failure("the saved world has %d bytes" % len(data))
    x, y, z = struct.unpack_from("<ddd", data, 8)
    mode, _, on_land = struct.unpack_from("<iii", data, 48)
    return {"x": x, "y": y, "z": z, "mode": mode, "onLand": on_land}


def contact_sheet(shots, host, names):
    """The host's shots at half size in a grid, each with its name."""
    thumbs = []
    for name in names:
        image = Image.open(os.path.join(shots, "%s-%s.png" % (host, name))).convert("RGB")
        thumbs.append((name, image.resize((image.width // 2, image.height // 2), Image.BILINEAR)))
    w, h = thumbs[0][1].size
    columns = 4
    rows = (len(thumbs) + columns - 1) // columns
    sheet = Image.new("RGB", (columns * (w + 8) + 8, rows * (h + 26) + 8), (40, 40, 40))
    draw = ImageDraw.Draw(sheet)
    for i, (name, thumb) in enumerate(thumbs):
        x, y = 8 + (i % columns) * (w + 8), 8 + (i // columns) * (h + 26)
        sheet.paste(thumb, (x, y + 18))
        draw.text((x, y + 2), "%s %s" % (host, name), fill=(230, 230, 230))
    sheet.save(os.path.join(shots, "%s-contact-sheet.png" % host))


def hints(home):
    """The hint bits the editor has written: 1 walked, 2 sang, 4 took off, 8 flew faster."""
    try:
        with open(os.path.join(home, HINTS_FILE)) as f:
            return int(f.read().strip() or "0")
    except (OSError, ValueError):
        return 0


def differs(image, before, part):
    """Whether over 2% of the pixels of part (design units) changed by more than 40 in a channel."""
    a, b = crop(image, part), crop(before, part)
    changed = sum(1 for p in ImageChops.difference(a, b).getdata() if max(p) > 40)
    return changed > 0.02 * a.width * a.height


def pick_bird(session, bird):
    """Picks bird in the header's mode menu (a window of its own below the button, seven items
    of one height): the header's mode text must change."""
    screen = session.screen
    screen.rest(session.area)
    time.sleep(0.5)
    before = session.shot("probe")
    menu = None
    for _ in range(2):
        if menu is None or menu[0] not in screen.windows():
            known = screen.windows()
            session.click(MODE_MENU)
            deadline = time.monotonic() + 10
            while menu is None or menu[0] in known:
                if time.monotonic() > deadline:
                    raise Failure("%s: a click on the mode menu showed no menu" % session.host)
                time.sleep(0.3)
                menu = next(((i, g) for i, g in screen.windows().items()
                             if i not in known and g[2] >= 30 and g[3] >= 7 * 8 and g[2] != g[3]), None)
            # A menu ignores the mouse for a moment after it opens.
            time.sleep(0.5)
        x, y, w, h = menu[1]
        screen.move(x + w // 2, int(y + 2 + (MODE_ORDER.index(bird) + 0.5) * (h - 4) / 7))
        time.sleep(0.3)
        screen.run(["xdotool", "mousedown", "1", "sleep", "0.1", "mouseup", "1"])
        screen.rest(session.area)
        try:
            return session.until("", lambda image: differs(image, before, MODE_BOX), 12.0)
        except Failure:
            pass
    raise Failure("%s: picking bird %d in the mode menu did not change the header's mode, twice"
                  % (session.host, bird))


def answer_dialog(session, point, title, path):
    """A click at point opens the file dialog titled title (JUCE's own): the path typed into its
    file name box, Return to go to its folder, Return again to take it."""
    screen = session.screen
    ids = []
    for _ in range(2):
        session.click(point)
        deadline = time.monotonic() + 12
        while not ids and time.monotonic() < deadline:
            time.sleep(0.3)
            ids = screen.named(title)
        if ids:
            break
    if not ids:
        raise Failure("%s: two clicks at %s showed no dialog \"%s\"" % (session.host, point, title))
    time.sleep(0.5)
    # The file name box spans the dialog's width, 62 pixels above its bottom edge; a click
    # there gives it the keys.
    shell = screen.run(["xdotool", "getwindowgeometry", "--shell", ids[0]])
    where = dict(line.split("=", 1) for line in shell.split())
    x, y, w, h = (int(where[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    # The stretch of the box from 30% to 45% of its width, right of the names the dialogs
    # start with and within the typed paths: the typing must show there.
    strip = (x + w * 30 // 100, y + h - 68, x + w * 45 // 100, y + h - 56)
    blank = ImageGrab.grab(bbox=strip, xdisplay=screen.display).convert("RGB")
    for attempt in range(2):
        screen.move(x + w // 2, y + h - 62)
        time.sleep(0.3)
        screen.run(["xdotool", "mousedown", "1", "sleep", "0.1", "mouseup", "1", "sleep", "0.3",
                    "key", "ctrl+a", "type", "--delay", "10", path])
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            typed = ImageGrab.grab(bbox=strip, xdisplay=screen.display).convert("RGB")
            if ImageChops.difference(typed, blank).getbbox():
                break
            time.sleep(0.3)
        else:
            if attempt == 0:
                continue
            raise Failure("%s: the path typed into \"%s\" did not show, twice" % (session.host, title))
        break
    ImageGrab.grab(xdisplay=screen.display).save(
        os.path.join(session.shots, "%s-dialog-%s.png" % (session.host, title.replace(" ", "-"))))
    screen.run(["xdotool", "key", "Return", "sleep", "0.5", "key", "Return"])
    deadline = time.monotonic() + 10
    while screen.named(title):
        if time.monotonic() > deadline:
            raise Failure("%s: the dialog \"%s\" did not take %s" % (session.host, title, path))
        time.sleep(0.3)
    screen.rest(session.area)


def wait_file(path, ok, what, seconds=10.0):
    deadline = time.monotonic() + seconds
    while True:
        try:
            with open(path, "rb") as f:
                data = f.read()
            if ok(data):
                return data
        except OSError:
            pass
        if time.monotonic() > deadline:
            raise Failure(what)
        time.sleep(0.3)


def menu_gestures(session, home, mode_before, theme):
    """Picks a bird in the mode menu, saves the world to a file, picks another bird, opens the
    saved file, and exports the played MIDI from the export card: the header's mode text must
    change with each pick and with the opening, the world file and the MIDI file must land on
    disk, the MIDI file must hold notes. Returns the bird the opened world has."""
    if shutil.which("zenity") or shutil.which("kdialog"):
        raise Failure("zenity or kdialog is installed: JUCE would show that dialog, not its own that these keys drive")
    birds = [b for b in (MODE_ORDER[3], MODE_ORDER[2], MODE_ORDER[4]) if b != mode_before]
    saved_bird, other_bird = birds[0], birds[1]
    picked = pick_bird(session, saved_bird)

    def card(point, part, shown, what):
        session.click_until(point, what, lambda image: (card_share(image, part, theme) > CARD_SHOWN) == shown)

    def menu(point, title, path):
        card(MENU, MENU_PART, True, "the menu did not open")
        answer_dialog(session, point, title, path)
        card(MENU, MENU_PART, False, "the menu did not close")

    # A name typed without the extension is given ".skerrows".
    menu(SAVE, "save this world", os.path.join(home, "reef"))
    saved = os.path.join(home, "reef.skerrows")
    wait_file(saved, lambda data: len(data) == 17784,
              "%s: \"save\" wrote no world file %s" % (session.host, saved))
    if read_world(saved)["mode"] != saved_bird:
        raise Failure("%s: the saved world has mode %d, not the picked %d"
                      % (session.host, read_world(saved)["mode"], saved_bird))

    pick_bird(session, other_bird)
    menu(LOAD, "open a saved world", saved)
    session.until("opening the saved world did not bring its mode back to the header",
                  lambda image: not differs(image, picked, MODE_BOX), 30.0)

    card(MENU, MENU_PART, True, "the menu did not open")
    export_part = PANELS[3][4]
    card(EXPORT, export_part, True, "\"export midi\" showed no card")
    answer_dialog(session, EXPORT_SAVE, "save mid", os.path.join(home, "tune"))
    midi_path = os.path.join(home, "tune.mid")
    wait_file(midi_path, lambda data: data[:4] == b"MThd",
              "%s: \"save file\" wrote no MIDI file %s" % (session.host, midi_path))
    notes = sum(1 for track in mido.MidiFile(midi_path).tracks for m in track if m.type == "note_on" and m.velocity > 0)
    if notes == 0:
        raise Failure("%s: the exported MIDI file holds no notes" % session.host)
    card(EXPORT_CLOSE, export_part, False, "the export card did not close")
    print("%s menu gestures: picked birds %d and %d, saved and opened %s, exported %d notes"
          % (session.host, saved_bird, other_bird, saved, notes), flush=True)
    return saved_bird


def gestures(session, home, world_before, midi, menus_theme=None):
    """Sing, walk and take off on the day world (the bird stands on land), each checked by the
    hint it teaches (the take-off's only when the bird leaves the ground), then, with a theme to
    find the cards by, the menu gestures; then the walk and the opened world's mode by the world
    the host saves as it closes."""
    screen = session.screen
    if midi:
        midi.ready(session)
    ground, sky = (280, 470), (280, 90)
    # Each with the MIDI channel (1..16) on which the host must then receive note-ons: the
    # bird's call on 4, its layer; the footsteps on 2, the steps layer, which nothing else
    # plays but the chime of a find.
    steps = (
        (2, "a click did not sing", lambda: session.click(sky), 4, "the bird's call"),
        (1, "a hold did not walk", lambda: screen.hold(session.area, ground, 3.0), 2, "the footsteps"),
        (4, "a double click did not fly", lambda: session.click(sky, double=True), None, None),
    )
    for bit, what, gesture, channel, sound in steps:
        mark = midi.mark() if midi else 0
        # X can drop a press that comes while the window is busy: one more try.
        for attempt in range(2):
            gesture()
            deadline = time.monotonic() + 12
            while not hints(home) & bit and time.monotonic() < deadline:
                time.sleep(0.3)
            if hints(home) & bit:
                break
        if not hints(home) & bit:
            raise Failure("%s: %s, twice (hints learned: %d)" % (session.host, what, hints(home)))
        if midi and channel:
            deadline = time.monotonic() + 10
            while not any(c == channel for c, _ in midi.notes(mark)):
                if time.monotonic() > deadline:
                    raise Failure("%s: the host saw no note-on on MIDI channel %d (%s) after the gesture (saw %s)"
                                  % (session.host, channel, sound, midi.notes(mark)[:20]))
                time.sleep(0.3)
    bird = menu_gestures(session, home, world_before["mode"], menus_theme) if menus_theme else None
    # The autosave goes before the close, so the world read after it is the one the close saved
    # and not one of the 20-second timer's.
    world_path = os.path.join(home, WORLD_FILE)
    if os.path.exists(world_path):
        os.remove(world_path)
    session.close()
    if not os.path.exists(world_path):
        raise Failure("%s: the plug-in saved no world as the host closed" % session.host)
    after = read_world(world_path)
    moved = ((after["x"] - world_before["x"]) ** 2 + (after["z"] - world_before["z"]) ** 2) ** 0.5
    if moved < 1.0:
        raise Failure("%s: the bird did not move (%.2f units)" % (session.host, moved))
    if bird is not None and after["mode"] != bird:
        raise Failure("%s: the world saved at the close has mode %d, not the opened world's %d"
                      % (session.host, after["mode"], bird))
    print("%s gestures: hints %d, moved %.1f units, altitude %.1f, on land %d" % (
        session.host, hints(home), moved, after["y"], after["onLand"]), flush=True)


def shoot_host(host, shots, worlds, home, start, close, with_gestures, midi=None, light_panels=True, panels=True,
               dark=True, menus=False):
    """Every scene in both themes, the panels in the dark theme and, if asked, in the light
    one; then the contact sheet and, if asked, the gestures."""
    world_path = os.path.join(home, WORLD_FILE)
    os.makedirs(os.path.dirname(world_path), exist_ok=True)
    settings = os.path.join(home, SETTINGS_FILE)
    names = []
    for scene in ("night", "under-water", "day"):
        shutil.copyfile(os.path.join(worlds, scene + ".skerrows"), world_path)
        if os.path.exists(settings):
            os.remove(settings)
        session = Session(screen_of[0], shots, host, start, close)
        # The saved world is adopted at the first ticks; the camera needs a moment after.
        light = session.settled("%s-light" % scene, settle=3.0)
        names.append("%s-light" % scene)
        if not dark:
            session.close()
            continue
        session.switch_theme(light, home)
        dark_shot = session.settled("%s-dark" % scene)
        names.append("%s-dark" % scene)
        if scene == "day" and panels:
            session.panels("dark")
            themes = ("dark", "light") if light_panels else ("dark",)
            if light_panels:
                session.switch_theme(dark_shot, home)
                session.panels("light")
            names += ["%s-%s" % (panel[0], theme) for theme in themes for panel in PANELS]
            if with_gestures:
                gestures(session, home, read_world(os.path.join(worlds, "day.skerrows")), midi,
                         themes[-1] if menus else None)
                continue
        session.close()
    contact_sheet(shots, host, names)
    os.remove(os.path.join(shots, "%s-probe.png" % host))
    print("%s: %d shots and %s-contact-sheet.png in %s" % (host, len(names), host, shots), flush=True)


class MidiLog:
    """The "midi on <channel> <note>" lines the JUCE host writes into its log."""

    def __init__(self, procs):
        self.procs, self.proc = procs, None

    def ready(self, _session):
        pass

    def lines(self):
        return self.procs.log(self.proc).splitlines() if self.proc else []

    def mark(self):
        return len(self.lines())

    def notes(self, mark):
        found = []
        for line in self.lines()[mark:]:
            words = line.split()
            if len(words) == 4 and words[:2] == ["midi", "on"]:
                found.append((int(words[2]), int(words[3])))
        return found


class DumpLog:
    """The note-ons a jack_midi_dump client of this run's own receives from the MIDI out of the
    host's current instance (source, connected when the gestures start)."""

    def __init__(self, procs, control, name):
        self.procs, self.control, self.name, self.source = procs, control, name, None
        # Line-buffered: the log is read while the dump runs.
        self.proc = procs.start(name, ["stdbuf", "-oL", "jack_midi_dump", name])
        control.wait_for_ports([name + ":input"], [self.proc])

    def ready(self, session):
        self.control.wait_for_ports([self.source], [session.proc])
        self.control.connect(self.source, self.name + ":input")

    def messages(self):
        return read_dump(self.procs.log(self.proc))

    def mark(self):
        return len(self.messages())

    def notes(self, mark):
        """(channel 1..16, note) of each note-on after mark, as the JUCE host's log gives them."""
        return [((m[0] & 0x0F) + 1, m[1]) for m in self.messages()[mark:] if note_event(m) and note_event(m)[0] == "on"]


screen_of = []
START = time.monotonic()


def make_worlds(tool, folder):
    worlds = os.path.join(folder, "worlds")
    os.makedirs(worlds)
    subprocess.run([tool, worlds], check=True, timeout=60)
    return worlds


def own_run(run):
    """The watchdog, the folder and the clean-up for the hosts that are not LV2 hosts."""
    folder = tempfile.mkdtemp(prefix="veltrane-shots-")
    home = os.path.join(folder, "home")
    os.mkdir(home)
    procs = Processes(folder, dict(os.environ, HOME=home, JACK_NO_START_SERVER="1"))
    control = JackControl()

    def give_up():
        print("FAIL: the run took longer than %d s" % TOTAL_SECONDS, flush=True)
        procs.print_logs()
        procs.stop_all(grace=3.0)
        os._exit(1)
    watchdog = threading.Timer(TOTAL_SECONDS, give_up)
    watchdog.daemon = True
    watchdog.start()
    status = 1
    try:
        run(procs, control, folder, home)
        status = 0
    except (Failure, subprocess.SubprocessError) as failure:
        print("FAIL: %s" % failure)
        procs.print_logs()
    finally:
        if status == 0:
            control.close()
        procs.stop_all()
        shutil.rmtree(folder, ignore_errors=True)
    return status


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    shots, tool, host = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    args = sys.argv[4:]
    with_gestures = "--gestures" in args
    args = [a for a in args if a != "--gestures"]
    os.makedirs(shots, exist_ok=True)
    cache = os.path.join(os.path.dirname(shots), "mesa-shader-cache")

    if host == "standalone":
        def run(procs, control, folder, home):
            procs.env["MESA_SHADER_CACHE_DIR"] = cache
            # No sound card here: the Standalone plays through ALSA into a JACK server of its
            # own, whose dummy driver keeps real time.
            _, server = start_server(procs, control, "vt_control_%d" % os.getpid())
            procs.env["JACK_DEFAULT_SERVER"] = server
            with open(os.path.join(home, ".asoundrc"), "w") as f:
                f.write("pcm.!default {\n    type jack\n    playback_ports {\n"
                        "        0 system:playback_1\n        1 system:playback_2\n    }\n}\n")
            screen_of.append(Screen(procs))
            worlds = make_worlds(tool, folder)

            def close(session):
                # The close button of the Standalone's own title bar, over the editor's corner.
                x, y, size = session.area
                session.screen.run(["xdotool", "mousemove", str(x + size - 13), str(y - 14), "sleep", "0.2", "click", "1"])
            shoot_host("standalone", shots, worlds, home, lambda: procs.start("standalone", [args[0]]), close,
                       with_gestures, menus=True)
        return own_run(run)

    if host == "juce":
        def run(procs, _control, folder, home):
            procs.env["MESA_SHADER_CACHE_DIR"] = cache
            screen_of.append(Screen(procs))
            worlds = make_worlds(tool, folder)
            midi = MidiLog(procs)
            count = [0]

            def start():
                count[0] += 1
                midi.proc = procs.start("juce%d" % count[0], [args[0], "VST3", args[1]], stdin=subprocess.PIPE)
                return midi.proc

            def close(session):
                session.proc.stdin.close()
            shoot_host("juce", shots, worlds, home, start, close, with_gestures, midi, light_panels=False,
                       menus=True)
        return own_run(run)

    if host == "jalv":
        bundle, uri = args[0], args[1]

        def run(_uri, procs, control, _clients, token, folder):
            home = procs.env["HOME"]
            procs.env["MESA_SHADER_CACHE_DIR"] = cache
            screen_of.append(Screen(procs))
            worlds = make_worlds(tool, folder)
            jackd, server = start_server(procs, control, "vt_control_%s" % token)
            procs.env["JACK_DEFAULT_SERVER"] = server
            count = [0]
            midi = DumpLog(procs, control, "vt_dump_%s" % token)

            def start():
                count[0] += 1
                name = "vt_%s_%d" % (token, count[0])
                midi.source = name + ":out"
                return procs.start("jalv%d" % count[0], ["jalv.gtk3", "-n", name, uri])

            def close(session):
                session.proc.send_signal(signal.SIGTERM)
            shoot_host("jalv", shots, worlds, home, start, close, with_gestures, midi, menus=True)
        sys.argv = [sys.argv[0], bundle, uri]  # main_on_own_server's command line
        return main_on_own_server(__doc__, "veltrane-shots-", TOTAL_SECONDS, run)

    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
