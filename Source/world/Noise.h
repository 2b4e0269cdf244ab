#pragma once

#include <cmath>

/*  The noise of the terrain relief and the tree placement. The world shader carries the same
    functions; to stay its twin every function here is single precision, written operation
    for operation as the shader writes it (GLSL's fract, mix and smoothstep definitions, no
    reordering), and the build keeps contraction off. Pure; any thread. */

namespace skerrows::noise
{

struct Vec2
{
    float x = 0.0f, y = 0.0f;
};

inline Vec2 operator+ (Vec2 a, Vec2 b) noexcept { return { a.x + b.x, a.y + b.y }; }
inline Vec2 operator- (Vec2 a, Vec2 b) noexcept { return { a.x - b.x, a.y - b.y }; }
inline Vec2 operator* (Vec2 a, Vec2 b) noexcept { return { a.x * b.x, a.y * b.y }; }
inline Vec2 operator+ (Vec2 a, float s) noexcept { return { a.x + s, a.y + s }; }
inline Vec2 operator- (Vec2 a, float s) noexcept { return { a.x - s, a.y - s }; }
inline Vec2 operator* (Vec2 a, float s) noexcept { return { a.x * s, a.y * s }; }
inline Vec2 operator* (float s, Vec2 a) noexcept { return { s * a.x, s * a.y }; }
inline Vec2 operator/ (Vec2 a, float s) noexcept { return { a.x / s, a.y / s }; }

inline Vec2 floor (Vec2 p) noexcept { return { std::floor (p.x), std::floor (p.y) }; }

/** GLSL fract: x - floor(x). */
inline float fract (float x) noexcept { return x - std::floor (x); }
inline Vec2 fract (Vec2 p) noexcept { return { fract (p.x), fract (p.y) }; }

/** GLSL mix: a * (1 - t) + b * t. */
inline float mix (float a, float b, float t) noexcept { return a * (1.0f - t) + b * t; }

inline float clamp (float x, float lo, float hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }

/** GLSL smoothstep; e0 > e1 gives the falling edge. */
inline float smooth (float e0, float e1, float x) noexcept
{
    const float t = clamp ((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/** ROT(p) = (1.6 x - 1.2 y, 1.2 x + 1.6 y): the octave turn of fbm and ridge. */
inline Vec2 rot (Vec2 p) noexcept { return { 1.6f * p.x - 1.2f * p.y, 1.2f * p.x + 1.6f * p.y }; }

/** A hash of a 2-vector into [0, 1). */
float hash (Vec2 p) noexcept;

/** Value noise over hash with the fade f * f * (3 - 2 f); in [0, 1]. */
float vn (Vec2 p) noexcept;

/** Five octaves of vn, amplitudes 0.5 .. 0.03125; in [0, 0.97). */
float fbm (Vec2 p) noexcept;

/** Six octaves of the squared ridge 1 - |2 vn - 1|, amplitudes from 0.5 halving. */
float ridge (Vec2 p) noexcept;

} // namespace skerrows::noise
