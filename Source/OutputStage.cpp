#include "OutputStage.h"

#include <algorithm>
#include <cmath>

void OutputStage::prepare (double sampleRate) noexcept
{
    driveCoef = (float) (1.0 - std::exp (-1.0 / (0.005 * sampleRate)));
    gainCoef = (float) (1.0 - std::exp (-1.0 / (0.02 * sampleRate)));
    drive = 0.0f;
    gainPrimed = false;
    dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0.0f;
}

void OutputStage::process (float* left, float* right, int n, float levelDb) noexcept
{
    if (n < 1)
        return;

    if (! std::isfinite (levelDb))
        levelDb = 0.0f;

    const float t = std::pow (10.0f, 0.05f * levelDb);
    const float d = std::clamp (levelDb / 6.0f, 0.0f, 1.0f);

    // The first block after prepare() starts at the target gain without a ramp.
    if (levelDb != lastLevelDb || ! gainPrimed)
    {
        lastLevelDb = levelDb;
        gainTarget = t;
        if (! gainPrimed)
        {
            gain = t;
            gainPrimed = true;
        }
    }

    for (int i = 0; i < n; ++i)
    {
        gain += (gainTarget - gain) * gainCoef;
        drive += (d - drive) * driveCoef;

        float x[2] = { gain * left[i], gain * right[i] };

        if (drive > 0.0005f)
        {
            // Biased tanh, shifted so silence stays at zero and scaled to unity slope there.
            const float b = 0.3f * drive;
            const float tb = std::tanh (b);
            const float norm = 1.0f / (1.0f - tb * tb);
            const float mix = std::min (4.0f * drive, 1.0f);
            for (auto& v : x)
                v += mix * ((std::tanh (v + b) - tb) * norm - v);
        }

        for (int c = 0; c < 2; ++c)
        {
            float y = x[c] - dcIn[c] + 0.9995f * dcOut[c];
            dcIn[c] = x[c];
            dcOut[c] = y;

            // A non-finite value must not stay in the filter, or the output stays silent.
            if (! std::isfinite (y))
            {
                dcIn[c] = dcOut[c] = 0.0f;
                y = 0.0f;
            }

            x[c] = std::clamp (y, -1.0f, 1.0f);
        }

        left[i] = x[0];
        right[i] = x[1];
    }
}
