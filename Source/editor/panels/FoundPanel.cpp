/*
 * Shows one kept thing at a time and sends the choice made with the arrows to the game. update
 * takes in the list and sets which controls can be used, while step and showNewest move current
 * and then publish the thing through select. Painting and the caption read the same kept and
 * current, so both must change together on the message thread. A new list alone selects nothing in
 * the game.
 */
#include "editor/panels/FoundPanel.h"

#include "kit/Riso.h"
#include "picture/things/DrawThing.h"
#include "picture/things/ThingPainter.h"

#include <algorithm>

SkerrowsEditor::FoundPanel::FoundPanel (ombry::ui::Theme& t, skerrows::GameInput& input)
    : theme (&t),
      game (&input),
      card (&t, {}),
      previous (t, false),
      next (t, true),
      travel (t, "travel"),
      home (t, "home", 16.0f),
      close (t, "close")
{
    addAndMakeVisible (card);

    previous.setTooltip ("the one before");
    previous.onClick = [this] { step (-1); };
    addAndMakeVisible (previous);

    next.setTooltip ("the next one");
    next.onClick = [this] { step (1); };
    addAndMakeVisible (next);

    travel.fontSize = 9.07f;
    travel.setTooltip ("fly back to where you found it");
    addAndMakeVisible (travel);

    home.setTooltip ("fly to the last island");
    addChildComponent (home);

    close.fontSize = 9.07f;
    addAndMakeVisible (close);

    setSize (300, 262);
    // Starting from the empty list dims travel and hides the arrows before the first real update.
    update (nullptr, 0, false);
}

void SkerrowsEditor::FoundPanel::update (const int* keptThings, int count, bool villageExists)
{
    // A null list or a negative count becomes an empty list, so the compare and the copy below
    // read nothing through a null pointer.
    count = keptThings != nullptr ? std::max (count, 0) : 0;

    // The sizes are compared first because std::equal reads as many items as kept holds.
    if ((size_t) count != kept.size() || ! std::equal (kept.begin(), kept.end(), keptThings))
    {
        kept.assign (keptThings, keptThings + count);
        // The position survives a change where it can: at 4, a list cut to 3 things moves it to 2,
        // and an empty list gives 0.
        current = std::clamp (current, 0, std::max (count - 1, 0));
        repaint();
    }

    const bool several = kept.size() > 1;
    previous.setVisible (several);
    next.setVisible (several);

    // The stored flag limits this work to changes between empty and filled. Alpha only alters the
    // look, so mouse clicks have to be switched off as well.
    if (travelDimmed != kept.empty())
    {
        travelDimmed = kept.empty();
        travel.setAlpha (travelDimmed ? 0.38f : 1.0f);
        travel.setInterceptsMouseClicks (! travelDimmed, ! travelDimmed);
    }

    home.setVisible (villageExists);
}

int SkerrowsEditor::FoundPanel::shownThing() const
{
    if (kept.empty() || current < 0 || (size_t) current >= kept.size())
        return -1;
    return kept[(size_t) current];
}

void SkerrowsEditor::FoundPanel::select()
{
    const int thing = shownThing();
    // With no thing shown, the game's last selection stays as it was.
    if (thing >= 0)
        game->selectedThing.store (thing, std::memory_order_release);
}

void SkerrowsEditor::FoundPanel::step (int delta)
{
    if (kept.empty())
        return;

    const int n = (int) kept.size();
    // Adding n before the second modulo wraps backward steps too: with 5 things, -1 from position
    // 0 gives 4, and +1 from 4 gives 0.
    current = ((current + delta) % n + n) % n;
    select();
    repaint();
}

void SkerrowsEditor::FoundPanel::showNewest()
{
    current = kept.size() < 2 ? 0 : (int) kept.size() - 1;
    select();
    repaint();
}

juce::String SkerrowsEditor::FoundPanel::caption() const
{
    if (kept.empty())
        return "nothing kept yet";
    return juce::String (current + 1) + " of " + juce::String ((int) kept.size());
}

void SkerrowsEditor::FoundPanel::paintOverChildren (juce::Graphics& g)
{
    const auto& p = theme->palette;

    g.setColour (p.ink);
    g.setFont (theme->titleFont (16.0f));
    g.drawText ("found", juce::Rectangle<int> (8, 5, 120, 20), juce::Justification::centredLeft, false);

    g.setColour (p.controlFill);
    g.fillRoundedRectangle (8.0f, 28.0f, 284.0f, 168.0f, 2.0f);
    juce::Path well;
    well.addRoundedRectangle (8.5f, 28.5f, 283.0f, 167.0f, 2.0f);
    ombry::ui::riso::strokeRough (g, well, p.keyInk, 1.0f);

    const int thing = shownThing();
    if (thing >= 0)
    {
        g.setColour (juce::Colour (0xfff7c9a8));
        g.drawEllipse (66.0f, 112.0f, 168.0f, 60.0f, 2.0f);
        g.setColour (juce::Colour (0xfff2a7c3));
        g.drawEllipse (92.0f, 122.0f, 116.0f, 40.0f, 3.0f);

        skerrows::ThingPainter painter (g, juce::AffineTransform::translation (150.0f, 108.0f), false, {});
        // drawThing gets the index plus one, so the thing stored as 0 is drawn as number 1.
        skerrows::drawThing (painter, thing + 1, 130.0f);
    }

    g.setColour (p.label);
    g.setFont (theme->titleFont (14.0f));
    g.drawText (caption(), juce::Rectangle<int> (60, 204, 180, 20), juce::Justification::centred, false);
}

void SkerrowsEditor::FoundPanel::resized()
{
    const int w = getWidth();
    card.setBounds (getLocalBounds());

    const int d = home.inkWidth();
    // home is aligned by its right edge, 8 pixels inside the card, whatever its text measures.
    home.setBounds (w - d - 8, 5, d, 20);
    previous.setBounds (8, 204, 34, 20);
    next.setBounds (258, 204, 34, 20);
    close.setBounds (8, 236, 90, 16);
    travel.setBounds (202, 236, 90, 16);
}
