/*
 * Takes a copy of the played notes by asking readPlayed for the indices still in the ring and
 * keeping the records it accepts.
 */
#include "editor/midi/NoteRecordCopy.h"

#include <algorithm>

#include "engine/Game.h"

namespace skerrows
{

std::vector<PlayedNoteCopy> copyNoteRecord (const Game& game)
{
    const std::int64_t count = game.playedCount.load (std::memory_order_acquire);
    // With a ring of 32768 and a count of 40000, reading starts at index 7232.
    const std::int64_t first = std::max ((std::int64_t) 0, count - playedRingSize);

    std::vector<PlayedNoteCopy> notes;
    notes.reserve ((size_t) (count - first));
    for (std::int64_t i = first; i < count; ++i)
    {
        PlayedNoteCopy note;
        if (game.readPlayed (i, note))
            notes.push_back (note);
    }
    return notes;
}

} // namespace skerrows
