#include "engine/Game.h"

// Small steps of the control tick: the sound-palette audition and the kept-thing preview.

namespace skerrows
{

namespace
{
    /** The note of pitch class pc in low .. low + 11. */
    int placeIn (int pitchClass, int low) noexcept
    {
        return low + (((pitchClass - low) % 12) + 12) % 12;
    }
}

void Game::auditionStep() noexcept
{
    const int value = auditionProgram.exchange (-1);
    if (value < 0)
        return;

    // The first note's off and the two later notes each take an event; without room for all
    // three the audition is dropped whole rather than cut to a fragment.
    if (events.capacity() - events.size() < 3)
        return;

    const int program = value & 127;
    const auto chord = chordFor (mode, tonic, zoneDeg (x, z));

    on (kindFixedThing, placeIn (chord.root, 54), 0.4f, 1.6f, program);

    const struct { double delay; int pitchClass, low; float velocity, duration; } later[] = {
        { 0.28, chord.fifth, 61, 0.36f, 1.4f },
        { 0.56, chord.third, 66, 0.36f, 1.8f },
    };

    for (const auto& l : later)
    {
        Event e;
        e.time = time + l.delay;
        e.type = 1;
        e.kind = kindFixedThing;
        e.note = placeIn (l.pitchClass, l.low);
        e.program = program;
        e.velocity = l.velocity;
        e.duration = l.duration;
        events.push_back (e);
    }
}

void Game::previewThing (int i) noexcept
{
    if (i < 0 || i > 99)
        return;

    static constexpr int groupEnds[10] = { 16, 28, 38, 46, 54, 64, 74, 80, 86, 92 };
    static constexpr int programs[11] = { 12, 10, 15, 98, 53, 8, 22, 92, 25, 14, 10 };

    int group = 10;
    for (int g = 0; g < 10; ++g)
        if (i < groupEnds[g])
        {
            group = g;
            break;
        }

    Motif motif;
    motif.count = ((7 * i + 8) % 3) + 3;
    int h = (1519 * i + 1840) % 97;
    motif.step[0] = 0;
    motif.dur[0] = 0.16f + 0.08f * (float) (h & 3);
    for (int k = 1; k < motif.count; ++k)
    {
        h = (31 * (h & 255) + 11) % 97;
        motif.step[k] = motifSteps[h % 7];
        motif.dur[k] = 0.16f + 0.08f * (float) (h & 3);
    }

    motifPlay (kindFixedThing, &motif, nullptr, 67, 0.45f, 0.0f, 1.5f, programs[group]);
}

} // namespace skerrows
