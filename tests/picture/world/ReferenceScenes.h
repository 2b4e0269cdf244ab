#pragma once

#include <vector>

#include "picture/frame/ShaderInputs.h"

namespace worldtest
{

/** One reference view of the world pass: its name (also the PNG's) and its uniforms. */
struct Scene
{
    const char* name;
    skerrows::WorldUniforms uniforms;
};

/** Day, night, storm, fog, snow and under water, in that order: the day over a forest isle
    with its landmarks, the others around it. */
const std::vector<Scene>& referenceScenes();

/** The landmarks of an isle row as uL / uM / uLn relative to the camera in u. */
void addLandmarks (skerrows::WorldUniforms& u, int row);

} // namespace worldtest
