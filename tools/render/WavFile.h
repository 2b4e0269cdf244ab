#pragma once

#include <string>
#include <vector>

namespace veltranetools
{

/** Writes mono samples as a WAV file: 16-bit PCM (clamped to [-1, 1]) or 32-bit float.
    Returns false when the file cannot be written. */
bool writeWav (const std::string& path, const std::vector<float>& samples, int sampleRate, bool floatSamples);

} // namespace veltranetools
