#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "editor/header/HeaderMenu.h"
#include "editor/panels/ConfirmPanel.h"
#include "editor/panels/ExportPanel.h"
#include "editor/panels/MapPanel.h"
#include "editor/panels/MenuPanel.h"
#include "editor/panels/FoundPanel.h"
#include "editor/panels/SoundPanel.h"
#include "editor/play/GameArea.h"
#include "editor/shell/Root.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace editortest
{

/** A processor whose game is never run, so the published snapshot holds whatever a test
    writes into it, and an editor over it (not on the desktop unless a test puts it there). */
struct EditorFixture : ::testing::Test
{
    SkerrowsProcessor processor;
    std::unique_ptr<SkerrowsEditor> editor;
    juce::uint32 now = 100000;

    void open()
    {
        editor = std::make_unique<SkerrowsEditor> (processor);
        editor->gameArea->clock = [this] { return now; };
    }

    void TearDown() override { editor.reset(); }

    skerrows::Snapshot& published() { return processor.game->snapshot; }
    skerrows::Game& game() { return *processor.game; }

    /** One editor-timer tick, the clock moved on by 33 ms first. */
    void tick()
    {
        now += 33;
        editor->timerCallback();
    }

    juce::File hintsFile() const { return processor.worldFolder().getChildFile ("hints.txt"); }
};

/** Appends the notes to the game's note record as the audio thread writes it. */
inline void recordNotes (skerrows::Game& game, const std::vector<skerrows::PlayedNoteCopy>& notes)
{
    for (const auto& n : notes)
    {
        const auto i = game.playedCount.load();
        auto& r = game.played[(size_t) (i % skerrows::playedRingSize)];
        r.start.store (n.start);
        r.end.store (n.end);
        r.note.store ((std::uint8_t) n.note);
        r.velocity.store ((std::uint8_t) n.velocity);
        r.channel.store ((std::uint8_t) n.channel);
        r.program.store ((std::uint8_t) n.program);
        game.playedCount.store (i + 1);
    }
}

} // namespace editortest
