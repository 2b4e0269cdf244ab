#pragma once

#include "../test_editor_support.h"
#include "../../kit/test_kit_support.h"
#include "editor/panels/ConfirmPanel.h"
#include "editor/panels/MapPanel.h"
#include "editor/panels/MenuPanel.h"

#include <map>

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

} // namespace editortest
