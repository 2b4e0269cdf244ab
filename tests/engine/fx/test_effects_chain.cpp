/*
 * Runs the effects chain on noise, impulses, square waves and bad samples, and checks both the
 * sound and the state that throws and controls leave behind. Where sound is judged, a Rig gets
 * settings, a source callback and perhaps an onTick callback; run plays a number of ticks, and the
 * recorded samples are measured or compared with a second chain. Where state is judged, a bare
 * Effects is often enough: prepare first, then setSpace before throwNow, since a throw at a small
 * amount is refused. A tick is 1/60 s, or 800 samples at 48 kHz.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/fx/Effects.h"
#include "engine/dsp/Random.h"
#include "engine/dsp/ScopedFlushToZero.h"
#include "test_effects_support.h"

using effectstest::Noise;
using effectstest::peakOf;
using effectstest::Rig;
using skerrows::Effects;

namespace
{
constexpr int ticksPerSecond = 60;
constexpr std::size_t second = 48000;

/** Noise at `level` into bus A for ticks [from, to). */
std::function<void (int, float*, float*)> noiseBurst (int from, int to, float level, std::uint32_t seed = 1)
{
    // The generator sits behind a shared_ptr because a by-value capture is const inside the
    // lambda, while next() has to advance the state. Copies of the returned function therefore
    // draw from one sequence; two rigs that need equal noise must each call noiseBurst, which
    // starts again from its seed.
    auto noise = std::make_shared<Noise>();
    noise->state = seed;
    return [=] (int tick, float* a, float*) {
        // Outside the window the buffer is left as it was, so the caller must clear it first.
        if (tick >= from && tick < to)
            for (int i = 0; i < Rig::tickSamples; ++i)
                a[i] = level * noise->next();
    };
}
} // namespace

//==============================================================================
TEST (EffectsChain, AmountZeroLeavesNoWetTail)
{
    Rig rig;
    rig.space = 0.0f;
    rig.source = noiseBurst (0, ticksPerSecond, 0.5f);
    rig.onTick = [&] (int tick) {
        if (tick % 20 == 0)
            rig.fx->throwNow (0.5f, 0.9f); // refused at h = 0
    };
    rig.run (6 * ticksPerSecond);

    EXPECT_GT (peakOf (rig, 0, second), 0.1f);                 // the dry signal is heard
    // The window opens 50 ms after the burst, far more than the 4 ms (192 samples) by which the
    // look-ahead delays the last dry sample.
    EXPECT_LT (peakOf (rig, second + second / 20, 6 * second), 1.0e-7f); // and nothing after it
}

TEST (EffectsChain, FogAloneFeedsTheLargeReverbAtAmountZero)
{
    Rig rig;
    rig.space = 0.0f;
    rig.controls.fog = 1.0f;
    rig.controls.altitude = 600.0;
    rig.source = noiseBurst (0, ticksPerSecond, 0.5f);
    rig.run (3 * ticksPerSecond);

    // Half a second after the burst the dry path is long empty, so what is left is reverb. The
    // lower bound shows that fog feeds it even at h = 0.
    const float tail = peakOf (rig, second + second / 2, second + second / 2 + 4800);
    EXPECT_GT (tail, 1.0e-3f); // 0.3 x fog of the mix reaches the large reverb
    EXPECT_LT (tail, 0.2f);
}

TEST (EffectsChain, FullAmountPutsTapeInPlaceOfTheDryPath)
{
    // An impulse: at h = 0 it comes straight through after the 4 ms look-ahead; at h = 1 the
    // dry path is gone and the first sound is the tape, about 16 ms later.
    for (const float h : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "h " << h);
        Rig rig;
        rig.space = h;
        rig.paused = true; // no hiss
        rig.source = [] (int tick, float* a, float*) {
            if (tick == ticksPerSecond)
                a[0] = 0.5f;
        };
        rig.run (ticksPerSecond + 6);

        // Against the level before the impulse: the tape's saturation leaves a small constant.
        const std::size_t start = second;
        // Subtracting the last sample before the impulse allows limits as low as 1.0e-6, which a
        // constant offset would otherwise break.
        const float base = rig.left[start - 1];
        auto peakFrom = [&] (std::size_t from, std::size_t to) {
            float peak = 0.0f;
            for (std::size_t i = from; i < to; ++i)
                peak = std::max (peak, std::abs (rig.left[i] - base));
            return peak;
        };
        const float early = peakFrom (start + 190, start + 200); // around 4 ms
        const float tape = peakFrom (start + 500, start + 1300);  // 10 to 27 ms
        if (h == 0.0f)
        {
            EXPECT_GT (early, 0.1f);
            EXPECT_LT (tape, 1.0e-6f);
        }
        else
        {
            // These 400 samples, 8.3 ms, include the place where the dry impulse would land.
            EXPECT_LT (peakFrom (start, start + 400), 1.0e-6f);
            EXPECT_GT (tape, 0.01f);
        }
    }
}

TEST (EffectsChain, LoudSquareStaysUnderTheCeiling)
{
    for (const float h : { 0.0f, 0.35f, 1.0f })
    {
        for (const bool throws : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "h " << h << (throws ? " with throws" : ""));
            Rig rig;
            rig.space = h;
            rig.controls.altitude = 300.0;
            // Counts samples across ticks, since 800 is not a multiple of 240 and a phase taken
            // from i alone would jump at each tick. Half periods of 240 samples give 100 Hz, and
            // the loud part starts at n = 48000, where 48000 / 240 = 200 is even, so with +10. The
            // lambda refers to n, which has to outlive the run.
            long n = 0;
            rig.source = [&] (int tick, float* a, float*) {
                for (int i = 0; i < Rig::tickSamples; ++i, ++n)
                    a[i] = tick >= ticksPerSecond ? ((n / 240) % 2 == 0 ? 10.0f : -10.0f) : 0.0f; // +20 dB
            };
            if (throws)
                rig.onTick = [&] (int tick) {
                    // Ten throws fit in the 240 ticks. As 25 and 7 share no factor, tick % 7 goes
                    // 0, 4, 1, 5, 2, 6, 3 and all seven values get used.
                    if (tick % 25 == 0)
                        rig.fx->throwNow ((float) (tick % 7) / 7.0f, 0.9f);
                };
            rig.run (4 * ticksPerSecond);

            EXPECT_LE (peakOf (rig, 0, rig.left.size()), 0.98f);
            if (! throws)
            {
                // Once the limiter has caught the onset it holds 0.89 itself, give or take
                // the fall of its peak hold over the 4 ms look-ahead.
                const float held = 0.89f / std::exp (-0.004f / 0.09f);
                EXPECT_LE (peakOf (rig, second + second / 50, rig.left.size()), held);
            }
        }
    }
}

TEST (EffectsChain, TailFallsBelowMinus90DecibelsWithinThirtySeconds)
{
    // The hiss never stops, so the tail is the difference from the same chain fed silence:
    // both draw the same hiss and see the same throws.
    struct Case
    {
        float h, fog, rain;
    };
    for (const Case c : { Case { 1.0f, 1.0f, 0.0f }, Case { 1.0f, 0.0f, 1.0f }, Case { 0.35f, 0.5f, 0.5f } })
    {
        SCOPED_TRACE (testing::Message() << "h " << c.h << ", fog " << c.fog << ", rain " << c.rain);
        Rig loud, quiet;
        for (Rig* rig : { &loud, &quiet })
        {
            rig->space = c.h;
            rig->controls.fog = c.fog;
            rig->controls.rain = c.rain;
            rig->controls.altitude = 300.0;
            // Captures the pointer by value, because the loop variable is gone by the time run
            // calls this.
            rig->onTick = [rig] (int tick) {
                if (tick == 30 || tick == 90)
                    rig->fx->throwNow (0.7f, 0.9f);
            };
        }
        loud.source = noiseBurst (0, 2 * ticksPerSecond, 0.7f);

        // The burst takes the first 2 s, leaving 30 s of decay; the loop below takes the largest
        // difference over the last second, 31 s to 32 s.
        const int ticks = 32 * ticksPerSecond;
        loud.run (ticks);
        quiet.run (ticks);

        float level = 0.0f;
        for (std::size_t i = 32 * second - second; i < 32 * second; ++i)
            level = std::max ({ level, std::abs (loud.left[i] - quiet.left[i]), std::abs (loud.right[i] - quiet.right[i]) });
        EXPECT_LT (effectstest::decibels (level), -90.0f);
        // Guards against an empty pass: a chain that stayed silent would also show no tail.
        EXPECT_GT (effectstest::decibels (peakOf (loud, 0, 2 * second)), -20.0f);
    }
}

TEST (EffectsChain, PlaysAtEveryRate)
{
    for (const double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        Effects fx;
        fx.prepare (rate);
        fx.setSpace (1.0f);
        fx.throwNow (0.4f, 0.9f);
        Noise noise;
        const int n = (int) rate;
        std::vector<float> a ((std::size_t) n), l ((std::size_t) n), r ((std::size_t) n);
        for (auto& x : a)
            x = 0.5f * noise.next();
        // One second is fed in blocks of at most 8192 samples: 22050 goes in as 8192, 8192 and
        // 5666, while 8000 fits in one.
        for (int done = 0; done < n; done += 8192)
            fx.process (a.data() + done, nullptr, l.data() + done, r.data() + done, std::min (8192, n - done));

        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // Checked before the peak is taken, because a NaN compares false and std::max would
            // quietly pass over it.
            ASSERT_TRUE (std::isfinite (l[(std::size_t) i]) && std::isfinite (r[(std::size_t) i]));
            peak = std::max ({ peak, std::abs (l[(std::size_t) i]), std::abs (r[(std::size_t) i]) });
        }
        EXPECT_GT (peak, 0.05f);
        EXPECT_LE (peak, 0.98f);
    }
}

namespace
{
/** Noise on both buses, a moving amount, fog, a dive, the pump and throws. */
void busyScene (Rig& rig)
{
    // The generator is rebuilt from the tick number, so a tick's samples depend on nothing else
    // and two rigs hear the same noise however their runs are cut.
    rig.source = [] (int tick, float* a, float* b) {
        Noise noise;
        noise.state = 777u + (std::uint32_t) tick;
        for (int i = 0; i < Rig::tickSamples; ++i)
        {
            a[i] = tick < 200 ? 0.4f * noise.next() : 0.0f;
            b[i] = tick > 50 && tick < 120 ? 0.3f * noise.next() : 0.0f;
        }
    };
    rig.onTick = [&rig] (int tick) {
        // The amount swings over its full range in about 126 ticks, so throws meet both sides of
        // the refusal threshold: at tick 48 it is near 0.84, at tick 93 near 0.001.
        rig.space = 0.5f + 0.5f * (float) std::sin (tick * 0.05);
        rig.controls.fog = tick > 100 ? 0.8f : 0.0f;
        rig.controls.belowSea = tick > 150 && tick < 220;
        rig.controls.time = tick / 60.0;
        rig.controls.pumping = tick % 80 < 40;
        rig.controls.strokeTimer = 0.01f * (float) (tick % 60);
        if (tick % 45 == 3)
            rig.fx->throwNow (0.13f * (float) (tick % 7), 0.6f);
    };
}
} // namespace

TEST (EffectsChain, OutputDoesNotDependOnTheRunSplit)
{
    Rig whole, split;
    busyScene (whole);
    busyScene (split);
    whole.run (400);
    Noise lengths;
    // Cuts the audio at irregular places: a draw of -1 gives a run of 1 sample, a draw of 0 gives
    // 151.
    split.run (400, [&] { return 1 + (int) ((lengths.next() + 1.0f) * 150.0f); });

    // The sizes must agree first, since memcmp reads the whole length from both buffers. Comparing
    // bytes also tells 0.0 from -0.0, which == would not.
    ASSERT_EQ (whole.left.size(), split.left.size());
    EXPECT_EQ (std::memcmp (whole.left.data(), split.left.data(), whole.left.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (whole.right.data(), split.right.data(), whole.right.size() * sizeof (float)), 0);
}

// The chain compiled with AVX2 (with the reverb and shifter banks' AVX2 paths) and for any
// x86-64 (with their scalar paths) give the same bits, at rates whose blocks differ.
TEST (EffectsChain, WideAndPlainBuildsGiveTheSameBits)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Rig wide (rate), plain (rate);
        plain.fx->allowWidePath (false);
        ASSERT_FALSE (plain.fx->widePath());
        if (! wide.fx->widePath())
            GTEST_SKIP() << "this CPU has no AVX2";
        busyScene (wide);
        busyScene (plain);
        Noise lengths;
        const auto runLength = [&] { return 1 + (int) ((lengths.next() + 1.0f) * 150.0f); };
        wide.run (300, runLength);
        // runLength holds the generator by reference and the first rig has advanced it, so it is
        // put to a fixed state before the second one runs.
        lengths.state = 12345u;
        plain.run (300, runLength);

        ASSERT_EQ (wide.left.size(), plain.left.size());
        EXPECT_EQ (std::memcmp (wide.left.data(), plain.left.data(), wide.left.size() * sizeof (float)), 0) << rate;
        EXPECT_EQ (std::memcmp (wide.right.data(), plain.right.data(), wide.right.size() * sizeof (float)), 0) << rate;
    }
}

TEST (EffectsChain, NonFiniteSampleSilencesItsRunAndResetsTheState)
{
    struct Case
    {
        float value;
        bool onBusB;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The last case is finite, below the float maximum of about 3.4e38, so it passes a finiteness
    // check at the input and can only overflow further on. That is why it is judged differently
    // below.
    for (const Case c : { Case { std::nanf (""), false }, Case { inf, true }, Case { -inf, false }, Case { 3.0e38f, false } })
    {
        SCOPED_TRACE (testing::Message() << "value " << c.value << (c.onBusB ? " on bus B" : " on bus A"));
        Rig rig;
        rig.space = 1.0f;
        rig.paused = true; // no hiss: after the reset, silence in means exact silence out
        Noise noise;
        const int badTick = 2 * ticksPerSecond;
        rig.source = [&] (int tick, float* a, float* b) {
            if (tick < badTick)
                for (int i = 0; i < Rig::tickSamples; ++i)
                    a[i] = 0.5f * noise.next();
            if (tick == badTick)
                (c.onBusB ? b : a)[400] = c.value;
        };
        rig.run (badTick + 3 * ticksPerSecond);

        const std::size_t bad = (std::size_t) badTick * Rig::tickSamples;
        const bool finite = std::isfinite (c.value);
        EXPECT_GT (peakOf (rig, bad - 4800, bad), 0.01f); // the tails were sounding
        if (! finite)
        {
            // The 400 samples ahead of the bad one are covered too: the run is dropped whole, not
            // from the bad sample on.
            EXPECT_EQ (peakOf (rig, bad, bad + Rig::tickSamples), 0.0f); // the bad run is silent
        }
        for (std::size_t i = bad; i < rig.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (rig.left[i]) && std::isfinite (rig.right[i]));

        // The tails were cleared, not just the run: what remains is the tape's small constant
        // settling (a huge finite value is caught when its overflow reaches the output).
        const std::size_t clean = bad + (finite ? second : Rig::tickSamples);
        // bad is 120 x 800 = 96000. For NaN and the infinities the check starts one tick later, at
        // 96800; the huge finite value gets a full second, until 144000.
        EXPECT_LT (peakOf (rig, clean, rig.left.size()), 1.0e-3f);

        // And the chain still plays.
        rig.source = noiseBurst (0, 1 << 30, 0.5f);
        rig.run (ticksPerSecond);
        const std::size_t later = rig.left.size() - second;
        EXPECT_GT (peakOf (rig, later, rig.left.size()), 0.05f);
        for (std::size_t i = later; i < rig.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (rig.left[i]) && std::isfinite (rig.right[i]));
    }
}

TEST (EffectsChain, DenormalInputIsFlushed)
{
    // Two chains with equal settings, one fed values below the smallest normal float (about
    // 1.18e-38) and one fed nothing. Equal bits mean the tiny input counted as zero.
    Rig tiny, zero;
    for (Rig* rig : { &tiny, &zero })
        rig->space = 1.0f;
    tiny.source = [] (int, float* a, float* b) {
        for (int i = 0; i < Rig::tickSamples; ++i)
            a[i] = b[i] = (i % 2 == 0 ? 1.0e-40f : -3.0e-39f); // subnormal
    };
    tiny.run (2 * ticksPerSecond);
    zero.run (2 * ticksPerSecond);
    EXPECT_EQ (std::memcmp (tiny.left.data(), zero.left.data(), tiny.left.size() * sizeof (float)), 0);

    for (std::size_t i = 0; i < tiny.left.size(); ++i)
        ASSERT_NE (std::fpclassify (tiny.left[i]), FP_SUBNORMAL);
}

TEST (EffectsChain, FlushToZeroIsScopedToTheGuard)
{
    // volatile makes the product happen at run time, under the mode then in force, instead of
    // being folded by the compiler. 1.0e-20 squared is 1.0e-40, a subnormal float, so it is zero
    // only while flushing is on.
    volatile float small = 1.0e-20f;
    {
        skerrows::ScopedFlushToZero guard;
        EXPECT_EQ (small * small, 0.0f);
    }
    EXPECT_GT (small * small, 0.0f); // restored afterwards
}

TEST (EffectsChain, SilentBusBChangesNothing)
{
    // Bus B always counts as in use; silence on it must leave the output bit-identical.
    Rig withB, withoutB;
    for (Rig* rig : { &withB, &withoutB })
    {
        rig->space = 0.6f;
        rig->source = noiseBurst (0, 90, 0.4f);
    }
    withB.run (120);

    auto fx = std::make_unique<Effects>();
    fx->prepare (48000.0);
    skerrows::VoiceBus bus;
    std::vector<float> a (800), l (800), r (800), left;
    // A new call, so its generator starts from seed 1 again and repeats the rig's noise sample for
    // sample.
    auto source = noiseBurst (0, 90, 0.4f);
    for (int t = 0; t < 120; ++t)
    {
        fx->setSpace (0.6f);
        fx->setPaused (false);
        fx->tickControls ({}, bus);
        // From tick 90 on the source writes nothing, and without this the last tick of noise would
        // be played again and again.
        std::fill (a.begin(), a.end(), 0.0f);
        source (t, a.data(), nullptr);
        fx->process (a.data(), nullptr, l.data(), r.data(), 800);
        left.insert (left.end(), l.begin(), l.end());
    }
    ASSERT_EQ (left.size(), withB.left.size());
    EXPECT_EQ (std::memcmp (left.data(), withB.left.data(), left.size() * sizeof (float)), 0);
}

TEST (EffectsChain, BusBJoinsAfterTheMainCompressor)
{
    // A loud bus-B signal is not squeezed by the main compressor: at h = 0 its level at the
    // output follows its input level, while bus A's level is compressed.
    auto levelOut = [] (bool onB, float level) {
        // A fresh rig for each call, so no compressor state passes from one level to the next.
        Rig rig;
        rig.controls.altitude = 600.0; // cutoff 15 kHz
        rig.source = [=] (int, float* a, float* b) {
            for (int i = 0; i < Rig::tickSamples; ++i)
                (onB ? b : a)[i] = level * (float) std::sin (effectstest::twoPi * 200.0 * i / 48000.0);
        };
        rig.run (ticksPerSecond);
        return peakOf (rig, second / 2, second);
    };

    // Both inputs rise tenfold. Bus B must follow within 3 %, at levels far below the limiter's
    // 0.89 so that it cannot interfere; bus A must come out less than five times louder.
    const float ratioB = levelOut (true, 0.02f) / levelOut (true, 0.002f);
    const float ratioA = levelOut (false, 1.0f) / levelOut (false, 0.1f);
    EXPECT_NEAR (ratioB, 10.0f, 0.3f);
    EXPECT_LT (ratioA, 5.0f);
}

//==============================================================================
TEST (EffectsThrow, RefusedBelowTheThresholdOrPaused)
{
    Effects fx;
    fx.prepare (48000.0);
    // A copy, not a reference: throwState gives out the live state, and the comparison would
    // otherwise be of the state with itself.
    const auto before = fx.throwState();

    fx.setSpace (0.049f);
    fx.throwNow (0.5f, 0.9f);
    EXPECT_EQ (std::memcmp (&before, &fx.throwState(), sizeof (before)), 0);

    fx.setSpace (1.0f);
    fx.setPaused (true);
    fx.throwNow (0.5f, 0.9f);
    EXPECT_EQ (std::memcmp (&before, &fx.throwState(), sizeof (before)), 0);

    fx.setPaused (false);
    fx.throwNow (0.5f, 0.9f);
    EXPECT_EQ (fx.throwState().gateLeft, 0.9f);
}

TEST (EffectsThrow, FiresWithLevelBandAndDelay)
{
    struct Case
    {
        float h, u, delay;
    };
    // Each case is a fresh chain, so no earlier choice holds the delay and u picks it freely. For
    // h = 0.5 and u = 0.3 the level is 2.4 - 0.55 = 1.85, the band 700 + 660 = 1360 and the delay
    // 0.375 s.
    for (const Case c : { Case { 0.05f, 0.0f, 0.29f }, Case { 0.5f, 0.3f, 0.375f },
                          Case { 0.8f, 0.6f, 0.44f }, Case { 1.0f, 0.99f, 0.58f } })
    {
        SCOPED_TRACE (testing::Message() << "h " << c.h << ", u " << c.u);
        Effects fx;
        fx.prepare (48000.0);
        fx.setSpace (c.h);
        fx.throwNow (c.u, 0.7f);
        const auto& s = fx.throwState();
        EXPECT_FLOAT_EQ (s.level, 2.4f - 1.1f * c.h);
        EXPECT_FLOAT_EQ (s.gateLeft, 0.7f);
        EXPECT_FLOAT_EQ (s.bandTarget, 700.0f + 2200.0f * c.u);
        EXPECT_EQ (s.delayTarget, c.delay);
        EXPECT_EQ (s.sinceChoice, 0.0f);
    }
}

TEST (EffectsThrow, KeepsItsDelayForNineSeconds)
{
    Rig rig;
    rig.space = 1.0f;
    // The throw comes before the first run, so the amount is given to the effects directly too;
    // below 0.05 the throw would be refused.
    rig.fx->setSpace (1.0f);
    rig.fx->throwNow (0.0f, 0.5f); // 0.29 s
    rig.run (5 * ticksPerSecond);
    rig.fx->throwNow (0.99f, 0.5f);
    EXPECT_EQ (rig.fx->throwState().delayTarget, 0.29f);         // chosen 5 s ago: kept
    EXPECT_FLOAT_EQ (rig.fx->throwState().bandTarget, 2878.0f);  // the band always follows

    // 5 s and 4.1 s make 9.1 s since the first choice. The throw in between must not have
    // restarted that age, or it would stand at 4.1 s here and the delay would still be held.
    rig.run (4 * ticksPerSecond + 6);
    rig.fx->throwNow (0.99f, 0.5f);
    EXPECT_EQ (rig.fx->throwState().delayTarget, 0.58f);
}

TEST (EffectsThrow, EnvelopeOpensAndCloses)
{
    Rig rig;
    rig.space = 1.0f;
    rig.fx->setSpace (1.0f);
    rig.fx->throwNow (0.5f, 0.3f);
    rig.run (6); // 0.1 s, the gate still open
    const float level = 2.4f - 1.1f;
    // After 0.1 s of a 12 ms rise only e^(-100/12), about 0.0002, is still missing, well inside
    // the 1 % allowed.
    EXPECT_NEAR (rig.fx->throwState().envelope, level, 0.01f * level); // 12 ms rise
    EXPECT_GT (rig.fx->throwState().gateLeft, 0.0f);

    rig.run (12 + 30); // the gate closed 0.4 s ago
    EXPECT_LE (rig.fx->throwState().gateLeft, 0.0f);
    // 48 ticks, 0.8 s, have passed since a throw of 0.3 s; with an 80 ms fall about e^(-0.5/0.08)
    // = 0.002 of the level remains.
    EXPECT_LT (rig.fx->throwState().envelope, 0.01f * level); // 80 ms fall
}

TEST (EffectsThrow, SharedSourceDrawsOnceEvenWhenRefused)
{
    for (const float h : { 0.0f, 1.0f })
    {
        Effects fx;
        fx.prepare (48000.0);
        fx.setSpace (h);
        skerrows::Random rng, expected;
        // expected starts in the same state as rng and is drawn once by hand. Equal states
        // afterwards mean that throwNow took one number whether or not it accepted the throw.
        const float u = expected.draw();
        fx.throwNow (rng, 0.9f);
        EXPECT_EQ (rng.state, expected.state);
        if (h > 0.0f)
        {
            EXPECT_FLOAT_EQ (fx.throwState().bandTarget, 700.0f + 2200.0f * u);
        }
    }
}

TEST (EffectsThrow, AThrowIsHeard)
{
    Rig with, without;
    for (Rig* rig : { &with, &without })
    {
        rig->space = 0.5f;
        rig->source = noiseBurst (0, 2 * ticksPerSecond, 0.3f);
    }
    with.onTick = [&] (int tick) {
        if (tick == 30)
            with.fx->throwNow (0.0f, 0.9f);
    };
    with.run (3 * ticksPerSecond);
    without.run (3 * ticksPerSecond);

    // Both rigs get equal noise and settings, so the throw at 0.5 s is the only cause for a
    // difference.
    double difference = 0.0;
    for (std::size_t i = 0; i < with.left.size(); ++i)
        difference = std::max (difference, (double) std::abs (with.left[i] - without.left[i]));
    EXPECT_GT (difference, 0.05);
}

//==============================================================================
TEST (EffectsControls, CutoffTargets)
{
    struct Case
    {
        bool belowSea;
        double altitude;
        float fog, storm, cutoff;
    };
    // The table fits (2600 + 12400 x min(altitude / 600, 1)) x (1 - 0.7 fog) x (1 - 0.45 storm).
    // Altitude 150 with fog and storm at 0.5 gives 5700 x 0.65 x 0.775, about 2871 Hz. Below the
    // sea the target is 650 Hz and fog and storm have no say.
    const Case cases[] {
        { false, 0.0, 0.0f, 0.0f, 2600.0f },
        { false, 600.0, 0.0f, 0.0f, 15000.0f },
        { false, 5000.0, 0.0f, 0.0f, 15000.0f },
        { false, 300.0, 0.0f, 0.0f, 8800.0f },
        { false, 600.0, 1.0f, 0.0f, 4500.0f },
        { false, 600.0, 0.0f, 1.0f, 8250.0f },
        { false, 150.0, 0.5f, 0.5f, 5700.0f * 0.65f * 0.775f },
        { true, -40.0, 1.0f, 1.0f, 650.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "altitude " << c.altitude << ", fog " << c.fog << ", storm " << c.storm);
        Effects fx;
        fx.prepare (48000.0);
        skerrows::VoiceBus bus;
        Effects::TickControls t;
        t.belowSea = c.belowSea;
        t.altitude = c.altitude;
        t.fog = c.fog;
        t.storm = c.storm;
        fx.tickControls (t, bus);
        EXPECT_NEAR (fx.cutoffTarget(), c.cutoff, 1.0e-3f * c.cutoff);
    }
}

TEST (EffectsControls, CutoffGlidesDownBelowTheSea)
{
    Rig rig;
    rig.controls.altitude = 600.0;
    rig.run (ticksPerSecond);
    EXPECT_NEAR (rig.fx->cutoff(), 15000.0f, 1.0f);

    rig.controls.belowSea = true;
    rig.run (24); // 0.4 s
    // One 0.4 s time constant leaves e^-1 of the 14350 Hz distance: 650 + 5279 = 5929 Hz. Five
    // more seconds bring the rest down to about 0.02 Hz.
    EXPECT_NEAR (rig.fx->cutoff(), 650.0f + 14350.0f * std::exp (-1.0f), 0.01f * 5929.0f);
    rig.run (5 * ticksPerSecond);
    EXPECT_NEAR (rig.fx->cutoff(), 650.0f, 1.0f);
}

TEST (EffectsControls, VibratoUnderwaterOnBothBuses)
{
    Effects fx;
    fx.prepare (48000.0);
    skerrows::VoiceBus synthBus;
    Effects::TickControls t;
    t.belowSea = true;
    t.time = 0.3;
    fx.tickControls (t, synthBus);

    // sin(1.32) is about 0.969, so the pitch moves by 6.15 cents, a ratio of about 1.0036.
    const float cents = (float) std::sin (4.4 * 0.3) * 6.34765625f;
    for (const auto* bus : { &synthBus, &fx.sampleBus() })
    {
        EXPECT_NEAR (bus->vibratoCentsTarget(), cents, 1.0e-4f);
        EXPECT_NEAR (bus->vibratoRatioTarget(), std::pow (2.0f, cents / 1200.0f), 1.0e-6f);
    }

    t.belowSea = false;
    fx.tickControls (t, synthBus);
    for (const auto* bus : { &synthBus, &fx.sampleBus() })
    {
        EXPECT_EQ (bus->vibratoCentsTarget(), 0.0f);
        EXPECT_EQ (bus->vibratoRatioTarget(), 1.0f);
    }
}

TEST (EffectsControls, PumpDipsTwicePerStroke)
{
    struct Case
    {
        float strokeTimer, pump; // with the pump level fully up
    };
    // The phase is 0 at a timer of 0.6667 and grows as the timer falls; the table fits 4 pi x (1 -
    // timer / 0.6667), two whole turns per stroke.
    const Case cases[] {
        { 0.6667f, 1.0f },                // phase 0
        { 0.6667f * 0.75f, 0.4f },        // phase pi: the deepest dip
        { 0.6667f * 0.5f, 1.0f },         // phase 2 pi: back up
        { 0.6667f * 0.25f, 0.4f },        // the second dip
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "stroke timer " << c.strokeTimer);
        Effects fx;
        fx.prepare (48000.0);
        skerrows::VoiceBus synthBus;
        Effects::TickControls t;
        t.pumping = true;
        t.strokeTimer = c.strokeTimer;
        // Ten seconds with the timer held still let the pump level settle at 1, so the target
        // shows the full dip for that phase.
        for (int i = 0; i < 60 * 10; ++i)
            fx.tickControls (t, synthBus);
        EXPECT_NEAR (fx.pumpLevel(), 1.0f, 1.0e-5f);
        EXPECT_NEAR (synthBus.pumpTarget(), c.pump, 1.0e-3f);
        EXPECT_NEAR (fx.sampleBus().pumpTarget(), c.pump, 1.0e-3f);
    }

    // Released, the level falls with 0.5 s (1 - e^(-2/60) per tick) and the pump rests at 1.
    Effects fx;
    fx.prepare (48000.0);
    skerrows::VoiceBus synthBus;
    Effects::TickControls t;
    t.pumping = true;
    for (int i = 0; i < 600; ++i)
        fx.tickControls (t, synthBus);
    t.pumping = false;
    // Thirty ticks of e^(-2/60) multiply to e^-1, about 0.368. The pump target is already exactly
    // 1 by then, although the level has not reached zero.
    for (int i = 0; i < 30; ++i)
        fx.tickControls (t, synthBus);
    EXPECT_NEAR (fx.pumpLevel(), std::exp (-1.0f), 2.0e-3f);
    EXPECT_EQ (synthBus.pumpTarget(), 1.0f);
}

TEST (EffectsControls, PrepareRestoresTheSampleBusAndTheThrowDelay)
{
    Effects fx;
    fx.prepare (48000.0);
    fx.sampleBus().setLaneNow (0, 0.25f);
    fx.sampleBus().setLaneNow (2, 0.0f);
    fx.setSpace (1.0f);
    // A draw of 0.99 chooses 0.58 s, so the 0.29 s expected below can only come from prepare.
    fx.throwNow (0.99f, 0.5f);

    fx.prepare (44100.0);
    for (int lane = 0; lane < skerrows::VoiceBus::numLanes; ++lane)
    {
        EXPECT_EQ (fx.sampleBus().lane (lane), skerrows::VoiceBus::defaultLaneGain);
        EXPECT_EQ (fx.sampleBus().laneTarget (lane), skerrows::VoiceBus::defaultLaneGain);
    }
    EXPECT_EQ (fx.throwState().delayTarget, 0.29f);
    EXPECT_EQ (fx.throwState().delay, 0.29f);
    EXPECT_EQ (fx.sampleRate(), 44100.0);

    // The rate before this was 44100, so 48000 shows a fallback for NaN and not a kept value.
    fx.prepare (std::nan (""));
    EXPECT_EQ (fx.sampleRate(), 48000.0);
}
