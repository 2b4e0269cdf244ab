#pragma once

#include <vector>

#include "engine/Notes.h"

namespace skerrows
{

class Game;

/** Copies the notes still in the game's record, oldest first, from the indices
    max(0, count - 32768) .. count - 1 for the count read on entry. Each copied note is one
    consistent record: the slot the next note overwrites, and any record the audio thread
    overwrote while it was copied, are left out.
    Any thread, without a lock, while the audio thread keeps writing. Allocates. */
std::vector<PlayedNoteCopy> copyNoteRecord (const Game& game);

} // namespace skerrows
