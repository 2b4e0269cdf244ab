#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Game.h"

namespace harmonytest
{

/** A prepared engine in d ionian with the player flying at altitude 100 in clear weather,
    in the degree-0 zone of a density-1x grid (zones 1500 wide, anchored at the player), and
    an empty MIDI-out queue. */
inline std::unique_ptr<skerrows::Game> makeGame()
{
    auto game = std::make_unique<skerrows::Game>();
    EXPECT_TRUE (game->prepare (48000.0));

    game->mode = 1;
    game->tonic = 2;
    game->density = 0;
    game->zoneAnchor[0] = 100.0;
    game->zoneAnchor[1] = 20000.0;
    game->applyDensity();
    game->village = 0;
    game->x = 100.0;
    game->z = 20000.0;
    game->altitude = 100.0;
    game->onLand = false;
    game->underWater = false;
    game->fog = game->rain = game->storm = 0.0f;
    game->yearPhase = 0.3f;
    game->takeOffCountdown = 0.0f;
    game->spaceTarget = 0.35f;
    game->clearChordName();
    game->setPadOff();
    game->events.clear();
    game->midiOutQueue.clear();
    return game;
}

inline int countStatus (const skerrows::Game& game, int statusHighNibble)
{
    int n = 0;
    for (const auto& m : game.midiOutQueue)
        if ((m.status & 0xF0) == statusHighNibble)
            ++n;
    return n;
}

inline std::vector<int> heldPadNotes (const skerrows::Game& game)
{
    std::vector<int> notes;
    for (const auto& slot : game.padSlots)
        if (slot.note >= 0)
            notes.push_back (slot.note);
    return notes;
}

/** The rows of a tab-separated fixture, without '#' comment lines. */
inline std::vector<std::vector<std::string>> readFixture (const std::string& name)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in (std::string (VELTRANE_TEST_DATA) + "/harmony/" + name);
    EXPECT_TRUE (in.good()) << "missing fixture " << name;

    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;

        std::vector<std::string> fields;
        std::stringstream s (line);
        std::string field;
        while (std::getline (s, field, '\t'))
            fields.push_back (field);
        rows.push_back (fields);
    }

    return rows;
}

} // namespace harmonytest
