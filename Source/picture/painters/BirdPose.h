#pragma once

#include <cstdint>

namespace skerrows
{

/** The pose maths of the birds, as pure functions of their inputs; the painters draw from
    these numbers. Lengths marked "x size" are fractions of the figure's size in pixels. */
namespace birdpose
{

/** The seven species rows; a species outside 0..6 is held at the nearest end. */
int speciesRow (int species) noexcept;

/** The short dance after a find, from the banner seconds left (no dance at banner <= 0). */
struct Dance
{
    bool active = false;
    float turn = 0.0f;          // rho, radians
    float shift = 0.0f;         // along x, x size
    float liftLeft = 0.0f;      // feet lift, x size
    float liftRight = 0.0f;
    float wings = 0.0f;         // fluttering wing amplitude of the ground pose
    bool forceFlying = false;   // the hop: always the flying pose
    bool ownWings = false;      // flap and wingPhase below replace the bird's own
    float flap = 0.0f;
    float wingPhase = 0.0f;
    bool noBank = false;
    float raise = 0.0f;         // upward, x size
};

Dance findDance (float banner, bool onGround) noexcept;

/** The ground pose's walk and breathing numbers; L is the leg length (x size). */
struct Ground
{
    float tilt = 0.0f;          // tau
    float shiftX = 0.0f;        // x size
    float shiftY = 0.0f;        // x size
    float legs = 0.0f;          // L
    float footLeft = 0.0f;      // yl before the dance lift, x size
    float footRight = 0.0f;
    float bodyRadiusY = 0.0f;   // breathing body, x size x kB
    float headTurn = 0.0f;      // h, x size
    float headY = 0.0f;         // head centre y, x size
};

Ground groundPose (int species, bool walking, float step, float tb, float kB) noexcept;

/** The flying pose from climb (-1 dive .. 1 climb, saturating), flap and wing phase; wing
    points are for the right wing (the left mirrors x). All lengths x size. */
struct Flying
{
    float dive = 0.0f, rise = 0.0f;
    float strength = 0.0f;      // F
    float bob = 0.0f;           // b
    float length = 1.0f;        // l
    float width = 1.0f;         // m
    float bodyLength = 0.0f;    // Lb
    float tailWidth = 0.0f;     // W
    float tailLength = 0.0f;    // T
    float ya = 0.0f, yc = 0.0f;
    bool steep = false;
    float inner = 0.0f;         // a1
    float outer = 0.0f;         // a2
    float span = 0.0f;          // V
    float chord = 0.0f;         // c
    float root = 0.0f;          // k
    float shoulderX = 0.0f, shoulderY = 0.0f;
    float elbowX = 0.0f, elbowY = 0.0f;
    float tipX = 0.0f, tipY = 0.0f;
    float headY = 0.0f;
    float headRadius = 0.0f;
};

Flying flyingPose (float climb, float flap, float wingPhase, float kW, float kB) noexcept;

/** One row of the standing bird's pose table. */
struct StandingRow
{
    float body, legs, neck, beakLength, beakDepth, tilt;
};

/** The row of a species; species outside 0..6 are held at the nearest end. */
const StandingRow& standingRow (int species) noexcept;

/** The resting bird's peck, sway and hip height at time t. */
struct Standing
{
    float peck = 0.0f, sway = 0.0f, hip = 0.0f;
    float headX = 0.0f, headY = 0.0f, headRadius = 0.0f;
};

Standing standingPose (const StandingRow& row, float t, unsigned index) noexcept;

} // namespace birdpose
} // namespace skerrows
