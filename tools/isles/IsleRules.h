#pragma once

#include <string>
#include <vector>

#include "world/Island.h"

/*  What the authored isle rows 0..455 must satisfy: their make-up (bounds, type counts and
    runs, regions, seeds, the fixed rows) and what the world's thing layout needs of them
    (each shore thing its own nearest isle and dry ground where it lands, home candidates,
    the village's clearance, open water under the afloat, underwater and sea-floor things). */
namespace isles
{

using Rows = float[skerrows::numAuthoredIsles][5];

/** The type every authored row must have, from the stored runs. */
skerrows::IsleType typeOfRow (int row) noexcept;

/** Smallest clearance (centre distance minus both radii) between two authored isles. */
constexpr double isleClearance = 300.0;

/** Smallest clearance between an authored isle and the village isle. */
constexpr double villageClearance = 900.0;

/** Afloat, underwater and sea-floor things need ground lower than this (no tide). */
constexpr float thingWaterDepth = -40.0f;

/** A shore thing needs ground higher than this (no tide) where it is put. */
constexpr float thingDryHeight = 1.0f;

/** Where a shore thing lands on isle row `isle`: the shore rule of the world build. */
void shorePoint (const skerrows::Island& isle, int thing, double& x, double& z) noexcept;

/** Every rule the rows break, one line each; empty when they meet them all. */
std::vector<std::string> check (const Rows& rows);

} // namespace isles
