#include "engine/Game.h"

#include <cmath>

// The world's clocks: day, year and seasons, the tide, the sun and moon, and the wind.

namespace skerrows
{

namespace
{
    constexpr float turn = 6.2832f;              // one turn, as the sky and tide formulas take it
    constexpr float dayStep = 1.0f / 72000.0f;   // a 20-minute day
    constexpr float yearStep = 1.0f / 432000.0f; // a two-hour year
    constexpr double tidePeriod = 600.0;         // seconds

    /** The fractional part, always in [0, 1); values that are not finite give `fallback`. */
    float frac (float v, float fallback) noexcept
    {
        if (! std::isfinite (v))
            return fallback;

        const float f = v - std::floor (v);
        return f < 1.0f ? f : 0.0f;   // a tiny negative v rounds up to 1
    }
}

Game::Sky Game::skyAt (float phase) noexcept
{
    const float a = turn * (phase - 0.25f);
    const float s = std::sin (a);
    const float c = std::cos (a);

    // By day the light comes from above; by night from a low moon.
    const float v[3] = { 0.8f * c, s > 0.0f ? s : 0.2f - 0.3f * s, 0.2f + 0.6f * std::fabs (c) };
    const float length = std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);

    Sky sky;
    for (int i = 0; i < 3; ++i)
        sky.sun[i] = v[i] / length;

    float t = (s + 0.1f) / 0.3f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    sky.daylight = t * t * (3.0f - 2.0f * t);

    const float glow = 1.0f - std::fabs (s) / 0.3f;
    sky.twilight = s > -0.25f && glow > 0.0f ? glow : 0.0f;
    return sky;
}

int Game::season() const noexcept
{
    if (! std::isfinite (yearPhase))
        return 0;

    const int q = (int) std::fmod (std::floor ((double) yearPhase * 4.0), 4.0);
    return q < 0 ? q + 4 : q;
}

bool Game::snowy() const noexcept
{
    return season() == 3 || z < 6000.0 || z > 36000.0;
}

void Game::clockStep() noexcept
{
    yearPhase = frac (yearPhase + yearStep, 0.3f);

    // The clock drives only the tide. It is counted in double precision within one tide
    // period, and the saved single-precision clock is a copy of that count: a clock that
    // grew without bound would lose the 1/60 s step to rounding after some 70 hours of play,
    // and single-precision sums would make the tide run slow. A clock written from outside
    // (a build, a loaded world) is taken over, brought into the period.
    if (! (tideClock >= 0.0 && tideClock < tidePeriod) || (float) tideClock != clock)
    {
        const double c = std::isfinite (clock) ? std::fmod ((double) clock, (double) tidePeriod) : 0.0;
        tideClock = c < 0.0 ? c + tidePeriod : c;
    }

    tideClock += (double) tickSeconds;
    if (tideClock >= tidePeriod)
        tideClock -= tidePeriod;

    clock = (float) tideClock;
    if (! (clock < tidePeriod))
    {
        clock = 0.0f;
        tideClock = 0.0;
    }

    seasonPhase = frac (yearPhase * 4.0f, 0.0f);
    seasonBlend = (1.0f - std::cos (turn * seasonPhase)) / 2.0f;

    // A ten-minute tide whose amplitude swings between 1.5 and 3 twice a season.
    const float range = 1.5f + 1.5f * std::fabs (std::cos (turn * seasonPhase));
    tide = range * (float) std::sin ((double) turn * tideClock / tidePeriod);
    terrain.tide = tide;

    dayPhase = frac (dayPhase + dayStep, 0.34f);

    const Sky sky = skyAt (dayPhase);
    for (int i = 0; i < 3; ++i)
        sunDirection[i] = sky.sun[i];
    daylight = sky.daylight;
    twilight = sky.twilight;

    const double w = 0.0015 * time + 1.0;
    wind[0] = (float) (6.0 * std::cos (w));
    wind[1] = (float) (6.0 * std::sin (w));
}

} // namespace skerrows
