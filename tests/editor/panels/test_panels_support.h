#pragma once

#include "../test_editor_support.h"
#include "../../kit/test_kit_support.h"
#include "editor/panels/ConfirmPanel.h"
#include "editor/panels/MapPanel.h"
#include "editor/panels/MenuPanel.h"

#include <cstring>
#include <map>
#include <string>

namespace editortest
{

using kittest::Mouse;

/** Counts the host gestures and value changes of each parameter of a processor. */
struct GestureCounter : juce::AudioProcessorListener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }

    struct Counts { int begins = 0, ends = 0, changes = 0; };
    std::map<int, Counts> counts;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++counts[index].changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++counts[index].begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++counts[index].ends; }

    juce::AudioProcessor& processor;
};

/** Runs blocks of 512 samples at 48 kHz on the calling thread. */
inline void runBlocks (SkerrowsProcessor& p, int count)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        midi.clear();
        p.processBlock (buffer, midi);
    }
}

/** An editor fixture with an empty folder of its own in HOME, made afresh by each SetUp. */
struct FolderFixture : EditorFixture
{
    juce::File folder;

    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("chosen folder");
        folder.deleteRecursively();
        folder.createDirectory();
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        folder.deleteRecursively();
    }
};

/** A file's bytes as text to compare: base64, "<folder>" or "<none>". */
inline juce::String contentOf (const juce::File& f)
{
    if (f.isDirectory())
        return "<folder>";
    juce::MemoryBlock bytes;
    if (! f.loadFileAsData (bytes))
        return "<none>";
    return bytes.toBase64Encoding();
}

/** The bytes of a text as contentOf gives them. */
inline juce::String textBytes (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text)).toBase64Encoding();
}

/** One case of a save dialog: what is in the folder, what the dialog answers, whether the
    overwrite question comes and how it is answered, and what the folder holds after. A
    content of "<folder>" is a folder; the mark of the file the save writes stands for its bytes. */
struct SaveCase
{
    enum Reply { none, ok, cancel };
    const char* name;
    std::map<juce::String, const char*> before;
    const char* answer;   // relative to the folder; nullptr cancels the dialog
    bool asks;
    Reply reply;
    std::map<juce::String, const char*> after;
};

/** Makes the files (text) and folders of a case in the folder. */
inline void makeFiles (const juce::File& folder, const std::map<juce::String, const char*>& files)
{
    for (const auto& [name, content] : files)
    {
        const auto f = folder.getChildFile (name);
        if (juce::String (content) == "<folder>")
            f.createDirectory();
        else
            f.replaceWithText (content);
    }
}

/** Checks that the folder holds exactly the files of a case; those marked with mark hold saved. */
inline void expectFolderHolds (const juce::File& folder, const std::map<juce::String, const char*>& files,
                               const char* mark, const juce::String& saved, const std::string& label)
{
    juce::Array<juce::File> present;
    folder.findChildFiles (present, juce::File::findFilesAndDirectories, false);
    EXPECT_EQ (present.size(), (int) files.size()) << label;
    for (const auto& [name, content] : files)
    {
        const auto expected = content == mark ? saved
                            : juce::String (content) == "<folder>" ? juce::String ("<folder>") : textBytes (content);
        EXPECT_EQ (contentOf (folder.getChildFile (name)), expected) << label << ": " << name;
    }
}

} // namespace editortest
