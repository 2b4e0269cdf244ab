#include "picture/painters/ScenePainters.h"

namespace skerrows
{

// Placeholders: each paints nothing until its figure is drawn.
void paintThingSprite (Picture::Pass&, float, float, float, float, int) {}
void paintLandmarkSprite (Picture::Pass&, const Landmark&, float, float, float, float, float, float) {}
void paintRing (Picture::Pass&, float, float, float, float, float, float) {}
void paintShootingStar (Picture::Pass&, const juce::Point<float> (&)[7], float, float) {}
void paintSeaLife (Picture::Pass&, float, float, float, float, float, float, int) {}
void paintCrab (Picture::Pass&, float, float, float, float, float, int, float) {}
void paintFishSchool (Picture::Pass&, float, float, float, float, float) {}
void paintHoveringFigure (Picture::Pass&, float, float, float, float, bool, float, float) {}
void paintStandingBird (Picture::Pass&, float, float, float, float, bool, int, float, unsigned) {}
void paintWhale (Picture::Pass&, const CreatureFigure&) {}
void paintPodWhale (Picture::Pass&, const CreatureFigure&) {}
void paintCreature (Picture::Pass&, const CreatureFigure&) {}

void Picture::drawBird (Pass&, float, float, float, int, bool, bool, float, float, float, float,
                        float, float, float) const
{
}

} // namespace skerrows
