/*
 * Sets up a voice's operators from a program row and mixes their output into a bus. start() goes
 * up through the operators, because a modulator's frequency and depth come from its lower target;
 * renderOperators() goes down, because a target needs its modulators' output. render() splits a
 * span into blocks that fit the scratch buffers, asks soundingSamples() how much of each still
 * sounds, then renders and mixes that much.
 */
#include "engine/synth/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

// Every field of the voice is overwritten, so it may be started from any earlier state.
void SynthVoice::start (const SynthProgram& program, int note, float gain, int routing, std::int32_t voiceId, double rate) noexcept
{
    active = 1;
    released = 0;
    followsVibrato = routing == pad ? 1 : 0;
    age = 0.0;
    timeSinceRelease = 0.0f;
    id = voiceId;
    // A count of 0 becomes 1 and a count of 9 becomes 4, which keeps every operator index inside
    // the arrays.
    operatorCount = program.count < 1 ? 1 : (program.count > SynthProgram::maxOperators ? SynthProgram::maxOperators : program.count);
    routingClass = routing;
    // After 3.5 time constants about 3% of the level is left. Only operator 0 counts: a release of
    // 0.2 s ends the voice after 0.7 s, even if another carrier fades more slowly.
    lifetimeAfterRelease = 3.5f * program.op[0].release;

    // Note 69 gives 440 Hz and note 81 gives 880 Hz.
    const float f0 = (float) (440.0 * std::pow (2.0, (double) (note - 69) / 12.0));
    // The gain is first rounded to a whole velocity step and then squared: 0.5 gives 64 and a
    // scale of 0.25, while 1 gives 127 and about 0.984.
    const float velocityByte = (float) std::round (127.0 * (double) gain);
    const float carrierScale = velocityByte * velocityByte / 16384.0f;

    float frequencies[SynthProgram::maxOperators] = {};

    for (int k = 0; k < SynthProgram::maxOperators; ++k)
    {
        auto& o = op[k];
        o = SynthOperator {};

        if (k >= operatorCount)
            continue;

        const auto& p = program.op[k];
        float base = f0;
        float scale = carrierScale;

        o.wave = p.wave;

        if (p.source <= 0)
        {
            o.route = SynthOperator::toVoice;
            o.target = -1;
        }
        else
        {
            // Source 3 modulates the frequency of operator 2, source 12 the amplitude of operator
            // 1.
            const int t = p.source >= 11 ? p.source - 11 : p.source - 1;

            // Such a target has no frequency yet and would already have rendered by the time this
            // operator runs. A scale of 0 gives this operator a peak of 0.
            if (t >= k)
            {
                // Modulators only feed lower operators, which run after them.
                o.route = SynthOperator::nowhere;
                o.target = -1;
                scale = 0.0f;
            }
            else
            {
                o.target = t;
                // The ratio of a modulator applies to its target's frequency, not to the note, so
                // stacked modulators multiply their ratios.
                base = frequencies[t];

                if (p.source >= 11)
                {
                    o.route = SynthOperator::toAmplitude;
                    // Amplitude depth is the plain level, independent of velocity and of the
                    // target's frequency.
                    scale = 1.0f;
                }
                else
                {
                    o.route = SynthOperator::toFrequency;
                    // Depth must be in the unit the target's oscillator adds: Hz for waves up to
                    // fourHarmonic, table entries for the others. On a 440 Hz target, level 2
                    // gives a peak of 880 in the first case and 2 in the second.
                    scale = op[t].wave <= synthwave::fourHarmonic ? frequencies[t] : frequencies[t] / 440.0f;
                }
            }
        }

        const float fk = base * p.ratio + p.offset;
        frequencies[k] = fk;
        o.frequency = fk;
        o.glideTarget = fk * p.glideRatio;
        o.glideCoefficient = p.glideRatio == 1.0f ? 0.0f : SynthOperator::coefficientFor (p.glideTime, rate);

        // With tracking -1, note 72 halves the peak and note 48 doubles it.
        const float keyScale = p.keyTracking != 0.0f
                                 ? (float) std::pow (2.0, (double) p.keyTracking * (double) (note - 60) / 12.0)
                                 : 1.0f;
        o.peak = scale * p.level * keyScale;
        o.sustain = o.peak * p.sustain;
        o.attack = p.attack;
        o.holdEnd = p.attack + p.hold;
        o.decayCoefficient = SynthOperator::coefficientFor (p.decay, rate);
        o.releaseCoefficient = SynthOperator::coefficientFor (p.release, rate);
        // Without an attack or a hold the envelope decays from its very first sample, so it has to
        // start at the peak; from 0 it would creep up to the sustain level instead.
        o.envelope = p.attack > 0.0f ? 0.0f : o.peak;
    }
}

SynthVoice::Scratch::Scratch() noexcept
{
    // The modulation inputs are left unset here, since renderOperators() clears those it is going
    // to read.
    for (int i = 0; i < size; ++i)
    {
        ones[i] = 1.0f;
        zeros[i] = voiceOut[i] = discard[i] = 0.0f;
    }
}

int SynthVoice::soundingSamples (int m, float step) noexcept
{
    // A released voice ends on the sample whose release clock passes its lifetime.
    if (released != 0)
    {
        // The sample that passes the lifetime still sounds: with step 0.25 and lifetime 0.5 the
        // clock reads 0.25, 0.5, 0.75 and the result is 3. Adding step by step makes the end
        // independent of how the span is split.
        for (int i = 0; i < m; ++i)
        {
            timeSinceRelease += step;

            if (timeSinceRelease > lifetimeAfterRelease)
            {
                active = 0;
                return i + 1;
            }
        }
    }

    return m;
}

void SynthVoice::renderOperators (const WaveTables& tables, const float* vibrato, float* out, int m,
                                  const SynthOperator::Clock& clock, Scratch& scratch) noexcept
{
    const int count = operatorCount;

    // Only inputs that some modulator feeds need clearing; the others read zeros.
    unsigned frequencyFed = 0, amplitudeFed = 0;
    // One bit per target: modulators of operators 0 and 2 give binary 101. The route test keeps a
    // target of -1 out of the shift.
    for (int k = 0; k < count; ++k)
    {
        if (op[k].route == SynthOperator::toFrequency)
            frequencyFed |= 1u << op[k].target;
        else if (op[k].route == SynthOperator::toAmplitude)
            amplitudeFed |= 1u << op[k].target;
    }

    for (int k = 0; k < count; ++k)
    {
        if ((frequencyFed & (1u << k)) != 0)
            std::fill (scratch.frequencyIn[k], scratch.frequencyIn[k] + m, 0.0f);
        if ((amplitudeFed & (1u << k)) != 0)
            std::fill (scratch.amplitudeIn[k], scratch.amplitudeIn[k] + m, 0.0f);
    }
    std::fill (out, out + m, 0.0f);

    // Modulators sit above their targets, so running from the last operator down gives
    // every operator its complete inputs.
    for (int k = count - 1; k >= 0; --k)
    {
        auto& o = op[k];
        float* dest = o.route == SynthOperator::toVoice      ? out
                    : o.route == SynthOperator::toFrequency  ? scratch.frequencyIn[o.target]
                    : o.route == SynthOperator::toAmplitude  ? scratch.amplitudeIn[o.target]
                                                             : scratch.discard;
        const float* frequencyIn = (frequencyFed & (1u << k)) != 0 ? scratch.frequencyIn[k] : scratch.zeros;
        const float* amplitudeIn = (amplitudeFed & (1u << k)) != 0 ? scratch.amplitudeIn[k] : scratch.zeros;
        o.render (tables, released != 0, vibrato, frequencyIn, amplitudeIn, dest, m, clock);
    }
}

void SynthVoice::render (const WaveTables& tables, const float* vibrato, const float* gain, float* sum, int n,
                         const SynthOperator::Clock& clock, double delta, Scratch& scratch) noexcept
{
    // The voice may go inactive inside soundingSamples(), yet the samples it returned are still
    // rendered and mixed before the loop ends. A span of 600 runs as 256, 256 and 88.
    for (int done = 0; done < n && active != 0;)
    {
        const int m = soundingSamples (n - done < Scratch::size ? n - done : Scratch::size, clock.delta);

        renderOperators (tables, followsVibrato != 0 ? vibrato + done : scratch.ones, scratch.voiceOut, m, clock, scratch);

        const float* g = gain + done;
        float* s = sum + done;
        for (int i = 0; i < m; ++i)
        {
            s[i] += scratch.voiceOut[i] * g[i];
            age += delta;
        }

        done += m;
    }
}

} // namespace skerrows
