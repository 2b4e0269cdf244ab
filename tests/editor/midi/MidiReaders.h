#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace miditest
{

/** A note as an independent reader paired it from a file. */
struct ReadNote
{
    int track = 0, channel = 0, key = 0, velocity = 0, program = 0;
    long onTick = 0, offTick = 0;
};

/** What a reader found in one file; error is empty when it read the file cleanly. */
struct ReadFile
{
    std::string error;
    int format = -1, division = -1, tracks = -1;
    std::vector<long> tempos;         // microseconds per quarter, at tick 0 in track 0
    std::vector<std::string> names;   // one per track
    std::vector<ReadNote> notes;
};

/** A folder of its own under /tmp, removed with the object. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    /** Writes the bytes to a new file in the folder and returns its path. */
    std::string write (const std::vector<std::uint8_t>& bytes);
    const std::string& path() const { return folder; }

private:
    std::string folder;
    int written = 0;
};

/** Reads the files with python3-mido, in one run of the interpreter. */
std::vector<ReadFile> readWithMido (const std::vector<std::string>& paths);

/** Reads one file with midicsv; anything midicsv says on its error stream is an error. */
ReadFile readWithMidicsv (const std::string& path);

/** Both readers' findings for each file, in order. */
struct ReadBoth
{
    ReadFile mido, csv;
};
std::vector<ReadBoth> readBack (const std::vector<std::string>& paths);

} // namespace miditest
