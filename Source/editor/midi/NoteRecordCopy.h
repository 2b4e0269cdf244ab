#pragma once

#include <vector>

#include "engine/Notes.h"

namespace skerrows
{

class Game;

/** Copies the notes still in the game's record, oldest first: indices
    max(0, count - 32768) .. count - 1 for the count read on entry. Each copied note is one
    consistent record; a record the audio thread overwrote while it was copied is left out.
    Any thread, without a lock, while the audio thread keeps writing. Allocates. */
std::vector<PlayedNoteCopy> copyNoteRecord (const Game& game);

} // namespace skerrows
