/*
 * Checks the isle generator against the committed data, and the rule checker against both good and
 * damaged rows. The generator must reproduce the data file byte for byte and the compiled array
 * value for value. The checker must accept the committed rows, then report each fault when a fresh
 * copy of them is damaged in one chosen way. Tests share no rows, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "IsleGenerator.h"
#include "world/Skerrows.h"
#include "world/Things.h"

namespace
{

// Binary mode keeps line endings as they are, which a byte comparison needs. A file that cannot be
// opened yields an empty string.
std::string readFile (const char* path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void copyCommitted (isles::Rows& rows)
{
    for (int i = 0; i < skerrows::numAuthoredIsles; ++i)
        std::copy (skerrows::kSkerrows[i], skerrows::kSkerrows[i] + 5, rows[i]);
}

// Looks for a part of a message, so rewording a problem line in the checker can break the fault
// cases below.
bool mentions (const std::vector<std::string>& problems, const std::string& word)
{
    return std::any_of (problems.begin(), problems.end(),
                        [&word] (const std::string& p) { return p.find (word) != std::string::npos; });
}

// Goes by the stored runs, not by the rows' own type column; the first sandbar is row 65 and the
// first reef row 194.
int firstRowOfType (skerrows::IsleType type, int from = 0)
{
    for (int i = from; i < skerrows::numAuthoredIsles; ++i)
        if (isles::typeOfRow (i) == type)
            return i;

    return -1;
}

} // namespace

TEST (IsleGenerator, ReproducesTheCommittedDataFile)
{
    static isles::Rows rows;
    ASSERT_TRUE (isles::generate (rows));

    const std::string committed = readFile (VELTRANE_ISLE_DATA);
    // Separates a missing or wrong path from a real difference in content.
    ASSERT_FALSE (committed.empty());
    EXPECT_EQ (isles::dataFile (rows), committed) << "regenerate with veltrane_isles";

    for (int i = 0; i < skerrows::numAuthoredIsles; ++i)
        for (int c = 0; c < 5; ++c)
            ASSERT_EQ (rows[i][c], skerrows::kSkerrows[i][c]) << "row " << i << " column " << c;
}

TEST (IsleRules, CommittedRowsMeetEveryRule)
{
    static isles::Rows rows;
    copyCommitted (rows);
    const auto problems = isles::check (rows);

    for (const auto& p : problems)
        ADD_FAILURE() << p;
}

// Each fault must be reported, so the generator's guarantee rests on a checker that works.
TEST (IsleRules, ReportsEachKindOfFault)
{
    using skerrows::IsleType;

    struct Fault
    {
        const char* expected;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*apply) (isles::Rows&);
    };

    // Each entry breaks a rule by a known amount: row 98 needs seed 98 % 97 = 1 and gets 2, and
    // radius 210 is one above the allowed maximum. A fault may set off other messages as well;
    // only the expected one is looked for.
    const Fault faults[] = {
        { "seed", [] (isles::Rows& r) { r[98][4] = 2.0f; } },
        { "breaks the runs", [] (isles::Rows& r) { r[65][3] = 1.0f; } },
        { "whole number", [] (isles::Rows& r) { r[200][0] += 0.5f; } },
        { "radius runs", [] (isles::Rows& r) { r[300][2] = 210.0f; } },
        { "row 0 differs", [] (isles::Rows& r) { r[0][0] = 1173.0f; } },
        { "polar", [] (isles::Rows& r) { r[70][1] = 1000.0f; } },
        { "outside the polar", [] (isles::Rows& r) { r[2][1] = 20000.0f; } },
        { "apart", [] (isles::Rows& r) { r[101][0] = r[100][0] + 10.0f; r[101][1] = r[100][1]; } },
        { "and 456", [] (isles::Rows& r) { const int i = firstRowOfType (IsleType::sandbar); r[i][0] = 5500.0f; r[i][1] = 15900.0f; } },
        { "not over deep water", [] (isles::Rows& r) {
              // Puts a reef's centre right on thing 54. The message is given only for kinds 1, 4
              // and 5, so reordering the things can make this case fail.
              const int i = firstRowOfType (IsleType::reef);
              r[i][0] = (float) skerrows::kThings[54].x; r[i][1] = (float) skerrows::kThings[54].z; } },
        { "share isle", [] (isles::Rows& r) {
              // Things 46 and 53 are 836 apart and every other isle keeps more than 498 from their
              // own isles: move 53's isle to the midpoint and 46's far away, and both find it nearest.
              const auto& a = skerrows::kThings[46];
              const auto& b = skerrows::kThings[53];
              // The isles are found by centres that match the things' positions exactly. At the
              // midpoint the moved isle is 418 from both things, nearer than the 498 that the
              // others keep.
              for (int i = 0; i < skerrows::numAuthoredIsles; ++i)
              {
                  if (r[i][0] == (float) a.x && r[i][1] == (float) a.z)
                      r[i][0] = r[i][0] + 20000.0f;
                  else if (r[i][0] == (float) b.x && r[i][1] == (float) b.z)
                      { r[i][0] = 0.5f * (float) (a.x + b.x); r[i][1] = 0.5f * (float) (a.z + b.z); }
              } } },
    };

    for (const auto& fault : faults)
    {
        // Static storage survives from one pass to the next, so the copy below must come first to
        // clear the previous fault.
        static isles::Rows rows;
        copyCommitted (rows);
        fault.apply (rows);
        const auto problems = isles::check (rows);
        EXPECT_TRUE (mentions (problems, fault.expected)) << "not reported: " << fault.expected;
    }
}
