/*
 * Renders up to eight voices of equal key together, one voice per vector lane, instead of running
 * the scalar operator code once for each voice. Voices are grouped by key(); render() then takes
 * their operators from the highest index down, copying an operator's state into lane arrays,
 * running it over the block and copying the changed state back. Operators feed one another through
 * the interleaved arrays in Buffers, so a modulator must run before its target. The finished block
 * is transposed into one array per voice, which accumulate() can add to a sum under a gain curve.
 * Sound state that lasts between blocks lives in the voices, not here.
 */
#include "engine/synth/SynthLanes.h"

#include "engine/dsp/CpuFeatures.h"

#include <algorithm>

// The lanes exist on x86 only; elsewhere available() is false and every voice stays scalar.
#if defined(__x86_64__) || defined(__i386__)
#define VELTRANE_SYNTH_LANES 1
#include <immintrin.h>

// Only these functions use AVX2; the rest of the engine stays on the baseline instruction set.
// No FMA is enabled here, so no multiply-add can be fused (the scalar code rounds each one).
#define LANE_CODE __attribute__ ((target ("avx2")))
#endif

namespace skerrows::synthlanes
{

#if VELTRANE_SYNTH_LANES
namespace
{
    // A template argument, so the per-sample loop contains no switch on the wave. renderWave
    // translates the voice's wave number by name, so the order of these entries carries no
    // meaning.
    enum class Shape { sine, triangle, saw, square, fourHarmonic };

    /** One operator of eight voices, lane j from voice j (the last voice fills unused lanes). */
    struct OperatorLanes
    {
        // Eight doubles fill two registers, lanes 0..3 and 4..7, while eight floats fill one. The
        // alignment is required by the aligned loads and stores in renderOperator.
        alignas (32) double phase[width];
        alignas (32) float frequency[width];
        alignas (32) float envelope[width];
        alignas (32) float age[width];
        // From here down the values are read but not changed during a block, so store() leaves
        // them out.
        alignas (32) float glideTarget[width];
        alignas (32) float glideCoefficient[width];
        alignas (32) float peak[width];
        alignas (32) float sustain[width];
        alignas (32) float attack[width];
        // Compared with age directly, so it is measured from the start of the note and not from
        // the end of the attack.
        alignas (32) float holdEnd[width];
        alignas (32) float decayCoefficient[width];
        alignas (32) float releaseCoefficient[width];
        alignas (32) std::int32_t released[width];   // all ones where the voice is released
        alignas (32) std::int32_t follows[width];    // all ones where the voice follows the vibrato
    };

    // Repeating the last voice in the unused lanes gives them ordinary values and keeps the
    // whole-register shortcuts working: with three released voices, lanes 3..7 copy voice 2, so
    // all eight lanes count as released.
    void load (OperatorLanes& s, SynthVoice* const* voices, int count, int k) noexcept
    {
        for (int j = 0; j < width; ++j)
        {
            // Needs count of at least 1. With count 3, lane 5 reads voices[2].
            const SynthVoice& v = *voices[j < count ? j : count - 1];
            const SynthOperator& o = v.op[k];
            s.phase[j] = o.phase;
            s.frequency[j] = o.frequency;
            s.envelope[j] = o.envelope;
            s.age[j] = o.age;
            s.glideTarget[j] = o.glideTarget;
            s.glideCoefficient[j] = o.glideCoefficient;
            s.peak[j] = o.peak;
            s.sustain[j] = o.sustain;
            s.attack[j] = o.attack;
            s.holdEnd[j] = o.holdEnd;
            s.decayCoefficient[j] = o.decayCoefficient;
            s.releaseCoefficient[j] = o.releaseCoefficient;
            // -1 sets all 32 bits, which serves both the blends and the movemask tests, since
            // these look at a lane's top bit.
            s.released[j] = v.released != 0 ? -1 : 0;
            s.follows[j] = v.followsVibrato != 0 ? -1 : 0;
        }
    }

    // Writes back the four values a block changes. It stops at count because the pointer array
    // need not have entries for the unused lanes.
    void store (const OperatorLanes& s, SynthVoice* const* voices, int count, int k) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            SynthOperator& o = voices[j]->op[k];
            o.phase = s.phase[j];
            o.frequency = s.frequency[j];
            o.envelope = s.envelope[j];
            o.age = s.age[j];
        }
    }

    // Both comparisons are ordered, so NaN fails them. Exactly 1.0 is outside, while -0.0 counts
    // as inside.
    LANE_CODE inline __m256d inUnitRange (__m256d x) noexcept
    {
        return _mm256_and_pd (_mm256_cmp_pd (x, _mm256_setzero_pd(), _CMP_GE_OQ),
                              _mm256_cmp_pd (x, _mm256_set1_pd (1.0), _CMP_LT_OQ));
    }

    /** SynthOperator::wrapPhase (x - floor (x) off [0, 1), bit for bit), then anything outside
        [0, 1) (NaN, a tiny negative rounded up to 1) to 0. */
    LANE_CODE inline __m256d wrap (__m256d x) noexcept
    {
        const __m256d inside = inUnitRange (x);
        // The usual case: all four lanes are in range and are returned unchanged.
        if (_mm256_movemask_pd (inside) == 0xf)
            return x;

        // Lanes already in range keep their own bits. Of the others, 1.25 becomes 0.25 and -0.25
        // becomes -0.25 - (-1) = 0.75.
        const __m256d r = _mm256_blendv_pd (_mm256_sub_pd (x, _mm256_floor_pd (x)), x, inside);
        // The mask turns a failed lane into +0. Infinity ends here too, because infinity minus its
        // floor is NaN. periodLookup relies on this, as its table index comes straight from the
        // phase.
        return _mm256_and_pd (r, inUnitRange (r));
    }

    LANE_CODE inline __m256d absolute (__m256d x) noexcept
    {
        // -0.0 has just the sign bit set, so and-not clears the sign and leaves the rest.
        return _mm256_andnot_pd (_mm256_set1_pd (-0.0), x);
    }

    /** SynthOperator::halfTurn. */
    LANE_CODE inline __m256d halfTurn (__m256d t) noexcept
    {
        // A t in [0, 1) gives u in [0.5, 1.5), so one conditional subtraction is enough: 0.75
        // becomes 1.25 and then 0.25.
        const __m256d u = _mm256_add_pd (t, _mm256_set1_pd (0.5));
        return _mm256_blendv_pd (u, _mm256_sub_pd (u, _mm256_set1_pd (1.0)), _mm256_cmp_pd (u, _mm256_set1_pd (1.0), _CMP_GE_OQ));
    }

    /** SynthOperator::blep per lane; the divisions only when some lane is near its step. */
    LANE_CODE inline __m256d blep (__m256d t, __m256d d) noexcept
    {
        // A correction that rounds off a jump at the phase wrap over one increment d on either
        // side. It climbs from 0 at 1 - d towards 1 at the wrap, restarts at -1 and returns to 0
        // at d. With d = 0.1, t = 0.95 gives 0.25 and t = 0.05 gives -0.25.
        const __m256d one = _mm256_set1_pd (1.0), two = _mm256_set1_pd (2.0);
        // A lane with increment 0 is kept out of both masks. Another lane may still cause the
        // divisions to run, but the masks then discard this lane's quotient.
        const __m256d positive = _mm256_cmp_pd (d, _mm256_setzero_pd(), _CMP_GT_OQ);
        const __m256d low = _mm256_and_pd (positive, _mm256_cmp_pd (t, d, _CMP_LT_OQ));
        const __m256d high = _mm256_and_pd (positive, _mm256_cmp_pd (t, _mm256_sub_pd (one, d), _CMP_GT_OQ));

        if (_mm256_movemask_pd (_mm256_or_pd (low, high)) == 0)
            return _mm256_setzero_pd();

        const __m256d x1 = _mm256_div_pd (t, d);
        const __m256d r1 = _mm256_sub_pd (_mm256_sub_pd (_mm256_mul_pd (two, x1), _mm256_mul_pd (x1, x1)), one);
        const __m256d x2 = _mm256_div_pd (_mm256_sub_pd (t, one), d);
        const __m256d r2 = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (x2, x2), _mm256_mul_pd (two, x2)), one);
        // The low side wins where both masks hold, which can happen once d exceeds 0.5. Lanes in
        // neither mask get 0 from the AND.
        return _mm256_blendv_pd (_mm256_and_pd (r2, high), r1, low);
    }

    /** The wave's value for four lanes of phase (already wrapped) and increment. */
    template <Shape shape>
    LANE_CODE inline __m256d shapeValue (__m256d phase, __m256d increment) noexcept
    {
        if constexpr (shape == Shape::triangle)
        {
            // Three straight pieces: 4p up to 0.25, 2 - 4p up to 0.75, then 4p - 4. Phases 0,
            // 0.25, 0.5 and 0.75 give 0, 1, 0 and -1. There is no jump, so the increment is not
            // used.
            const __m256d p4 = _mm256_mul_pd (_mm256_set1_pd (4.0), phase);
            const __m256d rising = _mm256_sub_pd (p4, _mm256_set1_pd (4.0));
            const __m256d falling = _mm256_sub_pd (_mm256_set1_pd (2.0), p4);
            const __m256d v = _mm256_blendv_pd (rising, falling, _mm256_cmp_pd (phase, _mm256_set1_pd (0.75), _CMP_LT_OQ));
            return _mm256_blendv_pd (v, p4, _mm256_cmp_pd (phase, _mm256_set1_pd (0.25), _CMP_LT_OQ));
        }
        else if constexpr (shape == Shape::saw)
        {
            // The half turn puts the jump at phase 0.5 and lets the wave start at 0, since phase 0
            // gives t = 0.5 and a ramp of 0. Subtracting the correction pulls both sides of the
            // jump towards 0.
            const __m256d t = halfTurn (phase);
            const __m256d ramp = _mm256_sub_pd (_mm256_mul_pd (_mm256_set1_pd (2.0), t), _mm256_set1_pd (1.0));
            return _mm256_sub_pd (ramp, blep (t, absolute (increment)));
        }
        else
        {
            // Frequency modulation can make the increment negative, while blep needs a positive
            // width.
            const __m256d d = absolute (increment);
            const __m256d sign = _mm256_blendv_pd (_mm256_set1_pd (-1.0), _mm256_set1_pd (1.0),
                                                   _mm256_cmp_pd (phase, _mm256_set1_pd (0.5), _CMP_LT_OQ));
            // The upward step at phase 0 adds a correction and the downward step at 0.5 subtracts
            // one, found by moving that step to 0 with halfTurn. With phase 0.02 and d = 0.04 the
            // result is 1 - 0.25 = 0.75.
            return _mm256_sub_pd (_mm256_add_pd (sign, blep (phase, d)), blep (halfTurn (phase), d));
        }
    }

    /** Linear interpolation in a period table for eight lanes of phase in [0, 1). */
    LANE_CODE inline __m256 periodLookup (const float* table, __m256d phaseLo, __m256d phaseHi) noexcept
    {
        const __m256d length = _mm256_set1_pd ((double) WaveTables::periodLength);
        const __m256d positionLo = _mm256_mul_pd (phaseLo, length);
        const __m256d positionHi = _mm256_mul_pd (phaseHi, length);
        // Truncation equals floor here because the phase is never negative.
        const __m128i indexLo = _mm256_cvttpd_epi32 (positionLo);
        const __m128i indexHi = _mm256_cvttpd_epi32 (positionHi);
        // The whole part is subtracted in double precision before narrowing, so the fraction keeps
        // its low bits. _mm256_set_m128 takes the upper half first.
        const __m256 fraction = _mm256_set_m128 (_mm256_cvtpd_ps (_mm256_sub_pd (positionHi, _mm256_cvtepi32_pd (indexHi))),
                                                 _mm256_cvtpd_ps (_mm256_sub_pd (positionLo, _mm256_cvtepi32_pd (indexLo))));
        // Each entry and the one after it in one 64-bit read: [a0 b0 a1 b1 | a2 b2 a3 b3] and
        // the same for lanes 4..7, then the a and b values apart, in lane order.
        const __m256 pairsLo = _mm256_castsi256_ps (_mm256_i32gather_epi64 ((const long long*) table, indexLo, 4));
        const __m256 pairsHi = _mm256_castsi256_ps (_mm256_i32gather_epi64 ((const long long*) table, indexHi, 4));
        // The shuffle works inside each 128-bit half and yields a0 a1 a4 a5 | a2 a3 a6 a7.
        // Swapping the two middle 64-bit pairs restores the order a0 to a7.
        const __m256 a = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (pairsLo, pairsHi, _MM_SHUFFLE (2, 0, 2, 0))), _MM_SHUFFLE (3, 1, 2, 0)));
        const __m256 b = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (pairsLo, pairsHi, _MM_SHUFFLE (3, 1, 3, 1))), _MM_SHUFFLE (3, 1, 2, 0)));
        // Separate subtract, multiply and add, each rounded. With a = 0.2, b = 0.6 and fraction
        // 0.25 the result is 0.3.
        return _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), fraction));
    }

    /** One operator over m samples. dest[i] += value * (envelope + amplitudeIn[i]); the first
        operator to write a buffer (overwrite) adds to 0 without reading it, as the scalar
        code adds to the buffer it cleared. */
    template <Shape shape, bool overwrite>
    LANE_CODE void renderOperator (OperatorLanes& s, const float* table, const float* vibrato, const float* frequencyIn,
                                   const float* amplitudeIn, float* dest, int m, const SynthOperator::Clock& clock) noexcept
    {
        const bool frequencyModulated = frequencyIn != nullptr;
        const bool amplitudeModulated = amplitudeIn != nullptr;

        __m256d phaseLo = _mm256_load_pd (s.phase);
        __m256d phaseHi = _mm256_load_pd (s.phase + 4);
        __m256 frequency = _mm256_load_ps (s.frequency);
        __m256 envelope = _mm256_load_ps (s.envelope);
        __m256 age = _mm256_load_ps (s.age);

        const __m256 glideTarget = _mm256_load_ps (s.glideTarget);
        const __m256 glideCoefficient = _mm256_load_ps (s.glideCoefficient);
        // A coefficient of 0 or less means no glide. Such lanes keep their frequency bits
        // untouched even when a neighbour glides.
        const __m256 gliding = _mm256_cmp_ps (glideCoefficient, _mm256_setzero_ps(), _CMP_GT_OQ);
        const bool anyGliding = _mm256_movemask_ps (gliding) != 0;
        const __m256 peak = _mm256_load_ps (s.peak);
        const __m256 sustain = _mm256_load_ps (s.sustain);
        const __m256 attack = _mm256_load_ps (s.attack);
        const __m256 holdEnd = _mm256_load_ps (s.holdEnd);
        const __m256 decayCoefficient = _mm256_load_ps (s.decayCoefficient);
        const __m256 releaseCoefficient = _mm256_load_ps (s.releaseCoefficient);
        const __m256 released = _mm256_castsi256_ps (_mm256_load_si256 ((const __m256i*) s.released));
        const __m256 follows = _mm256_castsi256_ps (_mm256_load_si256 ((const __m256i*) s.follows));
        // One bit per lane: 0xff means all released, 0 none, and anything else a mixture that
        // needs the blend below.
        const int releasedLanes = _mm256_movemask_ps (released);

        const __m256 step = _mm256_set1_ps (clock.delta);
        const __m256 floor = _mm256_set1_ps (SynthOperator::denormalFloor);
        const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
        const __m256 ones = _mm256_set1_ps (1.0f);
        const __m256 zero = _mm256_setzero_ps();
        const __m256d inverseRate = _mm256_set1_pd (clock.inverseRate);

        // Both conditions must hold for all eight lanes; one gliding or vibrato-following voice
        // puts the whole group on the per-sample calculation.
        const bool steady = ! anyGliding && _mm256_movemask_ps (follows) == 0;
        const __m256d steadyRateLo = _mm256_mul_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (frequency)), _mm256_set1_pd (1.0));
        const __m256d steadyRateHi = _mm256_mul_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (frequency, 1)), _mm256_set1_pd (1.0));

        for (int i = 0; i < m; ++i)
        {
            // The envelope: every stage the scalar code may take, then the one it takes.
            __m256 e;
            // With all lanes released, the attack, hold and decay results could not be chosen, so
            // they are not computed.
            if (releasedLanes == 0xff)
            {
                // Moves a fixed share of the way to 0 per sample: 0.8 with a coefficient of 0.01
                // becomes 0.792.
                e = _mm256_add_ps (envelope, _mm256_mul_ps (_mm256_sub_ps (zero, envelope), releaseCoefficient));
            }
            else
            {
                // The order of the blends sets the priority: decay is the base, hold replaces it,
                // attack replaces hold and release replaces them all. Changing the order changes
                // which stage a lane takes.
                const __m256 attacking = _mm256_cmp_ps (age, attack, _CMP_LT_OQ);
                e = _mm256_add_ps (envelope, _mm256_mul_ps (_mm256_sub_ps (sustain, envelope), decayCoefficient));
                e = _mm256_blendv_ps (e, peak, _mm256_cmp_ps (age, holdEnd, _CMP_LT_OQ));

                // The division is skipped once no lane is attacking. An attack of 0 is never
                // selected, since age starts its comparison at 0 < 0. With attack 0.01, peak 0.8
                // and age 0.0025 the envelope is 0.2.
                if (_mm256_movemask_ps (attacking) != 0)
                    e = _mm256_blendv_ps (e, _mm256_mul_ps (_mm256_div_ps (age, attack), peak), attacking);

                if (releasedLanes != 0)
                    e = _mm256_blendv_ps (e, _mm256_add_ps (envelope, _mm256_mul_ps (_mm256_sub_ps (zero, envelope), releaseCoefficient)),
                                          released);
            }

            // Magnitudes below the floor become exactly 0, so an exponential fade ends instead of
            // lingering in denormal numbers, which many CPUs process slowly.
            envelope = _mm256_andnot_ps (_mm256_cmp_ps (_mm256_and_ps (e, magnitude), floor, _CMP_LT_OQ), e);
            // Advanced after the stage was chosen, so this sample used the age at its start.
            age = _mm256_add_ps (age, step);

            // The glide moves before the increment is formed, so this sample already sounds at the
            // new frequency: 440 gliding to 880 with a coefficient of 0.01 becomes 444.4.
            if (anyGliding)
                frequency = _mm256_blendv_ps (frequency,
                                              _mm256_add_ps (frequency, _mm256_mul_ps (_mm256_sub_ps (glideTarget, frequency), glideCoefficient)),
                                              gliding);

            // The increment and phase in double precision, four lanes to a register. The
            // product frequency * vibrato is the same every sample while nothing glides and no
            // lane follows the vibrato; an input nothing feeds adds +0, as the scalar code's zeros.
            __m256d rateLo = steadyRateLo, rateHi = steadyRateHi;
            if (! steady)
            {
                // One vibrato ratio serves the whole group; lanes that do not follow it get 1.
                const __m256 w = _mm256_blendv_ps (ones, _mm256_set1_ps (vibrato[i]), follows);
                rateLo = _mm256_mul_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (frequency)), _mm256_cvtps_pd (_mm256_castps256_ps128 (w)));
                rateHi = _mm256_mul_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (frequency, 1)), _mm256_cvtps_pd (_mm256_extractf128_ps (w, 1)));
            }

            __m256d fmLo = _mm256_setzero_pd(), fmHi = _mm256_setzero_pd();
            if (frequencyModulated)
            {
                // The modulator is added to the frequency before the division by the rate, so it
                // has the frequency's unit. At a rate of 48000, 440 plus 100 gives an increment of
                // 540 / 48000 = 0.01125.
                const __m256 fm = _mm256_load_ps (frequencyIn + i * width);
                fmLo = _mm256_cvtps_pd (_mm256_castps256_ps128 (fm));
                fmHi = _mm256_cvtps_pd (_mm256_extractf128_ps (fm, 1));
            }

            const __m256d incrementLo = _mm256_mul_pd (_mm256_add_pd (rateLo, fmLo), inverseRate);
            const __m256d incrementHi = _mm256_mul_pd (_mm256_add_pd (rateHi, fmHi), inverseRate);
            // The phase advances before the wave is read, so a sample uses the new phase. A
            // negative increment runs it backwards, and wrap brings it back into range.
            phaseLo = wrap (_mm256_add_pd (phaseLo, incrementLo));
            phaseHi = wrap (_mm256_add_pd (phaseHi, incrementHi));

            __m256 value;
            if constexpr (shape == Shape::sine || shape == Shape::fourHarmonic)
                value = periodLookup (table, phaseLo, phaseHi);
            else
                value = _mm256_set_m128 (_mm256_cvtpd_ps (shapeValue<shape> (phaseHi, incrementHi)),
                                         _mm256_cvtpd_ps (shapeValue<shape> (phaseLo, incrementLo)));

            // Amplitude modulation adds to the envelope and does not scale it: 0.5 with an input
            // of 0.2 gives 0.7. A negative total inverts the wave.
            const __m256 a = _mm256_add_ps (envelope, amplitudeModulated ? _mm256_load_ps (amplitudeIn + i * width) : zero);
            // The addition stays even when overwriting, because adding +0 turns a product of -0
            // into +0, as adding to a cleared buffer would.
            const __m256 before = overwrite ? zero : _mm256_load_ps (dest + i * width);
            _mm256_store_ps (dest + i * width, _mm256_add_ps (before, _mm256_mul_ps (value, a)));
        }

        // Phase, frequency, envelope and age lived in registers during the loop; without these
        // stores, store() would hand the voices their old state back.
        _mm256_store_pd (s.phase, phaseLo);
        _mm256_store_pd (s.phase + 4, phaseHi);
        _mm256_store_ps (s.frequency, frequency);
        _mm256_store_ps (s.envelope, envelope);
        _mm256_store_ps (s.age, age);
    }

    /** out[j][i] = voiceOut[i * width + j] for j < count, eight samples at a time. */
    LANE_CODE void transposeOut (const float* voiceOut, float* const* out, int count, int m) noexcept
    {
        int i = 0;
        for (; i + width <= m; i += width)
        {
            // Eight rows of one sample each become eight columns of one voice each, inside the
            // registers.
            const float* r = voiceOut + i * width;
            const __m256 r0 = _mm256_load_ps (r), r1 = _mm256_load_ps (r + 8), r2 = _mm256_load_ps (r + 16), r3 = _mm256_load_ps (r + 24);
            const __m256 r4 = _mm256_load_ps (r + 32), r5 = _mm256_load_ps (r + 40), r6 = _mm256_load_ps (r + 48), r7 = _mm256_load_ps (r + 56);
            // The unpacks and shuffles stay inside 128-bit halves, so u0 holds samples 0..3 of
            // lane 0 and, in its upper half, of lane 4, while u4 holds samples 4..7 of the same
            // lanes. The final permutes join the lower halves (0x20) or the upper halves (0x31).
            const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
            const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
            const __m256 t4 = _mm256_unpacklo_ps (r4, r5), t5 = _mm256_unpackhi_ps (r4, r5);
            const __m256 t6 = _mm256_unpacklo_ps (r6, r7), t7 = _mm256_unpackhi_ps (r6, r7);
            const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
            // Lane j of the voices, samples i .. i + 7.
            const __m256 lane[width] = { _mm256_permute2f128_ps (u0, u4, 0x20), _mm256_permute2f128_ps (u1, u5, 0x20),
                                         _mm256_permute2f128_ps (u2, u6, 0x20), _mm256_permute2f128_ps (u3, u7, 0x20),
                                         _mm256_permute2f128_ps (u0, u4, 0x31), _mm256_permute2f128_ps (u1, u5, 0x31),
                                         _mm256_permute2f128_ps (u2, u6, 0x31), _mm256_permute2f128_ps (u3, u7, 0x31) };
            // Lanes from count on are copies of the last voice and are dropped. The unaligned
            // store puts no demand on the caller's arrays.
            for (int j = 0; j < count; ++j)
                _mm256_storeu_ps (out[j] + i, lane[j]);
        }

        // The remainder of a block that is not a multiple of eight: with m = 20 the vector loop
        // covers 16 samples and this one the last four.
        for (; i < m; ++i)
            for (int j = 0; j < count; ++j)
                out[j][i] = voiceOut[i * width + j];
    }

    // Chooses the loop once per operator and block. Triangle, saw and square are calculated from
    // the phase and take no table. The default case can stand for the four-harmonic wave because
    // key() gives 0 to waves outside sine to fourHarmonic.
    template <bool overwrite>
    LANE_CODE void renderWave (int wave, OperatorLanes& s, const WaveTables& tables, const float* vibrato, const float* frequencyIn,
                               const float* amplitudeIn, float* dest, int m, const SynthOperator::Clock& clock) noexcept
    {
        switch (wave)
        {
            case synthwave::sine:     renderOperator<Shape::sine, overwrite> (s, tables.sine.data(), vibrato, frequencyIn, amplitudeIn, dest, m, clock); break;
            case synthwave::triangle: renderOperator<Shape::triangle, overwrite> (s, nullptr, vibrato, frequencyIn, amplitudeIn, dest, m, clock); break;
            case synthwave::saw:      renderOperator<Shape::saw, overwrite> (s, nullptr, vibrato, frequencyIn, amplitudeIn, dest, m, clock); break;
            case synthwave::square:   renderOperator<Shape::square, overwrite> (s, nullptr, vibrato, frequencyIn, amplitudeIn, dest, m, clock); break;
            default:                  renderOperator<Shape::fourHarmonic, overwrite> (s, tables.fourHarmonic.data(), vibrato, frequencyIn, amplitudeIn, dest, m, clock); break;
        }
    }

    LANE_CODE void renderLanes (SynthVoice* const* voices, int count, const WaveTables& tables, const float* vibrato,
                                float* const* out, int m, const SynthOperator::Clock& clock, double delta,
                                Buffers& buffers) noexcept
    {
        // The first voice speaks for the group: operator count, waves, routes and targets are read
        // from it alone, so voices with different keys must not be mixed.
        const SynthVoice& first = *voices[0];
        const int operators = first.operatorCount;

        // Bit t is set when some operator feeds operator t. If operators 1 and 2 both modulate the
        // frequency of operator 0, frequencyFed is 1.
        unsigned frequencyFed = 0, amplitudeFed = 0;
        for (int k = 0; k < operators; ++k)
        {
            if (first.op[k].route == SynthOperator::toFrequency)
                frequencyFed |= 1u << first.op[k].target;
            else if (first.op[k].route == SynthOperator::toAmplitude)
                amplitudeFed |= 1u << first.op[k].target;
        }

        // Every fed input has a first writer that overwrites it; the voice's output needs
        // clearing only when no operator sounds into it.
        bool carried = false;
        for (int k = 0; k < operators; ++k)
            carried = carried || first.op[k].route == SynthOperator::toVoice;
        // Without this, a group with no sounding operator would output what the previous group
        // left in the buffer.
        if (! carried)
            std::fill (buffers.voiceOut, buffers.voiceOut + m * width, 0.0f);

        unsigned written = 0;   // bit 0 the voice's output, 1 + t frequency inputs, 5 + t amplitude inputs
        OperatorLanes s;

        // key() accepts a target only if it is lower than the operator's own index, so counting
        // down completes an input buffer before its reader runs.
        for (int k = operators - 1; k >= 0; --k)
        {
            const SynthOperator& o = first.op[k];
            // An operator routed nowhere still runs, into the discard buffer, because its phase
            // and envelope must advance as on the scalar path.
            float* dest = o.route == SynthOperator::toVoice      ? buffers.voiceOut
                        : o.route == SynthOperator::toFrequency  ? buffers.frequencyIn[o.target]
                        : o.route == SynthOperator::toAmplitude  ? buffers.amplitudeIn[o.target]
                                                                 : buffers.discard;
            // No input buffer (null) where nothing feeds one: the operator adds +0 in its place.
            const float* frequencyIn = (frequencyFed & (1u << k)) != 0 ? buffers.frequencyIn[k] : nullptr;
            const float* amplitudeIn = (amplitudeFed & (1u << k)) != 0 ? buffers.amplitudeIn[k] : nullptr;

            // Frequency targets 0..3 take bits 1..4 and amplitude targets start at bit 5, so this
            // layout has room for four operators; a fifth would make the two ranges overlap.
            const unsigned bit = o.route == SynthOperator::toVoice      ? 1u
                               : o.route == SynthOperator::toFrequency  ? 2u << o.target
                               : o.route == SynthOperator::toAmplitude  ? 32u << o.target
                                                                        : 0u;
            // What nothing reads (the discard) is overwritten every time.
            const bool overwrite = (written & bit) == 0;
            written |= bit;

            // The one lane structure is reused, so loading, running and storing must be finished
            // for one operator before the next is loaded.
            load (s, voices, count, k);

            if (overwrite)
                renderWave<true> (o.wave, s, tables, vibrato, frequencyIn, amplitudeIn, dest, m, clock);
            else
                renderWave<false> (o.wave, s, tables, vibrato, frequencyIn, amplitudeIn, dest, m, clock);

            store (s, voices, count, k);
        }

        transposeOut (buffers.voiceOut, out, count, m);

        // The voices' clocks, one add per sample as the scalar loop does.
        alignas (32) double ages[width];
        for (int j = 0; j < width; ++j)
            ages[j] = voices[j < count ? j : count - 1]->age;

        __m256d ageLo = _mm256_load_pd (ages), ageHi = _mm256_load_pd (ages + 4);
        const __m256d step = _mm256_set1_pd (delta);
        // Repeated addition rounds at each sample, so adding m * delta once could leave different
        // low bits in the voice's age.
        for (int i = 0; i < m; ++i)
        {
            ageLo = _mm256_add_pd (ageLo, step);
            ageHi = _mm256_add_pd (ageHi, step);
        }
        _mm256_store_pd (ages, ageLo);
        _mm256_store_pd (ages + 4, ageHi);

        for (int j = 0; j < count; ++j)
            voices[j]->age = ages[j];
    }

    // Multiply and add stay separate so that the result is rounded twice, like the scalar tail
    // below, which handles the last m % 8 samples.
    LANE_CODE void accumulateLanes (float* sum, const float* out, const float* gain, int m) noexcept
    {
        int i = 0;
        for (; i + width <= m; i += width)
            _mm256_storeu_ps (sum + i, _mm256_add_ps (_mm256_loadu_ps (sum + i),
                                                      _mm256_mul_ps (_mm256_loadu_ps (out + i), _mm256_loadu_ps (gain + i))));
        for (; i < m; ++i)
            sum[i] += out[i] * gain[i];
    }
}

#endif

bool available() noexcept
{
#if VELTRANE_SYNTH_LANES
    // The first call makes the check and later calls read the stored answer. C++ guards this
    // initialization when threads arrive together.
    static const bool avx2 = cpuHasAvx2();
    return avx2;
#else
    return false;
#endif
}

// Packs the count into the low three bits and gives each operator seven bits above them: three for
// the wave, two for the route and two for the target. Operator 0 starts at bit 3 and operator 1 at
// bit 10. A fitting voice cannot get key 0, because its count is at least 1.
std::uint32_t key (const SynthVoice& voice) noexcept
{
    const int count = voice.operatorCount;
    if (count < 1 || count > SynthProgram::maxOperators)
        return 0;

    std::uint32_t k = (std::uint32_t) count;

    for (int i = 0; i < count; ++i)
    {
        const SynthOperator& o = voice.op[i];
        if (o.wave < synthwave::sine || o.wave > synthwave::fourHarmonic)
            return 0;

        // Stays 0 for operators that feed no other, so a leftover target value cannot separate
        // voices that render alike.
        std::uint32_t target = 0;
        if (o.route == SynthOperator::toFrequency || o.route == SynthOperator::toAmplitude)
        {
            // Refuses feedback to itself or to a higher operator, which the downward loop in
            // renderLanes could not serve. Operator 0 therefore cannot be a modulator.
            if (o.target < 0 || o.target >= i)
                return 0;
            target = (std::uint32_t) o.target;
        }
        else if (o.route != SynthOperator::toVoice && o.route != SynthOperator::nowhere)
        {
            return 0;
        }

        k |= ((std::uint32_t) o.wave | (std::uint32_t) o.route << 3 | target << 5) << (3 + 7 * i);
    }

    return k;
}

// The modulation inputs are left unset: a fed input is overwritten by its first writer in each
// block, and an unfed one is passed on as a null pointer.
Buffers::Buffers() noexcept
{
    std::fill (discard, discard + span * width, 0.0f);
    std::fill (voiceOut, voiceOut + span * width, 0.0f);
}

void render (SynthVoice* const* voices, int count, const WaveTables& tables, const float* vibrato,
             float* const* out, int m, const SynthOperator::Clock& clock, double delta, Buffers& buffers) noexcept
{
#if VELTRANE_SYNTH_LANES
    // A call outside these limits returns without touching out or the voices, so the caller cannot
    // count on cleared output. The limit on m matches the length of the buffers.
    if (available() && count > 0 && count <= width && m > 0 && m <= span)
        renderLanes (voices, count, tables, vibrato, out, m, clock, delta, buffers);
#else
    (void) voices; (void) count; (void) tables; (void) vibrato; (void) out; (void) m; (void) clock; (void) delta; (void) buffers;
#endif
}

void accumulate (float* sum, const float* out, const float* gain, int m) noexcept
{
#if VELTRANE_SYNTH_LANES
    // Both paths give the same bits, so callers need not know which one ran. Unlike render(), this
    // function also does its work without AVX2.
    if (available())
    {
        accumulateLanes (sum, out, gain, m);
        return;
    }
#endif
    for (int i = 0; i < m; ++i)
        sum[i] += out[i] * gain[i];
}

} // namespace skerrows::synthlanes
