/*
 * Counts allocations around processBlock alone while it is fed notes and changing block sizes,
 * first within the prepared size and then far beyond it. The second test also checks the output:
 * samples must be finite and within -1 to 1, and MIDI positions must lie inside the block.
 */
#include "ProcessorFixture.h"

#include "AllocationCounter.h"

#include <cmath>

TEST (ProcessorRealtime, ProcessBlockNeverAllocates)
{
    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Room is reserved before the counter is armed, so that events written into this buffer during
    // processBlock need not grow it.
    midi.ensureSize (4096);

    juce::Random random (1234);
    int blocks = 0;
    for (int round = 0; round < 400; ++round)
    {
        const int n = 1 + random.nextInt (512);
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        for (int k = 0; k < 6; ++k)
        {
            const int note = random.nextInt (128);
            midi.addEvent (random.nextBool() ? juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127)))
                                             : juce::MidiMessage::noteOff (1, note),
                           random.nextInt (n));
        }
        p.game->auditionProgram.store (random.nextInt (128));
        p.game->singClicks.fetch_add (1);

        {
            ArmAllocations arm;
            p.processBlock (buffer, midi);
            ++blocks;
            ASSERT_EQ (arm.count(), 0) << "block " << blocks << " of " << n << " samples";
        }
    }
}

TEST (ProcessorRealtime, BlocksLongerThanPreparedAreWholeAndNeverAllocate)
{
    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 512);

    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // Twice, eight times, and an uneven stretch beyond the prepared size, and back.
    for (const int n : { 1024, 4096, 3 * 512 + 7, 512, 9000 })
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int round = 0; round < 8; ++round)
        {
            // 7 lies outside the allowed range, so a sample that processBlock leaves unwritten,
            // such as a tail past 512, fails the check below.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 7.0f, n);
            midi.clear();
            // The notes sit on the two edges of the block: with 1024 samples, round 3 presses 63
            // at sample 1023 and releases 62, the key of round 2, at sample 0.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + round, (juce::uint8) 100), n - 1);
            midi.addEvent (juce::MidiMessage::noteOff (1, 59 + round), 0);

            {
                ArmAllocations arm;
                p.processBlock (buffer, midi);
                ASSERT_EQ (arm.count(), 0) << "a block of " << n << " samples";
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float x = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f)
                        << "sample " << i << " of channel " << ch << " in a block of " << n << " is " << x;
                }
            for (const auto meta : midi)
                ASSERT_TRUE (meta.samplePosition >= 0 && meta.samplePosition < n) << meta.samplePosition << " of " << n;
        }
    }
}
