#include "ProcessorFixture.h"

#include "AllocationCounter.h"

TEST (ProcessorRealtime, ProcessBlockNeverAllocates)
{
    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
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
