#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

#include "Parameters.h"
#include "OutputStage.h"
#include "UserLock.h"
#include "engine/Game.h"

/** The object the host talks to: parameters, host state, the game, the output stage,
    the one-live-copy claim and the autosave timer. */
class SkerrowsProcessor : public juce::AudioProcessor,
                          private juce::Timer
{
public:
    /** The process-wide sample bank; loaded by the first instance, shared by all (SoundPack.h). */
    class SoundPack;

    SkerrowsProcessor();
    ~SkerrowsProcessor() override;

    const juce::String getName() const override { return "veltrane"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 30.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "init"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The world folder; not created here. Message thread. */
    juce::File worldFolder() const;

    /** Writes the published world through a temporary file; nothing before audio has run.
        Returns whether it wrote; a failed write leaves the old file as it was. Message thread. */
    bool saveWorldTo (const juce::File& file);

    /** Reads, checks and stages a world file; a bad file is ignored and the current world
        stays. Returns whether a world was staged. A file that exists but fails is remembered:
        the first saveWorldTo over it moves it to unreadableWorldFor (file) first. Message thread. */
    bool loadWorldFrom (const juce::File& file);

    /** Where a world file that failed to load is moved before it is saved over: beside it,
        "world (unreadable).skerrows" for "world.skerrows", else the first free of
        "world (unreadable 2).skerrows" .. "(unreadable 1000)"; none when all are taken. */
    static juce::File unreadableWorldFor (const juce::File& file);

    /** World files larger than this are not read. */
    static constexpr juce::int64 maxWorldFileSize = 1048576;

    /** Host states larger than this are refused: ours is a few hundred bytes. */
    static constexpr int maxStateBytes = 16384;
    /** Host states nesting XML deeper than this are refused: ours is a root and its
        parameters, two levels. */
    static constexpr int maxStateDepth = 4;
    /** Host states holding more "<" than this are refused: ours hold seven. */
    static constexpr int maxStateTags = 256;

    static constexpr int minEditorSize = 420;
    static constexpr int maxEditorSize = 1400;
    static constexpr int defaultEditorSize = 784;

    juce::SharedResourcePointer<SoundPack> soundPack;
    juce::AudioProcessorValueTreeState apvts;
    std::unique_ptr<skerrows::Game> game;
    std::atomic<int> editorSize { defaultEditorSize };
    std::atomic<double> hostTempo { 120.0 };
    bool worldOwner = true;
    UserLock worldLock { "Ombry veltrane" };
    std::atomic<float>* densityParam = nullptr;
    std::atomic<float>* fxParam = nullptr;
    std::atomic<float>* qualityParam = nullptr;
    std::atomic<float>* volumeParam = nullptr;

    std::atomic<bool> audioStarted { false };

    /** Reads "sound palette.txt" text into the game input. */
    void applyPaletteText (const juce::String& text);
    /** Reads "hints.txt" text into the game input. */
    void applyHintsText (const juce::String& text);

    /** The text of the bytes of "sound palette.txt" or "hints.txt" (UTF-8, or UTF-16 with its
        mark, else Windows-1252), as JUCE reads text; empty over maxTextFileSize. */
    static juce::String textFromFileBytes (const void* data, size_t size);

    /** Files larger than this are not read as palette or hints. */
    static constexpr juce::int64 maxTextFileSize = 65536;

private:
    void timerCallback() override;
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** The render scratch: sized in prepareToPlay within these bounds, never on the audio thread. */
    static constexpr int defaultScratchSamples = 1024;
    static constexpr int maxScratchSamples = 8192;

    OutputStage outputStage;
    std::vector<float> scratchL, scratchR;
    std::atomic<SkerrowsProcessor*>* ownerSlot = nullptr;
    juce::Array<juce::File> unreadWorlds;   // files that failed to load, not yet moved aside

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkerrowsProcessor)
};
