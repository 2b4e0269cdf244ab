#!/usr/bin/python3
"""Reads Standard MIDI Files strictly with mido and prints what they hold, one file after another:

file PATH
header FORMAT DIVISION TRACKS
tempo TICK MICROSECONDS
track INDEX NAME
note TRACK CHANNEL KEY VELOCITY PROGRAM ON_TICK OFF_TICK
end

or "error WHY" in place of the lines after "file". Notes pair each note-off with the oldest
sounding note-on of its key and channel in the track; the program is the channel's last
program change in the track before the note-on.
"""
import struct
import sys

import mido


def raw_chunks(data):
    if len(data) < 14 or data[:4] != b"MThd":
        raise ValueError("no MThd")
    length, fmt, ntracks, division = struct.unpack(">IHHH", data[4:14])
    if length != 6:
        raise ValueError("header length %d" % length)
    pos, chunks = 14, 0
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("cut chunk header at %d" % pos)
        kind = data[pos:pos + 4]
        size = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        if kind != b"MTrk":
            raise ValueError("chunk %r" % kind)
        if pos + 8 + size > len(data):
            raise ValueError("track %d runs past the end" % chunks)
        pos += 8 + size
        chunks += 1
    if chunks != ntracks:
        raise ValueError("header says %d tracks, file has %d" % (ntracks, chunks))
    return fmt, division, ntracks


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    fmt, division, ntracks = raw_chunks(data)
    mid = mido.MidiFile(path, clip=False)
    out = ["header %d %d %d" % (fmt, division, ntracks)]
    for index, track in enumerate(mid.tracks):
        if not track or track[-1].type != "end_of_track":
            raise ValueError("track %d does not end with end of track" % index)
        if sum(1 for m in track if m.type == "end_of_track") != 1:
            raise ValueError("track %d has more than one end of track" % index)
        if track[0].type != "track_name" or track[0].time != 0:
            raise ValueError("track %d does not open with its name" % index)
        out.append("track %d %s" % (index, track[0].name))
        tick, programs, sounding = 0, {}, {}
        for m in track:
            if m.time < 0:
                raise ValueError("negative delta")
            tick += m.time
            if m.type == "set_tempo":
                out.append("tempo %d %d" % (tick, m.tempo))
            elif m.type == "program_change":
                programs[m.channel] = m.program
            elif m.type == "note_on" and m.velocity > 0:
                if m.channel not in programs:
                    raise ValueError("note-on before any program change")
                sounding.setdefault((m.channel, m.note), []).append((tick, m.velocity, programs[m.channel]))
            elif m.type in ("note_off", "note_on"):
                queue = sounding.get((m.channel, m.note))
                if not queue:
                    raise ValueError("note-off without note-on at tick %d" % tick)
                on, vel, prog = queue.pop(0)
                if tick <= on:
                    raise ValueError("note-off not after its note-on at tick %d" % tick)
                out.append("note %d %d %d %d %d %d %d" % (index, m.channel, m.note, vel, prog, on, tick))
            elif m.type not in ("track_name", "end_of_track"):
                raise ValueError("unexpected %s" % m.type)
        if any(sounding.values()):
            raise ValueError("note-on without note-off in track %d" % index)
    return out


def main():
    for path in sys.argv[1:]:
        print("file " + path)
        try:
            lines = read(path)
        except Exception as e:  # every failure of a file is reported, not raised
            lines = ["error %s" % str(e).replace("\n", " ")]
        print("\n".join(lines))
        print("end")


if __name__ == "__main__":
    main()
