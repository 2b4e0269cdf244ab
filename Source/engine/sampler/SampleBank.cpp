/*
 * Decodes a packed sound bank in place, without copying it. attach() tests the header and stores
 * pointers and counts, which the instance members then use to find program entries, zones and
 * samples. A voice's zone goes through readZone() for decoding and sanitised() for clamping, while
 * playable() and loops() judge a decoded zone. The little-endian helpers at the top serve both
 * reading and writing, so the stored layout is the same on any host byte order.
 */
#include "engine/sampler/SampleBank.h"
#include "engine/dsp/DspMath.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace skerrows
{

namespace
{
    // The float fields of a stored zone, in file order from byte 24 on, four bytes each.
    constexpr float SampleZone::* floatFields[] = {
        &SampleZone::sampleRate, &SampleZone::rootKey, &SampleZone::tune, &SampleZone::scaleTune,
        &SampleZone::gain, &SampleZone::volDelay, &SampleZone::volAttack, &SampleZone::volHold,
        &SampleZone::volDecay, &SampleZone::volSustain, &SampleZone::volRelease,
        &SampleZone::keyToVolHold, &SampleZone::keyToVolDecay, &SampleZone::modDelay,
        &SampleZone::modAttack, &SampleZone::modHold, &SampleZone::modDecay, &SampleZone::modSustain,
        &SampleZone::modRelease, &SampleZone::keyToModHold, &SampleZone::keyToModDecay,
        &SampleZone::modEnvToFilter, &SampleZone::modEnvToPitch, &SampleZone::filterCutoff,
        &SampleZone::filterQ, &SampleZone::vibLfoDelay, &SampleZone::vibLfoFreq,
        &SampleZone::vibLfoToPitch, &SampleZone::modLfoDelay, &SampleZone::modLfoFreq,
        &SampleZone::modLfoToPitch, &SampleZone::modLfoToFilter, &SampleZone::modLfoToVolume
    };

    // Four range bytes and five 32-bit integers come first: 4 + 5 * 4 = 24.
    constexpr std::size_t firstFloatOffset = 24;
    constexpr std::size_t unusedOffset = 156;
    constexpr int numFloatFields = (int) (sizeof (floatFields) / sizeof (floatFields[0]));

    // The table has 33 fields, so 24 + 4 * 33 = 156, and the 16 carried bytes end the record at
    // 172. Adding or dropping a field without changing the layout stops the build; swapping two
    // does not, and would exchange their stored values.
    static_assert (firstFloatOffset + 4 * numFloatFields == unusedOffset, "zone floats end at 156");
    static_assert (unusedOffset + sizeof (SampleZone::unused) == vltb::zoneBytes, "a zone is 172 bytes");

    float readF32 (const unsigned char* p) noexcept
    {
        // The bits are assembled as an integer first, then copied with memcpy, because reading
        // them through a float pointer would break aliasing and alignment rules.
        const std::uint32_t bits = SampleBank::readU32 (p);
        float value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    void writeF32 (float value, unsigned char* p) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        SampleBank::writeU32 (bits, p);
    }
}

std::uint32_t SampleBank::readU32 (const unsigned char* p) noexcept
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16)
           | ((std::uint32_t) p[3] << 24);
}

void SampleBank::writeU32 (std::uint32_t value, unsigned char* p) noexcept
{
    p[0] = (unsigned char) (value & 0xFF);
    p[1] = (unsigned char) ((value >> 8) & 0xFF);
    p[2] = (unsigned char) ((value >> 16) & 0xFF);
    p[3] = (unsigned char) ((value >> 24) & 0xFF);
}

bool SampleBank::attach (const void* data, std::uint64_t size) noexcept
{
    // Clearing first means a refused bank also drops the one attached before it.
    clear();

    // The header and program table take 20 + 128 * 8 = 1044 bytes, so after this test both can be
    // read without further size checks.
    if (data == nullptr || size < vltb::zonesOffset || size > vltb::maxPackBytes)
        return false;

    const auto* p = static_cast<const unsigned char*> (data);
    if (readU32 (p) != vltb::magic || readU32 (p + 4) != vltb::version || readU32 (p + 8) != vltb::programCount)
        return false;

    const std::uint32_t zones = readU32 (p + 12);
    const std::uint32_t samples = readU32 (p + 16);
    // The products are 64-bit because the counts come from the file and could wrap in 32 bits.
    // With 10 zones and 1000 samples, the samples start at 1044 + 1720 = 2764 and the bank needs
    // 4764 bytes.
    const std::uint64_t samplesOffset = (std::uint64_t) vltb::zonesOffset + (std::uint64_t) vltb::zoneBytes * zones;
    const std::uint64_t needed = samplesOffset + 2ull * samples;
    if (size < needed)
        return false;

    bytes = p;
    samplesAt = p + samplesOffset;
    numZones = zones;
    numSamples = samples;
    return true;
}

void SampleBank::clear() noexcept
{
    bytes = nullptr;
    samplesAt = nullptr;
    numZones = numSamples = 0;
}

BankProgram SampleBank::program (int programNumber) const noexcept
{
    if (bytes == nullptr)
        return {};

    const int index = programNumber < 0 ? 0 : (programNumber > 127 ? 127 : programNumber);
    const unsigned char* entry = bytes + vltb::programTableOffset + vltb::programBytes * (std::size_t) index;

    BankProgram result { readU32 (entry), readU32 (entry + 4) };
    // Summed in 64 bits: a first zone of 0xFFFFFFFF with a count of 2 would wrap to 1 in 32 bits
    // and pass.
    if ((std::uint64_t) result.firstZone + (std::uint64_t) result.zoneCount > (std::uint64_t) numZones)
        return {};

    return result;
}

SampleZone SampleBank::zone (std::uint32_t index) const noexcept
{
    if (bytes == nullptr || index >= numZones)
    {
        // With start equal to end, this zone fails playable().
        SampleZone none;
        none.start = none.end = 0;
        return none;
    }

    return readZone (bytes + vltb::zonesOffset + vltb::zoneBytes * (std::size_t) index);
}

bool SampleBank::covers (std::uint32_t index, int key, int velocity) const noexcept
{
    if (bytes == nullptr || index >= numZones)
        return false;

    const unsigned char* p = bytes + vltb::zonesOffset + vltb::zoneBytes * (std::size_t) index;
    return key >= p[0] && key <= p[1] && velocity >= p[2] && velocity <= p[3];
}

float SampleBank::sample (std::int64_t index) const noexcept
{
    // Must come before the clamp, which would turn any index into -1 when there are no samples.
    if (numSamples == 0)
        return 0.0f;

    if (index < 0)
        index = 0;
    else if (index >= (std::int64_t) numSamples)
        index = (std::int64_t) numSamples - 1;

    const unsigned char* s = samplesAt + 2 * (std::size_t) index;
    // The pair is joined unsigned, then reinterpreted as signed: bytes 00 80 give -32768 and so
    // -1.0, while FF 7F give 32767, just under 1.0.
    const auto value = (std::int16_t) (std::uint16_t) ((unsigned) s[0] | ((unsigned) s[1] << 8));
    return (float) value * (1.0f / 32768.0f);
}

bool SampleBank::playable (const SampleZone& z, std::uint32_t samples) noexcept
{
    if (! (z.start < z.end && z.end <= samples))
        return false;

    // Walking the same table as the decoder makes this test cover each float that readZone() fills
    // in.
    for (auto field : floatFields)
        if (! std::isfinite (z.*field))
            return false;

    return z.sampleRate > 0.0f;
}

bool SampleBank::loops (const SampleZone& z) noexcept
{
    // loopEnd is exclusive, so it may equal end. The strict loopStart < loopEnd keeps the loop
    // length at 1 or more, and the voice divides by that length when it wraps.
    return z.loopMode != 0 && z.start <= z.loopStart && z.loopStart < z.loopEnd && z.loopEnd <= z.end;
}

SampleZone SampleBank::sanitised (SampleZone z) noexcept
{
    // Pitch, sample rate and cutoff are not limited here; SampleVoice clamps the values it derives
    // from them.
    z.volSustain = clampTo (z.volSustain, 0.0f, 144.0f);
    z.modSustain = clampTo (z.modSustain, 0.0f, 1.0f);
    z.filterQ = clampTo (z.filterQ, 0.0f, 96.0f);

    z.gain = clampTo (z.gain, 0.0f, maxZoneGain);
    z.modLfoToVolume = clampTo (z.modLfoToVolume, -maxLfoToVolume, maxLfoToVolume);

    for (auto time : { &SampleZone::volDelay, &SampleZone::volAttack, &SampleZone::volHold, &SampleZone::volDecay,
                       &SampleZone::volRelease, &SampleZone::modDelay, &SampleZone::modAttack, &SampleZone::modHold,
                       &SampleZone::modDecay, &SampleZone::modRelease, &SampleZone::vibLfoDelay, &SampleZone::modLfoDelay })
        z.*time = clampTo (z.*time, 0.0f, maxZoneSeconds);

    // Even at the bound of 1200 timecents per key, key 0 scales a time by 2^60, so keyScaled() in
    // the voice caps the result once more.
    for (auto scaling : { &SampleZone::keyToVolHold, &SampleZone::keyToVolDecay, &SampleZone::keyToModHold,
                          &SampleZone::keyToModDecay })
        z.*scaling = clampTo (z.*scaling, -maxKeyScaling, maxKeyScaling);

    return z;
}

SampleZone SampleBank::readZone (const unsigned char* p) noexcept
{
    // No bounds are checked here: p must have 172 readable bytes, which zone() ensures by testing
    // the index first.
    SampleZone z;
    z.keyLo = p[0];
    z.keyHi = p[1];
    z.velLo = p[2];
    z.velHi = p[3];
    z.start = readU32 (p + 4);
    z.end = readU32 (p + 8);
    z.loopStart = readU32 (p + 12);
    z.loopEnd = readU32 (p + 16);
    z.loopMode = readU32 (p + 20);

    for (int i = 0; i < numFloatFields; ++i)
        z.*floatFields[i] = readF32 (p + firstFloatOffset + 4 * (std::size_t) i);

    std::memcpy (z.unused, p + unusedOffset, sizeof z.unused);
    return z;
}

void SampleBank::writeZone (const SampleZone& z, unsigned char* p) noexcept
{
    // Mirrors readZone() offset for offset, so a change to one must be made in the other.
    p[0] = z.keyLo;
    p[1] = z.keyHi;
    p[2] = z.velLo;
    p[3] = z.velHi;
    writeU32 (z.start, p + 4);
    writeU32 (z.end, p + 8);
    writeU32 (z.loopStart, p + 12);
    writeU32 (z.loopEnd, p + 16);
    writeU32 (z.loopMode, p + 20);

    for (int i = 0; i < numFloatFields; ++i)
        writeF32 (z.*floatFields[i], p + firstFloatOffset + 4 * (std::size_t) i);

    std::memcpy (p + unusedOffset, z.unused, sizeof z.unused);
}

} // namespace skerrows
