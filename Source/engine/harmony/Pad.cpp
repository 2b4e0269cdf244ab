#include "engine/Game.h"
#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

namespace
{
    constexpr double takeOffWindow = 3.2;   // seconds of one-by-one pad entry after a take-off
    constexpr double entrySpacing = 0.45;   // seconds between entering pad notes
    constexpr float padVelocity = 0.5f;
    constexpr float padDuration = 900.0f;   // long enough that on() schedules no note-off

    double clampFinite (double v, double lo, double hi) noexcept
    {
        return std::isfinite (v) ? clampTo (v, lo, hi) : lo;
    }
}

float Game::padLaneGain (int level) noexcept
{
    return 3.0f * (float) level * (float) level / 16129.0f;
}

int Game::padLevel() const noexcept
{
    const double f = fog, r = rain, s = storm;
    const double phase = std::isfinite (yearPhase) ? std::floor ((double) yearPhase * 4.0) : 0.0;
    const bool winter = std::fmod (std::fmod (phase, 4.0) + 4.0, 4.0) == 3.0;
    const bool snowy = winter || z < 6000.0 || z > 36000.0;

    double base = 1.0 - 0.2 * f - 0.45 * r * (1.0 - s);
    if (snowy)
        base -= 0.25 * r;

    const double x1 = clampFinite (base + 0.2 * s * std::sin (5.0 * time), 0.3, 1.15);
    const double u = clampFinite (1.0 - (double) takeOffCountdown / takeOffWindow, 0.0, 1.0);
    const double w = u * u * (3.0 - 2.0 * u);
    return (int) std::lround (x1 * (18.0 + 86.0 * w));
}

void Game::setPad (const Voicing* target) noexcept
{
    auto held = [this] (int note)
    {
        for (const auto& slot : padSlots)
            if (slot.note == note)
                return true;
        return false;
    };

    auto emptySlot = [this]() -> PadSlot*
    {
        for (auto& slot : padSlots)
            if (slot.note < 0)
                return &slot;
        return nullptr;
    };

    // Release: end() closes the record and sends the note-off even when no voice started.
    for (auto& slot : padSlots)
    {
        if (slot.note < 0 || (target != nullptr && target->contains (slot.note)))
            continue;

        end (slot.handle);
        slot = PadSlot();
    }

    if (target != nullptr && target->count > 0)
    {
        // During take-off notes enter one per call, entrySpacing apart.
        const bool entering = takeOffCountdown > 0.0f;

        // Game time restarts with a new world; an entry time left from the old one would
        // otherwise hold the pad back.
        if (entering && padNextTime > time + entrySpacing)
            padNextTime = time;

        for (int i = 0; i < std::min<int> (target->count, Voicing::maxNotes); ++i)
        {
            const int note = target->notes[i];
            if (held (note))
                continue;

            if (entering && time < padNextTime)
                break;

            // A note that finds no empty slot is skipped.
            if (auto* slot = emptySlot())
            {
                slot->handle = on (kindPad, note, padVelocity, padDuration, -1);
                slot->note = note;
            }

            if (entering)
            {
                padNextTime = time + entrySpacing;
                break;
            }
        }
    }

    const int level = padLevel();
    if (level != padLevelSent)
    {
        padLevelSent = level;
        setPadLaneTarget (padLaneGain (level));
        sendMidi (0xB0, 7, (std::uint8_t) std::min (level, 127));
    }
}

void Game::setPadOff() noexcept
{
    setPad (nullptr);
}

// The voice buses are wired in by the engine; until then the pad lane keeps its gain.


} // namespace skerrows
