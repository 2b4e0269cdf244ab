/*
 * Pins down which notes a chord spreads into and when the pad plays them. Some tests call voicing
 * directly with a degree, an altitude and the below, storm and deep flags. Others set altitude,
 * storm, fog, x or onLand on the game and run zoneChordStep, which chooses those arguments itself
 * and leaves its result in currentVoicing and chordName. The direct calls then serve as the
 * reference for the step. The last test follows the random generator through a series of steps, so
 * the order of its calls matters.
 */
#include "test_harmony_support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using skerrows::Game;

namespace
{
    // Copies just the first count entries, so comparing two results checks the number and the
    // order of the notes together, and leftovers in the unused slots cannot matter.
    std::vector<int> notesOf (const Game::Voicing& v) { return std::vector<int> (v.notes, v.notes + v.count); }

    // The second modulo lifts negative remainders into 0..11: note -1 gives (-1 + 12) % 12 = 11.
    int pitchClass (int note) { return ((note % 12) + 12) % 12; }
}

// d ionian, degree 0 is d major 9 {d f# a c# e}; its partner chord (a third below) b minor 9.
TEST (HarmonyVoicing, BranchesOfTheWorkedChord)
{
    auto g = harmonytest::makeGame();

    struct Case { float alt; bool below, storm, deep; const char* name; std::vector<int> notes; };
    // The rows sit on both sides of the edges at 8, 450 and 1700; the edge value itself belongs to
    // the higher band. A storm replaces the band above the sea, yet the two rows with below set
    // and deep clear hold the same notes with and without it. Deep leaves the root and fifth of
    // the partner chord, 35 and 42.
    const std::vector<Case> cases = {
        { 7.9f,    false, false, false, "d major 9", { 38, 45, 54, 57, 61, 64 } },
        { 8.0f,    false, false, false, "d major 9", { 38, 54, 61, 64, 69 } },
        { 449.9f,  false, false, false, "d major 9", { 50, 57, 64, 66, 73 } },
        { 450.0f,  false, false, false, "d major 9", { 66, 69, 73, 76 } },
        { 1699.9f, false, false, false, "d major 9", { 73, 76, 81 } },
        { 1700.0f, false, false, false, "d major 9", { 88, 93 } },
        { 1e12f,   false, false, false, "d major 9", { 88, 93 } },
        { 100.0f,  false, true,  false, "d major 9", { 38, 57, 61, 62, 64 } },
        { 0.0f,    true,  false, false, "b minor 9", { 47, 62, 66, 69, 73 } },
        { 0.0f,    true,  true,  false, "b minor 9", { 47, 62, 66, 69, 73 } },
        { 0.0f,    true,  true,  true,  "b minor 9", { 35, 42 } },
    };

    for (const auto& k : cases)
    {
        const auto v = g->voicing (0, k.alt, k.below, k.storm, k.deep);
        // The names are C strings, so their text is compared; a plain equality would compare
        // pointers.
        EXPECT_STREQ (v.name, k.name) << "altitude " << k.alt;
        EXPECT_EQ (notesOf (v), k.notes) << "altitude " << k.alt << " below " << k.below << " storm " << k.storm;
    }
}

TEST (HarmonyVoicing, PartnerChordIsAThirdAboveInTheDarkerModes)
{
    auto g = harmonytest::makeGame();
    g->mode = 3;   // d dorian: the partner of d minor 9 is f major 9

    // The partner chord depends on the mode, not on the depth, so the deep and the shallow call
    // must give one name. Above the sea the degree keeps its own chord, d minor 9.
    EXPECT_STREQ (g->voicing (0, 0.0f, true, false, true).name, "f major 9");
    EXPECT_STREQ (g->voicing (0, 0.0f, true, false, false).name, "f major 9");
    EXPECT_STREQ (g->voicing (0, 100.0f, false, false, false).name, "d minor 9");

    g->mode = 2;   // d mixolydian: a third below is b minor 11
    EXPECT_STREQ (g->voicing (0, 0.0f, true, false, true).name, "b minor 11");
}

// Every mode, tonic and degree, every branch and the band edges: 2..6 distinct notes in
// MIDI range, the open-air bands giving exactly their count of chord tones.
TEST (HarmonyVoicing, EveryCaseHoldsTwoToSixDistinctNotes)
{
    auto g = harmonytest::makeGame();
    const float inf = std::numeric_limits<float>::infinity();
    // The edges come in pairs, one value just below and one on the edge. 200 is an edge too,
    // although the count stays at 5 across it.
    const float altitudes[] = { 0.0f, 7.9f, 8.0f, 199.9f, 200.0f, 449.9f, 450.0f, 899.9f, 900.0f,
                                1699.9f, 1700.0f, 2400.0f, 1e9f, 2e9f, inf, -inf,
                                std::numeric_limits<float>::quiet_NaN() };
    // Runs parallel to altitudes, index by index, so an entry added to one needs its partner in
    // the other. Minus infinity counts as the lowest band with 6 notes; infinity and NaN both end
    // in the highest with 2, and no comparison with an edge is ever true for NaN.
    const int bandCounts[] = { 6, 6, 5, 5, 5, 5, 4, 4, 3, 3, 2, 2, 2, 2, 2, 6, 2 };

    for (int mode = 0; mode < 7; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic)
            for (int degree = 0; degree < 7; ++degree)
            {
                g->mode = mode;
                g->tonic = tonic;
                // chordFor gets the same mode, tonic and degree that voicing reads from the game
                // and its argument, so both sides describe one chord.
                const auto chord = Game::chordFor (mode, tonic, degree);
                const int tones[] = { chord.root, chord.third, chord.fifth, chord.seventh, chord.extension };

                // Bit 1 is below, bit 2 storm and bit 4 deep: flags 5 means below and deep. The
                // sweep also covers mixes such as deep without below, which must still give a
                // playable voicing.
                for (int flags = 0; flags < 8; ++flags)
                    for (size_t a = 0; a < std::size (altitudes); ++a)
                    {
                        const bool below = flags & 1, storm = flags & 2, deep = flags & 4;
                        const auto v = g->voicing (degree, altitudes[a], below, storm, deep);
                        SCOPED_TRACE (std::to_string (mode) + "/" + std::to_string (tonic) + "/" + std::to_string (degree)
                                      + " flags " + std::to_string (flags) + " altitude " + std::to_string (altitudes[a]));

                        // These two assert instead of expect because count bounds the loops that
                        // read notes; a wrong count ends the test before the array is overrun.
                        ASSERT_GE (v.count, 2);
                        ASSERT_LE (v.count, 6);
                        for (int i = 0; i < v.count; ++i)
                        {
                            EXPECT_GE (v.notes[i], 0);
                            EXPECT_LE (v.notes[i], 127);
                            // Comparing each note with the ones before it covers every pair once.
                            for (int j = 0; j < i; ++j)
                                EXPECT_NE (v.notes[i], v.notes[j]);
                        }

                        // With a flag set, the name may be the partner's and the count no longer
                        // follows the band, so the exact checks are kept to flags 0.
                        if (! below && ! storm && ! deep)
                        {
                            EXPECT_EQ (v.count, bandCounts[a]);
                            EXPECT_STREQ (v.name, chord.name);
                            for (int i = 0; i < v.count; ++i)
                                EXPECT_NE (std::find (std::begin (tones), std::end (tones), pitchClass (v.notes[i])), std::end (tones));
                        }
                    }
            }
}

TEST (HarmonyVoicing, FogClosesThePadAroundMiddleC)
{
    auto g = harmonytest::makeGame();

    for (double alt : { 0.5, 5.0, 100.0, 300.0, 600.0, 1000.0, 2000.0 })
        for (int degree = 0; degree < 7; ++degree)
        {
            g->altitude = alt;
            // Two zones per loop step move 8 degrees, which is 1 modulo 7, so the loop visits
            // degrees 0 to 6 in order: x = 3100 is degree 1.
            g->x = 100.0 + 1500.0 * degree * 2;   // one step along x moves four degrees
            g->fog = 0.8f;
            g->zoneChordStep();

            // The open voicing is asked for with the zone's own degree and serves as the raw
            // material for the expected closed one.
            const auto open = g->voicing (g->zoneDeg (g->x, g->z), (float) alt, false, false, false);
            std::vector<int> expected;
            for (int i = 0; i < open.count; ++i)
            {
                // Each note moves to the octave nearest 60, and a repeat is dropped while the
                // first appearance keeps its place. D major 9 at altitude 5 is 38 45 54 57 61 64;
                // it folds to 62 57 54 57 61 64 and ends as 62 57 54 61 64.
                const int n = Game::nearestNote (pitchClass (open.notes[i]), 60);
                if (std::find (expected.begin(), expected.end(), n) == expected.end())
                    expected.push_back (n);
            }

            EXPECT_EQ (notesOf (g->currentVoicing), expected) << "altitude " << alt;
            EXPECT_STREQ (g->currentVoicing.name, open.name);
            for (int i = 0; i < g->currentVoicing.count; ++i)
            {
                // 54 to 65 holds each pitch class exactly once. F sharp lies 6 from 60 on both
                // sides, and the range settles the tie on 54.
                EXPECT_GE (g->currentVoicing.notes[i], 54);
                EXPECT_LE (g->currentVoicing.notes[i], 65);
            }
        }

    // No closing in a storm, below the sea or in light fog.
    g->altitude = 100.0;
    g->x = 100.0;
    g->fog = 0.8f;
    // The fog is still 0.8 here, so the storm has to win over it.
    g->storm = 0.6f;
    g->zoneChordStep();
    EXPECT_EQ (notesOf (g->currentVoicing), notesOf (g->voicing (0, 100.0f, false, true, false)));

    // The storm is cleared first so that the depth alone explains the result. At -50 the player is
    // below but not yet deep, and the reference call uses altitude 0.
    g->storm = 0.0f;
    g->altitude = -50.0;
    g->zoneChordStep();
    EXPECT_EQ (notesOf (g->currentVoicing), notesOf (g->voicing (0, 0.0f, true, false, false)));

    g->altitude = 100.0;
    g->fog = 0.5f;
    g->zoneChordStep();
    EXPECT_EQ (notesOf (g->currentVoicing), notesOf (g->voicing (0, 100.0f, false, false, false)));
}

TEST (HarmonyVoicing, ZoneChordStepPicksTheBranchFromThePlayer)
{
    auto g = harmonytest::makeGame();

    // -400 counts as deep, unlike the -50 of the fog test, so two low notes remain.
    g->altitude = -400.0;
    g->zoneChordStep();
    EXPECT_EQ (notesOf (g->currentVoicing), (std::vector<int> { 35, 42 }));

    // A strong storm has no say below the sea: these are the shallow partner notes.
    g->altitude = -10.0;
    g->storm = 0.9f;
    g->zoneChordStep();
    EXPECT_EQ (notesOf (g->currentVoicing), (std::vector<int> { 47, 62, 66, 69, 73 }));

    g->altitude = 7.0;
    g->storm = 0.5f;   // not above 0.5: no storm voicing
    g->zoneChordStep();
    EXPECT_EQ (notesOf (g->currentVoicing), (std::vector<int> { 38, 45, 54, 57, 61, 64 }));
    // The pad must hold just this chord, so nothing from the two steps before may still be
    // sounding.
    EXPECT_EQ (harmonytest::heldPadNotes (*g), (std::vector<int> { 38, 45, 54, 57, 61, 64 }));
}

TEST (HarmonyVoicing, OnLandTheVoicingIsKeptButThePadIsSilent)
{
    auto g = harmonytest::makeGame();
    g->zoneChordStep();
    ASSERT_EQ (harmonytest::heldPadNotes (*g).size(), 5u);

    g->onLand = true;
    g->altitude = 3.0;
    // Empties the queue so that the note-offs counted below (status 0x80) come from the next step
    // alone: one for each of the five held notes.
    g->midiOutQueue.clear();
    g->zoneChordStep();

    EXPECT_TRUE (harmonytest::heldPadNotes (*g).empty());
    EXPECT_EQ (harmonytest::countStatus (*g, 0x80), 5);
    // Altitude 3 lies in the lowest band, so the voicing is worked out with six notes even though
    // none is played.
    EXPECT_EQ (g->currentVoicing.count, 6);
    EXPECT_STREQ (g->chordName, "d major 9");
}

// A chord change draws u (and v when u < half the space amount); the first chord after the
// name was cleared draws nothing.
TEST (HarmonyVoicing, ChordChangeDrawsInOrder)
{
    auto g = harmonytest::makeGame();
    // Half of 0.6 is 0.3, the limit that the search for low and high below uses; change the two
    // together.
    g->spaceTarget = 0.6f;

    // Runs one step from a known generator state, then replays a second generator from that state
    // until the two agree; the number of replays is the number of draws. The cap of 3 stops the
    // loop when the states never meet, and no expectation accepts 3.
    auto drawsOf = [&] (std::uint32_t state, double toX, bool clearName)
    {
        g->rng.state = state;
        if (clearName)
            g->clearChordName();
        g->x = toX;
        g->zoneChordStep();

        skerrows::Random probe;
        probe.state = state;
        int draws = 0;
        while (probe.state != g->rng.state && draws < 3)
        {
            probe.nextBits();
            ++draws;
        }
        return draws;
    };

    // Find a state whose first draw is below 0.3 and one whose first draw is not.
    std::uint32_t low = 0, high = 0;
    // 0 means not found yet, which is why s starts at 1. A later state may overwrite an earlier
    // one, but whatever is stored fits its side of 0.3.
    for (std::uint32_t s = 1; low == 0 || high == 0; ++s)
    {
        skerrows::Random r;
        r.state = s;
        (r.draw() < 0.3f ? low : high) = s;
    }

    // These calls build on each other: x and the chord name left by one decide whether the next is
    // a change, so their order must stay.
    EXPECT_EQ (drawsOf (high, 100.0, true), 0);    // first chord
    EXPECT_STREQ (g->chordName, "d major 9");
    EXPECT_EQ (drawsOf (high, 200.0, false), 0);   // same zone, same name
    EXPECT_EQ (drawsOf (high, 1600.0, false), 1);  // degree 4: a 9 sus4
    EXPECT_STREQ (g->chordName, "a 9 sus4");
    EXPECT_EQ (drawsOf (low, 3100.0, false), 2);   // degree 1
    EXPECT_STREQ (g->chordName, "e minor 9");

    // With no space at all the change still makes its first draw.
    g->spaceTarget = 0.0f;
    // Going from degree 1 back to 0 is a change. The low state would draw twice at 0.6, but half
    // of 0 leaves nothing for u to fall below.
    EXPECT_EQ (drawsOf (low, 100.0, false), 1);
}
