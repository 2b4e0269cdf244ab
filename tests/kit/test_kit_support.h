/*
 * Test helpers that stand in for a host and a user, so that widgets can be driven without a real
 * window or mouse. A processor listens to itself and tallies gestures and value changes per
 * parameter index, while a mouse driver calls a component's handlers directly with events it has
 * built. A test acts through the mouse driver, then reads the tallies. The remaining helpers fix
 * the reduce-motion answer for a scope and pump the message loop for calls that were posted.
 */
#pragma once

#include "kit/Motion.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <ostream>

namespace kittest
{

/** A processor with parameters of each kind the kit binds to, counting what
    a host would see: gesture begins and ends and value changes per parameter. */
class GestureProcessor : public juce::AudioProcessor, private juce::AudioProcessorListener
{
public:
    GestureProcessor()
    {
        // addParameter takes ownership, so the raw pointers stay valid as long as the processor
        // does. The order of these calls sets the parameter indices, 0 to 4, which key the
        // tallies.
        addParameter (plain = new juce::AudioParameterFloat (juce::ParameterID ("plain", 1), "plain",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.25f));
        addParameter (fx = new juce::AudioParameterFloat (juce::ParameterID ("fx", 1), "fx",
                                                          juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 35.0f));
        // An interval of 0 means no snapping, and the skew of 1.6 bends the scale: 0.0 sits at (36
        // / 42) ^ 1.6, about 0.78 of the normalised range. The ID is "volume" although the name is
        // "level", so a lookup by ID needs the former.
        addParameter (level = new juce::AudioParameterFloat (juce::ParameterID ("volume", 1), "level",
                                                             juce::NormalisableRange<float> (-36.0f, 6.0f, 0.0f, 1.6f), 0.0f));
        addParameter (quality = new juce::AudioParameterChoice (juce::ParameterID ("quality", 1), "quality",
                                                                juce::StringArray { "low", "high" }, 1));
        addParameter (density = new juce::AudioParameterChoice (juce::ParameterID ("density", 1), "chord density",
                                                                juce::StringArray { "1x", "2x", "3x", "4x", "5x", "6x", "7x", "8x" }, 3));
        addListener (this);
    }

    // Deregisters while both base classes still exist; the listener base is destroyed before the
    // AudioProcessor base.
    ~GestureProcessor() override { removeListener (this); }

    struct Counts
    {
        int begins = 0, ends = 0, changes = 0;
        bool operator== (const Counts& o) const { return begins == o.begins && ends == o.ends && changes == o.changes; }

        // GoogleTest finds this by argument-dependent lookup and prints the three numbers when a
        // comparison fails.
        friend void PrintTo (const Counts& c, std::ostream* os)
        {
            *os << "{begins " << c.begins << ", ends " << c.ends << ", changes " << c.changes << "}";
        }
    };

    Counts counts (juce::AudioProcessorParameter* p) const
    {
        // Uses find rather than operator[], so asking about an untouched parameter gives zeros and
        // adds no entry.
        auto it = seen.find (p->getParameterIndex());
        return it == seen.end() ? Counts {} : it->second;
    }

    // Call this between gestures: cleared after a begin, the later end would count as 0 begins and
    // 1 end, and noOpenGesture would report false.
    void resetCounts() { seen.clear(); }

    /** True while every parameter's begins and ends match. */
    bool noOpenGesture() const
    {
        // Parameters that sent no notification have no entry, so an empty map counts as balanced.
        for (const auto& [index, c] : seen)
            if (c.begins != c.ends)
                return false;
        return true;
    }

    juce::AudioParameterFloat* plain = nullptr;
    juce::AudioParameterFloat* fx = nullptr;
    juce::AudioParameterFloat* level = nullptr;
    juce::AudioParameterChoice* quality = nullptr;
    juce::AudioParameterChoice* density = nullptr;

    const juce::String getName() const override { return "gestures"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    std::map<int, Counts> seen;

    // Counts notifications, not distinct values; the new value itself is ignored.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++seen[index].changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++seen[index].begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++seen[index].ends; }
};

/** Synthetic mouse events at component positions. */
struct Mouse
{
    // Keeps a reference only, so the component must outlive each call made through this object.
    explicit Mouse (juce::Component& c) : target (c) {}

    juce::Component& target;
    juce::Point<float> downAt;
    // A fixed time that each event carries both as its own time and as the press time, so results
    // do not depend on the clock.
    juce::Time downTime = juce::Time (1000000);

    // Positions are relative to the target, which is both the event component and the originator.
    // The press position comes from the last down().
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1, bool dragged = false) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, downTime, downAt, downTime, clicks, dragged);
    }

    void down (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        // Stored before the event is built, because event() reads downAt as the press position.
        downAt = at;
        target.mouseDown (event (at, mods, clicks));
    }

    void drag (juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        target.mouseDrag (event (to, mods, 1, true));
    }

    void up (juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        // A release anywhere but the press point is flagged as dragged: down at (10, 8) and up at
        // (60, 8) sets it, a plain click does not.
        target.mouseUp (event (at, mods, clicks, at != downAt));
    }

    void click (juce::Point<float> at) { down (at); up (at); }

    /** A double click as JUCE delivers it: press, release, press, release, then the double click. */
    void doubleClick (juce::Point<float> at)
    {
        down (at, juce::ModifierKeys::leftButtonModifier, 1);
        up (at, {}, 1);
        // The count of 2 starts with the second press, so handlers that look at the number of
        // clicks see it before mouseDoubleClick arrives.
        down (at, juce::ModifierKeys::leftButtonModifier, 2);
        up (at, {}, 2);
        target.mouseDoubleClick (event (at, {}, 2));
    }

    void wheel (float deltaY, juce::Point<float> at = { 20.0f, 25.0f })
    {
        // Declared without an initialiser, so each field is filled in by hand.
        juce::MouseWheelDetails w;
        w.deltaX = 0.0f;
        w.deltaY = deltaY;
        w.isReversed = false;
        w.isSmooth = false;
        w.isInertial = false;
        target.mouseWheelMove (event (at, {}, 0), w);
    }

    void enter() { target.mouseEnter (event ({ 20.0f, 25.0f }, {}, 0)); }
    void exit() { target.mouseExit (event ({ 200.0f, 250.0f }, {}, 0)); }
};

/** Fixes the reduce-motion answer for one test and restores the system's after. */
struct ScopedReducedMotion
{
    // The lambda holds its own copy of the flag. Scopes should follow one another, not nest: the
    // destructor clears the source and does not bring back an outer one.
    explicit ScopedReducedMotion (bool reduced) { ombry::ui::Motion::setPreferenceSource ([reduced] { return reduced; }); }
    ~ScopedReducedMotion() { ombry::ui::Motion::setPreferenceSource (nullptr); }
};

/** Runs the message loop briefly so posted calls are delivered. */
inline void deliverAsyncCalls()
{
    // Pumps for 30 ms and must run on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

} // namespace kittest
