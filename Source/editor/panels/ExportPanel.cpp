/*
 * Lets the user choose layers, a time window and a track layout, and exports the matching notes as
 * a MIDI file by saving or dragging. A changed choice goes through refresh, which calls build;
 * build fills the roll and returns the file's bytes and counts, from which the summary and the
 * state of the save button follow. Saving runs from saveFile through takeSaveResult to writeTo,
 * with a question in between if the target exists. The file is built afresh at each of these
 * points, because the window ends at the current game time and moves on.
 */
#include "editor/panels/ExportPanel.h"

#include "editor/midi/DragFiles.h"
#include "editor/panels/CardTitle.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float buttonFont = 9.07f;

    std::unique_ptr<ombry::ui::SmallButton> makeButton (ombry::ui::Theme& theme, const juce::String& text)
    {
        auto b = std::make_unique<ombry::ui::SmallButton> (theme, text);
        b->fontSize = buttonFont;
        return b;
    }

    void select (ombry::ui::SmallButton& b, bool selected)
    {
        // refresh calls this for the window and layout buttons each time, so unchanged ones are
        // left without a repaint.
        if (b.selected == selected)
            return;
        b.selected = selected;
        b.repaint();
    }
}

SkerrowsEditor::ExportPanel::ExportPanel (ombry::ui::Theme& t, skerrows::GameInput& input,
                                          const std::atomic<double>& tempo)
    : theme (t),
      game (&input),
      hostTempo (&tempo),
      card (&t, {}),
      perLayerButton (t, "a track per layer"),
      oneTrackButton (t, "one track"),
      saveButton (t, "save file"),
      roll (t),
      closeButton (t, "close")
{
    addAndMakeVisible (card);

    for (size_t i = 0; i < layerToggles.size(); ++i)
    {
        auto& toggle = layerToggles[i];
        toggle = makeButton (t, skerrows::kLayerNames[i]);
        toggle->selected = true;
        // The raw pointer stays valid because the button it points to owns this callback.
        toggle->onClick = [this, b = toggle.get()]
        {
            b->selected = ! b->selected;
            b->repaint();
            refresh();
        };
        addAndMakeVisible (*toggle);
    }

    for (size_t i = 0; i < windowButtons.size(); ++i)
    {
        windowButtons[i] = makeButton (t, lens[i]);
        windowButtons[i]->onClick = [this, i]
        {
            windowIndex = (int) i;
            refresh();
        };
        addAndMakeVisible (*windowButtons[i]);
    }

    for (auto* b : { &perLayerButton, &oneTrackButton, &saveButton, &closeButton })
        b->fontSize = buttonFont;
    perLayerButton.onClick = [this] { perLayer = true; refresh(); };
    oneTrackButton.onClick = [this] { perLayer = false; refresh(); };
    saveButton.onClick = [this] { saveFile(); };
    addAndMakeVisible (perLayerButton);
    addAndMakeVisible (oneTrackButton);
    addAndMakeVisible (saveButton);

    // The file is made when the roll asks for it, so a drag carries the notes of that moment and
    // not those of the last refresh.
    roll.file = [this] { return dragFile(); };
    addAndMakeVisible (roll);
    addAndMakeVisible (closeButton);

    setSize (width, height);
    // Comes last because it reads the toggles and buttons set up above. build accepts a missing
    // playedNotes, so this works before one is set and then reports nothing to export.
    refresh();
}

// A dialog still open goes with its chooser; its answer never arrives.
SkerrowsEditor::ExportPanel::~ExportPanel() = default;

int SkerrowsEditor::ExportPanel::layerMask() const
{
    int mask = 0;
    // Bit i stands for layer i, the same numbering exportTakes tests: with toggles 0 and 2 on, the
    // mask is 1 + 4 = 5.
    for (size_t i = 0; i < layerToggles.size(); ++i)
        if (layerToggles[i]->selected)
            mask |= 1 << i;
    return mask;
}

skerrows::MidiExport SkerrowsEditor::ExportPanel::build()
{
    const int layers = layerMask();
    const auto notes = playedNotes ? playedNotes() : std::vector<skerrows::PlayedNoteCopy>();
    const double now = game->gameTime.load (std::memory_order_acquire);
    // The table holds minutes and the export takes seconds, so an entry of 5 would give 300. The
    // clamp keeps the index inside the table.
    const double window = mins[(size_t) std::clamp (windowIndex, 0, (int) mins.size() - 1)] * 60.0;
    const double ws = now - window;

    // The roll shows exactly the notes the file takes.
    roll.notes.clear();
    roll.perLayer = perLayer;
    // Both start at the opposite end of the window, so the first taken note moves them to its own
    // start and end.
    double first = now, last = ws;
    for (const auto& n : notes)
    {
        if (! skerrows::exportTakes (n, now, ws, layers))
            continue;
        roll.notes.push_back (n);
        first = std::min (first, std::max (n.start, ws));
        last = std::max (last, skerrows::exportEnd (n, now));
    }
    roll.first = first;
    // Keeps the span at 1 ms or more, even when no note was taken or the one taken starts exactly
    // at now.
    roll.last = std::max (first + 0.001, last);
    roll.repaint();

    // Gets the same notes, now, window and layers as the loop above, which is what keeps the roll
    // and the file in step.
    return skerrows::buildMidiFile (notes, now, window, layers, perLayer, hostTempo->load (std::memory_order_acquire));
}

void SkerrowsEditor::ExportPanel::refresh()
{
    for (size_t i = 0; i < windowButtons.size(); ++i)
        select (*windowButtons[i], (int) i == windowIndex);
    select (perLayerButton, perLayer);
    select (oneTrackButton, ! perLayer);

    const auto r = build();
    summary = summaryFor (r);

    nothing = r.notes <= 0;
    saveButton.setAlpha (nothing ? 0.38f : 1.0f);
    // Both flags go off together, so neither the button nor a child of it takes clicks while there
    // is nothing to save.
    saveButton.setInterceptsMouseClicks (! nothing, ! nothing);
    roll.setAlpha (nothing ? 0.4f : 1.0f);
    repaint();
}

juce::String SkerrowsEditor::ExportPanel::summaryFor (const skerrows::MidiExport& r)
{
    if (r.notes <= 0)
        return "nothing to export with these choices";

    // Rounded once, then split: 119.6 s is 2 min 0 s, never 1 min 60 s.
    const double seconds = std::isfinite (r.seconds) ? std::max (r.seconds, 0.0) : 0.0;
    const auto total = (juce::int64) std::llround (seconds);
    return juce::String (r.notes) + " notes over " + juce::String (total / 60) + " min " + juce::String (total % 60)
         + " s, in " + juce::String (r.layerTracks) + (r.layerTracks > 1 ? " tracks" : " track");
}

void SkerrowsEditor::ExportPanel::saveFile()
{
    // Without a way to run the dialog, no chooser is made.
    if (! runFileChooser)
        return;

    const auto initial = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("skerrows.mid");
    // Kept in a member because the chooser has to live until its dialog is answered; a new save
    // replaces the earlier one.
    fileChooser = std::make_unique<juce::FileChooser> ("save mid", initial, "*.mid", true, false, nullptr);
    juce::Component::SafePointer<ExportPanel> safe (this);
    runFileChooser (*fileChooser, saveFlags, [safe] (const juce::File& chosen)
    {
        // The answer may come after the panel is gone; the safe pointer is null by then.
        if (safe != nullptr)
            safe->takeSaveResult (chosen);
    });
}

void SkerrowsEditor::ExportPanel::takeSaveResult (const juce::File& chosen)
{
    // A cancelled dialog gives an empty File.
    if (chosen == juce::File())
        return;

    // The extension is given first, so the question below is about the file written.
    const auto target = chosen.withFileExtension (".mid");
    // Built again because notes may have slipped out of the window while the dialog was open; the
    // user is then not asked about replacing a file for nothing.
    if (target.isDirectory() || build().notes <= 0)
        return;

    if (! target.exists())
    {
        writeTo (target);
        return;
    }

    // With no askReplace set, an existing file is left as it is.
    if (askReplace)
        askReplace (target, [safe = juce::Component::SafePointer<ExportPanel> (this), target]
        {
            if (safe != nullptr)
                safe->writeTo (target);
        });
}

void SkerrowsEditor::ExportPanel::writeTo (const juce::File& target)
{
    // The replace question may have stood open for a while, so the file is built once more and
    // ends at the moment of writing. The note count is tested because replaceWithData given zero
    // bytes would delete the existing target.
    const auto r = build();
    if (r.notes > 0)
        target.replaceWithData (r.bytes.data(), r.bytes.size());
}

juce::File SkerrowsEditor::ExportPanel::dragFile()
{
    // With no notes the bytes are empty and writeDragFile returns an empty File. The name is
    // fixed, so a new drag overwrites the file of the one before.
    return skerrows::writeDragFile ("veltrane.mid", build().bytes);
}

int SkerrowsEditor::ExportPanel::writtenTempo() const
{
    // Goes through fileTempo so the text follows the file's fallback: a session at 500 BPM shows
    // 120. Rounding is for display; at 92.6 the text says 93 while the file keeps 92.6.
    return juce::roundToInt (skerrows::fileTempo (hostTempo->load (std::memory_order_acquire)));
}

// Painted after the children, since the card child fills the panel and would hide text drawn in
// paint.
void SkerrowsEditor::ExportPanel::paintOverChildren (juce::Graphics& g)
{
    const auto& p = theme.palette;
    skerrows::drawCardTitle (g, theme, "export midi", getWidth());

    g.setFont (skerrows::cardWordFont (theme));
    g.setColour (p.label);
    for (const auto& [text, y] : { std::pair<const char*, int> { "layers", 28 }, { "how far back", 86 }, { "as", 124 } })
        g.drawText (text, juce::Rectangle<int> (8, y, 200, 12), juce::Justification::centredLeft, false);

    g.setColour (p.value);
    // Two lines in the column left of the roll, 150 wide from x 8, so the text ends before the
    // roll begins at 166.
    g.drawFittedText (summary, juce::Rectangle<int> (8, 164, 150, 24), juce::Justification::topLeft, 2, 1.0f);
    g.drawFittedText ("written at " + juce::String (writtenTempo()) + " bpm, the session tempo",
                      juce::Rectangle<int> (8, 190, 150, 24), juce::Justification::topLeft, 2, 1.0f);

    g.setColour (p.label);
    g.drawText ("drag to a track", juce::Rectangle<int> (166, 204, 146, 12), juce::Justification::centred, false);
}

void SkerrowsEditor::ExportPanel::resized()
{
    card.setBounds (getLocalBounds());
    // A step of 77 is a 73 wide button and a gap of 4. Four fill a row, the last from 239 to 312,
    // and the other three layers start again at x 8 one row down.
    for (int i = 0; i < 4; ++i)
        layerToggles[(size_t) i]->setBounds (8 + 77 * i, 42, 73, 16);
    for (int i = 4; i < 7; ++i)
        layerToggles[(size_t) i]->setBounds (8 + 77 * (i - 4), 62, 73, 16);
    for (int i = 0; i < 4; ++i)
        windowButtons[(size_t) i]->setBounds (8 + 77 * i, 100, 73, 16);
    perLayerButton.setBounds (8, 138, 150, 16);
    oneTrackButton.setBounds (162, 138, 150, 16);
    roll.setBounds (166, 164, 146, 38);
    closeButton.setBounds (8, 222, 98, 16);
    saveButton.setBounds (214, 222, 98, 16);
}
