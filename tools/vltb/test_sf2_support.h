/*
 * Builds a complete SoundFont image in memory from plain lists of presets, instruments, sample
 * headers and 16-bit sample data. Tests fill the lists and call bytes(), which flattens the nested
 * zones and generators into index-linked tables, closes each table with a terminal record and
 * wraps them in RIFF chunks. Generators are written exactly as given, so links from presets to
 * instruments and from instruments to samples must be supplied by the caller as generators.
 */
#pragma once

// A writer of small SoundFont 2 files for the converter's tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Sf2File.h"

namespace sf2test
{

struct Gen
{
    std::uint16_t oper;
    std::int16_t amount;

    // Packs two bounds into one amount, low bound in the low byte: 36 and 60 give 36 + 60 * 256 =
    // 15396. Going through uint16_t keeps the bit pattern when the high byte exceeds 127 and the
    // amount turns negative.
    static Gen range (std::uint16_t oper, int lo, int hi)
    {
        return { oper, (std::int16_t) (std::uint16_t) ((lo & 0xFF) | ((hi & 0xFF) << 8)) };
    }
};

struct Sf2Writer
{
    struct Zone { std::vector<Gen> gens; };
    struct Preset { std::string name; int preset, bank; std::vector<Zone> zones; };
    struct Instrument { std::string name; std::vector<Zone> zones; };

    std::vector<Preset> presets;
    std::vector<Instrument> instruments;
    std::vector<vltbtool::Sf2Sample> samples;
    std::vector<std::int16_t> data;

    // Leaves the lists untouched, so it can be called again after changing them. Zone and
    // generator indices are stored in 16 bits, so their totals must stay below 65536.
    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> smpl;
        for (auto s : data) { put16 (smpl, (std::uint16_t) s); }

        // pmod and imod hold just one all-zero record of ten bytes, since no modulators are
        // written; every modulator index below is therefore 0.
        std::vector<unsigned char> phdr, pbag, pmod (10, 0), pgen, inst, ibag, imod (10, 0), igen, shdr;
        // Running totals of zones and generators. Each record stores the total before its own
        // entries: if the first preset has two zones, it stores 0 and the second stores 2.
        int bag = 0, gen = 0;
        for (const auto& p : presets)
        {
            name (phdr, p.name); put16 (phdr, (std::uint16_t) p.preset); put16 (phdr, (std::uint16_t) p.bank);
            put16 (phdr, (std::uint16_t) bag); put32 (phdr, 0); put32 (phdr, 0); put32 (phdr, 0);
            for (const auto& z : p.zones)
            {
                put16 (pbag, (std::uint16_t) gen); put16 (pbag, 0); ++bag;
                for (const auto& g : z.gens) { put16 (pgen, g.oper); put16 (pgen, (std::uint16_t) g.amount); ++gen; }
            }
        }
        // A reader finds the end of one preset's zones from the next record's index, so this
        // terminal record carries the final total for the last preset. The extra pbag entry does
        // the same for generators.
        name (phdr, "EOP"); put16 (phdr, 0); put16 (phdr, 0); put16 (phdr, (std::uint16_t) bag); put32 (phdr, 0); put32 (phdr, 0); put32 (phdr, 0);
        put16 (pbag, (std::uint16_t) gen); put16 (pbag, 0);
        put32 (pgen, 0);

        // The instrument tables are indexed separately from the preset tables, so counting
        // restarts at zero.
        bag = gen = 0;
        for (const auto& i : instruments)
        {
            name (inst, i.name); put16 (inst, (std::uint16_t) bag);
            for (const auto& z : i.zones)
            {
                put16 (ibag, (std::uint16_t) gen); put16 (ibag, 0); ++bag;
                for (const auto& g : z.gens) { put16 (igen, g.oper); put16 (igen, (std::uint16_t) g.amount); ++gen; }
            }
        }
        name (inst, "EOI"); put16 (inst, (std::uint16_t) bag);
        put16 (ibag, (std::uint16_t) gen); put16 (ibag, 0);
        put32 (igen, 0);

        // Each sample record comes to 46 bytes: 20 for the name, five 32-bit values, two single
        // bytes and two 16-bit values.
        auto header = [&] (const vltbtool::Sf2Sample& s)
        {
            name (shdr, s.name); put32 (shdr, s.start); put32 (shdr, s.end); put32 (shdr, s.loopStart);
            put32 (shdr, s.loopEnd); put32 (shdr, s.sampleRate); shdr.push_back (s.originalPitch);
            shdr.push_back ((unsigned char) s.pitchCorrection); put16 (shdr, s.link); put16 (shdr, s.type);
        };
        for (const auto& s : samples)
            header (s);
        vltbtool::Sf2Sample eos;
        eos.name = "EOS";
        eos.sampleRate = 0;
        eos.originalPitch = 0;
        eos.type = 0;
        // Must come after all real samples, as it ends the table.
        header (eos);

        std::vector<unsigned char> ifil;
        put16 (ifil, 2); put16 (ifil, 1);

        auto info = list ("INFO", { chunk ("ifil", ifil) });
        auto sdta = list ("sdta", { chunk ("smpl", smpl) });
        auto pdta = list ("pdta", { chunk ("phdr", phdr), chunk ("pbag", pbag), chunk ("pmod", pmod), chunk ("pgen", pgen),
                                    chunk ("inst", inst), chunk ("ibag", ibag), chunk ("imod", imod), chunk ("igen", igen),
                                    chunk ("shdr", shdr) });
        std::vector<unsigned char> body = { 's', 'f', 'b', 'k' };
        for (auto* part : { &info, &sdta, &pdta })
            body.insert (body.end(), part->begin(), part->end());
        std::vector<unsigned char> out = { 'R', 'I', 'F', 'F' };
        // The size covers "sfbk" and the three lists, but not "RIFF" or the size field itself.
        put32 (out, (std::uint32_t) body.size());
        out.insert (out.end(), body.begin(), body.end());
        return out;
    }

    static void put16 (std::vector<unsigned char>& v, std::uint16_t x) { v.push_back ((unsigned char) (x & 0xFF)); v.push_back ((unsigned char) (x >> 8)); }
    static void put32 (std::vector<unsigned char>& v, std::uint32_t x) { put16 (v, (std::uint16_t) (x & 0xFFFF)); put16 (v, (std::uint16_t) (x >> 16)); }
    // Writes exactly 20 bytes: shorter names are padded with zeros, longer ones cut. A name of 20
    // characters or more has no terminating zero.
    static void name (std::vector<unsigned char>& v, const std::string& n)
    {
        for (size_t i = 0; i < 20; ++i)
            v.push_back (i < n.size() ? (unsigned char) n[i] : 0);
    }
    // The size is written before padding, so it excludes the pad byte: a 5-byte body stores 5 but
    // takes 4 + 4 + 5 + 1 = 14 bytes. The id must have at least four characters.
    static std::vector<unsigned char> chunk (const char* id, const std::vector<unsigned char>& body)
    {
        std::vector<unsigned char> c (id, id + 4);
        put32 (c, (std::uint32_t) body.size());
        c.insert (c.end(), body.begin(), body.end());
        if (body.size() & 1)
            c.push_back (0);
        return c;
    }
    static std::vector<unsigned char> list (const char* type, const std::vector<std::vector<unsigned char>>& chunks)
    {
        std::vector<unsigned char> body (type, type + 4);
        for (const auto& c : chunks)
            body.insert (body.end(), c.begin(), c.end());
        return chunk ("LIST", body);
    }
};

// Positions are counted in frames from the start of Sf2Writer::data, not from the sample. The
// defaults describe an unlinked mono sample at 44100 Hz.
inline vltbtool::Sf2Sample sampleHeader (const char* name, std::uint32_t start, std::uint32_t end, std::uint32_t loopStart,
                                         std::uint32_t loopEnd, std::uint32_t rate = 44100, int pitch = 60, int correction = 0,
                                         std::uint16_t type = 1, std::uint16_t link = 0)
{
    vltbtool::Sf2Sample s;
    s.name = name;
    s.start = start; s.end = end; s.loopStart = loopStart; s.loopEnd = loopEnd; s.sampleRate = rate;
    s.originalPitch = (std::uint8_t) pitch; s.pitchCorrection = (std::int8_t) correction; s.type = type; s.link = link;
    return s;
}

} // namespace sf2test
