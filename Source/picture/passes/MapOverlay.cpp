/*
 * Prints the map of the isles onto the screen with the composite program. The map is painted into
 * a cached image, uploaded only when repainted, and bound as the overlay beside the frame's own
 * texture for a single triangle. The size check has to come before the repaint decision, because a
 * replaced image must be painted and uploaded before it is shown.
 */
#include "Picture.h"

#include "picture/passes/MapPrint.h"
#include "world/Skerrows.h"

namespace skerrows
{

using namespace juce::gl;

void Picture::renderMap (double s, int editorHeight)
{
    if (compositeProgram == nullptr)
        return;

    const auto viewport = map::viewportFor (s, editorHeight);

    if (viewport.width < 16 || viewport.height < 16)
        return;

    const SkerrowsBinding binding (isles);
    const auto size = map::imageSizeFor (viewport.width, viewport.height);

    if (! mapImage.isValid() || mapImage.getWidth() != size.width || mapImage.getHeight() != size.height)
    {
        mapImage = juce::Image (juce::Image::ARGB, size.width, size.height, true, juce::SoftwareImageType());
        mapDots = juce::Image (juce::Image::ARGB, 2, 2, true, juce::SoftwareImageType());
        // Zero forces a repaint in this same call; otherwise the texture would go on showing the
        // map at its former size.
        mapCountdown = 0;
    }

    // Painted in software, so only every 20th frame; in between only the print runs.
    const bool repaint = mapCountdown < 1;

    if (repaint)
    {
        map::paintMap (mapImage, isles, snapshot);
        mapCountdown = 20;
    }

    // A repaint sets 20 and drops to 19 at once, so zero is met again 20 calls later.
    --mapCountdown;

    startPrint (viewport.x, viewport.y, viewport.width, viewport.height);

    // The map is the overlay; its depth is the transparent dots image, so nothing hides it.
    glActiveTexture (GL_TEXTURE1);
    if (repaint)
        upload (mapTexture, mapImage);
    else
        glBindTexture (GL_TEXTURE_2D, mapTexture);

    glActiveTexture (GL_TEXTURE2);
    if (repaint)
        upload (mapDotTexture, mapDots);
    else
        glBindTexture (GL_TEXTURE_2D, mapDotTexture);

    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, frameBuffer.getTextureID());

    CompositeUniforms u;
    shaderInputs::fillComposite (u, snapshot.time, 0.0f, viewport.x, viewport.y, viewport.width, viewport.height);
    u.uDot = lastWidth * 2.0f / 760.0f;
    UniformSlot slots[shaderInputs::numCompositeSlots];
    // compositeSlots fills the array while the arguments are evaluated, so setUniforms finds it
    // ready.
    setUniforms (*compositeProgram, slots, shaderInputs::compositeSlots (u, slots, shaderInputs::numCompositeSlots));
    glDrawArrays (GL_TRIANGLES, 0, 3);
    endPrint();
}

} // namespace skerrows
