/*
 * Runs a mono-in, stereo-out reverb on a four-lane ReverbBank, which prepare() must set up before
 * run().
 */
#include "engine/Reverb.h"

namespace skerrows::fx
{

void Reverb::prepare (float rate, float decay, float damping, unsigned seed)
{
    const ReverbBank::Settings network { decay, damping, seed };
    // Every lane gets the same network and input, so run() takes lane 0 alone.
    const ReverbBank::Settings settings[ReverbBank::numLanes] { network, network, network, network };
    bank.prepare (rate, settings);
}

void Reverb::run (float in, float& left, float& right) noexcept
{
    float l[ReverbBank::numLanes], r[ReverbBank::numLanes];
    bank.readOutputs (l, r);
    bank.writeInputs ({ in, in, in, in });
    left = l[0];
    right = r[0];
}

} // namespace skerrows::fx
