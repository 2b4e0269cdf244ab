/*
 * Makes short phrases from a seed and turns phrases into timed note events. mkMotif() depends on
 * its arguments alone, so a seed gives the same phrase each time. motifPlay() lists the notes of
 * the current mode, starts from a tone of the chord in the player's zone and walks the list by the
 * phrase's moves, queuing one event per entry while there is room.
 */
#include "engine/Game.h"

#include <algorithm>
#include <cmath>

#include "engine/harmony/HarmonyTables.h"

namespace skerrows
{

namespace
{
    std::int64_t floorMod64 (std::int64_t v, std::int64_t m) noexcept { return ((v % m) + m) % m; }

    int entriesOf (const Game::Motif* m) noexcept
    {
        return m == nullptr ? 0 : std::min (std::max ((int) m->count, 0), Game::Motif::maxEntries);
    }
}

Game::Motif Game::mkMotif (int n, bool slow, int cap) noexcept
{
    // 64-bit floor modulo: any seed, negative or near the int limits, stays inside the tables.
    const auto beat = [slow] (std::int64_t l)
    {
        return slow ? (float) (1.8 + 0.3 * (double) (l % 5))
                    : (float) (0.16 + 0.08 * (double) (l % 4));
    };

    Motif m;
    const int count = (int) floorMod64 (n, 3) + 3;
    m.count = std::max (0, std::min (count, cap));

    // For n = 1 the count is 4 and l starts at 321 % 97 = 30, so the fast dur[0] is 0.16 + 0.08 *
    // 2 = 0.32. Then l is 941 % 97 = 68, giving step -3 and duration 0.16. step[0] stays 0.
    std::int64_t l = floorMod64 (217 * (std::int64_t) n + 104, 97);
    for (int k = 0; k < m.count; ++k)
    {
        if (k > 0)
        {
            l = (31 * l + 11) % 97;
            m.step[k] = motifSteps[l % 7];
        }

        m.dur[k] = beat (l);
    }

    return m;
}

void Game::motifPlay (int kind, const Motif* motif, const Motif* motif2, int note, float velocity,
                      float delay, float beat, int program) noexcept
{
    const int first = entriesOf (motif);
    const int n = first + entriesOf (motif2);
    if (n < 1 || ! std::isfinite (delay) || ! std::isfinite (beat))
        return;

    const int m = std::min (std::max ((int) mode, 0), numModes - 1);
    const int key = ((tonic % 12) + 12) % 12;

    int scale[64];
    int size = 0;
    for (int p = 24; p <= 107 && size < 64; ++p)
    {
        const int pc = ((p - key) % 12 + 12) % 12;
        bool inScale = pc == 0;
        for (int s = 1; s < 7; ++s)
            inScale = inScale || kBirds[m].scale[s] == pc;

        if (inScale)
            scale[size++] = p;
    }

    if (size == 0)
        return;

    const Chord chord = chordFor (m, key, zoneDeg (x, z));
    const int anchors[4] = { chord.root, chord.third, chord.fifth, chord.seventh };
    // The total entry count picks the chord tone: 3 entries start from the seventh, 4 from the
    // root, 5 from the third.
    const int start = nearestNote (anchors[n % 4], note);

    // A start note outside the scale moves up to the next scale note.
    std::int64_t i = -1;
    for (int j = 0; j < size; ++j)
    {
        if (scale[j] >= start)
        {
            i = j;
            break;
        }
    }

    if (i < 0)
        return;

    for (int e = 0; e < n; ++e)
    {
        const Motif& src = e < first ? *motif : *motif2;
        const int k = e < first ? e : e - first;

        // A move past either end of the list is held at the end note.
        i = std::min<std::int64_t> (std::max<std::int64_t> (i + src.step[k], 0), size - 1);
        const float length = src.dur[k] * beat;

        // The capacity test keeps push_back from reallocating on the audio thread.
        if (events.size() < events.capacity() && events.size() < (size_t) eventCapacity)
        {
            Event ev;
            ev.time = time + (double) delay;
            ev.type = 1;
            ev.kind = kind;
            ev.note = scale[i];
            ev.program = program;
            ev.velocity = velocity;
            // Each note lasts 1.3 times its step, so it overlaps the next.
            ev.duration = length * 1.3f;
            ev.handle = NoteHandle();
            events.push_back (ev);
        }

        delay += length;
    }
}

} // namespace skerrows
