/*
 * Runs the processor on random input and checks it block by block and again at the end. Each block
 * goes through processBlock under an allocation counter, its samples must stay finite and within
 * -1 to 1, and its outgoing MIDI is added to a NoteLedger. When the time is up the keys are
 * released and the processor is reset; after that neither the ledger nor the played-note ring may
 * hold a note without its end.
 */
#include "ProcessorFixture.h"

#include "AllocationCounter.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

// World time rendered offline through the processor with random block sizes, host MIDI,
// parameter automation and play-surface input. VELTRANE_SOAK_SECONDS sets the world time per
// sample rate (the sanitizer run sets it high); each rate runs as four shards of its own
// seed, so that CTest spreads them over the cores.

namespace
{
    // Text that is not a number reads as 0 from atof and is raised to 1 second. The default 30
    // comes to 7.5 seconds for each of the four shards of a rate.
    double soakSeconds()
    {
        if (const char* s = std::getenv ("VELTRANE_SOAK_SECONDS"))
            return std::max (1.0, std::atof (s));
        return 30.0;
    }

    struct NoteLedger
    {
        std::map<int, int> open; // (channel << 8 | note) -> note-ons not yet ended

        // Ends are counted per channel and note, so a note struck twice needs two. A note-on with
        // velocity 0 is an end in MIDI. Status 0x96 with note 60 gives key 6 << 8 | 60 = 1596. An
        // end with nothing open leaves 0, since a count of -1 would hide a later stuck note.
        void add (const MidiEvent& e)
        {
            const int kind = e.status & 0xF0, key = ((e.status & 0x0F) << 8) | e.data1;
            if (kind == 0x90 && e.data2 > 0)
                ++open[key];
            else if (kind == 0x80 || kind == 0x90)
                open[key] = std::max (0, open[key] - 1);
        }

        int stuck() const
        {
            int n = 0;
            for (auto& [key, count] : open)
                n += count;
            return n;
        }
    };
}

constexpr int soakShards = 4;

class Soak : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P (Soak, WorldTimeAtVariedBlocksMidiAndAutomation)
{
    const auto [rate, shard] = GetParam();
    const double seconds = soakSeconds() / soakShards;

    {
        removeWorldFiles();
        SkerrowsProcessor p;
        p.game->recordedSet.store (0);
        const int announced = 512;
        p.prepareToPlay (rate, announced);

        // Each rate has sixteen seeds to itself, so no two cases share a sequence: 44100 Hz with
        // shard 2 gives 705602. The same case draws the same input on each run.
        juce::Random random ((juce::int64) rate * 16 + shard);
        NoteLedger ledger;
        juce::AudioBuffer<float> buffer (2, 10000);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        int largest = announced;
        bool held[128] {};

        auto* volume = p.apvts.getParameter ("volume");
        auto* fx = p.apvts.getParameter ("fx");
        auto* density = p.apvts.getParameter ("density");

        const double total = seconds * rate;
        double done = 0;
        long blocks = 0;
        while (done < total)
        {
            const int n = random.nextInt (20) == 0 ? 1 + random.nextInt (10000) : 1 + random.nextInt (1024);
            buffer.setSize (2, n, false, false, true);
            midi.clear();

            if (random.nextInt (4) == 0)
            {
                const int key = 36 + random.nextInt (60);
                // A key marked held is released, on a random channel, or struck again with even
                // odds. Striking it again clears the mark too, so held only steers the mix and the
                // ledger does the real counting.
                if (held[key] && random.nextBool())
                    midi.addEvent (juce::MidiMessage::noteOff (1 + random.nextInt (16), key), random.nextInt (n));
                else
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (1 + random.nextInt (127))), random.nextInt (n));
                held[key] = ! held[key];
            }

            if (random.nextInt (50) == 0)
                volume->setValueNotifyingHost (random.nextFloat());
            if (random.nextInt (50) == 0)
                fx->setValueNotifyingHost (random.nextFloat());
            if (random.nextInt (200) == 0)
                density->setValueNotifyingHost (random.nextFloat());

            auto& g = *p.game;
            g.pointerInside.store (1);
            g.pointerX.store (random.nextFloat() * 2.0f - 1.0f);
            g.pointerY.store (random.nextFloat() * 2.0f - 1.0f);
            if (random.nextInt (30) == 0) g.pointerDown.store (g.pointerDown.load() ? 0 : 1);
            if (random.nextInt (60) == 0) g.singClicks.fetch_add (1);
            if (random.nextInt (200) == 0) g.flyClicks.fetch_add (1);
            if (random.nextInt (100) == 0) { g.pickX.store (random.nextFloat() * 2 - 1); g.pickY.store (random.nextFloat() * 2 - 1); g.pickClicks.fetch_add (1); }
            if (random.nextInt (3000) == 0) g.newWorldClicks.fetch_add (1);
            if (random.nextInt (500) == 0) g.birdRequest.store (random.nextInt (7));
            if (random.nextInt (500) == 0) g.tonicRequest.store (random.nextInt (12));

            {
                // Blocks longer than any before may grow the scratch; all others must not allocate.
                ArmAllocations arm;
                p.processBlock (buffer, midi);
                // largest is raised after this check, so a block of 3000 after a longest of 1024
                // may allocate, and a later one of 2900 may not.
                if (n <= largest)
                {
                    ASSERT_EQ (arm.count(), 0) << "rate " << rate << " block " << blocks << " of " << n;
                }
            }
            largest = std::max (largest, n);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float v = buffer.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 1.0f) << "rate " << rate << " block " << blocks;
                }

            // Note messages have three bytes; a shorter one has no data2 to read.
            for (const auto meta : midi)
                if (meta.numBytes == 3)
                {
                    ASSERT_GE (meta.samplePosition, 0);
                    ASSERT_LT (meta.samplePosition, n);
                    ledger.add ({ meta.data[0], meta.data[1], meta.data[2], meta.samplePosition });
                }

            done += n;
            ++blocks;
        }

        // Let go of every key, then reset as a host would: everything sounding must end.
        juce::MidiBuffer offs;
        // held can miss a key that still sounds, so all 128 are released, on channel 1 where they
        // were pressed.
        for (int key = 0; key < 128; ++key)
            offs.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        buffer.setSize (2, 256, false, false, true);
        p.processBlock (buffer, offs);
        for (const auto meta : offs)
            if (meta.numBytes == 3)
                ledger.add ({ meta.data[0], meta.data[1], meta.data[2], meta.samplePosition });

        // prepareToPlay has no MIDI buffer, so the ends it owes come out of the next processBlock.
        // Pausing first keeps the world from starting new notes in that block.
        p.prepareToPlay (rate, announced);
        juce::MidiBuffer last;
        p.game->paused.store (1);
        buffer.setSize (2, 16, false, false, true);
        p.processBlock (buffer, last);
        for (const auto meta : last)
            if (meta.numBytes == 3)
                ledger.add ({ meta.data[0], meta.data[1], meta.data[2], meta.samplePosition });

        EXPECT_EQ (ledger.stuck(), 0) << "rate " << rate << ": note-ons without their note-off";

        const auto count = p.game->playedCount.load();
        int open = 0;
        // The ring keeps the latest records, so reading starts at count minus its size, or at 0
        // while it is not yet full. A negative end marks a note still sounding.
        for (std::int64_t i = std::max<std::int64_t> (0, count - skerrows::playedRingSize); i < count; ++i)
        {
            skerrows::PlayedNoteCopy c;
            if (p.game->readPlayed (i, c) && c.end < 0.0)
                ++open;
        }
        EXPECT_EQ (open, 0) << "rate " << rate << ": records without their end";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, Soak,
                          ::testing::Combine (::testing::Values (22050.0, 44100.0, 48000.0, 96000.0),
                                              ::testing::Range (0, soakShards)),
                          [] (const auto& test)
                          {
                              // Test names may not contain a decimal point, so 48000.0 and shard 2
                              // give 48000Hz_2.
                              return std::to_string ((int) std::get<0> (test.param)) + "Hz_"
                                     + std::to_string (std::get<1> (test.param));
                          });
