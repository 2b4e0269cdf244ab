/*
 * Builds chords from the seven-note scale of a mode and spreads them into concrete notes.
 * chordFor() stacks alternate scale steps on a degree and names the result; voicing() calls it for
 * the asked degree and for a neighbour a third away, then picks tones and registers by depth,
 * storm or altitude. Each chosen tone goes through nearestNote() for its octave and Voicing::add()
 * to enter the result.
 */
#include "engine/Game.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/harmony/HarmonyTables.h"

namespace skerrows
{

namespace
{
    // The % operator keeps the sign of v, so -3 % 12 is -3; adding m and reducing again gives 9.
    int floorMod (int v, int m) noexcept { return ((v % m) + m) % m; }
}

void HarmonyState::Voicing::add (int note) noexcept
{
    // A full voicing or a repeated note drops the new one silently, so earlier calls take
    // priority.
    if (count < maxNotes && ! contains (note))
        notes[count++] = note;
}

bool HarmonyState::Voicing::contains (int note) const noexcept
{
    for (int i = 0; i < count; ++i)
        if (notes[i] == note)
            return true;

    return false;
}

int Game::nearestNote (int pitchClass, int target) noexcept
{
    // d is how far target lies above the pitch class. For class 0, target 66 gives 6 and the tie
    // goes down to 60, while 67 gives 7 and goes up to 72.
    const int d = floorMod (target - pitchClass, 12);
    return d <= 6 ? target - d : target - d + 12;
}

Game::Chord Game::chordFor (int mode, int tonic, int degree) noexcept
{
    const auto& scale = kBirds[mode < 0 ? 0 : (mode > 6 ? 6 : mode)].scale;
    tonic = floorMod (tonic, 12);
    degree = floorMod (degree, 7);

    int n[7];
    for (int k = 0; k < 7; ++k)
        n[k] = scale[(degree + k) % 7];

    const int r = n[0];
    const int t = floorMod (n[2] - r, 12);
    const int f = floorMod (n[4] - r, 12);
    const int v = floorMod (n[6] - r, 12);
    const int g = floorMod (n[1] - r, 12);
    const int h = floorMod (n[3] - r, 12);

    ChordQuality quality = ChordQuality::minor7Flat5;
    int thirdSlot = n[2];
    // These defaults stay for chords that match neither triad below; an extension equal to the
    // root adds no new pitch class.
    int extension = n[0];

    if (t == 4 && f == 7)
    {
        if (v == 11)
        {
            quality = g == 2 ? ChordQuality::major9 : ChordQuality::major7;
            extension = g == 2 ? n[1] : n[0];
        }
        else if (h != 5)
        {
            quality = ChordQuality::dominant7;
        }
        else
        {
            quality = g == 2 ? ChordQuality::nineSus4 : ChordQuality::sevenSus4;
            // The fourth takes the third's slot, so c.third holds it, while c.major is still true
            // because it follows t.
            thirdSlot = n[3];
            extension = g == 2 ? n[1] : n[0];
        }
    }
    else if (t == 3 && f == 7)
    {
        if (g == 2)
        {
            quality = ChordQuality::minor9;
            extension = n[1];
        }
        else if (h == 5)
        {
            quality = ChordQuality::minor11;
            extension = n[3];
        }
        else
        {
            quality = ChordQuality::minor7;
        }
    }

    Chord c;
    c.root = (tonic + n[0]) % 12;
    c.third = (tonic + thirdSlot) % 12;
    c.fifth = (tonic + n[4]) % 12;
    c.seventh = (tonic + n[6]) % 12;
    c.extension = (tonic + extension) % 12;
    c.major = t == 4;
    std::snprintf (c.name, sizeof (c.name), "%s %s", kPitchNames[c.root], chordQualityName (quality));
    return c;
}

Game::Voicing Game::voicing (int degree, float alt, bool belowSea, bool inStorm, bool deep) const noexcept
{
    degree = floorMod (degree, 7);

    const Chord c = chordFor (mode, tonic, degree);
    const int k = mode <= 2 ? 5 : 2;   // the chord a third below (bright modes) or above
    const Chord s = chordFor (mode, tonic, (degree + k) % 7);

    Voicing out;
    std::memcpy (out.name, c.name, sizeof (out.name));

    // deep is tested first and so overrides the other flags; below the sea a storm changes
    // nothing.
    if (deep)
    {
        std::memcpy (out.name, s.name, sizeof (out.name));
        out.add (nearestNote (s.root, 33));
        out.add (nearestNote (s.fifth, 40));
    }
    else if (inStorm && ! belowSea)
    {
        out.add (nearestNote (floorMod (tonic, 12), 36));
        out.add (nearestNote (c.fifth, 55));
        out.add (nearestNote (c.seventh, 59));
        out.add (nearestNote (c.root, 60));
        out.add (nearestNote (c.extension, 62));
    }
    else if (belowSea)
    {
        std::memcpy (out.name, s.name, sizeof (out.name));
        out.add (nearestNote (s.root, 45));
        out.add (nearestNote (c.root, 60));
        out.add (nearestNote (c.third, 64));
        out.add (nearestNote (c.fifth, 67));
        out.add (nearestNote (c.seventh, 71));
    }
    else
    {
        // An altitude no band holds (not finite, or beyond the last bound) takes the top band.
        const VoicingBand* band = &voicingBands[5];
        for (const auto& b : voicingBands)
        {
            // An altitude equal to a bound falls past that band, and the first match wins, so the
            // bands must be in rising order.
            if (b.upper > alt)
            {
                band = &b;
                break;
            }
        }

        for (int i = 0; i < band->count; ++i)
        {
            // Roles other than 0 to 3 keep the seventh; 1 is the fifth and 2 the third.
            int tone = c.seventh;
            switch (band->roles[i])
            {
                case 0:  tone = c.root; break;
                case 1:  tone = c.fifth; break;
                case 2:  tone = c.third; break;
                case 3:  tone = c.extension; break;
                default: break;
            }

            out.add (nearestNote (tone, band->targets[i]));
        }
    }

    return out;
}

} // namespace skerrows
