/*
 * Judges a full set of authored isle rows against fixed rules and returns the breaches as lines of
 * text. Three passes run in turn: one on the raw numbers, one on the distances between isles, and
 * one on a world table built from the rows, whose ground is sampled at the stored things. The
 * passes share only the list of problems and none stops at a fault, so one call can report faults
 * of several sorts. The constant tables hold the expected values, so an edit there changes which
 * rows are accepted.
 */
#include "IsleRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Things.h"
#include "world/Wrap.h"

namespace isles
{

using namespace skerrows;

namespace
{

struct Run
{
    // Inclusive; a run begins one row after the previous entry's last.
    int last;
    IsleType type;
};

// Must stay sorted by last, because typeOfRow takes the first entry that reaches the row: row 70
// passes 64 and stops at 75, a sandbar.
constexpr Run runs[] = {
    { 64, IsleType::iceField }, { 75, IsleType::sandbar }, { 78, IsleType::forest },
    { 82, IsleType::sandbar }, { 89, IsleType::forest }, { 111, IsleType::rocks },
    { 134, IsleType::forest }, { 146, IsleType::volcano }, { 159, IsleType::sandbar },
    { 169, IsleType::forest }, { 177, IsleType::volcano }, { 180, IsleType::forest },
    { 193, IsleType::sandbar }, { 209, IsleType::reef }, { 218, IsleType::sandbar },
    { 222, IsleType::forest }, { 239, IsleType::reef }, { 245, IsleType::forest },
    { 257, IsleType::sandbar }, { 276, IsleType::forest }, { 290, IsleType::rocks },
    { 294, IsleType::sandbar }, { 298, IsleType::rocks }, { 309, IsleType::forest },
    { 328, IsleType::rocks }, { 404, IsleType::iceField }, { 409, IsleType::sandbar },
    { 455, IsleType::iceField },
};

struct Span
{
    const char* what;
    int column;     // 0 x, 1 z, 2 radius
    int type;       // -1 every row
    float lo, hi;
};

// Each range is met exactly: its ends are the smallest and largest values of those rows.
constexpr Span spans[] = {
    { "x", 0, -1, 327.0f, 62905.0f },
    { "z", 1, -1, 37.0f, 41952.0f },
    { "radius", 2, -1, 99.0f, 209.0f },
    { "volcano x", 0, (int) IsleType::volcano, 40686.0f, 57178.0f },
    { "volcano z", 1, (int) IsleType::volcano, 10016.0f, 16908.0f },
    { "reef x", 0, (int) IsleType::reef, 33567.0f, 43992.0f },
    { "reef z", 1, (int) IsleType::reef, 20263.0f, 26758.0f },
    { "forest z", 1, (int) IsleType::forest, 6465.0f, 33771.0f },
    { "rocks z", 1, (int) IsleType::rocks, 10792.0f, 35187.0f },
};

// Row number, then the row's five columns: x, z, radius, type and seed. These rows must meet the
// general rules as well, for example 455 % 97 = 67 for the last seed.
constexpr float fixedRows[3][6] = {
    { 0, 1172, 2649, 120, 3, 0 },
    { 1, 2338, 1918, 167, 3, 1 },
    { 455, 55995, 41695, 208, 3, 67 },
};

// Both limits are strict, so z 5200 and z 36800 themselves lie outside the bands.
bool polar (float z) noexcept { return z < 5200.0f || z > 36800.0f; }

// Formats one problem line; text beyond 255 characters is cut off.
template <typename... Args>
std::string say (const char* format, Args... args)
{
    char text[256];
    std::snprintf (text, sizeof (text), format, args...);
    return text;
}

// The Terrain object is reused from thing to thing, so pick has to run for this spot before its
// height is read.
float groundAt (Terrain& terrain, double x, double z) noexcept
{
    terrain.pick (x, 0.0, z);
    return terrain.height (x, z);
}

void checkMakeUp (const Rows& rows, std::vector<std::string>& problems)
{
    int nearPolar = 0;

    for (int i = 0; i < numAuthoredIsles; ++i)
    {
        const float* r = rows[i];

        // The negated comparison also catches NaN, which equals nothing, not even its own floor.
        for (int c = 0; c < 5; ++c)
            if (! (std::floor (r[c]) == r[c]))
                problems.push_back (say ("row %d: column %d is not a whole number", i, c));

        if ((int) r[4] != i % 97)
            problems.push_back (say ("row %d: seed %g is not %d", i, (double) r[4], i % 97));

        const auto type = static_cast<IsleType> ((int) r[3]);

        if (type != typeOfRow (i))
            problems.push_back (say ("row %d: type %g breaks the runs", i, (double) r[3]));

        // Ice fields may also lie at z 36500 up to, but not including, 36800. Those are counted
        // here, and the total must come to exactly three.
        if (type == IsleType::iceField && ! polar (r[1]))
        {
            if (r[1] >= 36500.0f && r[1] < 36800.0f)
                ++nearPolar;
            else
                problems.push_back (say ("row %d: ice field outside the polar bands", i));
        }

        if (type != IsleType::iceField && polar (r[1]))
            problems.push_back (say ("row %d: only ice fields lie in the polar bands", i));
    }

    if (nearPolar != 3)
        problems.push_back (say ("%d ice fields lie just under z 36800, not 3", nearPolar));

    for (const auto& span : spans)
    {
        // If no row has the span's type, these start values remain and fail the comparison below,
        // so a missing type is reported too.
        float lo = 1.0e9f, hi = -1.0e9f;

        for (int i = 0; i < numAuthoredIsles; ++i)
        {
            if (span.type >= 0 && (int) rows[i][3] != span.type)
                continue;

            lo = std::min (lo, rows[i][span.column]);
            hi = std::max (hi, rows[i][span.column]);
        }

        // Exact float comparison works because the expected ends are whole numbers far below 2^24,
        // which a float holds without rounding.
        if (lo != span.lo || hi != span.hi)
            problems.push_back (say ("%s runs %g..%g, not %g..%g", span.what, (double) lo, (double) hi,
                                     (double) span.lo, (double) span.hi));
    }

    for (const auto& f : fixedRows)
    {
        const float* r = rows[(int) f[0]];

        if (! std::equal (r, r + 5, f + 1))
            problems.push_back (say ("row %d differs from its fixed values", (int) f[0]));
    }
}

// Measures each pair once, since j starts above i. The last j stands for the village, which has no
// authored row and so gets its centre and radius from constants. Distances use the wrapped
// differences, so isles on opposite edges of the world count as neighbours. Two isles of radius
// 120 need centres more than 120 + 120 + 300 = 540 apart.
void checkLayout (const Rows& rows, std::vector<std::string>& problems)
{
    for (int i = 0; i < numAuthoredIsles; ++i)
    {
        for (int j = i + 1; j <= villageIsle; ++j)
        {
            const bool village = j == villageIsle;
            const double jx = village ? 4800.0 : rows[j][0];
            const double jz = village ? 15900.0 : rows[j][1];
            const double jr = village ? 270.0 : rows[j][2];
            const double gap = std::hypot (wrapDx (rows[i][0], jx), wrapDz (rows[i][1], jz)) - rows[i][2] - jr;

            if (! (gap > (village ? villageClearance : isleClearance)))
                problems.push_back (say ("rows %d and %d are only %.0f apart", i, j, gap));
        }
    }
}

// Builds the world table from the rows and tests what the things need of it. Shore things (kind 0)
// each claim their nearest authored isle and must land on dry ground there; kinds 1, 4 and 5 must
// be over deep water at their own position.
void checkThings (const Rows& rows, std::vector<std::string>& problems)
{
    IsleTable table {};
    buildSkerrows (rows, table);

    const auto islets = std::count_if (table.begin() + firstIslet, table.end(),
                                       [] (const Island& s) { return s.radius > 0.0f; });

    if (islets != numIslets)
        problems.push_back (say ("only %d islets stand", (int) islets));

    // Terrain is not handed the table directly, so this binding has to stay in scope for all the
    // height queries below. The table is declared earlier and therefore outlives it.
    const SkerrowsBinding binding (table);

    // At build the village isle is gone.
    IsleState states[numIsles] {};
    states[villageIsle].gone = 1;

    Terrain atBuild;
    atBuild.states = states;
    Terrain whole;

    // Index of the thing that last claimed each isle, or -1. A third claimant is reported against
    // the second, as each claim overwrites the one before.
    int owner[numAuthoredIsles];
    std::fill (owner, owner + numAuthoredIsles, -1);
    int homes = 0;

    for (int i = 0; i < numThings; ++i)
    {
        const auto& thing = kThings[i];

        if (thing.kind == 0)
        {
            int nearest = -1;
            float nearestDistance = 0.0f;

            for (int j = 0; j < numAuthoredIsles; ++j)
            {
                const auto d = (float) std::hypot (wrapDx (table[(size_t) j].x, thing.x),
                                                   wrapDz (table[(size_t) j].z, thing.z));

                // On equal distances the lower row wins.
                if (nearest < 0 || d < nearestDistance)
                {
                    nearest = j;
                    nearestDistance = d;
                }
            }

            if (owner[nearest] >= 0)
                problems.push_back (say ("things %d and %d share isle %d", owner[nearest], i, nearest));

            owner[nearest] = i;

            double x = 0.0, z = 0.0;
            shorePoint (table[(size_t) nearest], i, x, z);

            if (! (groundAt (atBuild, x, z) > thingDryHeight))
                problems.push_back (say ("thing %d lands in the water on isle %d", i, nearest));

            const auto type = table[(size_t) nearest].kind();

            // Home candidates are counted only among isles claimed by a shore thing: neither
            // sandbar nor reef, and at least 110 in radius. One is enough.
            if (type != IsleType::sandbar && type != IsleType::reef && table[(size_t) nearest].radius >= 110.0f)
                ++homes;
        }
        else if (thing.kind == 1 || thing.kind == 4 || thing.kind == 5)
        {
            if (! (groundAt (whole, thing.x, thing.z) < thingWaterDepth))
                problems.push_back (say ("thing %d (kind %d) is not over deep water", i, thing.kind));
        }
    }

    if (homes == 0)
        problems.push_back ("no home candidates");
}

} // namespace

// Rows past the last run fall through to ice field, the type of that run.
IsleType typeOfRow (int row) noexcept
{
    for (const auto& run : runs)
        if (row <= run.last)
            return run.type;

    return IsleType::iceField;
}

// The thing's index sets the angle in radians and the isle's type sets how far out it lands, as a
// share of the radius. Thing 0 on a forest isle of radius 100 gets angle 2.4 and distance 28, so
// it lands about 20.6 below the centre in x and 18.9 above it in z.
void shorePoint (const Island& isle, int thing, double& x, double& z) noexcept
{
    const double a = (thing + 1) * 2.4;
    const double o = isle.kind() == IsleType::reef ? 0.62 : (isle.kind() == IsleType::volcano ? 0.4 : 0.28);
    x = wrapX (isle.x + std::cos (a) * isle.radius * o);
    z = wrapZ (isle.z + std::sin (a) * isle.radius * o);
}

std::vector<std::string> check (const Rows& rows)
{
    std::vector<std::string> problems;
    checkMakeUp (rows, problems);
    checkLayout (rows, problems);
    checkThings (rows, problems);
    return problems;
}

} // namespace isles
