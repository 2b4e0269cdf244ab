/*
 * Writes MIDI bytes to temporary files and has two outside programs, a Python script using mido
 * and the midicsv command, read them back into one common form. Both are run through the shell and
 * their text output is parsed line by line. A failure on the way becomes the error text of the
 * file's entry instead of an exception, so a test can report it. Values that cannot be right, such
 * as a tempo event away from tick 0, are stored as -1 so that they match no expectation.
 */
#include "MidiReaders.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <unistd.h>

namespace miditest
{

namespace
{

// Returns what the command wrote to standard output, or an empty string if it could not be
// started. The exit status is not passed on, so callers judge by the text.
std::string run (const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen (command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread (buffer, 1, sizeof buffer, pipe)) > 0)
            out.append (buffer, n);
        ::pclose (pipe);
    }
    return out;
}

// A file that cannot be opened reads as empty.
std::string readText (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trim (const std::string& s)
{
    const auto a = s.find_first_not_of (" \t\r\n");
    if (a == std::string::npos)
        return {};
    const auto b = s.find_last_not_of (" \t\r\n");
    return s.substr (a, b - a + 1);
}

// Commas inside quotes stay in the field and the quotes are dropped: 2, 0, Title_t, "a, b" gives
// four fields, the last being a, b.
std::vector<std::string> splitCsv (const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line)
    {
        if (c == '"')
            quoted = ! quoted;
        else if (c == ',' && ! quoted)
        {
            fields.push_back (trim (field));
            field.clear();
        }
        else
            field += c;
    }
    fields.push_back (trim (field));
    return fields;
}

} // namespace

TempFolder::TempFolder()
{
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal. If it
    // fails, folder stays empty.
    char pattern[] = "/tmp/veltrane-midi-XXXXXX";
    if (const char* dir = ::mkdtemp (pattern))
        folder = dir;
}

TempFolder::~TempFolder()
{
    // The test keeps rm from being run when no folder was made.
    if (! folder.empty())
        std::system (("rm -rf '" + folder + "'").c_str());
}

std::string TempFolder::write (const std::vector<std::uint8_t>& bytes)
{
    // The counter gives each file its own name. The stream closes on return, so the bytes are on
    // disk before a reader opens the path.
    const std::string path = folder + "/file" + std::to_string (written++) + ".mid";
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    return path;
}

std::vector<ReadFile> readWithMido (const std::vector<std::string>& paths)
{
    std::string command = "/usr/bin/python3 '" MIDI_READER_SCRIPT "'";
    for (const auto& p : paths)
        command += " '" + p + "'";

    std::vector<ReadFile> files;
    // Error output is merged in, so a Python traceback arrives as lines to parse and is not lost.
    std::istringstream lines (run (command + " 2>&1"));
    std::string line;
    // Points at the entry being filled. It is set again after each emplace_back, because growth of
    // the vector can move the entries.
    ReadFile* f = nullptr;
    while (std::getline (lines, line))
    {
        std::istringstream in (line);
        std::string word;
        in >> word;
        if (word == "file")
        {
            files.emplace_back();
            f = &files.back();
        }
        else if (f == nullptr)
        {
            // Text ahead of the first "file" line, such as a failed import, becomes an entry
            // holding that text as its error.
            files.emplace_back();
            files.back().error = "reader said: " + line;
            f = &files.back();
        }
        else if (word == "error")
            f->error = line;
        else if (word == "header")
            in >> f->format >> f->division >> f->tracks;
        else if (word == "tempo")
        {
            long tick = 0, us = 0;
            in >> tick >> us;
            f->tempos.push_back (tick == 0 ? us : -1);
        }
        else if (word == "track")
        {
            int index = 0;
            in >> index;
            std::string name;
            // Takes the rest of the line so that names may contain spaces; the separating space in
            // front is then cut off.
            std::getline (in, name);
            f->names.push_back (name.empty() ? name : name.substr (1));
        }
        else if (word == "note")
        {
            ReadNote n;
            in >> n.track >> n.channel >> n.key >> n.velocity >> n.program >> n.onTick >> n.offTick;
            f->notes.push_back (n);
        }
    }

    // Gives each path an entry even if the script stopped early, so readBack can index by path.
    while (files.size() < paths.size())
    {
        files.emplace_back();
        files.back().error = "mido gave no answer";
    }
    return files;
}

ReadFile readWithMidicsv (const std::string& path)
{
    ReadFile f;
    const std::string errors = path + ".err";
    // Messages go to a file beside the MIDI file, apart from the CSV, and are removed with the
    // folder.
    std::istringstream lines (run ("midicsv '" + path + "' 2>'" + errors + "'"));
    const std::string said = readText (errors);
    if (! said.empty())
        f.error = "midicsv: " + said;

    std::map<std::pair<int, int>, int> programs;  // (track, channel)
    // Open notes by track, channel and key, oldest first.
    std::map<std::tuple<int, int, int>, std::deque<ReadNote>> sounding;
    std::map<int, bool> ended;
    std::string line;
    while (std::getline (lines, line) && f.error.empty())
    {
        const auto x = splitCsv (line);
        if (x.size() < 3)
            continue;
        // midicsv counts tracks from 1 and gives 0 to records of the whole file, so these become
        // -1 here.
        const int track = std::atoi (x[0].c_str()) - 1;
        const long tick = std::atol (x[1].c_str());
        const std::string& type = x[2];

        if (track >= 0 && ended[track] && type != "End_of_file")
            f.error = "event after End_track in track " + std::to_string (track);
        else if (type == "Header" && x.size() == 6)
        {
            f.format = std::atoi (x[3].c_str());
            f.tracks = std::atoi (x[4].c_str());
            f.division = std::atoi (x[5].c_str());
        }
        else if (type == "Title_t" && x.size() >= 4)
            f.names.push_back (x[3]);
        else if (type == "Tempo")
            f.tempos.push_back (tick == 0 && track == 0 ? std::atol (x[3].c_str()) : -1);
        else if (type == "Program_c")
            programs[{ track, std::atoi (x[3].c_str()) }] = std::atoi (x[4].c_str());
        else if (type == "Note_on_c" || type == "Note_off_c")
        {
            const int channel = std::atoi (x[3].c_str()), key = std::atoi (x[4].c_str());
            const int velocity = std::atoi (x[5].c_str());
            auto& queue = sounding[{ track, channel, key }];
            // A note-on with velocity 0 is a note-off by MIDI convention and takes the branches
            // below.
            if (type == "Note_on_c" && velocity > 0)
            {
                ReadNote n;
                n.track = track;
                n.channel = channel;
                n.key = key;
                n.velocity = velocity;
                auto p = programs.find ({ track, channel });
                // -1 marks a note with no program change before it on its track and channel.
                n.program = p == programs.end() ? -1 : p->second;
                n.onTick = tick;
                queue.push_back (n);
            }
            else if (queue.empty())
                f.error = "note-off without note-on at tick " + std::to_string (tick);
            else
            {
                // The oldest open note ends first: note-ons at 0 and 240 with note-offs at 480 and
                // 720 give 0 to 480 and 240 to 720.
                ReadNote n = queue.front();
                queue.pop_front();
                n.offTick = tick;
                f.notes.push_back (n);
            }
        }
        else if (type == "End_track")
            ended[track] = true;
        else if (type != "Start_track" && type != "End_of_file" && type != "Header")
            f.error = "unexpected " + type;
    }

    // Runs only to report a first error; one found while parsing is kept.
    for (const auto& [key, queue] : sounding)
        if (! queue.empty() && f.error.empty())
            f.error = "note-on without note-off";
    if (f.error.empty() && (int) ended.size() != f.tracks)
        f.error = "tracks without End_track";
    return f;
}

// mido reads all files in one run, because starting Python is slow; midicsv is started once per
// file.
std::vector<ReadBoth> readBack (const std::vector<std::string>& paths)
{
    const auto mido = readWithMido (paths);
    std::vector<ReadBoth> both;
    for (size_t i = 0; i < paths.size(); ++i)
        both.push_back ({ mido[i], readWithMidicsv (paths[i]) });
    return both;
}

} // namespace miditest
