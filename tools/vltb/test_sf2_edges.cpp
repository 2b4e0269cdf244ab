// The converter on small SoundFonts written here: how generators, ranges, samples, loops and
// tuning end up in the bank's zones.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Flattener.h"
#include "test_sf2_support.h"

using namespace sf2test;
using vltbtool::flatten;
using vltbtool::FlatBank;
using vltbtool::Sf2File;

namespace
{
    // The numbers must agree with the file format, and 41 and 53 also with Sf2File::instrumentOper
    // and sampleIdOper, or parse would find no targets in the zones written here.
    constexpr std::uint16_t instrumentGen = 41, sampleIdGen = 53, keyRangeGen = 43, velRangeGen = 44,
                            sampleModesGen = 54, coarseTuneGen = 51, fineTuneGen = 52, rootKeyGen = 58,
                            panGen = 17, attenuationGen = 48, attackVolGen = 34, sustainVolGen = 37,
                            startLoopGen = 2, endLoopGen = 3, startGen = 0, endCoarseGen = 12, filterFcGen = 8,
                            sustainModGen = 29, freqVibGen = 24;

    // One sample 0..1000 (loop 100..900), one instrument zone with the given generators, one
    // bank-0 preset 0 zone with its own.
    Sf2Writer basic (std::vector<Gen> instGens, std::vector<Gen> presetGens = {})
    {
        Sf2Writer w;
        // A hundred points follow the sample's end at 1000, so a position can lie outside the
        // sample and still be inside the data.
        w.data.resize (1100);
        // On this ramp a value tells its position: point i holds 3 x i, at most 3297.
        for (size_t i = 0; i < w.data.size(); ++i)
            w.data[i] = (std::int16_t) (i * 3);
        w.samples.push_back (sampleHeader ("s", 0, 1000, 100, 900));
        // The target must come last, because parse drops the generators after it. Tests that
        // change the target through gens.back() rely on this too.
        instGens.push_back ({ sampleIdGen, 0 });
        w.instruments.push_back ({ "inst", { { instGens } } });
        presetGens.push_back ({ instrumentGen, 0 });
        w.presets.push_back ({ "preset", 0, 0, { { presetGens } } });
        return w;
    }

    FlatBank convert (const Sf2Writer& w)
    {
        Sf2File file;
        std::string error;
        // A function that returns a value cannot use ASSERT, so after a failed parse flatten still
        // runs on whatever tables were filled.
        EXPECT_TRUE (file.parse (w.bytes(), error)) << error;
        return flatten (file);
    }

    // Returns copies, so the zones may outlive the bank and a temporary bank can be passed in. A
    // program without zones gives an empty vector.
    std::vector<skerrows::SampleZone> zonesOf (const FlatBank& bank, int program)
    {
        const auto& p = bank.programs[program];
        return std::vector<skerrows::SampleZone> (bank.zones.begin() + p.firstZone, bank.zones.begin() + p.firstZone + p.zoneCount);
    }
}

// Each case changes little in the basic font and checks the single zone that results. In the loop
// cases the basic loop 100..900 moves by the offsets: 50 and -100 give 150..800. An end offset of
// 101 gives 1001, one past the sample's end though still inside the data, and a start offset of
// 101 passes the loop start and leaves 1000 - 101 = 899 points.
TEST (Sf2Edges, GeneratorTable)
{
    using Check = std::function<void (const skerrows::SampleZone&)>;
    struct Case
    {
        const char* name;
        Sf2Writer writer;
        Check check;
    };

    // The correction lives in the sample header and not in a generator, so it is set after the
    // font is built.
    auto withCorrection = [] (int correction)
    {
        auto w = basic ({});
        w.samples[0].pitchCorrection = (std::int8_t) correction;
        return w;
    };

    // Worked values: tuning is -2 x 100 + 30 - 5 = -175, and with a preset (1 + 12) x 100 - 7 =
    // 1293. An attenuation of 500 x 0.4 = 200 cB is 20 dB, a gain of 0.1. A full pan to either
    // side folds to 1/sqrt(2). 1200 timecents double the time, so an attack of 1 s becomes 2 s. A
    // modulation sustain of 250 is a drop of 25%, leaving 0.75. 1200 cents double the LFO rate
    // from 8.176 to 16.352 Hz.
    const Case cases[] = {
        { "defaults", basic ({}), [] (const skerrows::SampleZone& z)
          {
              // The lowest velocity is 1, since a note-on with velocity 0 is a note off in MIDI.
              EXPECT_EQ (z.keyLo, 0); EXPECT_EQ (z.keyHi, 127); EXPECT_EQ (z.velLo, 1); EXPECT_EQ (z.velHi, 127);
              // The header has loop points, yet the zone plays once: only the sample modes
              // generator turns a loop on.
              EXPECT_EQ (z.end - z.start, 1000u); EXPECT_EQ (z.loopMode, 0u);
              EXPECT_EQ (z.rootKey, 60.0f); EXPECT_EQ (z.tune, 0.0f); EXPECT_EQ (z.scaleTune, 100.0f);
              EXPECT_FLOAT_EQ (z.gain, 1.0f); EXPECT_EQ (z.sampleRate, 44100.0f);
              // The default attack is -12000 timecents, 2^-10 s; the default cutoff is also the
              // upper end of the clamped range.
              EXPECT_NEAR (z.volAttack, 0.000977f, 1e-6f); EXPECT_EQ (z.filterCutoff, 13500.0f);
              // An LFO rate of 0 absolute cents is 8.176 Hz.
              EXPECT_EQ (z.modSustain, 1.0f); EXPECT_NEAR (z.vibLfoFreq, 8.176f, 1e-4f);
          } },
        { "negative pitch correction is signed", withCorrection (-21), [] (const auto& z) { EXPECT_EQ (z.tune, -21.0f); } },
        { "positive pitch correction", withCorrection (47), [] (const auto& z) { EXPECT_EQ (z.tune, 47.0f); } },
        { "correction -128", withCorrection (-128), [] (const auto& z) { EXPECT_EQ (z.tune, -128.0f); } },
        { "coarse and fine tune add to the correction",
          [&] { auto w = basic ({ { coarseTuneGen, -2 }, { fineTuneGen, 30 } }); w.samples[0].pitchCorrection = -5; return w; }(),
          [] (const auto& z) { EXPECT_EQ (z.tune, -175.0f); } },
        { "preset tuning adds to the instrument's", basic ({ { coarseTuneGen, 1 } }, { { coarseTuneGen, 12 }, { fineTuneGen, -7 } }),
          [] (const auto& z) { EXPECT_EQ (z.tune, 1293.0f); } },
        { "overriding root key", basic ({ { rootKeyGen, 72 } }), [] (const auto& z) { EXPECT_EQ (z.rootKey, 72.0f); } },
        { "original pitch 255 means 60", [] { auto w = basic ({}); w.samples[0].originalPitch = 255; return w; }(),
          [] (const auto& z) { EXPECT_EQ (z.rootKey, 60.0f); } },
        { "continuous loop", basic ({ { sampleModesGen, 1 } }), [] (const auto& z)
          { EXPECT_EQ (z.loopMode, 1u); EXPECT_EQ (z.loopStart - z.start, 100u); EXPECT_EQ (z.loopEnd - z.start, 900u); } },
        { "loop until release then to the end", basic ({ { sampleModesGen, 3 } }), [] (const auto& z) { EXPECT_EQ (z.loopMode, 1u); } },
        { "mode 2 plays once", basic ({ { sampleModesGen, 2 } }), [] (const auto& z) { EXPECT_EQ (z.loopMode, 0u); } },
        { "loop offsets move the loop", basic ({ { sampleModesGen, 1 }, { startLoopGen, 50 }, { endLoopGen, -100 } }),
          [] (const auto& z) { EXPECT_EQ (z.loopMode, 1u); EXPECT_EQ (z.loopStart - z.start, 150u); EXPECT_EQ (z.loopEnd - z.start, 800u); } },
        { "loop points in reverse order play once",
          [] { auto w = basic ({ { sampleModesGen, 1 } }); std::swap (w.samples[0].loopStart, w.samples[0].loopEnd); return w; }(),
          [] (const auto& z) { EXPECT_EQ (z.loopMode, 0u); } },
        { "loop end past the sample end plays once", basic ({ { sampleModesGen, 1 }, { endLoopGen, 101 } }),
          [] (const auto& z) { EXPECT_EQ (z.loopMode, 0u); } },
        { "loop starting before the (moved) start plays once", basic ({ { sampleModesGen, 1 }, { startGen, 101 } }),
          [] (const auto& z) { EXPECT_EQ (z.loopMode, 0u); EXPECT_EQ (z.end - z.start, 899u); } },
        { "ranges intersect", basic ({ Gen::range (keyRangeGen, 40, 80), Gen::range (velRangeGen, 0, 90) },
                                     { Gen::range (keyRangeGen, 60, 100), Gen::range (velRangeGen, 30, 127) }),
          [] (const auto& z) { EXPECT_EQ (z.keyLo, 60); EXPECT_EQ (z.keyHi, 80); EXPECT_EQ (z.velLo, 30); EXPECT_EQ (z.velHi, 90); } },
        { "hard left folds to 0.707", basic ({ { panGen, -500 } }), [] (const auto& z) { EXPECT_NEAR (z.gain, 0.70711f, 1e-4f); } },
        { "hard right folds to 0.707", basic ({ { panGen, 500 } }), [] (const auto& z) { EXPECT_NEAR (z.gain, 0.70711f, 1e-4f); } },
        { "attenuation at 0.4 cB per cB", basic ({ { attenuationGen, 500 } }), [] (const auto& z) { EXPECT_NEAR (z.gain, 0.1f, 1e-5f); } },
        { "preset attack adds timecents", basic ({ { attackVolGen, 0 } }, { { attackVolGen, 1200 } }),
          [] (const auto& z) { EXPECT_FLOAT_EQ (z.volAttack, 2.0f); } },
        { "sustain in dB, clamped", basic ({ { sustainVolGen, 2000 } }), [] (const auto& z) { EXPECT_EQ (z.volSustain, 144.0f); } },
        { "modulation sustain in tenths of a percent", basic ({ { sustainModGen, 250 } }), [] (const auto& z) { EXPECT_FLOAT_EQ (z.modSustain, 0.75f); } },
        { "cutoff clamped to 1500..13500", basic ({ { filterFcGen, 500 } }), [] (const auto& z) { EXPECT_EQ (z.filterCutoff, 1500.0f); } },
        { "LFO rate in absolute cents", basic ({ { freqVibGen, 1200 } }), [] (const auto& z) { EXPECT_NEAR (z.vibLfoFreq, 16.352f, 1e-3f); } },
        { "sample offsets are not taken from presets", basic ({}, { { startGen, 300 } }),
          [] (const auto& z) { EXPECT_EQ (z.end - z.start, 1000u); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bank = convert (c.writer);
        const auto zones = zonesOf (bank, 0);
        // Stops the test before zones[0] is read from an empty vector.
        ASSERT_EQ (zones.size(), 1u);
        c.check (zones[0]);
        // Every zone indexes the bank's own samples, which keep their values.
        ASSERT_LE (zones[0].end, bank.samples.size());
    }
}

// These files all parse, as convert expects; it is flatten that has to drop their zones.
TEST (Sf2Edges, ZonesThatCannotPlayAreLeftOut)
{
    struct Case { const char* name; Sf2Writer writer; };
    // The key ranges 0..40 and 41..127 touch but share no key. One coarse step moves the end by
    // 32768 points, far past the 1100 in the data. A start offset of 1000 makes start equal to
    // end, an empty sample. Index 9 names nothing, as the font has one sample and one instrument.
    const Case cases[] = {
        { "ranges that do not meet", basic ({ Gen::range (keyRangeGen, 0, 40) }, { Gen::range (keyRangeGen, 41, 127) }) },
        { "ROM sample", [] { auto w = basic ({}); w.samples[0].type = 0x8001; return w; }() },
        { "no sample rate", [] { auto w = basic ({}); w.samples[0].sampleRate = 0; return w; }() },
        { "end past the sample data", basic ({ { endCoarseGen, 1 } }) },
        { "start moved past the end", basic ({ { startGen, 1000 } }) },
        { "sample index out of range", [] { auto w = basic ({}); w.instruments[0].zones[0].gens.back().amount = 9; return w; }() },
        { "instrument index out of range", [] { auto w = basic ({}); w.presets[0].zones[0].gens.back().amount = 9; return w; }() },
        { "only in bank 128", [] { auto w = basic ({}); w.presets[0].bank = 128; return w; }() },
    };

    for (const auto& c : cases)
    {
        const auto bank = convert (c.writer);
        EXPECT_EQ (bank.programs[0].zoneCount, 0u) << c.name;
        // The whole zone list must be empty too, so a dropped zone may not stay behind without a
        // program pointing at it.
        EXPECT_EQ (bank.zones.size(), 0u) << c.name;
    }
}

TEST (Sf2Edges, StereoPairsPlayAsTwoMonoZonesAndBrokenLinksAreHarmless)
{
    Sf2Writer w;
    // All points are equal, so the checks below tell the copies apart by their start and not by
    // their values.
    w.data.assign (2000, 100);
    w.samples.push_back (sampleHeader ("L", 0, 900, 10, 800, 44100, 60, 0, 4, 1));     // left, linked to 1
    w.samples.push_back (sampleHeader ("R", 1000, 1900, 1010, 1800, 44100, 60, 0, 2, 0)); // right, linked to 0
    w.samples.push_back (sampleHeader ("X", 0, 900, 10, 800, 44100, 60, 0, 4, 999));   // left, link out of range
    // Two hard-panned sides, a centred zone whose sample has the broken link, and a second use of
    // sample 0 on a narrow key range.
    w.instruments.push_back ({ "stereo", { { { { panGen, -500 }, { sampleIdGen, 0 } } },
                                           { { { panGen, 500 }, { sampleIdGen, 1 } } },
                                           { { { sampleIdGen, 2 } } },
                                           { { Gen::range (keyRangeGen, 0, 10), { sampleIdGen, 0 } } } } });
    w.presets.push_back ({ "p", 0, 0, { { { { instrumentGen, 0 } } } } });

    const auto bank = convert (w);
    const auto zones = zonesOf (bank, 0);
    ASSERT_EQ (zones.size(), 4u);
    EXPECT_NEAR (zones[0].gain, 0.70711f, 1e-4f);
    EXPECT_NEAR (zones[1].gain, 0.70711f, 1e-4f);
    EXPECT_NE (zones[0].start, zones[1].start) << "each side keeps its own samples";
    // No pan generator means centre, where the fold leaves the gain at 1.
    EXPECT_EQ (zones[2].gain, 1.0f);
    EXPECT_EQ (zones[0].start, zones[3].start) << "a sample used twice is stored once";
    // L and X cover the same points 0..900 and are still stored apart: sharing goes by sample
    // header, not by the data behind it.
    EXPECT_NE (zones[0].start, zones[2].start);
}

TEST (Sf2Edges, GlobalZonesApplyUnlessALocalZoneOverrides)
{
    // The zone lists that basic made are replaced below, so the new ones name their own targets.
    Sf2Writer w = basic ({});
    // Instrument: a global zone (no sample) then two local zones, one overriding.
    w.instruments[0].zones = { { { { coarseTuneGen, 3 }, { attenuationGen, 500 } } },
                               { { { sampleIdGen, 0 } } },
                               { { { coarseTuneGen, -1 }, { sampleIdGen, 0 } } } };
    // Preset: a global zone that adds to every zone.
    w.presets[0].zones = { { { { fineTuneGen, 10 } } }, { { { instrumentGen, 0 } } } };

    const auto zones = zonesOf (convert (w), 0);
    // Two zones and not three: a global zone only lends its generators and makes no zone itself.
    ASSERT_EQ (zones.size(), 2u);
    // The instrument's global 3 x 100 plus the preset's global 10.
    EXPECT_EQ (zones[0].tune, 310.0f);
    // The local -1 replaces the global 3, so the result is -100 + 10; adding them would give 210.
    EXPECT_EQ (zones[1].tune, -90.0f);
    EXPECT_NEAR (zones[1].gain, 0.1f, 1e-5f) << "the global attenuation stays where not overridden";
}

TEST (Sf2Edges, ZoneOrderFollowsPresetThenInstrumentOrder)
{
    Sf2Writer w = basic ({});
    // This instrument has index 1, but the preset names it first, so its two zones must come
    // before the zone of instrument 0.
    w.instruments.push_back ({ "second", { { { Gen::range (keyRangeGen, 0, 10), { sampleIdGen, 0 } } },
                                           { { Gen::range (keyRangeGen, 11, 20), { sampleIdGen, 0 } } } } });
    w.presets[0].zones = { { { { instrumentGen, 1 } } }, { { { instrumentGen, 0 } } } };
    w.presets.push_back ({ "other", 5, 0, { { { { instrumentGen, 0 } } } } });

    const auto bank = convert (w);
    const auto zones = zonesOf (bank, 0);
    ASSERT_EQ (zones.size(), 3u);
    EXPECT_EQ (zones[0].keyHi, 10);
    EXPECT_EQ (zones[1].keyHi, 20);
    EXPECT_EQ (zones[2].keyHi, 127);
    // Zones are filed under the preset's own number: the second preset in the file is number 5,
    // and program 1 stays empty.
    EXPECT_EQ (bank.programs[5].zoneCount, 1u);
    EXPECT_EQ (bank.programs[1].zoneCount, 0u);
}

TEST (Sf2Edges, BrokenFilesAreRefused)
{
    const auto good = basic ({}).bytes();
    Sf2File file;
    std::string error;
    // The untouched file has to parse first, or the refusals below would prove nothing.
    ASSERT_TRUE (file.parse (good, error));

    // Every truncation and some corruptions: refused or parsed, never a crash.
    for (size_t size = 0; size < good.size(); size += 7)
    {
        // Steps of 7 bytes make the cuts fall on odd and even offsets, inside headers as well as
        // records. The same object is used throughout, which works because parse clears its tables
        // first.
        std::vector<unsigned char> cut (good.begin(), good.begin() + (long) size);
        if (file.parse (cut, error))
            flatten (file);
    }

    auto badBag = good;
    // The first pbag entry's generator index, pointed far away.
    const auto pos = std::search (badBag.begin(), badBag.end(), std::begin ("pbag"), std::end ("pbag") - 1) - badBag.begin();
    // Eight bytes past the chunk id, after the id and size, lies the first bag's generator index.
    // FF 7F reads as 32767, greater than the next bag's index, so zonesFor finds the range out of
    // order.
    badBag[(size_t) pos + 8] = 0xFF;
    badBag[(size_t) pos + 9] = 0x7F;
    EXPECT_FALSE (file.parse (badBag, error));

    // Long enough and marked RIFF, so it is the form type that gets it refused.
    EXPECT_FALSE (file.parse ({ 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' }, error));
}

TEST (Sf2Edges, TheBankPassesThePlayersHeaderTest)
{
    const auto bytes = convert (basic ({ { sampleModesGen, 1 } })).bytes();
    skerrows::SampleBank bank;
    ASSERT_TRUE (bank.attach (bytes.data(), bytes.size()));
    EXPECT_EQ (bank.program (0).zoneCount, 1u);
    EXPECT_TRUE (skerrows::SampleBank::playable (bank.zone (0), bank.sampleCount()));
    EXPECT_TRUE (skerrows::SampleBank::loops (bank.zone (0)));
    // The stored samples are the SoundFont's less the mean of the loop (3 x 499.5, rounded),
    // with guard points after.
    EXPECT_FLOAT_EQ (bank.sample (bank.zone (0).start + 10), (30.0f - 1499.0f) / 32768.0f);
    // The 1000 points of the sample and 8 guard points; the 100 points after it in the source are
    // not copied.
    EXPECT_EQ (bank.sampleCount(), 1008u);
}

TEST (Sf2Edges, ALoopedSampleLosesTheMeanOfItsLoop)
{
    // A square wave riding on a tenth of full scale: the copy keeps its shape without the DC.
    auto w = basic ({ { sampleModesGen, 1 } });
    // The wave alternates between 2277 and 4277 every 10 points. The loop 100..900 holds 40 whole
    // periods, so its mean is exactly 3277.
    for (size_t i = 0; i < w.data.size(); ++i)
        w.data[i] = (std::int16_t) (3277 + ((i / 10) % 2 ? 1000 : -1000));

    const auto bank = convert (w);
    const auto zones = zonesOf (bank, 0);
    ASSERT_EQ (zones.size(), 1u);
    double sum = 0;
    // Loop points in a zone are positions in the bank's sample area, so they index it directly.
    for (auto i = zones[0].loopStart; i < zones[0].loopEnd; ++i)
        sum += bank.samples[i];
    // One unit of slack allows for a mean rounded to a whole number before it is taken off.
    EXPECT_NEAR (sum / (zones[0].loopEnd - zones[0].loopStart), 0.0, 1.0);
    // Source point 100 is in a low half and 110 in a high one, so the difference is -2000 whatever
    // constant was removed.
    EXPECT_EQ (bank.samples[zones[0].loopStart] - bank.samples[zones[0].loopStart + 10], -2000) << "the shape is kept";

    // A one-shot sample is copied as it is.
    auto once = basic ({});
    // With no sample mode and both loop points at 0, there is no loop whose mean could be taken
    // off.
    once.samples[0].loopStart = once.samples[0].loopEnd = 0;
    const auto plain = convert (once);
    const auto z = zonesOf (plain, 0);
    ASSERT_EQ (z.size(), 1u);
    EXPECT_EQ (plain.samples[z[0].start + 5], once.data[5]);
}
