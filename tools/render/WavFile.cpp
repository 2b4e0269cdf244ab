/*
 * Builds a complete mono WAV file in memory, header first and samples after, then writes it with
 * one call. The put helpers append little-endian bytes to the same vector, so the order of the
 * calls is the file layout. All chunk sizes are computed beforehand from the sample count and have
 * to agree with what is appended later.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace veltranetools
{

namespace
{
    void put16 (std::vector<unsigned char>& out, std::uint32_t v)
    {
        out.push_back ((unsigned char) (v & 0xFF));
        out.push_back ((unsigned char) ((v >> 8) & 0xFF));
    }

    void put32 (std::vector<unsigned char>& out, std::uint32_t v)
    {
        put16 (out, v & 0xFFFF);
        put16 (out, v >> 16);
    }

    // Copies exactly four characters, without the terminating zero, so the tag must have at least
    // four.
    void putTag (std::vector<unsigned char>& out, const char* tag)
    {
        out.insert (out.end(), tag, tag + 4);
    }
}

bool writeWav (const std::string& path, const std::vector<float>& samples, int sampleRate, bool floatSamples)
{
    const std::uint32_t frames = (std::uint32_t) samples.size();
    const std::uint32_t bytesPerSample = floatSamples ? 4 : 2;
    const std::uint32_t dataBytes = frames * bytesPerSample;
    // The float form carries a two-byte extension size of 0, hence 18, and a fact chunk of 8
    // header bytes plus 4 for the frame count.
    const std::uint32_t formatBytes = floatSamples ? 18 : 16;
    const std::uint32_t factBytes = floatSamples ? 12 : 0;

    std::vector<unsigned char> out;
    out.reserve (64 + dataBytes);

    putTag (out, "RIFF");
    // Counts what follows this field, so the file size less 8. For 100 PCM samples: 4 + 24 + 0 +
    // 208 = 236 in a file of 244 bytes.
    put32 (out, 4 + (8 + formatBytes) + factBytes + (8 + dataBytes));
    putTag (out, "WAVE");

    putTag (out, "fmt ");
    put32 (out, formatBytes);
    put16 (out, floatSamples ? 3 : 1);    // IEEE float or PCM
    put16 (out, 1);                       // mono
    put32 (out, (std::uint32_t) sampleRate);
    put32 (out, (std::uint32_t) sampleRate * bytesPerSample);
    put16 (out, bytesPerSample);
    put16 (out, bytesPerSample * 8);
    if (floatSamples)
    {
        put16 (out, 0);
        putTag (out, "fact");
        put32 (out, 4);
        put32 (out, frames);
    }

    putTag (out, "data");
    put32 (out, dataBytes);

    for (float s : samples)
    {
        if (floatSamples)
        {
            std::uint32_t bits = 0;
            static_assert (sizeof (bits) == sizeof (s), "32-bit float");
            std::memcpy (&bits, &s, sizeof (bits));
            put32 (out, bits);
        }
        else
        {
            // NaN would pass through clamp and has no valid integer value, so non-finite samples
            // become 0. Scaling by 32767 maps -1 to -32767, keeping both signs symmetric.
            const float c = std::isfinite (s) ? std::clamp (s, -1.0f, 1.0f) : 0.0f;
            const auto v = (std::int16_t) std::lround ((double) c * 32767.0);
            put16 (out, (std::uint16_t) v);
        }
    }

    std::FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;

    const bool written = std::fwrite (out.data(), 1, out.size(), file) == out.size();
    // The close comes first in the expression, so the file is closed after a short write too, and
    // errors that show up while flushing count as failure.
    return (std::fclose (file) == 0) && written;
}

} // namespace veltranetools
