/*
 * Builds the menu card from buttons, three knobs and a quality choice, the last two kinds bound to
 * plugin parameters by id. The constructor creates and adds the controls, then sets the size,
 * which runs resized. Titles and the quality word are painted over the children, because the card
 * is itself a child that fills the panel.
 */
#include "editor/panels/MenuPanel.h"

#include "Parameters.h"
#include "editor/panels/CardTitle.h"
#include "editor/shell/Words.h"

namespace
{
    // The id must belong to a parameter in the tree, since the result is a reference and can't
    // express a missing one. The assert checks this in debug builds.
    juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        auto* p = tree.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    void setUp (ombry::ui::SmallButton& button, const char* tooltip)
    {
        button.fontSize = 9.07f;
        button.setTooltip (tooltip);
    }
}

SkerrowsEditor::MenuPanel::MenuPanel (ombry::ui::Theme& t, juce::AudioProcessorValueTreeState& parameters)
    : theme (&t),
      card (&t, {}),
      foundButton (t, "found 0"),
      exportButton (t, "export midi"),
      saveButton (t, "save"),
      loadButton (t, "load"),
      newWorldButton (t, "new world"),
      levelKnob (t, parameterOf (parameters, skerrows::id::volume), "level"),
      densityKnob (t, parameterOf (parameters, skerrows::id::density), "density"),
      fxKnob (t, parameterOf (parameters, skerrows::id::fx), "fx"),
      qualityChoice (t, parameterOf (parameters, skerrows::id::quality), {}, { "low", "high" })
{
    setUp (foundButton, "the things you have kept");
    setUp (exportButton, "save or drag out the midi the world has played");
    setUp (saveButton, "save a copy of this world to a file");
    setUp (loadButton, "open a saved world");
    setUp (newWorldButton, "start over with a new sea and nothing found");
    levelKnob.setTooltip ("output level. above 0 db adds drive");
    densityKnob.setTooltip ("how often the chord changes as you fly");
    fxKnob.setTooltip ("0 is dry. higher adds tape, room, delay, pitched cloud and reverb throws");
    qualityChoice.setTooltip ("picture quality. lower runs faster");

    // The card comes first so that it lies behind the controls added after it.
    for (auto* c : std::initializer_list<juce::Component*> { &card, &foundButton, &exportButton, &saveButton, &loadButton,
                                                             &newWorldButton, &levelKnob, &densityKnob, &fxKnob,
                                                             &qualityChoice })
        addAndMakeVisible (c);

    setSize (width, height);
}

void SkerrowsEditor::MenuPanel::setFoundText (const juce::String& text)
{
    // Unchanged text returns early, so repeated calls with the same count cause no repaint.
    if (foundButton.text == text)
        return;
    foundButton.text = text;
    foundButton.repaint();
}

void SkerrowsEditor::MenuPanel::resized()
{
    card.setBounds (getLocalBounds());
    foundButton.setBounds (8, 28, 184, 16);
    levelKnob.setBounds (18, 52, 44, 57);
    densityKnob.setBounds (78, 52, 44, 57);
    fxKnob.setBounds (138, 52, 44, 57);

    const int q = skerrows::LineOfWords (skerrows::cardWordFont (*theme), "quality").roundedWidth();
    // The choice starts 9 pixels after the measured word and ends at x = 192, in line with the
    // buttons, whatever the font: a word 40 wide gives x = 57 and width 135.
    qualityChoice.setBounds (q + 17, 116, 175 - q, 16);

    exportButton.setBounds (8, 140, 184, 16);
    saveButton.setBounds (8, 164, 58, 16);
    loadButton.setBounds (71, 164, 58, 16);
    newWorldButton.setBounds (134, 164, 58, 16);
}

void SkerrowsEditor::MenuPanel::paintOverChildren (juce::Graphics& g)
{
    skerrows::drawCardTitle (g, *theme, "menu", getWidth());

    g.setColour (theme->palette.label);
    g.setFont (skerrows::cardWordFont (*theme));
    // The word's width comes from where resized put the choice, so the two never overlap.
    g.drawText ("quality", juce::Rectangle<int> (8, 116, qualityChoice.getX() - 8, 16), juce::Justification::centredLeft,
                false);
}
