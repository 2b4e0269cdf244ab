#pragma once

#include <cstdint>
#include <vector>

#include "engine/dsp/DspMath.h"

namespace skerrows::fx
{

/** Four reverb networks run side by side, one per SIMD lane. Each network is a feedback
    delay network of eight damped, slowly modulated lines mixed by a Householder matrix,
    behind four series all-pass diffusers.

    A network's output at a sample depends only on inputs at least one line length old, so
    a run of samples is split in two calls: readOutputs() first, then writeInputs() with the
    inputs of the same samples. Together they are exactly that many steps of each network.

    Reads are fractional: a delay of d samples is read between the samples floor (d) and
    floor (d) + 1 behind the write position. Every delay stays inside its line by
    construction (the modulation is +-6 samples; a line holds its length + 64).

    prepare() allocates; everything else is for the audio thread and never allocates. */
class ReverbBank
{
public:
    static constexpr int numLanes = 4;
    static constexpr int numLines = 8;
    static constexpr int numAllPasses = 4;
    static constexpr float modDepth = 6.0f; // samples of swing in the line lengths

    struct Settings
    {
        float decay = 1.0f;   // s to fall 60 dB
        float damping = 0.5f; // 0..1 opens the loop low-pass from 2.2 to 11.2 kHz
        unsigned seed = 0;    // spreads the line lengths of networks that would otherwise match
    };

    void prepare (float rate, const Settings (&settings)[numLanes]);

    /** Silences every line and state without allocating. */
    void reset() noexcept;

    /** The most samples one readOutputs() / writeInputs() pair may cover: a block must be
        shorter than the shortest read delay, so that no read in it needs a write of it. */
    int blockLimit() const noexcept { return maxBlockLength; }

    /** The first half of n samples (1 <= n <= blockLimit()): advances the modulation,
        reads the lines and returns each network's stereo output, left[i][lane]. */
    void readOutputs (int n, float (*left)[numLanes], float (*right)[numLanes]) noexcept;

    /** The second half of the same n samples: diffuses each network's input, in[i][lane],
        and writes the lines. */
    void writeInputs (int n, const float (*in)[numLanes]) noexcept;

    /** The longest block at any rate. */
    static constexpr int maxBlock = 64;

    /** Whether the runs take the AVX2 path (eight samples of a ring per load or store, two
        lines per register for the damping); true after prepare() when the CPU has AVX2. Both
        paths give the same bits. */
    bool widePath() const noexcept { return wide; }

    /** Test seam: false keeps the scalar path; true takes the AVX2 path only where the CPU has
        it. Not while a run is in progress. */
    void allowWidePath (bool allow) noexcept;

private:
    /** Advances the modulation one sample; the swing of the line lengths, in samples. */
    float nextSwing() noexcept
    {
        phase += phaseStep;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return modDepth * sineTurns (phase);
    }

    /** The all-passes for one sample at a write position. */
    Float4 diffuse (Float4 x, std::uint32_t position) noexcept;
    void readOutputsWide (int n, float (*left)[numLanes], float (*right)[numLanes]) noexcept;
    void writeLinesWide (int n) noexcept;
    /** Runs the all-passes two samples at a time into `diffused`; returns how many of the n
        samples it ran (all but an odd last one). */
    int diffusePairs (int n, const float (*in)[numLanes]) noexcept;

    // A ring per line and lane, its length a power of two, so an index is masked off the
    // free-running write count. A block of one lane's reads or writes is one run of samples.
    struct Ring
    {
        float* data = nullptr;
        std::uint32_t mask = 0;
    };

    // An all-pass ring interleaves the lanes: sample i of lane l is at data[4 i + l] (the
    // all-pass lengths do not depend on the network).
    std::vector<float> storage;
    Ring lines[numLines][numLanes];
    UInt4 lineMask[numLines] {};  // lines[k][l].mask by lane
    Ring allPasses[numAllPasses];
    std::uint32_t writeCount = 0;

    Float4 lengths[numLines] {};
    Float4 feedback[numLines] {};
    Float4 damp[numLines] {};
    Float4 dampCoef {};
    std::int32_t allPassWhole[numAllPasses] {};
    float allPassFrac[numAllPasses] {};
    float phase = 0.0f;
    float phaseStep = 0.0f;

    int maxBlockLength = 1;
    bool wide = false;
    bool pairedAllPasses = false;

    // Carried from readOutputs() to writeInputs() of the same samples.
    Float4 taps[maxBlock][numLines] {};
    Float4 tapMean[maxBlock] {};
    Float4 diffused[maxBlock] {};
};

} // namespace skerrows::fx
