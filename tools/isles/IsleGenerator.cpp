/*
 * Searches for an isle table that meets the world's placement rules, then prints it as C++ source.
 * Each salt seeds a fresh Layout, which places the most constrained isles first and fills the
 * remaining rows at random, testing every drawn isle against those already down. A layout that
 * gets stuck, or that check rejects, is dropped whole and the next salt is tried. The draws depend
 * on the salt alone, so the same rules and inputs give the same table again.
 */
#include "IsleGenerator.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Things.h"
#include "world/Wrap.h"

namespace isles
{

using namespace skerrows;

namespace
{

constexpr int maxSalt = 500;
constexpr int triesPerRow = 4000;

// The world build's generator: 64-bit LCG, 31-bit draws.
struct Draws
{
    // The full 64-bit state carries over between draws, while only its low 31 bits form the
    // result, so u() lies in [0, 1).
    std::uint64_t t;

    explicit Draws (int salt) : t ((std::uint64_t) salt * 7919u + 17u) {}

    double u() noexcept
    {
        t = t * 1103515245u + 12345u;
        return (double) (t & 0x7FFFFFFFu) / 2147483648.0;
    }

    // Both ends are included: whole (99, 209) spans 111 values, so u() = 0.5 gives 99 + 55 = 154,
    // and 209 is reached just below 1.
    int whole (int lo, int hi) noexcept { return lo + (int) (u() * (hi - lo + 1)); }
};

struct Box
{
    int x0, x1, z0, z1;
};

// The z range is the exact complement of polar(): 5200 and 36800 themselves belong here, not to
// the ice.
constexpr Box everywhere { 327, 62905, 5200, 36800 };

Box boxOf (IsleType type) noexcept
{
    switch (type)
    {
        case IsleType::forest:   return { 327, 62905, 6465, 33771 };
        case IsleType::rocks:    return { 327, 62905, 10792, 35187 };
        case IsleType::volcano:  return { 40686, 57178, 10016, 16908 };
        case IsleType::reef:     return { 33567, 43992, 20263, 26758 };
        // This box covers both polar bands and all between them, so it can't decide where ice may
        // lie. typeFits uses polar() for that, and place() draws only from the two ends.
        case IsleType::iceField: return { 327, 62905, 37, 41952 };
        case IsleType::sandbar:  break;
    }

    return everywhere;
}

bool inBox (const Box& b, double x, double z) noexcept
{
    return x >= b.x0 && x <= b.x1 && z >= b.z0 && z <= b.z1;
}

bool polar (double z) noexcept { return z < 5200.0 || z > 36800.0; }

bool typeFits (IsleType type, double x, double z) noexcept
{
    if (type == IsleType::iceField)
        return polar (z);

    return ! polar (z) && inBox (boxOf (type), x, z);
}

// One attempt at a whole table. The generator state and the placed flags are never reset, so each
// attempt needs its own object.
class Layout
{
public:
    explicit Layout (int salt) : draws (salt)
    {
        // Type and seed follow from the row index alone (row 100 has seed 3), and placing never
        // changes them. An isle of a given type therefore has to go on a row of that type.
        for (int i = 0; i < numAuthoredIsles; ++i)
        {
            rows[i][3] = (float) typeOfRow (i);
            rows[i][4] = (float) (i % 97);
        }
    }

    bool make (Rows& out)
    {
        // The order runs from least to most freedom: fixed rows, isles tied to a thing's position,
        // isles tied to one edge or radius, then the rest. Filling the free rows earlier could use
        // up the space or the rows that the tied ones need.
        placeFixed();

        if (! placeShoreThings() || ! placePinned() || ! placeRest())
            return false;

        // Copied only after every step succeeded, so a failed attempt leaves the caller's rows
        // untouched.
        for (int i = 0; i < numAuthoredIsles; ++i)
            for (int c = 0; c < 5; ++c)
                out[i][c] = rows[i][c];

        return true;
    }

private:
    Draws draws;
    Rows rows {};
    // Set together with the position in set(). Rows still false are ignored by clear(), as their
    // coordinates mean nothing yet, and are the ones freeRows() offers.
    bool placed[numAuthoredIsles] {};

    void set (int row, int x, int z, int radius)
    {
        rows[row][0] = (float) x;
        rows[row][1] = (float) z;
        rows[row][2] = (float) radius;
        placed[row] = true;
    }

    // These three rows go down without a clear() test, and everything placed later has to keep
    // away from them.
    void placeFixed()
    {
        set (0, 1172, 2649, 120);
        set (1, 2338, 1918, 167);
        set (455, 55995, 41695, 208);
    }

    // Away from every placed isle, the village and the things that must stay over water.
    bool clear (int row, double x, double z, double radius) const
    {
        // Distances are taken across the world's seam, and the gap is measured from edge to edge
        // by subtracting both radii. The extra 1.0 demands slightly more than the bare clearance.
        if (std::hypot (wrapDx (x, 4800.0), wrapDz (z, 15900.0)) - radius - 270.0 <= villageClearance + 1.0)
            return false;

        for (int j = 0; j < numAuthoredIsles; ++j)
            if (placed[j] && j != row
                && std::hypot (wrapDx (x, rows[j][0]), wrapDz (z, rows[j][1])) - radius - rows[j][2] <= isleClearance + 1.0)
                return false;

        // These kinds need open water around them, so the reach grows with the isle: a radius of
        // 200 keeps the centre more than 284 + 130 = 414 away.
        for (const auto& thing : kThings)
            if ((thing.kind == 1 || thing.kind == 4 || thing.kind == 5)
                && std::hypot (wrapDx (x, thing.x), wrapDz (z, thing.z)) <= 1.42 * radius + 130.0)
                return false;

        return true;
    }

    std::vector<int> freeRows (IsleType type) const
    {
        std::vector<int> found;

        for (int i = 0; i < numAuthoredIsles; ++i)
            if (! placed[i] && typeOfRow (i) == type)
                found.push_back (i);

        return found;
    }

    // A shore thing's isle is centred on the thing, so it is by far the thing's nearest.
    bool placeShoreThings()
    {
        for (int i = 0; i < numThings; ++i)
        {
            const auto& thing = kThings[i];

            if (thing.kind != 0)
                continue;

            std::vector<IsleType> types;

            // The volcano and reef boxes share no z range and neither reaches the polar bands, so
            // at most one of these types fits. When one does, it is the only candidate, and the
            // general types are considered only where none fits.
            for (auto type : { IsleType::volcano, IsleType::reef, IsleType::iceField })
                if (typeFits (type, thing.x, thing.z))
                    types = { type };

            if (types.empty())
                for (auto type : { IsleType::forest, IsleType::rocks, IsleType::sandbar })
                    if (typeFits (type, thing.x, thing.z))
                        types.push_back (type);

            bool done = false;

            // Each try draws type, row and radius afresh, since the position is fixed by the
            // thing. If no type fits, the loop is skipped and the whole attempt fails.
            for (int tries = 0; tries < 200 && ! done && ! types.empty(); ++tries)
            {
                const auto type = types[(size_t) draws.whole (0, (int) types.size() - 1)];
                const auto free = freeRows (type);

                if (free.empty())
                    continue;

                const int row = free[(size_t) draws.whole (0, (int) free.size() - 1)];
                const int radius = draws.whole (99, 209);

                if (! clear (row, thing.x, thing.z, radius) || ! dryShore (row, i, thing.x, thing.z, radius))
                    continue;

                set (row, thing.x, thing.z, radius);
                done = true;
            }

            if (! done)
                return false;
        }

        return true;
    }

    // The shore point on the thing's own isle alone, with room for the relief and the other isles.
    bool dryShore (int row, int thing, int x, int z, int radius) const
    {
        // Rebuilds the isle as the terrain would see it, with phase and height derived from the
        // row: seed 3 gives phase 1.61, and radius 120 gives 0.75 of the type's height factor. The
        // outcome thus depends on which row was drawn, not just on the radius.
        Island isle;
        isle.x = (float) x;
        isle.z = (float) z;
        isle.radius = (float) radius;
        isle.phase = 0.37f * rows[row][4] + 0.5f;
        isle.type = (std::int32_t) typeOfRow (row);
        isle.height = isle.radius / 160.0f * kHeightFactor[isle.type];

        double px = 0.0, pz = 0.0;
        shorePoint (isle, thing, px, pz);
        const float v = Terrain::islandHeight (isle, (float) wrapDx (px, x), (float) wrapDz (pz, z),
                                               (float) px, (float) pz, nullptr, nullptr);
        // The 1.5 above the dry limit is the room left for what this lone-isle height doesn't
        // include.
        return v > thingDryHeight + 1.5f;
    }

    // Draws a place for the row (any coordinate or the radius may be pinned, -1 for none) until
    // it fits its type's region and keeps clear of everything placed. zLow..zHigh, when given,
    // replaces the region's z range.
    bool place (int row, int pinX, int pinZ, int pinRadius, int zLow = -1, int zHigh = -1)
    {
        const auto type = typeOfRow (row);
        const Box box = boxOf (type);

        for (int tries = 0; tries < triesPerRow; ++tries)
        {
            // Only unpinned values consume draws, so changing a pin shifts every later draw of the
            // same salt.
            const int radius = pinRadius >= 0 ? pinRadius : draws.whole (99, 209);
            const int x = pinX >= 0 ? pinX : draws.whole (box.x0, box.x1);
            int z = pinZ;

            if (z < 0 && zLow >= 0)
                z = draws.whole (zLow, zHigh);
            else if (z < 0 && type == IsleType::iceField)
                z = draws.u() < 0.5 ? draws.whole (box.z0, 5199) : draws.whole (36801, box.z1);
            else if (z < 0)
                z = draws.whole (box.z0, box.z1);

            // The region test is skipped for an explicit z range because that range may lie
            // outside the type's region: an ice field at z 36500 isn't polar and would be refused
            // on every try.
            if ((zLow < 0 && ! typeFits (type, x, z)) || ! clear (row, x, z, radius))
                continue;

            set (row, x, z, radius);
            return true;
        }

        return false;
    }

    // Fails at once when no row of the type is left, otherwise spends one draw on choosing the
    // row.
    bool placeOnFreeRow (IsleType type, int pinX, int pinZ, int pinRadius, int zLow = -1, int zHigh = -1)
    {
        const auto free = freeRows (type);
        return ! free.empty() && place (free[(size_t) draws.whole (0, (int) free.size() - 1)], pinX, pinZ, pinRadius, zLow, zHigh);
    }

    // Rows that reach the ends of the stated ranges, and the three ice fields just south of the band.
    bool placePinned()
    {
        struct Pin { IsleType type; int x, z, radius; };

        // Each entry ties one value and leaves the others to chance: { forest, -1, 6465, -1 } puts
        // a forest on the southernmost or northernmost limit of its box, z 6465, with x and radius
        // drawn. Every success takes a new row, so the entries never share an isle.
        const Pin pins[] = {
            { IsleType::iceField, 327, -1, -1 }, { IsleType::iceField, 62905, -1, -1 },
            { IsleType::iceField, -1, 37, -1 }, { IsleType::iceField, -1, 41952, -1 },
            { IsleType::forest, -1, 6465, -1 }, { IsleType::forest, -1, 33771, -1 },
            { IsleType::rocks, -1, 10792, -1 }, { IsleType::rocks, -1, 35187, -1 },
            { IsleType::volcano, 40686, -1, -1 }, { IsleType::volcano, 57178, -1, -1 },
            { IsleType::volcano, -1, 10016, -1 }, { IsleType::volcano, -1, 16908, -1 },
            { IsleType::reef, 33567, -1, -1 }, { IsleType::reef, 43992, -1, -1 },
            { IsleType::reef, -1, 20263, -1 }, { IsleType::reef, -1, 26758, -1 },
            { IsleType::forest, -1, -1, 99 }, { IsleType::rocks, -1, -1, 209 },
        };

        for (const auto& pin : pins)
            if (! placeOnFreeRow (pin.type, pin.x, pin.z, pin.radius))
                return false;

        for (int n = 0; n < 3; ++n)
            if (! placeOnFreeRow (IsleType::iceField, -1, -1, -1, 36500, 36799))
                return false;

        return true;
    }

    // Goes in row order, and a single row that finds no place in its 4000 tries gives up the whole
    // salt.
    bool placeRest()
    {
        for (int i = 0; i < numAuthoredIsles; ++i)
            if (! placed[i] && ! place (i, -1, -1, -1))
                return false;

        return true;
    }
};

} // namespace

// Salts are tried from 0 upwards and the first accepted one wins. An empty result from check is
// the sign of acceptance. On false, rows may still hold a layout that check turned down, so
// callers must look at the return value first.
bool generate (Rows& rows, int* saltUsed)
{
    for (int salt = 0; salt < maxSalt; ++salt)
    {
        Layout layout (salt);

        if (layout.make (rows) && check (rows).empty())
        {
            if (saltUsed != nullptr)
                *saltUsed = salt;

            return true;
        }
    }

    return false;
}

std::string dataFile (const Rows& rows)
{
    std::string text =
        "// Generated by tools/isles (veltrane_isles); regenerate rather than edit.\n"
        "#include \"world/Skerrows.h\"\n"
        "\n"
        "namespace skerrows\n"
        "{\n"
        "\n"
        "// x, z, radius, type, seed\n"
        "const float kSkerrows[numAuthoredIsles][5] = {\n";

    for (int i = 0; i < numAuthoredIsles; ++i)
    {
        // Positions and radii are set from whole numbers small enough for float to hold exactly,
        // so %.0f writes them without loss.
        char line[96];
        std::snprintf (line, sizeof (line), "    { %.0f, %.0f, %.0f, %.0f, %.0f },\n",
                       (double) rows[i][0], (double) rows[i][1], (double) rows[i][2],
                       (double) rows[i][3], (double) rows[i][4]);
        text += line;
    }

    text += "};\n\n} // namespace skerrows\n";
    return text;
}

} // namespace isles
