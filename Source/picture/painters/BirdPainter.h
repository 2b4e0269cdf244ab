#pragma once

#include "Picture.h"

namespace skerrows
{

/** The arguments of a bird seen from behind, as Picture::drawBird takes them. */
struct BirdArgs
{
    float x = 0.0f, y = 0.0f;
    float size = 1.0f;
    int species = 0;            // kBirds row; held within the table
    bool onGround = false, walking = false;
    float step = 0.0f, flap = 0.0f, wingPhase = 0.0f, bank = 0.0f;
    float timeOffset = 0.0f, banner = 0.0f, climb = 0.0f;
};

/** The body of Picture::drawBird at time t: the find dance, then the ground or the flying
    pose. Every part is painted in both passes (the depth grey in the depth pass). */
void paintBird (Picture::Pass& pass, const BirdArgs& bird, float t);

} // namespace skerrows
