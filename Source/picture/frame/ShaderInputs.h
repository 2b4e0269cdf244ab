#pragma once

#include <cstdint>

#include "engine/publish/Snapshot.h"
#include "picture/frame/EffectState.h"
#include "world/Camera.h"
#include "world/Island.h"
#include "world/Terrain.h"

namespace skerrows
{

/** The values of every world-shader uniform for one frame, in the order they are set. */
struct WorldUniforms
{
    float uRes[2] {}, uCam[3] {}, uF[3] {}, uR[3] {}, uU[3] {}, uSun[3] {};
    float uEnv[4] {}, uSky[4] {};
    float uT = 0.0f, uCall = 0.0f, uQ = 0.0f;
    float uI[12][4] {}, uJ[12][4] {};
    std::int32_t uN = 0;
    float uPrec[2] {};
    float uSp[3][4] {};
    float uBub[4] {};
    float uPf[8][4] {};
    float uCl[6][4] {};
    float uFgs[3][4] {};
    float uC[3] {};
    float uCR = 0.0f;
    float uB[3] {};
    float uWx[4] {};
    float uL[16][4] {}, uM[16][4] {};
    std::int32_t uLn = 0;
    float uG[12][4] {};
    std::int32_t uGn = 0;
    float uGk = 0.0f;
};

/** The values of every composite uniform but the three samplers (units 0, 1 and 2). */
struct CompositeUniforms
{
    float uInk[8][3] {};
    float uRes[2] {}, uOff[2] {};
    float uT = 0.0f, uDot = 0.0f, uWarp = 0.0f, uChr = 0.5f, uWash = 0.7f, uLife = 1.5f;
};

/** One uniform as the frame sets it: its name, its GLSL type and how many array entries. */
struct UniformSlot
{
    enum class Type { floatType, vec2, vec3, vec4, intType, sampler };

    const char* name;
    Type type;
    int count;        // 1 for a plain uniform
    const void* data; // count values of the type; for a sampler, the unit as an int
};

namespace shaderInputs
{
    /** The eight inks of the halftone print (RGB, 0..1). */
    extern const float inks[8][3];

    /** The picked isles of `around` (a terrain picked at the camera) as uI / uJ / uN:
        offsets, radius, height; type, phase, the state's fade. */
    void fillIsles (WorldUniforms& u, const Terrain& around, const IsleTable& isles,
                    const Snapshot& s) noexcept;

    /** Every world uniform but the isle list, from the snapshot, the camera, the effect state
        and the world-pass size. */
    void fillWorld (WorldUniforms& u, const Snapshot& s, const CameraPose& camera,
                    const EffectState& effects, int passWidth, int passHeight, int quality) noexcept;

    /** The composite's uniforms for a game area (x, y, width, height) in GL pixels. */
    void fillComposite (CompositeUniforms& u, double time, float warp,
                        int x, int y, int width, int height) noexcept;

    /** The world uniforms as slots, in the order they are set each frame. */
    int worldSlots (const WorldUniforms& u, UniformSlot* out, int capacity) noexcept;

    /** The composite uniforms as slots, in the order they are set each frame. */
    int compositeSlots (const CompositeUniforms& u, UniformSlot* out, int capacity) noexcept;

    constexpr int numWorldSlots = 30;
    constexpr int numCompositeSlots = 12;
}

} // namespace skerrows
