/*
 * Lets the user assign a program to each tone, hear it, and pick the sampled or synthesized set.
 * The panel keeps only the group and which tone each row shows; programs and the set live in the
 * game's atomics, so labels and colours are read from there when drawn. showGroup maps tones to
 * rows, the menus and previews go from row to tone, and chooseProgram stores the result and
 * triggers the audition. save takes a copy of those atomics and writes it as text.
 */
#include "editor/panels/SoundPanel.h"

#include "PluginProcessor.h"

namespace
{
    constexpr float buttonFont = 9.07f;

    // Rows 0 to 4 form the left column and 5 to 9 the right, in step with resized: row 6 is at x =
    // 268, y = 50.
    juce::Rectangle<int> nameBounds (int row)
    {
        return row < 5 ? juce::Rectangle<int> (8, 30 + 20 * row, 74, 20)
                       : juce::Rectangle<int> (268, 30 + 20 * (row - 5), 74, 20);
    }

    juce::String programName (int program)
    {
        // The mask keeps the lookup within the 128 names whatever value is stored.
        return juce::String (skerrows::kGmNames[program & 127]);
    }
}

SkerrowsEditor::SoundPanel::SoundPanel (ombry::ui::Theme& t, SkerrowsProcessor& p, juce::LookAndFeel& laf)
    : theme (&t),
      processor (p),
      lookAndFeel (&laf),
      card (&t, {}),
      groupButton (&t),
      sampledButton (t, "sampled"),
      synthesizedButton (t, "synthesized"),
      closeButton (t, "close"),
      resetButton (t, "reset"),
      saveButton (t, "save")
{
    addAndMakeVisible (card);

    // The label is worked out on request, so changing group needs only a repaint. The limit keeps
    // the table index valid.
    groupButton.label = [this] { return juce::String (skerrows::kToneGroups[juce::jlimit (0, skerrows::numToneGroups - 1, group)]); };
    groupButton.onClick = [this] { pickGroup(); };
    addAndMakeVisible (groupButton);

    for (auto* b : { &sampledButton, &synthesizedButton, &closeButton, &resetButton, &saveButton })
    {
        b->fontSize = buttonFont;
        addAndMakeVisible (*b);
    }

    sampledButton.onClick = [this] { chooseSampled(); };
    synthesizedButton.onClick = [this] { chooseSynthesized(); };
    resetButton.onClick = [this] { reset(); };
    saveButton.onClick = [this] { save(); };

    // This only sets the look and the tooltip; chooseSampled checks the bank again on a click.
    if (bankLoaded())
    {
        sampledButton.setTooltip ("recorded instruments");
    }
    else
    {
        sampledButton.setTooltip ("the sample file was not found, so only the synthesized set can play");
        sampledButton.setAlpha (0.4f);
    }
    synthesizedButton.setTooltip ("synthesized voices");
    resetButton.setTooltip ("back to the default tones");
    saveButton.setTooltip ("keep these tones for this plugin in every project");
    updateSetButtons();

    for (int k = 0; k < numRows; ++k)
    {
        auto& row = rows[(size_t) k];
        row.instrument = std::make_unique<HeaderMenu> (&t);
        // The callbacks capture the row number, not the tone, because showGroup gives the same
        // widgets other tones later.
        row.instrument->label = [this, k]
        {
            const int tone = rows[(size_t) k].tone;
            return tone < 0 ? juce::String()
                            : programName (processor.game->tonePrograms[tone].load (std::memory_order_relaxed));
        };
        row.instrument->onClick = [this, k] { pickTone (k); };
        addChildComponent (*row.instrument);

        row.preview = std::make_unique<ombry::ui::SmallButton> (t, "preview");
        row.preview->fontSize = buttonFont;
        row.preview->onClick = [this, k] { preview (k); };
        addChildComponent (*row.preview);
    }

    // The size may only be set once the rows exist, because resized reaches through their
    // pointers. showGroup needs them too, and makes the used rows visible.
    setSize (536, 138);
    showGroup (2);
}

bool SkerrowsEditor::SoundPanel::bankLoaded() const
{
    return processor.game->bankLoaded != 0;
}

void SkerrowsEditor::SoundPanel::showGroup (int g)
{
    group = g;
    int next = 0;
    // The loop stops when the rows run out, so tones beyond the tenth of a group aren't shown. A
    // group of 3 fills rows 0 to 2, and the loop below empties rows 3 to 9.
    for (int i = 0; i < skerrows::numTones && next < numRows; ++i)
        if (skerrows::kTones[i].group == g)
            rows[(size_t) next++].tone = i;

    for (int k = 0; k < numRows; ++k)
    {
        auto& row = rows[(size_t) k];
        if (k >= next)
            row.tone = -1;
        row.instrument->setVisible (row.tone >= 0);
        row.preview->setVisible (row.tone >= 0);
        row.instrument->repaint();
    }

    groupButton.repaint();
    repaint();
}

juce::PopupMenu SkerrowsEditor::SoundPanel::groupMenu() const
{
    juce::PopupMenu menu;
    // Ids start at 1 because a popup menu returns 0 when it is dismissed; pickGroup subtracts the
    // 1 again.
    for (int i = 0; i < skerrows::numToneGroups; ++i)
        menu.addItem (i + 1, skerrows::kToneGroups[i], true, i == group);
    return menu;
}

void SkerrowsEditor::SoundPanel::pickGroup()
{
    auto menu = groupMenu();
    menu.setLookAndFeel (lookAndFeel);
    // The menu answers later, when the panel may already be gone. The safe pointer turns null
    // then, and the result is dropped.
    juce::Component::SafePointer<SoundPanel> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&groupButton).withMinimumWidth (96),
                        [self] (int r)
                        {
                            if (r > 0 && self != nullptr)
                                self->showGroup (r - 1);
                        });
}

juce::PopupMenu SkerrowsEditor::SoundPanel::programMenu (int program)
{
    // Family and item follow from the number: program 42 ticks family 42 / 8 = 5 and its item with
    // id 43.
    const int p = program & 127;
    juce::PopupMenu menu;
    for (int family = 0; family < 16; ++family)
    {
        juce::PopupMenu sub;
        for (int k = 0; k < 8; ++k)
        {
            const int id = 8 * family + k;
            sub.addItem (id + 1, skerrows::kGmNames[id], true, id == p);
        }
        menu.addSubMenu (skerrows::kGmFamilies[family], sub, true, nullptr, p / 8 == family);
    }
    return menu;
}

void SkerrowsEditor::SoundPanel::pickTone (int row)
{
    if (row < 0 || row >= numRows || rows[(size_t) row].tone < 0)
        return;

    // The tone is fixed now: a group switch while the menu is open does not redirect the result.
    const int tone = rows[(size_t) row].tone;
    auto menu = programMenu (processor.game->tonePrograms[tone].load (std::memory_order_relaxed));
    menu.setLookAndFeel (lookAndFeel);
    juce::Component::SafePointer<SoundPanel> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (rows[(size_t) row].instrument.get())
                                                 .withMinimumWidth (116),
                        [self, tone, row] (int r)
                        {
                            if (r <= 0 || self == nullptr)
                                return;
                            self->chooseProgram (tone, r - 1);
                            // The row may show another tone by now; repainting it then simply
                            // draws that tone's current program.
                            self->rows[(size_t) row].instrument->repaint();
                        });
}

void SkerrowsEditor::SoundPanel::chooseProgram (int tone, int program)
{
    if (tone < 0 || tone >= skerrows::numTones)
        return;

    program = juce::jlimit (0, 127, program);
    auto& game = *processor.game;
    game.tonePrograms[tone].store (program, std::memory_order_relaxed);
    // The tone's program is stored before this release store, so a thread that acquires the new
    // audition value also sees the new program.
    game.auditionProgram.store (program, std::memory_order_release);
    repaint();
}

void SkerrowsEditor::SoundPanel::preview (int row)
{
    if (row < 0 || row >= numRows || rows[(size_t) row].tone < 0)
        return;

    auto& game = *processor.game;
    // This sends the same audition request as chooseProgram but leaves the tone's program
    // unchanged.
    game.auditionProgram.store (game.tonePrograms[rows[(size_t) row].tone].load (std::memory_order_relaxed),
                                std::memory_order_release);
}

void SkerrowsEditor::SoundPanel::chooseSampled()
{
    if (! bankLoaded())
        return;
    processor.game->recordedSet.store (1, std::memory_order_release);
    updateSetButtons();
}

void SkerrowsEditor::SoundPanel::chooseSynthesized()
{
    processor.game->recordedSet.store (0, std::memory_order_release);
    updateSetButtons();
}

void SkerrowsEditor::SoundPanel::updateSetButtons()
{
    // A stored choice of the recorded set doesn't count without the bank, so synthesized is lit in
    // that case.
    const bool sampled = processor.game->recordedSet.load (std::memory_order_acquire) != 0 && bankLoaded();
    if (sampledButton.selected != sampled)
    {
        sampledButton.selected = sampled;
        sampledButton.repaint();
    }
    // Exactly one button is to be lit, so equal values here mean this one is out of date.
    if (synthesizedButton.selected == sampled)
    {
        synthesizedButton.selected = ! sampled;
        synthesizedButton.repaint();
    }
}

void SkerrowsEditor::SoundPanel::reset()
{
    auto& game = *processor.game;
    for (int i = 0; i < skerrows::numTones; ++i)
        game.tonePrograms[i].store (skerrows::kTones[i].program, std::memory_order_relaxed);

    // The repaint also returns changed tone names to their plain colour, since paintOverChildren
    // compares with the defaults.
    repaint();
    for (auto& row : rows)
        row.instrument->repaint();
}

juce::String SkerrowsEditor::SoundPanel::paletteText (bool recordedSet, const std::int32_t (&programs)[skerrows::numTones])
{
    juce::StringArray lines;
    lines.add (juce::String ("sound set=") + (recordedSet ? "1" : "0"));
    // Each line is the tone's name, "=" and its program number, in table order. The array's length
    // is part of the parameter type, so a shorter array doesn't compile.
    for (int i = 0; i < skerrows::numTones; ++i)
        lines.add (juce::String::fromUTF8 (skerrows::kTones[i].name) + "=" + juce::String (programs[i]));
    return lines.joinIntoString ("\n");
}

void SkerrowsEditor::SoundPanel::save()
{
    auto& game = *processor.game;
    std::int32_t programs[skerrows::numTones];
    // Each program is loaded once into a local array, so the text is built from fixed values.
    for (int i = 0; i < skerrows::numTones; ++i)
        programs[i] = game.tonePrograms[i].load (std::memory_order_relaxed);

    const auto text = paletteText (game.recordedSet.load (std::memory_order_acquire) != 0, programs);
    const auto folder = processor.worldFolder();
    // An existing folder counts as success; only a real failure ends the save here.
    if (! folder.createDirectory())
        return;
    // The last argument turns the "\n" between the lines into CR LF on writing.
    folder.getChildFile ("sound palette.txt").replaceWithText (text, false, false, "\r\n");
}

void SkerrowsEditor::SoundPanel::paintOverChildren (juce::Graphics& g)
{
    const auto& p = theme->palette;

    g.setColour (p.ink);
    g.setFont (theme->titleFont (16.0f));
    g.drawText ("sound palette", juce::Rectangle<int> (8, 5, getWidth() - 16, 20), juce::Justification::centredLeft, false);

    g.setFont (theme->font (9.68f));
    for (int k = 0; k < numRows; ++k)
    {
        const int tone = rows[(size_t) k].tone;
        if (tone < 0)
            continue;

        const int program = processor.game->tonePrograms[tone].load (std::memory_order_relaxed) & 127;
        // The accent colour marks a tone whose program differs from its default; the mask above
        // puts the stored value in the same 0 to 127 range first.
        g.setColour (program == skerrows::kTones[tone].program ? p.label : p.accent[0]);
        g.drawText (juce::String::fromUTF8 (skerrows::kTones[tone].name), nameBounds (k),
                    juce::Justification::centredLeft, true);
    }
}

void SkerrowsEditor::SoundPanel::resized()
{
    const int w = getWidth();
    card.setBounds (getLocalBounds());
    groupButton.setBounds (94, 6, 96, 16);
    sampledButton.setBounds (202, 7, 50, 14);
    synthesizedButton.setBounds (254, 7, 62, 14);
    closeButton.setBounds (w - 124, 7, 36, 14);
    resetButton.setBounds (w - 84, 7, 36, 14);
    saveButton.setBounds (w - 44, 7, 36, 14);

    for (int k = 0; k < numRows; ++k)
    {
        const int x = k < 5 ? 84 : 344;
        const int y = 20 * (k % 5);
        // The controls are centred in the 20 pixel rows of nameBounds: row 7 has its name at y =
        // 70, a 16 high menu at 72 and a 14 high preview at 73.
        rows[(size_t) k].instrument->setBounds (x, 32 + y, 116, 16);
        rows[(size_t) k].preview->setBounds (x + 120, 33 + y, 44, 14);
    }
}
