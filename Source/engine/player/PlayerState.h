#pragma once

#include <cstdint>

namespace skerrows
{

/** The player's share of the game: motion, flap, camera, hints and the tick's throw requests.
    Start values are a new engine's; a build, goBack and goHome set them again. The game
    inherits it; audio thread only. */
struct PlayerState
{
    /** The throws the tick has asked the space effects for: how many, and the last one's
        draw and gate. */
    struct ThrowRequests
    {
        std::int32_t count = 0;
        float u = 0.0f;
        float gate = 0.0f;
    };

    float heading = 0.6f;
    float climb = 0.0f;
    float speed = 0.0f;
    float bank = 0.0f;
    float flapTimer = 0.0f;
    float flap = 0.05f;
    float flapBoost = 0.0f;
    float wingPhase = 0.0f;
    float strokeTimer = 0.0f;
    float gaitPhase = 0.0f;
    float stepTimer = 0.0f;
    std::int32_t stepCount = 0;
    float singLevel = 0.0f;
    float flash = 0.0f;
    float foundBanner = 0.0f;
    std::int32_t foundCount = 0;
    float waveTimer = 3.0f;
    float throwTimer = 6.0f;
    float walkTime = 0.0f;
    float holdTime = 0.0f;
    float zoom = 1.0f;
    float cameraOffset[2] { 0.0f, 0.0f };
    float glideStart[2] { 0.0f, 0.0f };
    float glideTime = 0.0f;
    std::uint8_t gliding = 0;
    std::uint8_t perched = 0;
    std::uint8_t pickState = 1;

    std::int32_t pickSeenMode = 1;          // mode as the last running tick left it
    float daylight = 1.0f;                  // 0 at night .. 1 by day; the sky update sets it
    ThrowRequests throwRequests;
};

} // namespace skerrows
