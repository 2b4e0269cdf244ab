#pragma once

#include "engine/GameInput.h"

#include <cstdint>

namespace skerrows
{

/** The play surface's gesture state machine: presses, releases and timer ticks in, the
    game's pointer flags and click counters out. Plain data with no clock of its own:
    every call takes the millisecond counter, and all differences are unsigned 32-bit,
    so the counter may wrap. Message thread only; writes GameInput with release stores
    and atomic increments.

    idle -> held (press) -> long hold (tick, after 151 ms) -> idle (release). A release
    within 219 ms of its press is a click; on land a single click waits 390 ms for a
    second one (a double click on the sky flies off), in flight it sings at the next tick. */
class Gestures
{
public:
    explicit Gestures (GameInput& input) noexcept : in (input) {}

    /** What a press did. */
    enum class Press { ignored, skip, pick, hold };

    /** A press at the pointer already stored in the input. onSkip: the press lies in the
        "(skip)" box while its link is live. */
    Press press (std::uint32_t now, bool onSkip) noexcept;

    /** A release; only a held press is acted on. */
    void release (std::uint32_t now) noexcept;

    /** The timer's long-hold and deferred-click steps. */
    void tick (std::uint32_t now) noexcept;

    /** Ends any gesture: no late long hold or sing, pointerDown and longHold cleared. */
    void releasePointer() noexcept;

    static constexpr std::uint32_t longHoldMs = 151;
    static constexpr std::uint32_t clickMs = 219;
    static constexpr std::uint32_t doubleClickMs = 379;
    static constexpr std::uint32_t singDelayMs = 390;
    /** A double click flies only with the pointer above this line (y is -1 at the top). */
    static constexpr float skyLine = 0.1f;

    bool pausedShown = false;
    bool pickMode = false;
    bool held = false;
    bool flyable = true;
    std::uint32_t pressTime = 0;
    std::uint32_t lastClick = 0;
    std::uint32_t singDeadline = 0;

private:
    GameInput& in;
};

/** The hint and "(skip)" fades: 1/24 up and 1/15 down per editor tick. */
struct HintFade
{
    int hintIndex = -1;
    float hintAlpha = 0.0f;
    float skipAlpha = 0.0f;

    /** One tick toward the target hint (-1 none); returns whether an opacity changed. */
    bool step (int target) noexcept;

    /** The "(skip)" link takes presses above this opacity. */
    bool skipLive() const noexcept { return skipAlpha > 0.3f; }

    static constexpr float upStep = 1.0f / 24.0f;
    static constexpr float downStep = 1.0f / 15.0f;
};

} // namespace skerrows
