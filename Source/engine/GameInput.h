#pragma once

#include <atomic>
#include <cstdint>

#include "engine/Notes.h"

namespace skerrows
{

/** The block of atomics that other threads write and the control tick reads once per tick.
    Levels are stored and loaded; counters are incremented by writers and acted on once per
    change; one-shots hold -1 when empty and are taken by exchanging -1 in. */
struct GameInput
{
    std::atomic<float> pointerX { 0.0f };
    std::atomic<float> pointerY { 0.0f };
    std::atomic<std::uint8_t> pointerInside { 0 };
    std::atomic<std::uint8_t> pointerDown { 0 };
    std::atomic<std::uint8_t> longHold { 0 };
    std::atomic<std::int32_t> singClicks { 0 };
    std::atomic<std::int32_t> flyClicks { 0 };
    std::atomic<std::int32_t> homeClicks { 0 };
    std::atomic<std::int32_t> birdRequest { 1 };
    std::atomic<std::int32_t> tonicRequest { 2 };
    std::atomic<std::int32_t> densityChoice { 3 };
    std::atomic<float> spaceAmount { 0.35f };
    std::atomic<std::uint8_t> paused { 0 };
    std::atomic<std::uint8_t> panelOpen { 0 };
    std::atomic<float> pickX { 0.0f };
    std::atomic<float> pickY { 0.0f };
    std::atomic<float> pickAspect { 536.0f / 480.0f };
    std::atomic<std::int32_t> pickClicks { 0 };
    std::atomic<std::int32_t> newWorldClicks { 0 };
    std::atomic<std::int32_t> selectedThing { -1 };
    std::atomic<std::int32_t> flyToThing { -1 };
    std::atomic<std::int32_t> hintsSeen { 0 };
    std::atomic<double> gameTime { 0.0 };
    std::atomic<std::int32_t> seedRequest { 0 };
    std::atomic<std::int32_t> tonePrograms[numTones] {};
    std::atomic<std::int32_t> auditionProgram { -1 };
    std::atomic<std::uint8_t> recordedSet { 1 };
};

} // namespace skerrows
