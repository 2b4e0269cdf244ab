#pragma once

#include <string>
#include <vector>

namespace listen
{

/** Figures of one stereo render. Levels are linear; times in seconds. */
struct Figures
{
    double peak = 0.0, rms = 0.0, dcLeft = 0.0, dcRight = 0.0;
    double longestSilence = 0.0;   // both channels below -80 dBFS
    long atClamp = 0;              // samples at the +-0.98 output clamp
    long overLimit = 0;            // samples above the limiter's 0.89 target
    double above10k = 0.0;         // fraction of the energy above 10 kHz
    double below200 = 0.0;         // fraction of the energy below 200 Hz
    double tailToMinus60 = -1.0;   // from `tailStart` until the level stays below -60 dBFS
};

Figures measure (const std::vector<float>& left, const std::vector<float>& right, double rate,
                 long tailStart);

/** RMS of both channels over [from, to). */
double rmsOf (const std::vector<float>& left, const std::vector<float>& right, long from, long to);

bool writeStereoWav (const std::string& path, const std::vector<float>& left,
                     const std::vector<float>& right, int rate);

} // namespace listen
