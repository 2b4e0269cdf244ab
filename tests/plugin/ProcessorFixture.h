#pragma once

#include <gtest/gtest.h>

#include "PluginProcessor.h"

/** Writes files into the world folder of this test process's own HOME. */
inline juce::File testWorldFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("Ombry").getChildFile ("veltrane");
    folder.createDirectory();
    return folder;
}

inline void removeWorldFiles()
{
    testWorldFolder().deleteRecursively();
}

struct MidiEvent
{
    int status, data1, data2, offset;
};

/** The note messages of one MIDI channel (0-based) among a block's output. */
inline std::vector<MidiEvent> onChannel (const std::vector<MidiEvent>& all, int channel)
{
    std::vector<MidiEvent> result;
    for (const auto& e : all)
        if ((e.status & 0x0F) == channel && ((e.status & 0xF0) == 0x80 || (e.status & 0xF0) == 0x90))
            result.push_back (e);
    return result;
}

/** Runs one block of n samples with the given host MIDI and returns what the processor sent out. */
inline std::vector<MidiEvent> runBlock (SkerrowsProcessor& p, int n, std::vector<juce::MidiMessage> in = {},
                                        int channels = 2, juce::AudioBuffer<float>* out = nullptr)
{
    juce::AudioBuffer<float> buffer (channels, std::max (n, 1));
    buffer.clear();
    buffer.setSize (channels, n, true, true, true);
    juce::MidiBuffer midi;
    for (auto& m : in)
        midi.addEvent (m, 0);

    p.processBlock (buffer, midi);

    std::vector<MidiEvent> result;
    for (const auto meta : midi)
    {
        const auto* d = meta.data;
        result.push_back ({ d[0], meta.numBytes > 1 ? d[1] : 0, meta.numBytes > 2 ? d[2] : 0, meta.samplePosition });
    }

    if (out != nullptr)
        out->makeCopyOf (buffer);
    return result;
}
