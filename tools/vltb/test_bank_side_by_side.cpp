// Side by side with FluidSynth: the same program and note of the same SoundFont, rendered by
// fluidsynth from the SoundFont and by the sampled voices from the converted bank, must have
// their fundamental at the same frequency and envelopes of the same shape. Skips when
// fluidsynth or the SoundFont is missing. Prints what it measured.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "Flattener.h"
#include "engine/sampler/Sampler.h"
#include "engine/dsp/VoiceBus.h"

namespace
{
    // Both renders and all measurements use this rate, so lags and frames mean the same time on
    // either side.
    constexpr int rate = 48000;
    constexpr double held = 1.0, total = 2.0;

    // A one-track MIDI file: program change, the note at velocity 127 for `held` seconds,
    // end of track at `total` (tempo 120, 480 ticks per quarter: 960 ticks per second).
    std::vector<unsigned char> midiFile (int program, int note)
    {
        // Writes a MIDI variable-length number: seven bits a byte, high group first, the top bit
        // set on all but the last. 960 = 7 x 128 + 64 becomes 0x87 0x40.
        auto vlq = [] (std::vector<unsigned char>& v, std::uint32_t x)
        {
            unsigned char bytes[5];
            int n = 0;
            // The body runs before the test so that 0 still gives one byte, as every event needs a
            // delta time.
            do { bytes[n++] = (unsigned char) (x & 0x7F); x >>= 7; } while (x != 0);
            while (n-- > 0)
                v.push_back ((unsigned char) (bytes[n] | (n > 0 ? 0x80 : 0)));
        };

        std::vector<unsigned char> track;
        vlq (track, 0); track.insert (track.end(), { 0xC0, (unsigned char) program });
        vlq (track, 0); track.insert (track.end(), { 0x90, (unsigned char) note, 127 });
        vlq (track, (std::uint32_t) (held * 960)); track.insert (track.end(), { 0x80, (unsigned char) note, 0 });
        // The end of track comes 960 ticks after the note off, which leaves a second for the
        // release.
        vlq (track, (std::uint32_t) ((total - held) * 960)); track.insert (track.end(), { 0xFF, 0x2F, 0x00 });

        // Format 0, one track, division 0x01E0 = 480. There is no tempo event, so MIDI's default
        // of 120 applies.
        std::vector<unsigned char> out = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k' };
        const auto size = (std::uint32_t) track.size();
        // MIDI lengths are big-endian, and this one is known only once the track is complete.
        out.insert (out.end(), { (unsigned char) (size >> 24), (unsigned char) (size >> 16), (unsigned char) (size >> 8), (unsigned char) size });
        out.insert (out.end(), track.begin(), track.end());
        return out;
    }

    std::vector<float> renderFluidSynth (const std::string& sf2, int program, int note)
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array. Each call
        // gets a folder of its own.
        char folder[] = "/tmp/vltb-side-XXXXXX";
        if (mkdtemp (folder) == nullptr)
            return {};
        const std::string mid = std::string (folder) + "/note.mid", raw = std::string (folder) + "/note.raw";
        {
            const auto bytes = midiFile (program, note);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before fluidsynth opens it.
            std::ofstream (mid, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        }

        // Reverb and chorus are off, as they would lengthen the tail and blur the pitch that is
        // compared.
        const std::string command = "/usr/bin/fluidsynth -ni -q -R 0 -C 0 -g 1 -r " + std::to_string (rate)
                                    + " -T raw -O s16 -F '" + raw + "' '" + sf2 + "' '" + mid + "' > /dev/null 2>&1";
        std::vector<float> mono;
        // On a failed run mono stays empty, which the caller's size assertion reports; the
        // clean-up below happens either way.
        if (std::system (command.c_str()) == 0)
        {
            std::ifstream in (raw, std::ios::binary);
            std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
            for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            {
                // The bytes go through unsigned char first, or a signed char of 0x80 or more would
                // spill ones into the high byte.
                const auto l = (std::int16_t) (std::uint16_t) ((unsigned char) bytes[i] | ((unsigned char) bytes[i + 1] << 8));
                const auto r = (std::int16_t) (std::uint16_t) ((unsigned char) bytes[i + 2] | ((unsigned char) bytes[i + 3] << 8));
                mono.push_back (0.5f * ((float) l + (float) r) / 32768.0f);
            }
        }
        std::remove (mid.c_str());
        std::remove (raw.c_str());
        // rmdir removes only an empty folder, so both files go first.
        rmdir (folder);
        return mono;
    }

    std::vector<float> renderBank (const std::vector<unsigned char>& bank, int program, int note)
    {
        skerrows::Sampler sampler;
        skerrows::VoiceBus bus;
        bus.prepare (rate, 16);
        sampler.prepare (rate);
        if (! sampler.attach (bank.data(), bank.size()))
            return {};
        sampler.start (1, program, note, 127, 1.0f, 1);

        std::vector<float> a ((size_t) (total * rate), 0.0f);
        // Rendering in two parts puts the release exactly at sample 48000, where the MIDI file has
        // its note off.
        const int release = (int) (held * rate);
        sampler.render (a.data(), nullptr, release, bus);
        sampler.release (1);
        sampler.render (a.data() + release, nullptr, (int) a.size() - release, bus);
        return a;
    }

    // Fundamental by normalised autocorrelation over [from, from + length), 40..2000 Hz,
    // refined by a parabola through the peak.
    double fundamental (const std::vector<float>& x, size_t from, size_t length)
    {
        if (x.size() < from + length + rate / 40)
            return 0.0;
        // Lags of 24 to 1200 samples.
        const int minLag = rate / 2000, maxLag = rate / 40;
        // One lag beyond the range is scored too, so that a peak at maxLag has a right neighbour
        // to compare with.
        std::vector<double> score ((size_t) maxLag + 2, 0.0);
        for (int lag = minLag; lag <= maxLag + 1; ++lag)
        {
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (size_t i = from; i < from + length; ++i)
            {
                xy += (double) x[i] * x[i + (size_t) lag];
                xx += (double) x[i] * x[i];
                yy += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
            }
            // Dividing by the energy of both windows keeps a decaying note from favouring short
            // lags; the small term makes silence score 0 instead of 0/0.
            score[(size_t) lag] = xy / std::sqrt (xx * yy + 1e-30);
        }
        // The first lag that comes within 2% of the best score: the period, not a multiple.
        double best = 0.0;
        for (int lag = minLag; lag <= maxLag; ++lag)
            best = std::max (best, score[(size_t) lag]);
        int lag = minLag;
        // Note 60 at 261.63 Hz has a period of about 183.5 samples, and lags near 367 or 550 can
        // score slightly higher. Taking the first local peak close to the best avoids reading it
        // an octave or more too low.
        for (int l = minLag + 1; l <= maxLag; ++l)
            if (score[(size_t) l] >= 0.98 * best && score[(size_t) l] >= score[(size_t) l - 1] && score[(size_t) l] >= score[(size_t) l + 1])
            {
                lag = l;
                break;
            }
        const double a = score[(size_t) lag - 1], b = score[(size_t) lag], c = score[(size_t) lag + 1];
        // Whole lags are too coarse for the 5 cent limit: 183 and 184 samples are 262.30 and
        // 260.87 Hz, over 9 cents apart. A flat top has no curvature to divide by and gets no
        // shift.
        const double shift = (a - 2 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
        return rate / ((double) lag + shift);
    }

    // RMS per 20 ms frame about the frame's mean (the converter takes the DC out of looped
    // samples, the SoundFont player keeps it), in dB relative to the loudest frame.
    std::vector<double> envelope (const std::vector<float>& x)
    {
        const size_t frame = rate / 50;
        std::vector<double> db;
        for (size_t at = 0; at + frame <= (size_t) (total * rate) && at + frame <= x.size(); at += frame)
        {
            double sum = 0.0, mean = 0.0;
            for (size_t i = at; i < at + frame; ++i)
                mean += (double) x[i];
            mean /= (double) frame;
            for (size_t i = at; i < at + frame; ++i)
                sum += ((double) x[i] - mean) * ((double) x[i] - mean);
            // The small term puts a silent frame at -200 dB instead of taking the logarithm of 0.
            db.push_back (10.0 * std::log10 (sum / (double) frame + 1e-20));
        }
        // Measuring from each signal's own peak takes overall gain out of the comparison, so only
        // the shape counts.
        const double top = db.empty() ? 0.0 : *std::max_element (db.begin(), db.end());
        for (auto& v : db)
            v -= top;
        return db;
    }

    struct Case { int program, note; const char* name; };
}

namespace
{
// Must return void, because GTEST_SKIP and the ASSERT macros leave the function with a plain
// return.
void compareWithFluidSynth (const char* fileName)
{
    const std::string sf2 = std::string (VLTB_SF2_DIR) + "/" + fileName;
    if (access (sf2.c_str(), R_OK) != 0)
        GTEST_SKIP() << sf2 << " is not installed";
    if (access ("/usr/bin/fluidsynth", X_OK) != 0)
        GTEST_SKIP() << "fluidsynth is not installed";

    std::vector<unsigned char> bytes;
    ASSERT_TRUE (vltbtool::readFile (sf2, bytes, 1ull << 31));
    vltbtool::Sf2File file;
    std::string error;
    ASSERT_TRUE (file.parse (bytes, error)) << error;
    const auto bank = vltbtool::flatten (file).bytes();

    const Case cases[] = {
        { 0, 60, "piano" }, { 19, 57, "church organ" }, { 40, 69, "violin" }, { 56, 64, "trumpet" },
        { 73, 72, "flute" }, { 24, 52, "nylon guitar" }, { 71, 62, "clarinet" }, { 89, 60, "warm pad" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto theirs = renderFluidSynth (sf2, c.program, c.note);
        const auto ours = renderBank (bank, c.program, c.note);
        // The tail is read at frame 65, which needs 1.32 s of sound; 1.5 s gives 75 frames and
        // keeps that index in range.
        ASSERT_GE (theirs.size(), (size_t) (1.5 * rate)) << "fluidsynth rendered nothing";
        // An empty result here means that the sampler refused the bank.
        ASSERT_EQ (ours.size(), (size_t) (total * rate));

        // From 0.25 to 0.45 s: after the start of the attack and well before the release.
        const size_t from = (size_t) (0.25 * rate), length = (size_t) (0.2 * rate);
        const double f1 = fundamental (theirs, from, length), f2 = fundamental (ours, from, length);
        const double expected = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
        // Measured against fluidsynth and not against the note, so a detuned sample in the
        // SoundFont does not count as an error.
        const double cents = 1200.0 * std::log2 (f2 / f1);

        const auto e1 = envelope (theirs), e2 = envelope (ours);
        const size_t frames = std::min (e1.size(), e2.size());
        double sum = 0.0, worst = 0.0;
        int counted = 0;
        for (size_t i = 0; i < frames; ++i)
        {
            if (e1[i] < -50.0 && e2[i] < -50.0)
                continue;   // both near silence
            // The floor limits what a near-silent frame can add: -45 against -200 dB counts as 15,
            // not 155.
            const double d = std::abs (std::max (e1[i], -60.0) - std::max (e2[i], -60.0));
            sum += d;
            worst = std::max (worst, d);
            ++counted;
        }
        const double mean = counted > 0 ? sum / counted : 0.0;
        // Frame 49 is the last one before the release.
        const double heldEnd1 = e1[(size_t) (held * 50) - 1], heldEnd2 = e2[(size_t) (held * 50) - 1];
        const double tail1 = e1[(size_t) ((held + 0.3) * 50)], tail2 = e2[(size_t) ((held + 0.3) * 50)];

        std::printf ("[ side by side ] %s %-13s program %3d note %3d: fundamental %.2f / %.2f Hz (%+.1f cents, note %.2f Hz); "
                     "envelope mean |dB| %.1f, worst %.1f; at release %.1f / %.1f dB, 0.3 s later %.1f / %.1f dB\n",
                     fileName, c.name, c.program, c.note, f1, f2, cents, expected, mean, worst, heldEnd1, heldEnd2, tail1, tail2);

        // fluidsynth's own fundamental sits on the note, or an octave from it (an organ's
        // lowest partial may be the sub-octave).
        const double octaves = std::log2 (f1 / expected);
        // The distance to the nearest whole octave, in octaves: 0.05 is 60 cents, and half the
        // expected frequency gives -1, which passes.
        EXPECT_LT (std::abs (octaves - std::round (octaves)), 0.05) << "fluidsynth's own fundamental";
        EXPECT_LT (std::abs (cents), 5.0);
        // Only the mean is limited; the worst frame is just printed.
        EXPECT_LT (mean, 4.0);
        EXPECT_NEAR (heldEnd1, heldEnd2, 6.0);
        // With the floor, two tails that have both died away compare as equal however far down
        // they are.
        EXPECT_NEAR (std::max (tail1, -60.0), std::max (tail2, -60.0), 6.0);
    }
}
}

TEST (BankSideBySide, FundamentalAndEnvelopeMatchFluidSynthOnTimGM6mb) { compareWithFluidSynth ("TimGM6mb.sf2"); }
TEST (BankSideBySide, FundamentalAndEnvelopeMatchFluidSynthOnFluidR3) { compareWithFluidSynth ("FluidR3_GM.sf2"); }
