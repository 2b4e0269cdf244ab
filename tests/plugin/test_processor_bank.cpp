#include "ProcessorFixture.h"

#include "../engine/sampler/test_bank_support.h"

using namespace banktest;

// The whole sampled path: a bank in the world folder, a host note, a sampled voice.
TEST (ProcessorBank, HostNotesPlayFromTheBankWhenTheRecordedSetIsChosen)
{
    removeWorldFiles();
    BankWriter bank;
    const auto first = bank.addSamples (sine (48000, 48000.0 / 440.0));
    for (int p = 0; p < 128; ++p)
        bank.setProgram (p, { steadyZone (first, first + 48000) });
    const auto bytes = bank.bytes();
    ASSERT_TRUE (testWorldFolder().getChildFile ("sounds.vltb").replaceWithData (bytes.data(), bytes.size()));

    SkerrowsProcessor p;
    ASSERT_EQ ((int) p.game->bankLoaded, 1);
    p.prepareToPlay (48000.0, 512);
    p.game->paused.store (1); // only the host's lane sounds
    runBlock (p, 1024);        // a tick takes the recorded set; host notes of a block come before its ticks

    auto play = [&] (int key) {
        runBlock (p, 512, { juce::MidiMessage::noteOn (1, key, (juce::uint8) 120) });
        double energy = 0;
        juce::AudioBuffer<float> out;
        for (int b = 0; b < 10; ++b)
        {
            runBlock (p, 512, {}, 2, &out);
            for (int i = 0; i < 512; ++i)
                energy += (double) out.getSample (0, i) * out.getSample (0, i);
        }
        return energy;
    };

    EXPECT_GT (play (69), 1e-4);
    EXPECT_NE (p.game->midiInNotes[69].voice & skerrows::NoteHandle::sampledBit, 0) << "a sampled voice";
    EXPECT_EQ ((int) p.game->useSamples, 1);

    // The synthesized set: the next host note plays on the synthesizer.
    p.game->recordedSet.store (0);
    runBlock (p, 1024);
    EXPECT_GT (play (72), 1e-4);
    EXPECT_EQ (p.game->midiInNotes[72].voice & skerrows::NoteHandle::sampledBit, 0);
}

TEST (ProcessorBank, WithoutABankOnlyTheSynthesizerPlays)
{
    removeWorldFiles();
    SkerrowsProcessor p;
    // The build may place a bank beside the test binary's plug-ins, never beside the test itself.
    if (p.game->bankLoaded)
        GTEST_SKIP() << "a bank was found";
    p.prepareToPlay (48000.0, 512);
    runBlock (p, 512, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    EXPECT_EQ ((int) p.game->useSamples, 0);
    EXPECT_EQ (p.game->midiInNotes[60].voice & skerrows::NoteHandle::sampledBit, 0);
}
