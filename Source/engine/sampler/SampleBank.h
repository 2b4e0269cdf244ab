#pragma once

#include <cstddef>
#include <cstdint>

namespace skerrows
{

/** One program's entry in the bank's program table: its zones are firstZone ..
    firstZone + zoneCount - 1, tried in that order. */
struct BankProgram
{
    std::uint32_t firstZone = 0;
    std::uint32_t zoneCount = 0;
};

/** One zone of the sample bank, field for field as stored (172 bytes, little-endian).
    Times in seconds, frequencies in Hz, pitches in cents, key scalings in timecents per key
    relative to key 60. */
struct SampleZone
{
    std::uint8_t keyLo = 0, keyHi = 127, velLo = 1, velHi = 127;
    std::uint32_t start = 0;       // first sample, index into the sample area
    std::uint32_t end = 0;         // one past the last sample
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    std::uint32_t loopMode = 0;    // 0 plays once; any other value loops
    float sampleRate = 48000.0f;
    float rootKey = 60.0f;
    float tune = 0.0f;
    float scaleTune = 100.0f;
    float gain = 1.0f;
    float volDelay = 0.0f, volAttack = 0.0f, volHold = 0.0f, volDecay = 0.0f;
    float volSustain = 0.0f;       // dB of attenuation
    float volRelease = 0.0f;
    float keyToVolHold = 0.0f, keyToVolDecay = 0.0f;
    float modDelay = 0.0f, modAttack = 0.0f, modHold = 0.0f, modDecay = 0.0f;
    float modSustain = 0.0f;       // level 0..1
    float modRelease = 0.0f;
    float keyToModHold = 0.0f, keyToModDecay = 0.0f;
    float modEnvToFilter = 0.0f, modEnvToPitch = 0.0f;
    float filterCutoff = 13500.0f; // absolute cents
    float filterQ = 0.0f;          // dB
    float vibLfoDelay = 0.0f, vibLfoFreq = 0.0f, vibLfoToPitch = 0.0f;
    float modLfoDelay = 0.0f, modLfoFreq = 0.0f, modLfoToPitch = 0.0f, modLfoToFilter = 0.0f;
    float modLfoToVolume = 0.0f;   // centibels at full swing
    std::uint8_t unused[16] {};    // carried along, never read
};

/** Layout constants of "sounds.vltb". */
namespace vltb
{
    constexpr std::uint32_t magic = 0x42544C56u;   // "VLTB" in reading order
    constexpr std::uint32_t version = 1;
    constexpr std::uint32_t programCount = 128;
    constexpr std::size_t programTableOffset = 20;
    constexpr std::size_t programBytes = 8;
    constexpr std::size_t zonesOffset = 1044;
    constexpr std::size_t zoneBytes = 172;

    /** A file must be longer than this to be taken as a pack at all. */
    constexpr std::uint64_t minPackBytes = 1024;

    /** Files larger than this are never read: the bank is kept whole in memory. */
    constexpr std::uint64_t maxPackBytes = (std::uint64_t) 512 * 1024 * 1024;
}

/** Loudness trim of each General MIDI program's sampled voices (a linear factor). */
extern const float kSampleTrim[128];

/** A checked, read-only view of bank bytes held by someone else (the shared sound pack).

    attach() runs the header test; nothing else of the bank is trusted: program entries are
    checked against the zone count and zones against the sample count, in 64-bit arithmetic,
    when they are used. The viewed bytes must outlive the view and never change. Every const
    member may be called from any thread. */
class SampleBank
{
public:
    /** Header test. Accepts size >= 1044, magic "VLTB", version 1, 128 programs and
        size >= 1044 + 172 Z + 2 S; a larger tail is not read. Sizes above maxPackBytes are
        refused. On refusal the view is empty. Returns whether the bank was accepted. */
    bool attach (const void* data, std::uint64_t size) noexcept;

    /** Forgets the bytes; the view plays nothing. */
    void clear() noexcept;

    bool loaded() const noexcept                  { return bytes != nullptr; }
    std::uint32_t zoneCount() const noexcept      { return numZones; }
    std::uint32_t sampleCount() const noexcept    { return numSamples; }

    /** The zone range of a program (clamped to 0..127). An entry reaching past the zone
        count is empty, as is every entry of an unloaded bank. */
    BankProgram program (int program) const noexcept;

    /** Zone `index` as stored; a default zone (which never plays) when out of range. */
    SampleZone zone (std::uint32_t index) const noexcept;

    /** Whether zone `index` covers the key and velocity, read from its four range bytes
        alone; false out of range (such a zone never plays). */
    bool covers (std::uint32_t index, int key, int velocity) const noexcept;

    /** Sample `index` of the sample area as a value in [-1, 1); indexes outside the area
        are clamped to it (0 for an empty area). */
    float sample (std::int64_t index) const noexcept;

    /** Pointer to the start of the stored samples (little-endian i16, possibly unaligned). */
    const unsigned char* sampleBytes() const noexcept { return samplesAt; }

    //==============================================================================
    // Zone rules, pure

    /** Whether a zone may start a voice in a bank of `samples` samples: start < end <=
        samples, every float field finite and a positive sample rate. */
    static bool playable (const SampleZone& zone, std::uint32_t samples) noexcept;

    /** Whether a zone loops: loopMode != 0 and start <= loopStart < loopEnd <= end.
        A zone with bad loop points plays once. */
    static bool loops (const SampleZone& zone) noexcept;

    /** The zone as a voice uses it: sustain attenuation held to 0..144 dB, modulation
        sustain to 0..1, resonance to 0..96 dB, gain to 0..maxZoneGain, the LFO's volume
        swing to +-maxLfoToVolume, every envelope and LFO time to 0..maxZoneSeconds and the
        key scalings of times to +-maxKeyScaling. Fields must be finite (playable). */
    static SampleZone sanitised (SampleZone zone) noexcept;

    /** Bounds of sanitised(), with margin over what the SoundFont converter writes: gains up
        to 1, times up to 101.6 s (8000 timecents), swings of 960 cB and scalings of 1200
        timecents per key, the SoundFont format's own limits. */
    static constexpr float maxZoneGain = 4.0f;
    static constexpr float maxZoneSeconds = 128.0f;
    static constexpr float maxLfoToVolume = 960.0f;
    static constexpr float maxKeyScaling = 1200.0f;

    /** Decodes 172 stored bytes / encodes a zone into 172 bytes. */
    static SampleZone readZone (const unsigned char* p) noexcept;
    static void writeZone (const SampleZone& zone, unsigned char* p) noexcept;

    static std::uint32_t readU32 (const unsigned char* p) noexcept;
    static void writeU32 (std::uint32_t value, unsigned char* p) noexcept;

private:
    const unsigned char* bytes = nullptr;
    const unsigned char* samplesAt = nullptr;
    std::uint32_t numZones = 0, numSamples = 0;
};

} // namespace skerrows
