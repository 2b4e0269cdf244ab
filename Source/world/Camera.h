#pragma once

namespace skerrows
{

class Terrain;

/** The chase camera: the eye (x and z wrapped into the world, y the height) and its
    orthonormal basis. */
struct CameraPose
{
    struct Direction
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    double x = 0.0, y = 0.0, z = 0.0;
    Direction forward, right, up;
};

/** The chase camera for a player at (x, y, z) facing heading. Near the ground (on land, or
    zoom above 0) it sits 7 behind and 2.2 above, in flight 12 behind and 3.4 above; zoom 1
    widens that to 17 and 5, zoom -1 closes in. Above the sea the eye stays 1.2 over the
    ground, below it at -0.4 or deeper. Bank rolls it in flight only. The terrain must have
    been picked around (x, z). Inputs that are not finite count as 0. Any thread. */
CameraPose cameraFor (double x, double y, double z, float heading, float climb, float bank,
                      bool onLand, float zoom, const Terrain& terrain) noexcept;

} // namespace skerrows
