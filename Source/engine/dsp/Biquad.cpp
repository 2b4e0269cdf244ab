/*
 * Designs the filter: set() turns a type, frequency, Q and rate into the five coefficients that
 * process() reads, working in double and narrowing to float at the end.
 */
#include "engine/dsp/Biquad.h"
#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

void Biquad::set (Type type, double frequency, double q, double rate) noexcept
{
    // A frequency at or below zero (or NaN) has no design; keep the section finite instead.
    const double f = std::min (frequency > 1.0 ? frequency : 1.0, 0.45 * rate);
    // Radians per sample. The 0.45 limit keeps this at 0.9 pi or less, short of pi, where the sine
    // and so alpha would vanish.
    const double w0 = twoPi * f / rate;
    const double cosW = std::cos (w0);
    // A higher q gives a smaller alpha and a sharper resonance; the floor prevents division by
    // zero.
    const double alpha = std::sin (w0) / (2.0 * std::max (q, 1.0e-3));
    const double a0 = 1.0 + alpha;

    double nb0 = 0.0, nb1 = 0.0, nb2 = 0.0;

    switch (type)
    {
        case Type::lowPass:
            nb0 = (1.0 - cosW) * 0.5;
            nb1 = 1.0 - cosW;
            nb2 = nb0;
            break;
        case Type::highPass:
            nb0 = (1.0 + cosW) * 0.5;
            nb1 = -(1.0 + cosW);
            nb2 = nb0;
            break;
        case Type::bandPass:
            nb0 = alpha;
            nb1 = 0.0;
            nb2 = -alpha;
            break;
    }

    b0 = (float) (nb0 / a0);
    b1 = (float) (nb1 / a0);
    b2 = (float) (nb2 / a0);
    a1 = (float) (-2.0 * cosW / a0);
    a2 = (float) ((1.0 - alpha) / a0);
}

} // namespace skerrows
