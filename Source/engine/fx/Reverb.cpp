/*
 * Adapts the four-lane bank to one mono-in, stereo-out reverb by stepping it in blocks of a single
 * sample.
 */
#include "engine/fx/Reverb.h"

namespace skerrows::fx
{

void Reverb::prepare (float rate, float decay, float damping, unsigned seed)
{
    const ReverbBank::Settings network { decay, damping, seed };
    const ReverbBank::Settings settings[ReverbBank::numLanes] { network, network, network, network };
    bank.prepare (rate, settings);
}

void Reverb::run (float in, float& left, float& right) noexcept
{
    float l[1][ReverbBank::numLanes], r[1][ReverbBank::numLanes];
    const float x[1][ReverbBank::numLanes] { { in, in, in, in } };
    // The read must come first: writeInputs feeds back the taps and mean it stores, then advances
    // the write position.
    bank.readOutputs (1, l, r);
    bank.writeInputs (1, x);
    left = l[0][0];
    right = r[0][0];
}

} // namespace skerrows::fx
