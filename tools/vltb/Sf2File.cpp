/*
 * Turns the bytes of a SoundFont 2 file into sample, instrument and preset tables and a copy of
 * the 16-bit sample data. One walk over the RIFF chunks notes where each table lies; the tables
 * are then size-checked and built as samples, instruments and presets, the last two sharing
 * zonesFor. The noted chunks point into the caller's bytes, so nothing built from them may keep a
 * pointer. A parse that returns false can leave the tables partly filled, so they count only after
 * true.
 */
#include "Sf2File.h"

#include <cstring>
#include <fstream>

namespace vltbtool
{

namespace
{
    // Built byte by byte, low byte first, so it works at any alignment and on any host byte order.
    // The widening before the shifts keeps a top byte of 0x80 or more out of the sign bit of an
    // int.
    std::uint32_t u32 (const unsigned char* p) { return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24); }
    std::uint16_t u16 (const unsigned char* p) { return (std::uint16_t) (p[0] | (p[1] << 8)); }

    // A name that fills all 20 bytes has no terminator, so the length is bounded here.
    std::string name20 (const unsigned char* p)
    {
        size_t n = 0;
        while (n < 20 && p[n] != 0)
            ++n;
        return std::string (reinterpret_cast<const char*> (p), n);
    }

    // A view into the file bytes that owns nothing. A null data pointer means the chunk was not
    // found.
    struct Chunk
    {
        const unsigned char* data = nullptr;
        std::uint32_t size = 0;
    };

    // Walks the sub-chunks of a LIST body; stops at the first one that runs past the end.
    template <typename Visit>
    bool forEachChunk (const unsigned char* p, std::uint64_t size, Visit visit)
    {
        // The position is 64 bits wide so that adding a length near 4 GiB cannot wrap and pass the
        // test below.
        std::uint64_t at = 0;
        while (at + 8 <= size)
        {
            const std::uint32_t length = u32 (p + at + 4);
            if (at + 8 + length > size)
                return false;
            visit (p + at, Chunk { p + at + 8, length });
            // Chunks start on even offsets and the pad byte is not part of the length: a length of
            // 5 advances by 8 + 5 + 1 = 14.
            at += 8 + (std::uint64_t) length + (length & 1);
        }
        return true;
    }

    bool id (const unsigned char* p, const char* fourcc) { return std::memcmp (p, fourcc, 4) == 0; }

    struct Bag
    {
        std::uint16_t generator = 0;
    };

    // Reads bags and generators and groups the generators of records [first, next) into zones.
    bool zonesFor (const std::vector<std::uint16_t>& recordBags, const Chunk& bagChunk, const Chunk& genChunk,
                   std::uint16_t targetOper, std::vector<std::vector<Sf2Zone>>& out, std::string& error)
    {
        // A chunk that was not found has size 0 and is refused here, as parse does not test these
        // four itself.
        if (bagChunk.size % 4 != 0 || genChunk.size % 4 != 0 || bagChunk.size < 4 || genChunk.size < 4)
        {
            error = "bag or generator chunk of a bad size";
            return false;
        }

        const size_t bags = bagChunk.size / 4;
        const size_t gens = genChunk.size / 4;

        // The last entry belongs to the terminal record and only closes the range before it:
        // entries 0, 2, 3 give record 0 bags 0 and 1, and record 1 bag 2.
        out.assign (recordBags.size() - 1, {});
        for (size_t r = 0; r + 1 < recordBags.size(); ++r)
        {
            const size_t firstBag = recordBags[r], endBag = recordBags[r + 1];
            // endBag must itself exist, because the last zone reads the bag after it for its end.
            // A generator end may equal the count, being only a bound.
            if (firstBag > endBag || endBag >= bags)
            {
                error = "bag index out of order or range";
                return false;
            }

            for (size_t b = firstBag; b < endBag; ++b)
            {
                const size_t firstGen = u16 (bagChunk.data + 4 * b);
                const size_t endGen = u16 (bagChunk.data + 4 * (b + 1));
                if (firstGen > endGen || endGen > gens)
                {
                    error = "generator index out of order or range";
                    return false;
                }

                Sf2Zone zone;
                for (size_t g = firstGen; g < endGen; ++g)
                {
                    const unsigned char* p = genChunk.data + 4 * g;
                    Sf2Generator gen;
                    // The same two bytes are kept in both readings, since the operator decides
                    // which applies: 40, 80 is a range 40..80 or the amount 20520.
                    gen.oper = u16 (p);
                    gen.amount = (std::int16_t) u16 (p + 2);
                    gen.lo = p[2];
                    gen.hi = p[3];
                    zone.generators.push_back (gen);
                    if (gen.oper == targetOper)
                    {
                        // Back to unsigned before widening, so that an index of 0xFFFF becomes
                        // 65535 and not -1, which means no target.
                        zone.target = (std::uint16_t) gen.amount;
                        break;   // generators after the target are ignored
                    }
                }

                // A lone zone without a target is not global, and neither is a later one; both
                // keep target -1.
                zone.global = zone.target < 0 && b == firstBag && endBag - firstBag > 1;
                out[r].push_back (zone);
            }
        }
        return true;
    }
}

bool readFile (const std::string& path, std::vector<unsigned char>& bytes, std::uint64_t maxBytes)
{
    std::ifstream in (path, std::ios::binary | std::ios::ate);
    if (! in)
        return false;
    // A failed tellg gives -1, which turns into a huge size and is refused by the limit.
    const auto size = (std::uint64_t) in.tellg();
    if (size > maxBytes)
        return false;
    bytes.resize ((size_t) size);
    in.seekg (0);
    return (bool) in.read (reinterpret_cast<char*> (bytes.data()), (std::streamsize) size);
}

bool Sf2File::parse (const std::vector<unsigned char>& bytes, std::string& error)
{
    presets.clear();
    instruments.clear();
    samples.clear();
    sampleData.clear();

    if (bytes.size() < 12 || ! id (bytes.data(), "RIFF") || ! id (bytes.data() + 8, "sfbk"))
    {
        error = "not a RIFF sfbk file";
        return false;
    }

    const std::uint64_t riffSize = std::min<std::uint64_t> (u32 (bytes.data() + 4), bytes.size() - 8);
    Chunk smpl, phdr, pbag, pgen, inst, ibag, igen, shdr;

    const bool whole = forEachChunk (bytes.data() + 12, riffSize - 4, [&] (const unsigned char* header, Chunk list)
    {
        if (! id (header, "LIST") || list.size < 4)
            return;
        const bool sdta = id (list.data, "sdta"), pdta = id (list.data, "pdta");
        forEachChunk (list.data + 4, list.size - 4, [&] (const unsigned char* h, Chunk c)
        {
            // If a chunk occurs twice, the later one wins.
            if (sdta && id (h, "smpl")) smpl = c;
            if (pdta && id (h, "phdr")) phdr = c;
            if (pdta && id (h, "pbag")) pbag = c;
            if (pdta && id (h, "pgen")) pgen = c;
            if (pdta && id (h, "inst")) inst = c;
            if (pdta && id (h, "ibag")) ibag = c;
            if (pdta && id (h, "igen")) igen = c;
            if (pdta && id (h, "shdr")) shdr = c;
        });
    });

    if (! whole)
    {
        error = "a chunk runs past the end of the file";
        return false;
    }

    // Each minimum is two records (76 = 2 x 38, 44 = 2 x 22, 92 = 2 x 46), so taking off the
    // terminal one below leaves at least one.
    if (smpl.data == nullptr || phdr.size < 76 || phdr.size % 38 != 0 || inst.size < 44 || inst.size % 22 != 0
        || shdr.size < 92 || shdr.size % 46 != 0)
    {
        error = "missing or malformed sample, preset, instrument or sample-header chunk";
        return false;
    }

    sampleData.resize (smpl.size / 2);
    for (size_t i = 0; i < sampleData.size(); ++i)
        sampleData[i] = (std::int16_t) u16 (smpl.data + 2 * i);

    const size_t sampleCount = shdr.size / 46 - 1;
    for (size_t i = 0; i < sampleCount; ++i)
    {
        const unsigned char* p = shdr.data + 46 * i;
        Sf2Sample s;
        s.name = name20 (p);
        // Positions and rate are stored as found, so whoever indexes sampleData with them must
        // test them first.
        s.start = u32 (p + 20);
        s.end = u32 (p + 24);
        s.loopStart = u32 (p + 28);
        s.loopEnd = u32 (p + 32);
        s.sampleRate = u32 (p + 36);
        s.originalPitch = p[40];
        s.pitchCorrection = (std::int8_t) p[41];
        s.link = u16 (p + 42);
        s.type = u16 (p + 44);
        samples.push_back (s);
    }

    std::vector<std::uint16_t> instrumentBags;
    const size_t instrumentCount = inst.size / 22 - 1;
    // Runs through the terminal record, whose bag index ends the last instrument's zones.
    for (size_t i = 0; i <= instrumentCount; ++i)
        instrumentBags.push_back (u16 (inst.data + 22 * i + 20));

    std::vector<std::vector<Sf2Zone>> instrumentZones;
    if (! zonesFor (instrumentBags, ibag, igen, sampleIdOper, instrumentZones, error))
        return false;

    for (size_t i = 0; i < instrumentCount; ++i)
    {
        Sf2Instrument instrument;
        instrument.name = name20 (inst.data + 22 * i);
        instrument.zones = std::move (instrumentZones[i]);
        instruments.push_back (std::move (instrument));
    }

    std::vector<std::uint16_t> presetBags;
    const size_t presetCount = phdr.size / 38 - 1;
    for (size_t i = 0; i <= presetCount; ++i)
        presetBags.push_back (u16 (phdr.data + 38 * i + 24));

    std::vector<std::vector<Sf2Zone>> presetZones;
    if (! zonesFor (presetBags, pbag, pgen, instrumentOper, presetZones, error))
        return false;

    for (size_t i = 0; i < presetCount; ++i)
    {
        const unsigned char* p = phdr.data + 38 * i;
        Sf2Preset preset;
        preset.name = name20 (p);
        preset.preset = u16 (p + 20);
        preset.bank = u16 (p + 22);
        preset.zones = std::move (presetZones[i]);
        presets.push_back (std::move (preset));
    }

    return true;
}

} // namespace vltbtool
