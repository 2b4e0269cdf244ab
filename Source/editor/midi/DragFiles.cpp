/*
 * Puts a MIDI file on disk so that it can be dragged out of the editor. writeChordDragFile has
 * buildChordFile make the bytes and hands them with a name to writeDragFile, which asks dragFolder
 * for the private folder and writes there. userBase picks that folder's parent from the
 * environment. When a step fails the result is an empty File, which is passed on up to the caller.
 */
#include "editor/midi/DragFiles.h"

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "editor/midi/MidiFile.h"
#include "engine/GameInput.h"
#include "engine/publish/Snapshot.h"

namespace skerrows
{

namespace
{

// A real folder (no link) of this user that no other account can enter.
bool isPrivateFolder (const juce::File& folder)
{
    struct stat st {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &st) == 0 && S_ISDIR (st.st_mode)
           && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

juce::File userBase()
{
    // The runtime folder must already pass the privacy test; a relative path, or a folder that
    // others can enter, falls through to the cache folder.
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        const auto path = juce::String::fromUTF8 (runtime);
        if (juce::File::isAbsolutePath (path) && isPrivateFolder (juce::File (path)))
            return juce::File (path);
    }

    if (const char* cache = std::getenv ("XDG_CACHE_HOME"))
    {
        const auto path = juce::String::fromUTF8 (cache);
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
}

} // namespace

juce::File dragFolder()
{
    const auto base = userBase();
    if (base == juce::File() || ! base.createDirectory())
        return {};

    const auto folder = base.getChildFile ("veltrane");
    const auto path = folder.getFullPathName().toRawUTF8();
    ::mkdir (path, 0700);

    struct stat st {};
    // chmod follows links, so the mode is tightened only after lstat has shown a real folder of
    // this user. A mode of 0755 leaves 055 under the mask and is brought to 0700.
    if (::lstat (path, &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod (path, 0700);

    return isPrivateFolder (folder) ? folder : juce::File();
}

juce::File writeDragFile (const juce::String& name, const std::vector<std::uint8_t>& bytes)
{
    // replaceWithData deletes the target when it is given zero bytes, so empty input stops here.
    if (bytes.empty())
        return {};

    const auto folder = dragFolder();
    auto legal = juce::File::createLegalFileName (name);
    if (folder == juce::File() || legal.isEmpty() || legal == "." || legal == "..")
        return {};

    const auto file = folder.getChildFile (legal);
    if (file.getParentDirectory() != folder || ! file.replaceWithData (bytes.data(), bytes.size()))
        return {};
    return file;
}

juce::File writeChordDragFile (const Snapshot& snapshot, const juce::String& chordText, double tempo,
                               const GameInput& input)
{
    if (snapshot.padCount < 1 || chordText.isEmpty())
        return {};

    // The season indexes tonePrograms, so a value such as 7 is first taken to 3.
    const int season = std::clamp ((int) snapshot.season, 0, 3);
    const int program = input.tonePrograms[season].load (std::memory_order_relaxed);
    const auto made = buildChordFile (snapshot.padNotes, snapshot.padCount, program, tempo);
    if (made.notes == 0)
        return {};

    return writeDragFile (chordText + ".mid", made.bytes);
}

} // namespace skerrows
