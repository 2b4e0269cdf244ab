/*
 * Turns timed presses and releases into flags and counters for the game, and steps the fades of
 * the hint words. A press is sorted by priority into ignored, skip, pick or hold, and just the
 * last of these starts a gesture that release and tick carry on. A single click is kept as a
 * deadline that tick fires, which leaves time for a second click to cancel it.
 */
#include "editor/play/Gestures.h"

#include <algorithm>

namespace skerrows
{

Gestures::Press Gestures::press (std::uint32_t now, bool onSkip) noexcept
{
    if (pausedShown)
        return Press::ignored;

    if (onSkip)
    {
        in.hintsSeen.store (15, std::memory_order_release);
        return Press::skip;
    }

    if (pickMode)
    {
        in.pickX.store (in.pointerX.load (std::memory_order_acquire), std::memory_order_release);
        in.pickY.store (in.pointerY.load (std::memory_order_acquire), std::memory_order_release);
        // Counted after the position is stored, so a reader that acquires the new count sees the
        // matching pick point.
        in.pickClicks.fetch_add (1, std::memory_order_release);
        return Press::pick;
    }

    held = true;
    pressTime = now;
    in.pointerDown.store (1, std::memory_order_release);
    return Press::hold;
}

void Gestures::release (std::uint32_t now) noexcept
{
    // Skip and pick presses never set held, so their releases end here.
    if (! held)
        return;

    held = false;
    // Cleared before the pause test, so a pause during a hold cannot leave the pointer down.
    in.pointerDown.store (0, std::memory_order_release);
    in.longHold.store (0, std::memory_order_release);

    if (pausedShown || now - pressTime > clickMs)
        return;

    if (lastClick != 0 && now - lastClick <= doubleClickMs)
    {
        // Both are reset, so the first click no longer sings and a third quick click starts a new
        // pair. The sing delay of 390 ms outlasts the 379 ms window, so on land the first click
        // cannot sing before the window closes.
        lastClick = 0;
        singDeadline = 0;
        if (flyable && in.pointerY.load (std::memory_order_acquire) < skyLine)
            in.flyClicks.fetch_add (1, std::memory_order_release);
        return;
    }

    lastClick = now;
    singDeadline = now + (flyable ? singDelayMs : 1u);
}

void Gestures::tick (std::uint32_t now) noexcept
{
    if (held && now - pressTime >= longHoldMs)
        in.longHold.store (1, std::memory_order_release);

    // 0 is no deadline; a due one is compared by signed difference so that it still
    // fires when the counter wraps between the click and the tick.
    if (singDeadline != 0 && (std::int32_t) (now - singDeadline) >= 0)
    {
        singDeadline = 0;
        in.singClicks.fetch_add (1, std::memory_order_release);
    }
}

void Gestures::releasePointer() noexcept
{
    held = false;
    singDeadline = 0;
    in.pointerDown.store (0, std::memory_order_release);
    in.longHold.store (0, std::memory_order_release);
}

bool HintFade::step (int target) noexcept
{
    const float oldHint = hintAlpha, oldSkip = skipAlpha;
    float skipStep;

    if (target == hintIndex)
    {
        if (target >= 0)
        {
            hintAlpha = std::min (hintAlpha + upStep, 1.0f);
            skipStep = upStep;
        }
        else
        {
            skipStep = -downStep;
        }
    }
    else
    {
        // Fifteen steps of 1/15 leave a rounding residue; it counts as faded out.
        hintAlpha -= downStep;
        if (hintAlpha <= 1.0e-6f)
        {
            // The new hint takes over at opacity 0 and starts to rise on the next tick.
            hintIndex = target;
            hintAlpha = 0.0f;
        }
        // The link keeps rising while the old hint is still visible, and falls once that is gone
        // and no other is wanted.
        skipStep = (target >= 0 || (hintAlpha > 0.0f && hintIndex >= 0)) ? upStep : -downStep;
    }

    skipAlpha = std::clamp (skipAlpha + skipStep, 0.0f, 1.0f);
    return hintAlpha != oldHint || skipAlpha != oldSkip;
}

} // namespace skerrows
