/*
 * Starts and renders one synthesizer voice built from a small stack of operators. start() turns a
 * program row, note and gain into frequencies, envelope levels and routes, working upward from
 * operator 0 because a modulator's pitch and depth derive from its target. render() runs the
 * operators downward, so a modulator has left its output in the target's input before the target
 * runs. start() must come before render(), and release() starts the clock that ends the voice.
 */
#include "engine/SynthVoice.h"

#include <cmath>

namespace skerrows
{

void SynthVoice::start (const SynthProgram& program, int note, float gain, int routing, std::int32_t voiceId, double rate) noexcept
{
    active = 1;
    released = 0;
    followsVibrato = routing == pad ? 1 : 0;
    age = 0.0;
    timeSinceRelease = 0.0f;
    id = voiceId;
    operatorCount = program.count < 1 ? 1 : (program.count > SynthProgram::maxOperators ? SynthProgram::maxOperators : program.count);
    routingClass = routing;
    // 3.5 time constants of operator 0's release leave its envelope at about 3 percent of where it
    // was released.
    lifetimeAfterRelease = 3.5f * program.op[0].release;

    const float f0 = (float) (440.0 * std::pow (2.0, (double) (note - 69) / 12.0));
    const float velocityByte = (float) std::round (127.0 * (double) gain);
    // The level follows the square of velocity: gain 0.5 rounds to 64 and gives 4096 / 16384 =
    // 0.25.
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
            // Sources 1 to 10 modulate frequency and 11 up modulate amplitude: 2 and 12 both
            // target operator 1.
            const int t = p.source >= 11 ? p.source - 11 : p.source - 1;

            // For such a target frequencies[t] is not computed yet.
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
                base = frequencies[t];

                if (p.source >= 11)
                {
                    o.route = SynthOperator::toAmplitude;
                    scale = 1.0f;
                }
                else
                {
                    o.route = SynthOperator::toFrequency;
                    // For the long-table waves run() adds this input to frequency / 440, so the
                    // depth is in that unit: 880 Hz gives 2.
                    scale = op[t].wave <= synthwave::fourHarmonic ? frequencies[t] : frequencies[t] / 440.0f;
                }
            }
        }

        const float fk = base * p.ratio + p.offset;
        frequencies[k] = fk;
        o.frequency = fk;
        o.glideTarget = fk * p.glideRatio;
        o.glideCoefficient = p.glideRatio == 1.0f ? 0.0f : SynthOperator::coefficientFor (p.glideTime, rate);

        // Tracking of -1 halves the level per octave above note 60, so note 72 gets 0.5.
        const float keyScale = p.keyTracking != 0.0f
                                 ? (float) std::pow (2.0, (double) p.keyTracking * (double) (note - 60) / 12.0)
                                 : 1.0f;
        o.peak = scale * p.level * keyScale;
        o.sustain = o.peak * p.sustain;
        o.attack = p.attack;
        o.holdEnd = p.attack + p.hold;
        o.decayCoefficient = SynthOperator::coefficientFor (p.decay, rate);
        o.releaseCoefficient = SynthOperator::coefficientFor (p.release, rate);
        // Without attack or hold run() decays at once, and from 0 it would rise to sustain instead
        // of falling from the peak.
        o.envelope = p.attack > 0.0f ? 0.0f : o.peak;
    }
}

void SynthVoice::render (const WaveTables& tables, const float* vibrato, const float* gain, float* sum, int n,
                         const SynthOperator::Clock& clock, double delta) noexcept
{
    const bool follows = followsVibrato != 0;
    const int count = operatorCount;

    for (int i = 0; i < n; ++i)
    {
        const float w = follows ? vibrato[i] : 1.0f;
        const bool isReleased = released != 0;
        float voiceSum = 0.0f;

        for (int k = count - 1; k >= 0; --k)
        {
            auto& o = op[k];
            const float out = o.run (tables, isReleased, w, clock);

            switch (o.route)
            {
                case SynthOperator::toVoice:     voiceSum += out; break;
                case SynthOperator::toFrequency: op[o.target].frequencyInput += out; break;
                case SynthOperator::toAmplitude: op[o.target].amplitudeInput += out; break;
                default: break;
            }
        }

        sum[i] += voiceSum * gain[i];
        age += delta;

        if (isReleased)
        {
            timeSinceRelease += clock.delta;

            // The crossing sample is already mixed; the rest of sum stays as it was.
            if (timeSinceRelease > lifetimeAfterRelease)
            {
                active = 0;
                return;
            }
        }
    }
}

} // namespace skerrows
