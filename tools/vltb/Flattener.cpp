/*
 * Turns a SoundFont 2 file into the flat bank that the player's SampleBank format describes.
 * Flattening pairs each usable preset zone of bank 0 with the usable zones of its instrument and
 * resolves their generators into final playing values. These zones wait with sample positions of
 * the source file until all are known; then the needed spans are copied and the positions moved to
 * match. Serialization lays out header, program table, zones and samples, and conversion wraps the
 * whole path from input file to output file.
 */
#include "Flattener.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace vltbtool
{

namespace
{
    // The numbers are the generator codes stored in the file, so they must not be changed. The
    // last one is no generator read here but the size of the value arrays.
    enum Gen : std::uint16_t
    {
        startAddrsOffset = 0, endAddrsOffset = 1, startloopAddrsOffset = 2, endloopAddrsOffset = 3,
        startAddrsCoarseOffset = 4, modLfoToPitch = 5, vibLfoToPitch = 6, modEnvToPitch = 7,
        initialFilterFc = 8, initialFilterQ = 9, modLfoToFilterFc = 10, modEnvToFilterFc = 11,
        endAddrsCoarseOffset = 12, modLfoToVolume = 13, pan = 17, delayModLFO = 21, freqModLFO = 22,
        delayVibLFO = 23, freqVibLFO = 24, delayModEnv = 25, attackModEnv = 26, holdModEnv = 27,
        decayModEnv = 28, sustainModEnv = 29, releaseModEnv = 30, keynumToModEnvHold = 31,
        keynumToModEnvDecay = 32, delayVolEnv = 33, attackVolEnv = 34, holdVolEnv = 35, decayVolEnv = 36,
        sustainVolEnv = 37, releaseVolEnv = 38, keynumToVolEnvHold = 39, keynumToVolEnvDecay = 40,
        instrument = 41, keyRange = 43, velRange = 44, startloopAddrsCoarseOffset = 45, keynum = 46,
        velocity = 47, initialAttenuation = 48, endloopAddrsCoarseOffset = 50, coarseTune = 51,
        fineTune = 52, sampleID = 53, sampleModes = 54, scaleTuning = 56, exclusiveClass = 57,
        overridingRootKey = 58, numGenerators = 61
    };

    // Generator values of one zone pair; `set` tells which were given.
    struct Values
    {
        int value[numGenerators] {};
        bool set[numGenerators] {};
        int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;

        // Overwrites what is already there, so the order of calls sets the priority: first the
        // global zone, then the zone itself. A zone without its own key or velocity range keeps
        // the global one.
        void apply (const std::vector<Sf2Generator>& generators)
        {
            for (const auto& g : generators)
            {
                if (g.oper == keyRange) { keyLo = g.lo; keyHi = g.hi; continue; }
                if (g.oper == velRange) { velLo = g.lo; velHi = g.hi; continue; }
                // Codes beyond the arrays are ignored, which also prevents writing past their end.
                if (g.oper < numGenerators)
                {
                    value[g.oper] = g.amount;
                    set[g.oper] = true;
                }
            }
        }
    };

    // Values used when the instrument gives none. -12000 timecents is 2 to the power -10, about 1
    // ms, so an unset envelope stage is practically instant. 13500 cents is about 19.9 kHz, and -1
    // marks a key or velocity that was not given.
    int defaultOf (int oper)
    {
        switch (oper)
        {
            case initialFilterFc: return 13500;
            case delayModLFO: case delayVibLFO: case delayModEnv: case attackModEnv: case holdModEnv:
            case decayModEnv: case releaseModEnv: case delayVolEnv: case attackVolEnv: case holdVolEnv:
            case decayVolEnv: case releaseVolEnv: return -12000;
            case scaleTuning: return 100;
            case overridingRootKey: case keynum: case velocity: return -1;
            default: return 0;
        }
    }

    // Tells which generators a preset can shift. Sample addresses, loop mode, root key and similar
    // values belong to the instrument alone, so a preset's value for them is disregarded.
    bool presetMayAdd (int oper)
    {
        switch (oper)
        {
            case startAddrsOffset: case endAddrsOffset: case startloopAddrsOffset: case endloopAddrsOffset:
            case startAddrsCoarseOffset: case endAddrsCoarseOffset: case startloopAddrsCoarseOffset:
            case endloopAddrsCoarseOffset: case keynum: case velocity: case sampleModes: case exclusiveClass:
            case overridingRootKey: case sampleID: case instrument: case keyRange: case velRange:
                return false;
            default:
                return true;
        }
    }

    double clampTo (double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
    // Timecents are logarithmic: 0 is 1 second and 1200 is 2 seconds. The lower clamp means the
    // result is never 0 but at least 1/1024 second; an upper limit of 5000 gives about 18 seconds,
    // 8000 about 102.
    double seconds (int timecents, double hiCents) { return std::exp2 (clampTo (timecents, -12000.0, hiCents) / 1200.0); }
    // Cents relative to 8.176 Hz: 0 gives that frequency, -1200 half of it, and the upper clamp of
    // 4500 about 110 Hz.
    double hertz (int cents) { return 8.176 * std::exp2 (clampTo (cents, -16000.0, 4500.0) / 1200.0); }

    // One zone before its sample indexes are moved into the bank's own sample area.
    struct Pending
    {
        skerrows::SampleZone zone;
        // Index into the file's sample headers, used later to find the shift for this zone.
        int sample = 0;
        // Positions in the file's sample data. They are signed and 64 bits wide so that offsets
        // leading below zero can be detected rather than wrap.
        std::int64_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
    };

    // Merges one instrument zone with one preset zone. A false result means the pair plays nothing
    // usable, and `out` may then be partly filled, so the caller has to drop it. The sample index
    // must be valid already; flatten checks it.
    bool makeZone (const Sf2File& file, const Values& inst, const Values& preset, int sampleIndex, Pending& out)
    {
        const auto& s = file.samples[(size_t) sampleIndex];
        // The high bit marks a sample held in a synthesizer's ROM, whose data is not in the file.
        if ((s.type & 0x8000) != 0 || s.sampleRate == 0)
            return false;

        // The instrument value or its default is the base, and the preset adds to it. An unset
        // cutoff with a preset value of -1200 becomes 13500 - 1200 = 12300. Clamping comes
        // afterwards, on the sum.
        auto v = [&] (int oper)
        {
            int x = inst.set[oper] ? inst.value[oper] : defaultOf (oper);
            if (presetMayAdd (oper) && preset.set[oper])
                x += preset.value[oper];
            return x;
        };

        // A zone sounds where both ranges overlap: keys 0..60 and 48..127 leave 48..60. Velocity
        // starts at 1 because MIDI treats a note-on with velocity 0 as a note-off. No overlap
        // means no zone.
        const int keyLo = std::max (inst.keyLo, preset.keyLo), keyHi = std::min ({ inst.keyHi, preset.keyHi, 127 });
        const int velLo = std::max ({ inst.velLo, preset.velLo, 1 }), velHi = std::min ({ inst.velHi, preset.velHi, 127 });
        if (keyLo > keyHi || velLo > velHi)
            return false;

        out.sample = sampleIndex;
        // Fine offsets count single points and coarse ones 32768 points, so fine 100 with coarse 1
        // moves the start by 32868.
        out.start = (std::int64_t) s.start + v (startAddrsOffset) + 32768ll * v (startAddrsCoarseOffset);
        out.end = (std::int64_t) s.end + v (endAddrsOffset) + 32768ll * v (endAddrsCoarseOffset);
        out.loopStart = (std::int64_t) s.loopStart + v (startloopAddrsOffset) + 32768ll * v (startloopAddrsCoarseOffset);
        out.loopEnd = (std::int64_t) s.loopEnd + v (endloopAddrsOffset) + 32768ll * v (endloopAddrsCoarseOffset);

        const auto available = (std::int64_t) file.sampleData.size();
        // flatten copies this range by iterator, so a span that is empty, reversed or outside the
        // data has to be refused here.
        if (out.start < 0 || out.start >= out.end || out.end > available)
            return false;

        auto& z = out.zone;
        z.keyLo = (std::uint8_t) keyLo;
        z.keyHi = (std::uint8_t) keyHi;
        z.velLo = (std::uint8_t) velLo;
        z.velHi = (std::uint8_t) velHi;

        // Modes 1 (loop) and 3 (loop until release) both become loop mode 1. A loop that is empty
        // or leaves the zone's span does not discard the zone; it plays without looping.
        const int mode = inst.set[sampleModes] ? inst.value[sampleModes] & 3 : 0;
        const bool loopInside = out.start <= out.loopStart && out.loopStart < out.loopEnd && out.loopEnd <= out.end;
        z.loopMode = ((mode == 1 || mode == 3) && loopInside) ? 1u : 0u;

        z.sampleRate = (float) s.sampleRate;
        const int root = v (overridingRootKey);
        // Takes the override if it is a valid key, then the sample's own pitch, and middle C (60)
        // if that is above 127.
        z.rootKey = (float) (root >= 0 && root <= 127 ? root : (s.originalPitch <= 127 ? s.originalPitch : 60));
        // Everything in cents: coarse 1, fine -20 and a correction of 5 give 85.
        z.tune = (float) (v (coarseTune) * 100 + v (fineTune) + s.pitchCorrection);
        z.scaleTune = (float) clampTo (v (scaleTuning), 0.0, 1200.0);

        // Pan folded to mono with the constant-power law, 1 at the centre.
        const double angle = (clampTo (v (pan), -500.0, 500.0) + 500.0) / 1000.0 * 1.5707963267948966;
        // At the centre cosine and sine are both 0.707, and their sum over the root of 2 is 1.
        // Hard left or right gives 0.707, about 3 dB less.
        const double panGain = (std::cos (angle) + std::sin (angle)) / std::sqrt (2.0);
        // Attenuation is in tenths of a decibel, of which 0.4 is applied: 100 lowers the level by
        // 4 dB, a factor of about 0.63.
        z.gain = (float) (std::pow (10.0, -0.4 * clampTo (v (initialAttenuation), 0.0, 1440.0) / 200.0) * panGain);

        z.volDelay = (float) seconds (v (delayVolEnv), 5000.0);
        z.volAttack = (float) seconds (v (attackVolEnv), 8000.0);
        z.volHold = (float) seconds (v (holdVolEnv), 5000.0);
        z.volDecay = (float) seconds (v (decayVolEnv), 8000.0);
        // Stays an attenuation, now in decibels from 0 to 144, so larger is quieter. The
        // modulation sustain below is instead turned into a level, where 250 becomes 0.75.
        z.volSustain = (float) (clampTo (v (sustainVolEnv), 0.0, 1440.0) / 10.0);
        z.volRelease = (float) seconds (v (releaseVolEnv), 8000.0);
        z.keyToVolHold = (float) clampTo (v (keynumToVolEnvHold), -1200.0, 1200.0);
        z.keyToVolDecay = (float) clampTo (v (keynumToVolEnvDecay), -1200.0, 1200.0);

        z.modDelay = (float) seconds (v (delayModEnv), 5000.0);
        z.modAttack = (float) seconds (v (attackModEnv), 8000.0);
        z.modHold = (float) seconds (v (holdModEnv), 5000.0);
        z.modDecay = (float) seconds (v (decayModEnv), 8000.0);
        z.modSustain = (float) (1.0 - clampTo (v (sustainModEnv), 0.0, 1000.0) / 1000.0);
        z.modRelease = (float) seconds (v (releaseModEnv), 8000.0);
        z.keyToModHold = (float) clampTo (v (keynumToModEnvHold), -1200.0, 1200.0);
        z.keyToModDecay = (float) clampTo (v (keynumToModEnvDecay), -1200.0, 1200.0);
        z.modEnvToFilter = (float) clampTo (v (modEnvToFilterFc), -12000.0, 12000.0);
        z.modEnvToPitch = (float) clampTo (v (modEnvToPitch), -12000.0, 12000.0);

        z.filterCutoff = (float) clampTo (v (initialFilterFc), 1500.0, 13500.0);
        z.filterQ = (float) (clampTo (v (initialFilterQ), 0.0, 960.0) / 10.0);

        z.vibLfoDelay = (float) seconds (v (delayVibLFO), 5000.0);
        z.vibLfoFreq = (float) hertz (v (freqVibLFO));
        z.vibLfoToPitch = (float) clampTo (v (vibLfoToPitch), -12000.0, 12000.0);
        z.modLfoDelay = (float) seconds (v (delayModLFO), 5000.0);
        z.modLfoFreq = (float) hertz (v (freqModLFO));
        z.modLfoToPitch = (float) clampTo (v (modLfoToPitch), -12000.0, 12000.0);
        z.modLfoToFilter = (float) clampTo (v (modLfoToFilterFc), -12000.0, 12000.0);
        z.modLfoToVolume = (float) clampTo (v (modLfoToVolume), -960.0, 960.0);
        return true;
    }

    // Looks at the first zone alone, as that is the place for a global zone. The pointer refers
    // into the given vector and is valid as long as that is unchanged.
    const Sf2Zone* globalOf (const std::vector<Sf2Zone>& zones)
    {
        return (! zones.empty() && zones.front().global) ? &zones.front() : nullptr;
    }
}

FlatBank flatten (const Sf2File& file)
{
    FlatBank bank;
    std::vector<Pending> pending;
    std::vector<std::pair<int, int>> programRanges (128, { 0, 0 });

    for (int program = 0; program < 128; ++program)
    {
        const Sf2Preset* preset = nullptr;
        // The first match in bank 0 wins, and later duplicates are ignored. A program without a
        // preset keeps an empty zone range.
        for (const auto& p : file.presets)
            if (p.bank == 0 && p.preset == program)
            {
                preset = &p;
                break;
            }

        // Zones of one program are appended without a gap, so this index and a count are enough to
        // describe them.
        const int first = (int) pending.size();
        if (preset != nullptr)
        {
            const Sf2Zone* presetGlobal = globalOf (preset->zones);
            for (const auto& pz : preset->zones)
            {
                if (pz.global || pz.target < 0 || pz.target >= (int) file.instruments.size())
                    continue;

                // Starts afresh for each zone so that nothing leaks from the one before; global
                // values go in first and the zone's own replace them.
                Values presetValues;
                if (presetGlobal != nullptr)
                    presetValues.apply (presetGlobal->generators);
                presetValues.apply (pz.generators);

                const auto& inst = file.instruments[(size_t) pz.target];
                const Sf2Zone* instGlobal = globalOf (inst.zones);
                for (const auto& iz : inst.zones)
                {
                    if (iz.global || iz.target < 0 || iz.target >= (int) file.samples.size())
                        continue;

                    Values instValues;
                    if (instGlobal != nullptr)
                        instValues.apply (instGlobal->generators);
                    instValues.apply (iz.generators);

                    Pending zone;
                    if (makeZone (file, instValues, presetValues, iz.target, zone))
                        pending.push_back (zone);
                }
            }
        }
        programRanges[(size_t) program] = { first, (int) pending.size() - first };
    }

    // Copy each used sample once: the union of its zones' spans plus 8 guard points.
    std::map<int, std::pair<std::int64_t, std::int64_t>> spans;
    // Zones covering 100..500 and 300..900 of one sample give a single span of 100..900. A gap
    // between two zones is copied as well.
    for (const auto& p : pending)
    {
        auto it = spans.find (p.sample);
        if (it == spans.end())
            spans[p.sample] = { p.start, p.end };
        else
            it->second = { std::min (it->second.first, p.start), std::max (it->second.second, p.end) };
    }

    std::map<int, std::int64_t> offsets;   // bank index of each span's first point
    // The map runs in ascending sample order, so the same input gives the same layout.
    for (auto& [sample, span] : spans)
    {
        // The guard points are the ones that follow in the file, so a span at the very end of the
        // data gets fewer than 8.
        const std::int64_t to = std::min<std::int64_t> (span.second + 8, (std::int64_t) file.sampleData.size());
        // Adding this to a file position gives the bank position. With 1000 points already copied
        // and a span from 5000, it is -4000, and 5000 becomes 1000. It must be taken before the
        // insert makes the bank longer.
        offsets[sample] = (std::int64_t) bank.samples.size() - span.first;
        const auto firstPoint = bank.samples.size();
        bank.samples.insert (bank.samples.end(), file.sampleData.begin() + span.first, file.sampleData.begin() + to);

        // A looped sample sustains the mean of its loop as DC for as long as the note is held
        // (some General MIDI banks carry a tenth of full scale); take it out of the copy.
        const auto& header = file.samples[(size_t) sample];
        const std::int64_t loopFrom = header.loopStart, loopTo = header.loopEnd;
        // The loop comes from the sample header, without the zones' offsets. If it is empty or not
        // wholly within the copied range, the copy is left as it was.
        if (loopFrom >= span.first && loopFrom < loopTo && loopTo <= to)
        {
            double sum = 0.0;
            for (std::int64_t i = loopFrom; i < loopTo; ++i)
                sum += file.sampleData[(size_t) i];
            const auto mean = (std::int32_t) std::lround (sum / (double) (loopTo - loopFrom));
            // The mean is subtracted from the whole copy, guard points included, so no step arises
            // where the loop begins. The subtraction is done in 32 bits and clamped: -32000 less
            // 1000 would otherwise wrap to a positive value.
            if (mean != 0)
                for (auto i = firstPoint; i < bank.samples.size(); ++i)
                    bank.samples[i] = (std::int16_t) std::clamp<std::int32_t> (bank.samples[i] - mean, -32768, 32767);
        }
    }

    for (int program = 0; program < 128; ++program)
    {
        // These indexes were counted in the pending list. They hold for the bank's zones because
        // the loop below adds each pending zone in the same order and drops none.
        bank.programs[program].firstZone = (std::uint32_t) programRanges[(size_t) program].first;
        bank.programs[program].zoneCount = (std::uint32_t) programRanges[(size_t) program].second;
    }

    // Needs the offsets of all spans, so it runs after the copying. Start and end lie inside their
    // span and cannot become negative; loop points of an unlooped zone were not checked, hence the
    // lower limit of 0.
    for (auto& p : pending)
    {
        const std::int64_t shift = offsets[p.sample];
        p.zone.start = (std::uint32_t) (p.start + shift);
        p.zone.end = (std::uint32_t) (p.end + shift);
        p.zone.loopStart = (std::uint32_t) std::max<std::int64_t> (0, p.loopStart + shift);
        p.zone.loopEnd = (std::uint32_t) std::max<std::int64_t> (0, p.loopEnd + shift);
        bank.zones.push_back (p.zone);
    }

    return bank;
}

std::vector<unsigned char> FlatBank::bytes() const
{
    using skerrows::SampleBank;
    namespace vltb = skerrows::vltb;

    // The vector starts zeroed at its final size, so the writes below go to fixed offsets and
    // bytes that none of them touches remain 0.
    std::vector<unsigned char> out (vltb::zonesOffset + vltb::zoneBytes * zones.size() + 2 * samples.size());
    SampleBank::writeU32 (vltb::magic, out.data());
    SampleBank::writeU32 (vltb::version, out.data() + 4);
    SampleBank::writeU32 (vltb::programCount, out.data() + 8);
    SampleBank::writeU32 ((std::uint32_t) zones.size(), out.data() + 12);
    SampleBank::writeU32 ((std::uint32_t) samples.size(), out.data() + 16);

    for (int p = 0; p < 128; ++p)
    {
        SampleBank::writeU32 (programs[p].firstZone, out.data() + vltb::programTableOffset + vltb::programBytes * (size_t) p);
        SampleBank::writeU32 (programs[p].zoneCount, out.data() + vltb::programTableOffset + vltb::programBytes * (size_t) p + 4);
    }

    for (size_t i = 0; i < zones.size(); ++i)
        SampleBank::writeZone (zones[i], out.data() + vltb::zonesOffset + vltb::zoneBytes * i);

    unsigned char* s = out.data() + vltb::zonesOffset + vltb::zoneBytes * zones.size();
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Going through the unsigned type makes the shift well defined for negative samples. Low
        // byte first, so -2 is stored as FE FF whatever the host's byte order.
        const auto u = (std::uint16_t) samples[i];
        s[2 * i] = (unsigned char) (u & 0xFF);
        s[2 * i + 1] = (unsigned char) (u >> 8);
    }
    return out;
}

// Stops at the first failing step and returns false. The input may have at most 2 GiB, and the
// finished pack is checked against the player's limit before anything is written.
bool convert (const std::string& sf2Path, const std::string& outPath, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (! readFile (sf2Path, bytes, (std::uint64_t) 2 * 1024 * 1024 * 1024))
    {
        error = "cannot read " + sf2Path;
        return false;
    }

    Sf2File file;
    if (! file.parse (bytes, error))
        return false;

    const auto out = flatten (file).bytes();
    if (out.size() > skerrows::vltb::maxPackBytes)
    {
        error = "the bank would be larger than the player reads";
        return false;
    }

    // Writing goes to a neighbouring name, so a failed write leaves an existing bank at outPath
    // untouched. The inner braces end the stream's life, closing the file before it is renamed.
    const std::string temporary = outPath + ".part";
    {
        std::ofstream o (temporary, std::ios::binary | std::ios::trunc);
        if (! o.write (reinterpret_cast<const char*> (out.data()), (std::streamsize) out.size()))
        {
            error = "cannot write " + temporary;
            return false;
        }
    }

    // On POSIX systems this replaces an existing file in one step, so a reader finds either the
    // old bank or the new one.
    if (std::rename (temporary.c_str(), outPath.c_str()) != 0)
    {
        error = "cannot rename " + temporary;
        return false;
    }
    return true;
}

} // namespace vltbtool
