// Shared by the tests of the application's own window (JUCE's standalone filter window): a
// stand-in audio device for the window's player, and waits on the message loop.

#pragma once

#include "Picture.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace standalonetest
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

inline void runMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** A device that is never opened: it only tells the player its rate and block size. */
struct StandInDevice : juce::AudioIODevice
{
    StandInDevice() : juce::AudioIODevice ("stand-in", "stand-in") {}
    juce::StringArray getOutputChannelNames() override { return { "left", "right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

/** Waits until the picture has drawn a frame after now, at most timeoutMs; true when it did. */
inline bool frameDrawn (int timeoutMs)
{
    const auto start = skerrows::framesDrawn.load();
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < until)
    {
        runMessages (20);
        if (skerrows::framesDrawn.load() > start)
            return true;
    }
    return false;
}
} // namespace standalonetest
