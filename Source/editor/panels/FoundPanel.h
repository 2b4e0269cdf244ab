#pragma once

#include "PluginEditor.h"
#include "editor/panels/ThinArrow.h"
#include "engine/GameInput.h"
#include "kit/Panel.h"

#include <vector>

/** The kept things, one at a time in found order: the icon on a plinth, "n of m", arrows
    that step round the collection (and preview the shown thing's motif in the game), "travel"
    back to where it was found and, once the village exists, "home". The editor timer feeds
    it the kept list; its requests go to the game through the input block. Message thread. */
class SkerrowsEditor::FoundPanel : public juce::Component
{
public:
    FoundPanel (ombry::ui::Theme&, skerrows::GameInput&);

    ombry::ui::Theme* theme;
    skerrows::GameInput* game;
    ombry::ui::Panel card;
    ThinArrow previous, next;
    ombry::ui::SmallButton travel;
    SerifLink home;
    ombry::ui::SmallButton close;
    std::vector<int> kept;   // thing indices in found order
    int current = 0;         // position in kept of the thing shown

    /** The editor timer's step: takes the ordered kept list and the village flag; replaces
        kept (current clamped) when the list changed; arrows, travel and home follow. */
    void update (const int* keptThings, int count, bool villageExists);

    /** Steps back or forward round the list and selects the shown thing; nothing when empty. */
    void step (int delta);

    /** Shows the newest kept thing and selects it. */
    void showNewest();

    /** The kept thing shown, -1 when none. */
    int shownThing() const;

    /** "n of m", or "nothing kept yet". */
    juce::String caption() const;

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    bool travelDimmed = false;

    void select();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FoundPanel)
};
