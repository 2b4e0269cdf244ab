/*
 * Measures a finished stereo recording and stores it as a 16-bit WAV file. One pass over the
 * samples gathers peak, level, offset, clipping counts and silence; a second transforms the mid
 * signal in frames to find the share of high and low frequencies; a third times how long the sound
 * rings on after a given frame. The length of the left channel bounds the loops, so the right one
 * must be at least as long.
 */
#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>

namespace listen
{

namespace
{
// Forward transform in place, without scaling. The size must be a power of two, since both the
// reordering and the doubling of len rely on halving it evenly.
void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // Puts the input into bit-reversed order, with j counting in reversed binary beside i: for
    // size 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being
    // swapped back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    // Merges neighbouring transforms of half the length until one covers the whole array; w steps
    // round the unit circle by one factor per k.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double ang = -2.0 * M_PI / (double) len;
        const std::complex<double> wl (std::cos (ang), std::sin (ang));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}
} // namespace

// Averages the power of both channels over from up to, but not including, to. The range is clipped
// to the recording, and an empty one gives 0.
double rmsOf (const std::vector<float>& l, const std::vector<float>& r, long from, long to)
{
    from = std::max (0L, from);
    to = std::min ((long) l.size(), to);
    if (to <= from)
        return 0.0;
    double e = 0.0;
    for (long i = from; i < to; ++i)
        e += 0.5 * ((double) l[(size_t) i] * l[(size_t) i] + (double) r[(size_t) i] * r[(size_t) i]);
    return std::sqrt (e / (double) (to - from));
}

Figures measure (const std::vector<float>& l, const std::vector<float>& r, double rate, long tailStart)
{
    Figures f;
    const size_t n = l.size();
    double e = 0.0, sl = 0.0, sr = 0.0;
    long quiet = 0, longest = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double a = std::abs (l[i]), b = std::abs (r[i]);
        f.peak = std::max ({ f.peak, a, b });
        e += 0.5 * (a * a + b * b);
        sl += l[i];
        sr += r[i];
        // Counts frames, not samples: a frame with both channels this high adds one.
        if (a >= 0.9799 || b >= 0.9799)
            ++f.atClamp;
        if (a > 0.8901 || b > 0.8901)
            ++f.overLimit;
        // Both channels must be below 1.0e-4, which is -80 dBFS, for the silent run to grow; one
        // louder sample resets it.
        quiet = (a < 1.0e-4 && b < 1.0e-4) ? quiet + 1 : 0;
        longest = std::max (longest, quiet);
    }
    if (n > 0)
    {
        f.rms = std::sqrt (e / (double) n);
        f.dcLeft = sl / (double) n;
        f.dcRight = sr / (double) n;
    }
    f.longestSilence = (double) longest / rate;

    // Spectral balance: Hann-windowed 8192-point frames, hop 8192, mid channel.
    const size_t frame = 8192;
    double total = 0.0, high = 0.0, low = 0.0;
    std::vector<std::complex<double>> buf (frame);
    // Only whole frames are used. A recording shorter than 8192 frames leaves total at 0, and the
    // two shares keep their initial values.
    for (size_t start = 0; start + frame <= n; start += frame)
    {
        for (size_t i = 0; i < frame; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) frame);
            buf[i] = 0.5 * (l[start + i] + r[start + i]) * w;
        }
        fft (buf);
        // Leaves out bin 0, the constant offset. At 48000 Hz a bin is about 5.86 Hz wide, so bins
        // 1 to 34 count as below 200 Hz and bins from 1707 up as 10 kHz or more.
        for (size_t k = 1; k < frame / 2; ++k)
        {
            const double p = std::norm (buf[k]);
            const double hz = (double) k * rate / (double) frame;
            total += p;
            if (hz >= 10000.0)
                high += p;
            if (hz < 200.0)
                low += p;
        }
    }
    if (total > 0.0)
    {
        f.above10k = high / total;
        f.below200 = low / total;
    }

    // Tail: last 50 ms window whose RMS is above -60 dBFS, after tailStart.
    if (tailStart >= 0 && tailStart < (long) n)
    {
        const long win = (long) (0.05 * rate);
        long last = tailStart;
        // Runs to the end instead of stopping at the first quiet window, so a late burst lengthens
        // the tail. At 48000 Hz a window has 2400 frames; if the fifth is the last loud one, the
        // tail is 12000 frames or 0.25 s.
        for (long s = tailStart; s + win <= (long) n; s += win)
            if (rmsOf (l, r, s, s + win) > 1.0e-3)
                last = s + win;
        f.tailToMinus60 = (double) (last - tailStart) / rate;
    }
    return f;
}

bool writeStereoWav (const std::string& path, const std::vector<float>& l, const std::vector<float>& r, int rate)
{
    std::FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::uint32_t frames = (std::uint32_t) l.size();
    const std::uint32_t dataBytes = frames * 4u;
    auto u32 = [&] (std::uint32_t v) { std::fwrite (&v, 4, 1, file); };
    auto u16 = [&] (std::uint16_t v) { std::fwrite (&v, 2, 1, file); };
    std::fwrite ("RIFF", 1, 4, file);
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus the
    // samples.
    u32 (36 + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, file);
    // Format chunk: 16 bytes long, plain PCM, 2 channels, frame rate, bytes per second, 4 bytes
    // per frame, 16 bits per sample.
    u32 (16); u16 (1); u16 (2); u32 ((std::uint32_t) rate); u32 ((std::uint32_t) rate * 4u); u16 (4); u16 (16);
    std::fwrite ("data", 1, 4, file);
    u32 (dataBytes);
    std::vector<std::int16_t> pcm (2 * (size_t) frames);
    for (size_t i = 0; i < frames; ++i)
    {
        // Clamping first keeps loud samples from wrapping round in 16 bits: 1.2 is stored as
        // 32767.
        pcm[2 * i] = (std::int16_t) std::lround (std::clamp ((double) l[i], -1.0, 1.0) * 32767.0);
        pcm[2 * i + 1] = (std::int16_t) std::lround (std::clamp ((double) r[i], -1.0, 1.0) * 32767.0);
    }
    std::fwrite (pcm.data(), 2, pcm.size(), file);
    return std::fclose (file) == 0;
}

} // namespace listen
