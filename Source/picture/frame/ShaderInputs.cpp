/*
 * Turns snapshot, camera and effect state into the values the world and composite shaders take.
 * fillIsles and fillWorld write separate parts of WorldUniforms, so a frame needs both;
 * fillComposite fills the other struct alone. worldSlots and compositeSlots then describe the
 * fields by name, type and count, with pointers into the struct they were given, which must
 * outlive the list. Unused array entries are overwritten with neutral values, so nothing of an
 * earlier frame remains.
 */
#include "picture/frame/ShaderInputs.h"

#include <algorithm>
#include <cmath>

#include "world/Wrap.h"

namespace skerrows::shaderInputs
{

// Eight colours of three parts each. The row count is repeated as the 24 floats copied in
// fillComposite and the 8 in compositeSlots, so the three change together.
const float inks[8][3] = {
    { 0.239f, 0.431f, 0.569f }, { 0.690f, 0.400f, 0.498f }, { 0.361f, 0.290f, 0.541f },
    { 0.490f, 0.373f, 0.141f }, { 0.659f, 0.357f, 0.165f }, { 0.400f, 0.439f, 0.184f },
    { 0.247f, 0.459f, 0.400f }, { 0.149f, 0.149f, 0.173f }
};

namespace
{
    void set4 (float* v, float a, float b, float c, float d) noexcept
    {
        v[0] = a; v[1] = b; v[2] = c; v[3] = d;
    }

    void set3 (float* v, float a, float b, float c) noexcept
    {
        v[0] = a; v[1] = b; v[2] = c;
    }

    // The age of an effect started at `start`, or -1 outside [0, limit).
    float ageWithin (double t, double start, double limit) noexcept
    {
        const double age = t - start;
        // With a limit of 4 and a start at 10, time 13.5 gives 3.5 and time 14 gives -1. A start
        // still ahead gives -1 as well.
        return (age >= 0.0 && age < limit) ? (float) age : -1.0f;
    }
}

void fillIsles (WorldUniforms& u, const Terrain& around, const IsleTable& isles, const Snapshot& s) noexcept
{
    const int n = std::clamp (around.count, 0, Terrain::maxPicked);

    for (int i = 0; i < 12; ++i)
    {
        set4 (u.uI[i], 0.0f, 0.0f, 0.0f, 0.0f);
        set4 (u.uJ[i], 0.0f, 0.0f, 0.0f, 0.0f);
    }

    int count = 0;

    for (int i = 0; i < n; ++i)
    {
        const auto& p = around.picked[i];

        // A pick outside the table is skipped without leaving a gap: if the second of three is
        // bad, the third lands in row 1 and uN is 2.
        if (p.isle < 0 || p.isle >= numIsles)
            continue;

        const auto& isle = isles[(size_t) p.isle];
        set4 (u.uI[count], p.dx, p.dz, isle.radius, isle.height);
        set4 (u.uJ[count], (float) isle.type, isle.phase, s.isleStates[p.isle].fade, 0.0f);
        ++count;
    }

    u.uN = count;
}

// The picks in e are indices into s.clouds, so e must have been stepped with this same snapshot,
// or they would name other cells or none.
void fillWorld (WorldUniforms& u, const Snapshot& s, const CameraPose& camera,
                const EffectState& e, int passWidth, int passHeight, int quality) noexcept
{
    const double t = s.time;
    // Positions are sent as offsets from the camera, wrapped by wrapDx and wrapDz, and narrowed to
    // float only afterwards. uCam below carries the camera's own position unwrapped.
    auto dx = [&] (double x) { return (float) wrapDx (x, camera.x); };
    auto dz = [&] (double z) { return (float) wrapDz (z, camera.z); };

    u.uRes[0] = (float) passWidth;
    u.uRes[1] = (float) passHeight;
    set3 (u.uCam, (float) camera.x, (float) camera.y, (float) camera.z);
    set3 (u.uF, camera.forward.x, camera.forward.y, camera.forward.z);
    set3 (u.uR, camera.right.x, camera.right.y, camera.right.z);
    set3 (u.uU, camera.up.x, camera.up.y, camera.up.z);
    set3 (u.uSun, s.sky[0], s.sky[1], s.sky[2]);
    // The last part is the larger of the two: sky2[2] at 1 and sky2[3] at 0.2 give 0.7.
    set4 (u.uEnv, s.sky[3], s.sky2[0], s.sky2[1], std::max (0.7f * s.sky2[2], s.sky2[3]));
    set4 (u.uSky, 4.0f * s.yearPhase, s.seasonPhase, s.tide, s.seasonBlend);
    // Wrapping keeps the float fine enough for smooth motion however long the game runs: 1234.5
    // becomes 234.5. The value drops back once every 1000 s.
    u.uT = (float) std::fmod (t, 1000.0);
    u.uCall = s.singLevel;
    u.uQ = (float) quality;

    // Only this entry is zeroed under water; uEnv above still takes sky2[2] into account.
    u.uPrec[0] = s.underwater != 0 ? 0.0f : s.sky2[2];
    u.uPrec[1] = s.snowy != 0 ? 1.0f : 0.0f;

    for (int i = 0; i < EffectState::numSplashes; ++i)
    {
        const auto& sp = e.splashes[i];
        const double age = t - sp.start;

        // An idle splash is marked by age -1, because 0 is the valid age of one that has just
        // begun. A size of 0 also counts as idle.
        if (age >= 0.0 && age < 3.2 && sp.size > 0.0f)
            set4 (u.uSp[i], dx (sp.x), dz (sp.z), (float) age, sp.size);
        else
            set4 (u.uSp[i], 0.0f, 0.0f, -1.0f, 0.0f);
    }

    // The position is sent even when no trail is running, so only the fourth part tells whether it
    // counts.
    set4 (u.uBub, dx (e.bubbles.x), (float) e.bubbles.y, dz (e.bubbles.z), ageWithin (t, e.bubbles.start, 4.0));

    for (int i = 0; i < EffectState::numPuffs; ++i)
    {
        const auto& pf = e.puffs[i];
        set4 (u.uPf[i], dx (pf.x), (float) pf.y, dz (pf.z), ageWithin (t, pf.start, 4.5));
    }

    for (int i = 0; i < EffectState::maxCloudPicks; ++i)
    {
        if (i < e.cloudCount)
        {
            const auto& c = s.clouds[e.clouds[i]];
            // The fourth part is 0 for an empty entry, 2 for a cell of kind 2 and 1 for the others
            // picked here.
            set4 (u.uCl[i], dx (c.x), dz (c.z), std::clamp (c.radius, 80.0f, 900.0f), c.kind == 2 ? 2.0f : 1.0f);
        }
        else
            set4 (u.uCl[i], 0.0f, 0.0f, 0.0f, 0.0f);
    }

    for (int i = 0; i < EffectState::maxFogPicks; ++i)
    {
        if (i < e.fogCount)
        {
            const auto& c = s.clouds[e.fogs[i]];
            // Here the radius has only a lower bound, and the fourth part is 1 for a used entry
            // and 0 for an empty one.
            set4 (u.uFgs[i], dx (c.x), dz (c.z), std::max (c.radius, 60.0f), 1.0f);
        }
        else
            set4 (u.uFgs[i], 0.0f, 0.0f, 1.0f, 0.0f);
    }

    if (e.storm >= 0)
    {
        const auto& c = s.clouds[e.storm];
        set3 (u.uC, dx (c.x), 430.0f, dz (c.z));
        u.uCR = std::clamp (c.radius, 80.0f, 900.0f);
        // The flash reaches the shader only together with a picked storm; otherwise all of uWx is
        // 0.
        set4 (u.uWx, 2.0f, std::clamp (s.flash, 0.0f, 1.0f), 0.0f, 0.0f);
    }
    else
    {
        set3 (u.uC, 0.0f, 430.0f, 0.0f);
        u.uCR = 400.0f;
        set4 (u.uWx, 0.0f, 0.0f, 0.0f, 0.0f);
    }

    // Needs uC and uCR from the branch just above. With a radius of 400, a boltX of 0.25 puts the
    // bolt 100 units from the storm's centre, at height 0.
    set3 (u.uB, u.uC[0] + e.boltX * u.uCR, 0.0f, u.uC[2] + e.boltY * u.uCR);

    const auto& lists = e.lists;
    // Copied as flat floats: 16 rows of 4 make 64, and the 12 rows of uG make 48. Whatever the
    // lists hold at this call is sent, so they have to be filled before it.
    std::copy (&lists.uL[0][0], &lists.uL[0][0] + 64, &u.uL[0][0]);
    std::copy (&lists.uM[0][0], &lists.uM[0][0] + 64, &u.uM[0][0]);
    // Held to the row count, so the shader is never told of more rows than were copied.
    u.uLn = std::clamp (lists.uLn, 0, 16);
    std::copy (&lists.uG[0][0], &lists.uG[0][0] + 48, &u.uG[0][0]);
    u.uGn = std::clamp (lists.uGn, 0, 12);
    u.uGk = lists.uGk;
}

void fillComposite (CompositeUniforms& u, double time, float warp, int x, int y, int width, int height) noexcept
{
    std::copy (&inks[0][0], &inks[0][0] + 24, &u.uInk[0][0]);
    u.uRes[0] = (float) width;
    u.uRes[1] = (float) height;
    u.uOff[0] = (float) x;
    u.uOff[1] = (float) y;
    u.uT = (float) std::fmod (time, 1000.0);
    // Grows with the picture: a width of 760 gives 2 and one of 1520 gives 4.
    u.uDot = (float) width * 2.0f / 760.0f;
    u.uWarp = warp;
    u.uChr = 0.5f;
    u.uWash = 0.7f;
    u.uLife = 1.5f;
}

int worldSlots (const WorldUniforms& u, UniformSlot* out, int capacity) noexcept
{
    using T = UniformSlot::Type;
    // The number after the type counts array elements, not floats, so uI with 12 stands for 48
    // floats. It has to match the field's size, and numWorldSlots the number of rows here; a
    // larger constant would leave blank slots at the end.
    const UniformSlot slots[numWorldSlots] = {
        { "uRes", T::vec2, 1, u.uRes },    { "uCam", T::vec3, 1, u.uCam },
        { "uF", T::vec3, 1, u.uF },        { "uR", T::vec3, 1, u.uR },
        { "uU", T::vec3, 1, u.uU },        { "uSun", T::vec3, 1, u.uSun },
        { "uEnv", T::vec4, 1, u.uEnv },    { "uSky", T::vec4, 1, u.uSky },
        { "uT", T::floatType, 1, &u.uT },  { "uCall", T::floatType, 1, &u.uCall },
        { "uQ", T::floatType, 1, &u.uQ },  { "uI", T::vec4, 12, u.uI },
        { "uJ", T::vec4, 12, u.uJ },       { "uN", T::intType, 1, &u.uN },
        { "uPrec", T::vec2, 1, u.uPrec },  { "uSp", T::vec4, 3, u.uSp },
        { "uBub", T::vec4, 1, u.uBub },    { "uPf", T::vec4, 8, u.uPf },
        { "uCl", T::vec4, 6, u.uCl },      { "uFgs", T::vec4, 3, u.uFgs },
        { "uC", T::vec3, 1, u.uC },        { "uCR", T::floatType, 1, &u.uCR },
        { "uB", T::vec3, 1, u.uB },        { "uWx", T::vec4, 1, u.uWx },
        { "uL", T::vec4, 16, u.uL },       { "uM", T::vec4, 16, u.uM },
        { "uLn", T::intType, 1, &u.uLn },  { "uG", T::vec4, 12, u.uG },
        { "uGn", T::intType, 1, &u.uGn },  { "uGk", T::floatType, 1, &u.uGk },
    };

    // With too little room only the first slots are written, and the result says how many.
    const int n = std::min (capacity, numWorldSlots);
    std::copy (slots, slots + n, out);
    return n;
}

int compositeSlots (const CompositeUniforms& u, UniformSlot* out, int capacity) noexcept
{
    using T = UniformSlot::Type;
    // Static because the slots keep pointers to these numbers after the function returns. They fix
    // the texture units: uScene on 0, uOv on 1 and uOvD on 2, and the textures have to be bound to
    // match.
    static const int units[3] = { 0, 1, 2 };
    const UniformSlot slots[numCompositeSlots] = {
        { "uInk", T::vec3, 8, u.uInk },      { "uScene", T::sampler, 1, &units[0] },
        { "uOv", T::sampler, 1, &units[1] }, { "uOvD", T::sampler, 1, &units[2] },
        { "uRes", T::vec2, 1, u.uRes },      { "uOff", T::vec2, 1, u.uOff },
        { "uT", T::floatType, 1, &u.uT },    { "uDot", T::floatType, 1, &u.uDot },
        { "uWarp", T::floatType, 1, &u.uWarp }, { "uChr", T::floatType, 1, &u.uChr },
        { "uWash", T::floatType, 1, &u.uWash }, { "uLife", T::floatType, 1, &u.uLife },
    };

    const int n = std::min (capacity, numCompositeSlots);
    std::copy (slots, slots + n, out);
    return n;
}

} // namespace skerrows::shaderInputs
