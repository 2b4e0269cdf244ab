/*
 * Builds the uniform sets of six reference views once and shares them with all callers. makeScenes
 * takes a calm day from forestView or calmDay, or copies the day scene, and then overwrites the
 * values that make the view differ. addLandmarks reads the camera out of the uniforms, so it has
 * to run after calmDay has placed it; the copied scenes keep the day's camera and landmarks.
 */
#include "ReferenceScenes.h"

#include <cmath>

#include "WorldPass.h"
#include "world/Landmarks.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Wrap.h"

namespace worldtest
{

namespace
{

constexpr int forestRow = 76;

// Scales the direction to length 1, so callers can pass rough proportions. The three must not all
// be zero, which would divide by zero.
void setSun (skerrows::WorldUniforms& u, float x, float y, float z)
{
    const float l = std::sqrt (x * x + y * y + z * z);
    u.uSun[0] = x / l;
    u.uSun[1] = y / l;
    u.uSun[2] = z / l;
}

// Looking at the forest isle from its south shore, a little above the trees.
skerrows::WorldUniforms forestView (double back, double y, float pitch)
{
    // With heading 0 the view runs along +z, so the camera is moved towards smaller z to face the
    // isle. back counts in isle radii from the centre: 1.25 stands a quarter radius outside.
    const auto& isle = skerrows::baseSkerrows()[forestRow];
    auto u = calmDay (isle.x + 0.25 * isle.radius, y, isle.z - back * isle.radius, 0.0f, pitch);
    addLandmarks (u, forestRow);
    return u;
}

std::vector<Scene> makeScenes()
{
    std::vector<Scene> scenes;

    auto day = forestView (1.25, 22.0, -0.06f);
    scenes.push_back ({ "day", day });

    auto night = day;
    night.uEnv[0] = 0.0f;
    setSun (night, 0.15f, 0.32f, 0.94f); // the moon, in view
    night.uSky[1] = 0.3f;
    night.uSky[3] = 1.0f;
    // uGn has to match the number of uG entries filled below. The last of the three gets 6, 21, 34
    // and 2.6.
    night.uGk = 1.0f;
    night.uGn = 3;
    for (int i = 0; i < 3; ++i)
    {
        night.uG[i][0] = -6.0f + 6.0f * (float) i;
        night.uG[i][1] = 21.0f;
        night.uG[i][2] = 26.0f + 4.0f * (float) i;
        night.uG[i][3] = 1.3f * (float) i;
    }
    scenes.push_back ({ "night", night });

    auto storm = forestView (2.2, 14.0, 0.02f);
    storm.uEnv[0] = 0.55f;
    storm.uEnv[3] = 1.0f;
    storm.uPrec[0] = 1.0f;
    // One array feeds uCl, uC, uCR and uB, so they stay in step when the cell is moved: uB ends up
    // at 40 and 1150.
    const float cell[4] = { 120.0f, 1300.0f, 600.0f, 2.0f };
    for (int i = 0; i < 4; ++i)
        storm.uCl[0][i] = cell[i];
    storm.uC[0] = cell[0];
    storm.uC[2] = cell[1];
    storm.uCR = cell[2];
    storm.uB[0] = cell[0] - 80.0f;
    storm.uB[2] = cell[1] - 150.0f;
    storm.uWx[0] = 2.0f;
    storm.uWx[1] = 0.9f;
    scenes.push_back ({ "storm", storm });

    auto fog = forestView (1.6, 12.0, -0.02f);
    fog.uEnv[2] = 1.0f;
    fog.uFgs[0][0] = 0.0f;
    fog.uFgs[0][1] = 200.0f;
    fog.uFgs[0][2] = 500.0f;
    fog.uFgs[0][3] = 1.0f;
    scenes.push_back ({ "fog", fog });

    auto snow = day;
    snow.uSky[0] = 3.5f;
    snow.uPrec[0] = 0.8f;
    snow.uPrec[1] = 1.0f;
    snow.uEnv[0] = 0.8f;
    scenes.push_back ({ "snow", snow });

    // Under water off the isle's south shore, where the floor is shallow, looking at it.
    const auto& isle = skerrows::baseSkerrows()[forestRow];
    // Walks south in steps of 2 until the floor is 18 down, which leaves 11 units of water under
    // the camera at -7. The limit of 3 radii ends the walk even if that depth is never met.
    skerrows::Terrain terrain;
    double z = isle.z - isle.radius;
    terrain.pick (isle.x, 0.0, z);
    while (terrain.height (isle.x, z) > -18.0f && z > isle.z - 3.0 * isle.radius)
        z -= 2.0;
    auto under = calmDay (isle.x, -7.0, z, 0.0f, -0.12f);
    addLandmarks (under, forestRow);
    for (int i = 0; i < 4; ++i)
    {
        const float p[4] = { 0.3f * (float) i - 0.4f, -2.5f, 3.0f + 0.5f * (float) i, 0.4f * (float) i };
        for (int k = 0; k < 4; ++k)
            under.uPf[i][k] = p[k];
    }
    const float bub[4] = { 0.6f, -4.0f, 4.0f, 0.8f };
    for (int k = 0; k < 4; ++k)
        under.uBub[k] = bub[k];
    scenes.push_back ({ "under-water", under });

    return scenes;
}

} // namespace

const std::vector<Scene>& referenceScenes()
{
    // Built on the first call and kept until the program ends, so the reference stays valid. Tests
    // pick scenes by position, so new ones belong at the end.
    static const auto scenes = makeScenes();
    return scenes;
}

void addLandmarks (skerrows::WorldUniforms& u, int row)
{
    skerrows::Landmark marks[14];
    const int n = skerrows::landmarksOf (row, marks);
    skerrows::Terrain terrain;
    // Starting from 0 makes a second call replace the earlier landmarks instead of adding to them.
    u.uLn = 0;

    for (int i = 0; i < n && u.uLn < 16; ++i)
    {
        const auto& m = marks[i];
        terrain.pick (m.x, 0.0, m.z);
        const int k = u.uLn++;
        // x and z are offsets from the camera, but the height below stays a world height: moving
        // the camera afterwards makes the entry wrong sideways, not vertically.
        u.uL[k][0] = (float) skerrows::wrapDx (m.x, u.uCam[0]);
        u.uL[k][1] = terrain.height (m.x, m.z);
        u.uL[k][2] = (float) skerrows::wrapDz (m.z, u.uCam[2]);
        u.uL[k][3] = m.scale;
        u.uM[k][0] = (float) m.kind;
        u.uM[k][1] = m.angle;
        // Puts variants 0 to 4 in the middle of their fifth of 0..1, as 0.1, 0.3 up to 0.9, so
        // rounding cannot tip one into its neighbour.
        u.uM[k][2] = (float) m.variant / 5.0f + 0.1f;
        u.uM[k][3] = (float) m.index;
    }
}

} // namespace worldtest
