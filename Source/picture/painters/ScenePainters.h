#pragma once

#include "Picture.h"
#include "world/Landmarks.h"

namespace skerrows
{

/** The sprite painters of the scene. Each runs twice per sprite, once per pass, on the GL
    render thread, and follows the pass rule: in the depth pass every fill and stroke uses
    pass.depthColour and colour-only parts are skipped. sx, sy is the sprite's screen point
    in overlay pixels, d its true depth, k = 0.588 H, t the snapshot's time. */
void paintThingSprite (Picture::Pass& pass, float sx, float sy, float size, float pulse, int icon);
void paintLandmarkSprite (Picture::Pass& pass, const Landmark& landmark, float sx, float sy,
                          float d, float k, float glow, float t);
void paintRing (Picture::Pass& pass, float sx, float sy, float d, float k, float life, float size);

/** points[0] is the head, points[6] the oldest trail point. */
void paintShootingStar (Picture::Pass& pass, const juce::Point<float> (&points)[7], float H, float alpha);
void paintSeaLife (Picture::Pass& pass, float sx, float sy, float d, float k, float t, float seed, int variant);
void paintCrab (Picture::Pass& pass, float sx, float sy, float d, float k, float t, int crab, float speed);
void paintFishSchool (Picture::Pass& pass, float sx, float sy, float d, float k, float t);
void paintHoveringFigure (Picture::Pass& pass, float sx, float sy, float d, float size,
                          bool facesLeft, float t, float alpha);

/** A resting bird seen from the side: the canvas scaled by (size, size), mirrored when it
    faces left, origin at the bird's feet. */
void paintStandingBird (Picture::Pass& pass, float sx, float sy, float d, float size,
                        bool facesLeft, int species, float t, unsigned index);

/** What a creature sprite captures when it is made. */
struct CreatureFigure
{
    float sx = 0.0f, sy = 0.0f;
    float waterline = 0.0f;     // screen y of the same spot at sea level
    float k = 0.0f;             // pixels per local unit
    bool facesLeft = false;
    float pitch = 0.0f;         // whale only
    float t = 0.0f;
    float alpha = 1.0f;
    bool underwater = false;
    int kind = 0;               // creature painter only
    float phase = 0.0f;         // creature painter only
};

void paintWhale (Picture::Pass& pass, const CreatureFigure& figure);
void paintPodWhale (Picture::Pass& pass, const CreatureFigure& figure);
void paintCreature (Picture::Pass& pass, const CreatureFigure& figure);

} // namespace skerrows
