#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ombry::ui
{

/** Gives a text field the kit's font at the given height and the palette's
    control colours, including its existing text. Message thread. */
void styleTextEditor (juce::TextEditor&, Theme&, float size);

} // namespace ombry::ui
