#pragma once

#include "engine/fx/ReverbBank.h"

namespace skerrows::fx
{

/** One reverb network: the eight-line feedback delay network with its four all-pass
    diffusers (see ReverbBank, which runs four of them side by side; the effects chain uses
    the bank). prepare() allocates; run() is for the audio thread. */
class Reverb
{
public:
    /** Sizes the lines for the rate and sets the feedback so that the network falls 60 dB
        in `decay` seconds; `damping` 0..1 opens the loop low-pass from 2.2 to 11.2 kHz;
        `seed` spreads the line lengths of instances that would otherwise match. */
    void prepare (float rate, float decay, float damping, unsigned seed);

    /** Silences every line and state without allocating. */
    void reset() noexcept { bank.reset(); }

    /** One mono sample in, one stereo pair out. */
    void run (float in, float& left, float& right) noexcept;

private:
    // Every lane holds the same network; lane 0 is the one heard.
    ReverbBank bank;
};

} // namespace skerrows::fx
