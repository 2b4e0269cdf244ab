// The bank bytes as outside input: the header test, program and zone checks, bad values in
// every float field, and random junk. Meant to run under AddressSanitizer as well.

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "test_bank_support.h"

using namespace banktest;
using skerrows::Sampler;

namespace
{
    // One looping zone over all 200 samples, in program 0. The file is 1044 bytes of header and
    // programs, 172 for the zone and 400 for the samples: 1616 bytes, the size the tests below
    // shorten or exceed.
    BankWriter oneZoneBank()
    {
        BankWriter w;
        w.addSamples (sine (200, 20.0));
        auto z = steadyZone (0, 200);
        z.loopMode = 1;
        w.setProgram (0, { z });
        return w;
    }

    // The bank's bytes with the float at `offset` of its first zone overwritten.
    std::vector<unsigned char> withFirstZoneFloat (const BankWriter& w, size_t offset, float value)
    {
        // The offset counts bytes from the start of the zone record. memcpy carries over the exact
        // bit pattern, NaN included, where a cast to an integer would convert the value instead.
        auto bytes = w.bytes();
        std::uint32_t bits;
        std::memcpy (&bits, &value, 4);
        SampleBank::writeU32 (bits, bytes.data() + skerrows::vltb::zonesOffset + offset);
        return bytes;
    }

    // Renders a quarter second of every program at a few keys; every output sample must be finite.
    bool rendersFinite (Rig& rig)
    {
        // Each note has its own id, so no start repeats an earlier one: 128 programs at 3 keys
        // make 384 notes. Starts that find no zone are fine, since their results are not looked
        // at.
        std::int32_t id = 0;
        for (int p = 0; p < 128; ++p)
            for (int key : { 0, 60, 127 })
            {
                ++id;
                rig.sampler->start (id, p, key, 100, 0.9f, id % 4);
            }
        std::vector<float> a, b;
        rig.render (12000, a, b, 1000);
        // One NaN or infinity in either output is enough to fail. A bad value tends to stay in a
        // filter or a mix once it gets there, so checking the output catches faults deep inside a
        // voice.
        for (size_t i = 0; i < a.size(); ++i)
            if (! std::isfinite (a[i]) || ! std::isfinite (b[i]))
                return false;
        return true;
    }
}

TEST (BankFile, HeaderTestTable)
{
    const auto good = oneZoneBank().bytes();

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool accepted;
    };

    // Works on a fresh copy, so each row differs from the good bank in one header field: 0 magic,
    // 4 version, 8 program count, 12 zone count, 16 sample count. The 128 program entries of 8
    // bytes follow from byte 20 up to 1044.
    auto with = [&] (size_t offset, std::uint32_t value)
    {
        auto b = good;
        SampleBank::writeU32 (value, b.data() + offset);
        return b;
    };
    auto truncated = [&] (size_t size) { return std::vector<unsigned char> (good.begin(), good.begin() + (long) size); };

    // A bank with no zones and no samples is the smallest valid file, so it marks the lower limit
    // from the accepted side while the 1043-byte row marks it from the other.
    BankWriter empty;
    auto exact = empty.bytes();
    auto longer = good;
    longer.resize (good.size() + 1000, 0xEE);

    // Two zones would need 1788 bytes and 201 samples 1618, both more than the 1616 there are.
    // With 2^32 - 1 zones, a 32-bit sum would come to 1044 - 172 + 400 = 1272 and seem to fit, so
    // the size has to be worked out in wider numbers.
    std::vector<Case> cases = {
        { "good", good, true },
        { "empty bank of exactly 1044 bytes", exact, true },
        { "trailing bytes are not read", longer, true },
        { "nothing", {}, false },
        { "1030 bytes", truncated (1030), false },
        { "1043 bytes", truncated (1043), false },
        { "one sample short", truncated (good.size() - 1), false },
        { "magic", with (0, 0x4254'4C57u), false },
        { "magic reversed", with (0, 0x564C'5442u), false },
        { "version 0", with (4, 0), false },
        { "version 2", with (4, 2), false },
        { "127 programs", with (8, 127), false },
        { "zone count past the file", with (12, 2), false },
        { "sample count past the file", with (16, 201), false },
        // 1044 + 172 Z + 2 S wraps in 32 bits for these.
        { "zone count wraps 32 bits", with (12, 0x0180'0000u), false },
        { "zone count 2^32 - 1", with (12, 0xFFFF'FFFFu), false },
        { "sample count 2^32 - 1", with (16, 0xFFFF'FFFFu), false },
    };

    for (const auto& c : cases)
    {
        SampleBank bank;
        // The row without bytes passes a null pointer and size 0, so attach must look at the size
        // before it follows the pointer.
        EXPECT_EQ (bank.attach (c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()), c.accepted) << c.name;
        EXPECT_EQ (bank.loaded(), c.accepted) << c.name;
        if (! c.accepted)
        {
            // A refused bank must still answer questions, as a bank with nothing in it, so callers
            // need no separate test before asking for a program.
            EXPECT_EQ (bank.zoneCount(), 0u) << c.name;
            EXPECT_EQ (bank.program (0).zoneCount, 0u) << c.name;
        }
    }

    // A zero-zone bank is loaded, and every program is empty.
    SampleBank bank;
    ASSERT_TRUE (bank.attach (exact.data(), exact.size()));
    for (int p = 0; p < 128; ++p)
        EXPECT_EQ (bank.program (p).zoneCount, 0u);

    // Sizes above the cap are refused before anything is read.
    EXPECT_FALSE (bank.attach (good.data(), skerrows::vltb::maxPackBytes + 1));
}

TEST (BankFile, ProgramEntriesReachingPastTheZonesAreEmpty)
{
    // The bank has one zone, so an entry is usable only if first + count is at most 1. An entry
    // that reaches further becomes empty as a whole; it is not shortened to the part that fits.
    struct Case { std::uint32_t first, count; std::uint32_t expected; };
    const Case cases[] = {
        { 0, 1, 1 },
        { 0, 0, 0 },
        { 0, 2, 0 },
        { 1, 1, 0 },
        { 1, 0, 0 },                 // empty at the end is still empty
        { 0xFFFF'FFFFu, 2, 0 },      // wraps to 1 in 32 bits
        { 0xFFFF'FFFFu, 0xFFFF'FFFFu, 0 },
        { 2, 0xFFFF'FFFFu, 0 },
    };

    for (const auto& c : cases)
    {
        auto bytes = oneZoneBank().bytes();
        // Program 0 has the first entry in the table, with its first zone at byte 20 and its zone
        // count at byte 24.
        SampleBank::writeU32 (c.first, bytes.data() + 20);
        SampleBank::writeU32 (c.count, bytes.data() + 24);
        // The rig starts with an empty bank and is given the altered bytes afterwards. `bytes` is
        // declared before the rig, so it is destroyed after it and outlives any use the rig makes
        // of it.
        Rig rig (BankWriter {});
        ASSERT_TRUE (rig.sampler->attach (bytes.data(), bytes.size()));
        EXPECT_EQ (rig.sampler->bank().program (0).zoneCount, c.expected) << c.first << "+" << c.count;
        // start returns how many voices it began, one per matching zone, so here it equals the
        // zone count that the program is left with.
        EXPECT_EQ (rig.sampler->start (1, 0, 60, 100, 1.0f, 1), (int) c.expected) << c.first << "+" << c.count;
        // Rendering also happens when nothing started, so that a bad range that slipped through
        // would be read here and noticed under AddressSanitizer.
        rig.renderA (1000);
    }
}

TEST (BankFile, ZonesOutsideTheSamplesNeverPlay)
{
    struct Case { std::uint32_t start, end; bool plays; };
    // The end is exclusive: 199 to 200 is a zone of one sample and plays, while 100 to 100 holds
    // none.
    const Case cases[] = {
        { 0, 200, true },
        { 199, 200, true },
        { 0, 201, false },        // past the sample count
        { 100, 100, false },      // empty
        { 150, 100, false },      // reversed
        { 0xFFFF'FFF0u, 0xFFFF'FFFFu, false },
    };

    for (const auto& c : cases)
    {
        BankWriter w = oneZoneBank();
        w.zones[0].start = c.start;
        w.zones[0].end = c.end;
        // The loop follows the zone's limits, so in the playable cases it stays inside the zone
        // and cannot be the reason for a refusal.
        w.zones[0].loopStart = c.start;
        w.zones[0].loopEnd = c.end;
        Rig rig (w);
        EXPECT_EQ (rig.sampler->start (1, 0, 60, 100, 1.0f, 1), c.plays ? 1 : 0) << c.start << ".." << c.end;
        rig.renderA (1000);
    }
}

TEST (BankFile, ZonesWithAValueThatIsNotFiniteAreSkipped)
{
    // Every float field from byte 24 to 152, poisoned in turn with NaN and both infinities.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    // Offsets 24 to 152 in steps of 4 are 33 fields, each tried with three values, so 99 banks are
    // built and played.
    for (size_t offset = 24; offset < 156; offset += 4)
        for (float value : bad)
        {
            BankWriter w = oneZoneBank();
            auto good = w.zones[0];
            w.zones.push_back (good);
            // Adding a zone to the list does not put it in a program. Raising the count gives
            // program 0 the spoilt zone followed by a good one.
            w.programs[0].zoneCount = 2;
            const auto bytes = withFirstZoneFloat (w, offset, value);
            Rig rig (BankWriter {});
            ASSERT_TRUE (rig.sampler->attach (bytes.data(), bytes.size()));
            // Exactly one of the two zones may start: 2 would mean the bad value was let through,
            // and 0 that one bad zone silenced its whole program.
            EXPECT_EQ (rig.sampler->start (1, 0, 60, 100, 1.0f, 1), 1) << "offset " << offset << " " << value;
            EXPECT_EQ (rig.sampler->voice (0).zone.start, good.start);
        }

    // A non-positive sample rate is refused too.
    for (float rate : { 0.0f, -48000.0f })
    {
        BankWriter w = oneZoneBank();
        // Zero and -48000 are finite, so the test for finite numbers does not stop them and the
        // rate needs a check of its own.
        w.zones[0].sampleRate = rate;
        Rig rig (w);
        EXPECT_EQ (rig.sampler->start (1, 0, 60, 100, 1.0f, 1), 0) << rate;
    }
}

TEST (BankFile, ExtremeFiniteValuesStayFiniteAndInsideTheBank)
{
    // Each float field at the largest and smallest finite values, resonance and sustain
    // included (they are clamped), with the loop reaching the very last stored sample.
    const float extremes[] = { std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1e-38f };

    // Starts at 28 because byte 24 holds the sample rate, whose refusal is covered above. That
    // leaves 32 fields with three values each.
    for (size_t offset = 28; offset < 156; offset += 4)
        for (float value : extremes)
        {
            const auto bytes = withFirstZoneFloat (oneZoneBank(), offset, value);
            Rig rig (BankWriter {});
            ASSERT_TRUE (rig.sampler->attach (bytes.data(), bytes.size()));
            ASSERT_TRUE (rendersFinite (rig)) << "offset " << offset << " value " << value;
        }
}

TEST (BankFile, ClampedSustainAndResonance)
{
    SampleZone z;
    z.volSustain = -40.0f;
    z.modSustain = 3.0f;
    z.filterQ = 500.0f;
    // sanitised returns a changed copy and leaves z as it was, which is why z can be altered and
    // passed in again below.
    auto s = SampleBank::sanitised (z);
    EXPECT_EQ (s.volSustain, 0.0f);
    EXPECT_EQ (s.modSustain, 1.0f);
    EXPECT_EQ (s.filterQ, 96.0f);

    // Each field is now pushed the opposite way from the first round, so both bounds of all three
    // are met: 1000 stops at 144, -1 at 0 and -20 at 0.
    z.volSustain = 1000.0f;
    z.modSustain = -1.0f;
    z.filterQ = -20.0f;
    s = SampleBank::sanitised (z);
    EXPECT_EQ (s.volSustain, 144.0f);
    EXPECT_EQ (s.modSustain, 0.0f);
    EXPECT_EQ (s.filterQ, 0.0f);
}

TEST (BankFile, InterpolationNeighboursStayInsideTheBank)
{
    // A loop ending on the last stored sample and a one-shot ending there too; high rates
    // jump whole loops at a time.
    for (std::uint32_t loopMode : { 0u, 1u })
        for (float rate : { 48000.0f, 1.0e6f, 3.0e9f })
        {
            BankWriter w;
            w.addSamples (sine (64, 9.0));
            auto z = steadyZone (0, 64);
            z.loopMode = loopMode;
            // The loop is only three samples long and ends where the bank ends. Interpolating near
            // sample 63 needs neighbours after it, and these must not be read from beyond the
            // stored data.
            z.loopStart = 61;
            z.loopEnd = 64;
            // Before any change for the key, a rate of 1.0e6 moves about 20.8 samples per output
            // frame, almost seven loops, and 3.0e9 moves 62500. Stepping back by a single loop
            // length would leave the position far past the end.
            z.sampleRate = rate;
            w.setProgram (0, { z });
            Rig rig (w);
            rig.unitGains();
            rig.sampler->start (1, 0, 127, 100, 1.0f, 1);
            const auto out = rig.renderA (4800);
            // A stray read can give a finite number too, so the size is limited as well: a sine at
            // unit gain has no way to reach 2.
            for (float v : out)
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 2.0f) << loopMode << " " << rate;
        }
}

TEST (BankFile, RandomJunkBehindAValidHeaderNeverCrashes)
{
    // A fixed seed gives the same 40 banks on every run, so a failing round can be repeated from
    // the number in its message.
    std::mt19937 random (20240613u);

    for (int round = 0; round < 40; ++round)
    {
        // Gives 1 to 40 zones and 0 to 2999 samples. At least one zone is needed because the
        // program entries below take a remainder by the zone count.
        const std::uint32_t zones = 1 + random() % 40;
        const std::uint32_t samples = random() % 3000;
        // The buffer is exactly as long as the header will claim, so one byte read past the bank
        // is also a read past the vector, which AddressSanitizer can report.
        std::vector<unsigned char> bytes (skerrows::vltb::zonesOffset + skerrows::vltb::zoneBytes * zones + 2 * samples);
        for (auto& b : bytes)
            b = (unsigned char) random();

        // The header goes in after the junk, which would otherwise overwrite it.
        SampleBank::writeU32 (skerrows::vltb::magic, bytes.data());
        SampleBank::writeU32 (1, bytes.data() + 4);
        SampleBank::writeU32 (128, bytes.data() + 8);
        SampleBank::writeU32 (zones, bytes.data() + 12);
        SampleBank::writeU32 (samples, bytes.data() + 16);

        // Half the programs point at real zone ranges so that something plays; zones get
        // plausible positions half of the time.
        for (int p = 0; p < 128; p += 2)
        {
            SampleBank::writeU32 (random() % zones, bytes.data() + 20 + 8 * p);
            // The first zone is real, but up to 5 zones are asked for, so an entry near the end
            // can still reach past the table and must come out empty. Odd programs keep their junk
            // entries.
            SampleBank::writeU32 (random() % 6, bytes.data() + 24 + 8 * p);
        }
        // The lower limit on samples keeps the remainders below from dividing by zero. Zones with
        // odd indices are left as junk.
        for (std::uint32_t i = 0; i < zones && samples > 2; i += 2)
        {
            unsigned char* z = bytes.data() + skerrows::vltb::zonesOffset + skerrows::vltb::zoneBytes * i;
            z[0] = 0; z[1] = 127; z[2] = 1; z[3] = 127;
            const std::uint32_t a = random() % samples, b = random() % samples;
            SampleBank::writeU32 (std::min (a, b), z + 4);
            // Adding 1 to the larger position makes the exclusive end greater than the start and
            // at most the sample count: with a and b both 7, the zone is 7 to 8, one sample.
            SampleBank::writeU32 (std::max (a, b) + 1, z + 8);
            // Loop points may land up to 9 past the sample count, or in the wrong order, so a
            // playable zone can still carry a loop that must not be followed as written.
            SampleBank::writeU32 (random() % (samples + 10), z + 12);
            SampleBank::writeU32 (random() % (samples + 10), z + 16);
            const float rate = 8000.0f + (float) (random() % 90000);
            std::uint32_t bits;
            std::memcpy (&bits, &rate, 4);
            SampleBank::writeU32 (bits, z + 24);
        }

        Rig rig (BankWriter {});
        // Attaching succeeds in spite of the junk: only the header and sizes decide about the
        // file, and bad programs and zones are left out one by one.
        ASSERT_TRUE (rig.sampler->attach (bytes.data(), bytes.size())) << round;
        ASSERT_TRUE (rendersFinite (rig)) << round;
    }
}

TEST (BankFile, LevelAndTimeFieldsAreBoundedAtLoad)
{
    // Each level and time field at an absurd finite value in both directions is held to its
    // bound; values the SoundFont converter can write pass unchanged.
    const float huge = 3.0e38f;
    // A pointer to member names the field, so one loop can set it and read it back for every row.
    struct Case
    {
        const char* name;
        float SampleZone::* field;
        float lo, hi;          // the bounds
        float converterValue;  // an extreme the converter writes
    };
    // The converter's times are SoundFont timecents turned into seconds: 5000 gives 2^(5000/1200)
    // = 17.959 and 8000 gives 2^(8000/1200) = 101.594. Both lie under the bound of 128, so real
    // instruments keep their timing.
    const Case cases[] = {
        { "gain", &SampleZone::gain, 0.0f, 4.0f, 1.0f },
        { "LFO to volume", &SampleZone::modLfoToVolume, -960.0f, 960.0f, -960.0f },
        { "volume delay", &SampleZone::volDelay, 0.0f, 128.0f, 17.959f },
        { "volume attack", &SampleZone::volAttack, 0.0f, 128.0f, 101.594f },
        { "volume hold", &SampleZone::volHold, 0.0f, 128.0f, 17.959f },
        { "volume decay", &SampleZone::volDecay, 0.0f, 128.0f, 101.594f },
        { "volume release", &SampleZone::volRelease, 0.0f, 128.0f, 101.594f },
        { "modulation delay", &SampleZone::modDelay, 0.0f, 128.0f, 17.959f },
        { "modulation attack", &SampleZone::modAttack, 0.0f, 128.0f, 101.594f },
        { "modulation hold", &SampleZone::modHold, 0.0f, 128.0f, 17.959f },
        { "modulation decay", &SampleZone::modDecay, 0.0f, 128.0f, 101.594f },
        { "modulation release", &SampleZone::modRelease, 0.0f, 128.0f, 101.594f },
        { "vibrato delay", &SampleZone::vibLfoDelay, 0.0f, 128.0f, 17.959f },
        { "modulation LFO delay", &SampleZone::modLfoDelay, 0.0f, 128.0f, 17.959f },
        { "key to volume hold", &SampleZone::keyToVolHold, -1200.0f, 1200.0f, 1200.0f },
        { "key to volume decay", &SampleZone::keyToVolDecay, -1200.0f, 1200.0f, -1200.0f },
        { "key to modulation hold", &SampleZone::keyToModHold, -1200.0f, 1200.0f, 1200.0f },
        { "key to modulation decay", &SampleZone::keyToModDecay, -1200.0f, 1200.0f, -1200.0f },
    };

    for (const auto& c : cases)
    {
        SampleZone z;
        z.*c.field = huge;
        // Exact equality is right here, because clamping yields the bound itself with no
        // arithmetic on it.
        EXPECT_EQ (SampleBank::sanitised (z).*c.field, c.hi) << c.name;
        z.*c.field = -huge;
        EXPECT_EQ (SampleBank::sanitised (z).*c.field, c.lo) << c.name;
        z.*c.field = c.converterValue;
        // A bound tightened too far would bend values from real files, and this line would then
        // fail.
        EXPECT_EQ (SampleBank::sanitised (z).*c.field, c.converterValue) << c.name;
    }
}

TEST (BankFile, AHugeZoneGainPlaysAsTheLargestGainAndStaysBounded)
{
    // Plays the same note on a new rig each time, so gain is the only difference between two
    // results. The lambda returns a value, and GoogleTest's ASSERT macros need a void function,
    // hence EXPECT inside it.
    auto render = [] (float gain) {
        BankWriter w = oneZoneBank();
        w.zones[0].gain = gain;
        Rig rig (w);
        rig.unitGains();
        EXPECT_EQ (rig.sampler->start (1, 0, 60, 127, 1.0f, 1), 1);
        return rig.renderA (4800);
    };

    const auto huge = render (3.0e38f);
    const auto largest = render (SampleBank::maxZoneGain);
    // The renders must match sample for sample, which shows that the huge gain became exactly the
    // largest one and was not merely made smaller.
    EXPECT_EQ (huge, largest);
    float peak = 0.0f;
    for (float v : huge)
        peak = std::max (peak, std::fabs (v));
    // The peak must exceed what unit gain would give, so silence or a gain cut back to 1 does not
    // pass. The upper limit is 0.5 * 4 = 2.
    EXPECT_GT (peak, 0.5f);
    EXPECT_LE (peak, 0.5f * SampleBank::maxZoneGain) << "half of the gain over full-scale samples";
}

TEST (BankFile, KeyScaledTimesStayWithinTheTimeBound)
{
    // 1200 timecents per key at key 0 would make a 100 s hold 2^60 times longer.
    struct Case { float SampleZone::* time; float SampleZone::* scaling; float skerrows::SampleVoice::* scaled; };
    // Each row ties a time in the zone to its key scaling and to the voice's field that receives
    // the scaled result.
    const Case cases[] = {
        { &SampleZone::volHold, &SampleZone::keyToVolHold, &skerrows::SampleVoice::volHold },
        { &SampleZone::volDecay, &SampleZone::keyToVolDecay, &skerrows::SampleVoice::volDecay },
        { &SampleZone::modHold, &SampleZone::keyToModHold, &skerrows::SampleVoice::modHold },
        { &SampleZone::modDecay, &SampleZone::keyToModDecay, &skerrows::SampleVoice::modDecay },
    };

    for (const auto& c : cases)
    {
        auto zone = steadyZone (0, 200);
        zone.*c.time = 100.0f;
        zone.*c.scaling = 1200.0f;
        // The voice is started without a bank, so the limit seen here has to come from the voice's
        // own start. Bounding the stored time at load is not enough, because scaling by key
        // happens later.
        skerrows::SampleVoice voice;
        voice.start (zone, 0, 1.0f, 1.0f, 1, 1, 48000.0);
        EXPECT_EQ (voice.*c.scaled, SampleBank::maxZoneSeconds);
        // One key below 60 adds 1200 timecents, an octave, so 100 s becomes 200 s and is cut to
        // 128.
        voice.start (zone, 59, 1.0f, 1.0f, 1, 1, 48000.0);
        EXPECT_EQ (voice.*c.scaled, 128.0f) << "100 s twice as long is bounded too";
        // Key 60 is the neutral point where the scaling is exactly 1, so the 100 s come through
        // unchanged. Reusing the voice also shows that start works the time out afresh and keeps
        // nothing of the bounded one.
        voice.start (zone, 60, 1.0f, 1.0f, 1, 1, 48000.0);
        EXPECT_EQ (voice.*c.scaled, 100.0f);
    }
}
