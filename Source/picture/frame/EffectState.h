#pragma once

#include <cstdint>

#include "engine/publish/Snapshot.h"

namespace skerrows
{

/** The picture's own short-lived effects, kept across frames on the GL render thread: camera
    height smoothing, splashes, dive puffs and the bubble trail, whale leaps, the weather cells
    picked for the world shader, the lightning bolt's offset and two eased values for the
    sprites. All times are Snapshot.time values in seconds; longAgo marks "not running". */
struct EffectState
{
    static constexpr double longAgo = -100.0;
    static constexpr int numSplashes = 3;
    static constexpr int numPuffs = 8;
    static constexpr int maxCloudPicks = 6;
    static constexpr int maxFogPicks = 3;

    struct Splash
    {
        double x = 0.0, z = 0.0, start = longAgo;
        float size = 0.0f;
    };

    struct Point
    {
        double x = 0.0, y = 0.0, z = 0.0, start = longAgo;
    };

    struct Leap
    {
        std::int32_t kind = -1;
        float phase = 0.0f;
        double start = longAgo;
    };

    /** The landmark and small-light lists the sprite builder fills for the world shader. */
    struct ShaderLists
    {
        float uL[16][4] {}, uM[16][4] {};
        std::int32_t uLn = 0;
        float uG[12][4] {};
        std::int32_t uGn = 0;
        float uGk = 0.0f;
    };

    double rawHeight = 0.0;
    double smoothHeight = 1.0e9;   // above 1e8: unset

    Splash splashes[numSplashes];
    std::int32_t nextSplash = 0;
    Point bubbles;
    std::uint8_t wasUnderwater = 0, valid = 0;
    double previousTime = 0.0;

    Leap leaps[Snapshot::maxCreatures];

    std::int32_t cloudCount = 0;
    std::int32_t clouds[maxCloudPicks] {};
    std::int32_t fogCount = 0;
    std::int32_t fogs[maxFogPicks] {};
    std::int32_t storm = -1;

    float boltX = 0.0f, boltY = 0.0f;   // each in [-0.35, 0.35)
    float lastFlash = 0.0f;

    float figureFade = 0.0f, easedClimb = 0.0f;

    Point puffs[numPuffs];
    std::int32_t nextPuff = 0;
    double diveTime = longAgo, lastPuffTime = longAgo;

    ShaderLists lists;
};

namespace effects
{
    /** Smooths the chase camera's raw height against the stored smoothed value; returns and
        stores the smoothed height, and keeps the raw one for the next frame. */
    double smoothCameraHeight (EffectState& state, double raw) noexcept;

    /** One frame of effect bookkeeping for the snapshot s (its counts already held within
        their arrays): resets on a time going back, splashes, puffs and bubbles of a dive,
        whale leaps, weather picks, the bolt offset (drawing from boltRandom), the eased
        climb and figure fade. */
    void step (EffectState& state, const Snapshot& s, std::uint32_t& boltRandom) noexcept;

    /** The steps of step, in its order, for tests and the benchmark. */
    void resetIfTimeWentBack (EffectState& state, double t) noexcept;
    void stepDive (EffectState& state, const Snapshot& s) noexcept;
    void stepLeaps (EffectState& state, const Snapshot& s) noexcept;
    void pickWeather (EffectState& state, const Snapshot& s) noexcept;
    void stepBolt (EffectState& state, float flash, std::uint32_t& boltRandom) noexcept;
    void stepEasing (EffectState& state, const Snapshot& s) noexcept;

    /** Adds a splash at the ring's next place. */
    void addSplash (EffectState& state, double x, double z, double t, float size) noexcept;

    /** The next value of the bolt's xorshift32 state (13 left, 17 right, 5 left). */
    std::uint32_t nextBoltRandom (std::uint32_t& state) noexcept;
}

} // namespace skerrows
