/*
 * Runs single steps of a prepared game, mostly the deep-water creatures and the sea-floor glow,
 * and reads back what they leave: rings, cooldown entries, scheduled events and played notes. Cell
 * hashes decide what lives where, so they are checked first, against the same arithmetic written
 * out by hand. The creature tests then move the player through the sea and compare rings and
 * cooldown keys with the layers for that depth. Cooldowns outlast a call, so a test clears them
 * before it expects a sound and leaves them standing when it checks silence.
 */
#include "test_life_support.h"

#include <set>
#include <tuple>

using namespace lifetest;

namespace
{

class LifeDeep : public LifeTest
{
protected:
    // The order compares the four fields exactly, so a std::set finds a creature again only when
    // position and layer are equal to the last digit. The layer stays -1 unless soundings() could
    // tell it.
    struct Sounding
    {
        float x, y, z;
        int layer;
        bool operator< (const Sounding& o) const { return std::tie (x, y, z, layer) < std::tie (o.x, o.y, o.z, o.layer); }
    };

    /** Runs the deep-water step once with cleared cooldowns and returns the rings it left,
        with the layer of each sounding creature's cooldown key. */
    std::vector<Sounding> soundings()
    {
        // A cooldown left from an earlier call would silence a creature within reach, and its old
        // key would also be mistaken below for one written by this call.
        for (auto& c : game->deepCooldowns)
            c = Game::DeepCooldown();

        const int ringBefore = game->ringIndex;
        game->deepWater();

        std::vector<Sounding> out;
        // Adding numRings keeps the difference from going negative when the index has wrapped. In
        // a buffer of 8, going from 7 to 1 gives (1 - 7 + 8) % 8 = 2 new rings. A full lap would
        // read as 0.
        const int n = (game->ringIndex - ringBefore + Game::numRings) % Game::numRings;
        for (int i = 0; i < n; ++i)
        {
            const auto& r = game->rings[(ringBefore + i) % Game::numRings];
            out.push_back ({ r.x, r.y, r.z, -1 });
        }

        // The keys this call wrote carry the layer in their top byte; with one creature
        // heard its layer is known.
        layers.clear();
        // The table was cleared above, so a positive time marks an entry of this call. The cast to
        // unsigned comes before the shift, as a key with its top bit set would otherwise give a
        // negative layer.
        for (const auto& c : game->deepCooldowns)
            if (c.until > 0.0f)
                layers.push_back ((int) ((std::uint32_t) c.key >> 24));
        if (out.size() == 1 && layers.size() == 1)
            out[0].layer = layers[0];

        return out;
    }

    // Layers found by the last soundings() call, in table order. That is not the order of the
    // rings, so the two lists can't be paired by index.
    std::vector<int> layers;
};

} // namespace

TEST_F (LifeDeep, CellHashesAreUnsignedAndWrapIntoTheWorld)
{
    // 70-unit cells: 900 across, 600 down; 40-unit glow cells: 1575 and 1050.
    for (const int layer : { 0, 1, 7 })
    {
        for (const auto& c : { std::pair<int, int> { 899, 599 }, { 0, 0 }, { 450, 13 }, { 898, 1 } })
        {
            // The products are meant to overflow: 899 * 73856093 is far above 32 bits and wraps
            // modulo 2^32. Signed ints would make that undefined behaviour, hence the casts before
            // the multiplications.
            std::uint32_t h = ((std::uint32_t) c.first * 73856093u ^ (std::uint32_t) c.second * 19349663u) * 0x9E3779B1u;
            // Layer 0 keeps the plain hash; only deeper layers get the second mixing step.
            if (layer > 0)
                h = (h ^ ((std::uint32_t) layer * 83492791u)) * 0x85EBCA77u;

            EXPECT_EQ (Game::deepCellHash (c.first, c.second, layer), h);
            // For cell 899, 599 this passes -1 and 1199, which must come back to 899 and 599. A
            // bare % would leave -1 negative, since C++ keeps the sign of the dividend.
            EXPECT_EQ (Game::deepCellHash (c.first - 900, c.second + 600, layer), h) << "across the seams";
            EXPECT_EQ (Game::deepCellHash (c.first + 1800, c.second - 1200, layer), h);
        }
    }

    EXPECT_EQ (Game::glowCellHash (-1, -1), Game::glowCellHash (1574, 1049));
    EXPECT_EQ (Game::glowCellHash (1575, 1050), Game::glowCellHash (0, 0));
    EXPECT_EQ (Game::glowCellHash (1574, 1049), (1574u * 73856093u) ^ (1049u * 19349663u));
}

TEST_F (LifeDeep, LayersFollowTheAltitude)
{
    struct Case { double altitude; int first, last; };
    // The cases fit a centre layer of floor((depth - 8) / 60), held within 0..64, with one layer
    // on either side and none below 0. At -500, 492 / 60 gives 8, so 7 to 9 are visited; at -67.9
    // the centre is still 0, at -68 it is 1. NaN must give the same pair as the surface.
    const Case cases[] = {
        { -0.5, 0, 1 }, { -67.9, 0, 1 }, { -68.0, 0, 2 }, { -127.9, 0, 2 }, { -128.0, 1, 3 },
        { -500.0, 7, 9 }, { -1.0e9, 63, 65 }, { std::nan (""), 0, 1 },
    };

    for (const auto& c : cases)
    {
        int first = -9, last = -9;
        Game::deepLayers (c.altitude, first, last);
        EXPECT_EQ (first, c.first) << c.altitude;
        EXPECT_EQ (last, c.last) << c.altitude;
    }

    // Every creature that sounds lies in a visited layer and within 20 of the player.
    placeOverOpenSea (-200.0);
    int heard = 0;
    // Sinks from -20 to about -380 while drifting 11 and 7 units a step, so that many cells and
    // layers are met.
    for (int i = 0; i < 3000; ++i)
    {
        const double alt = -20.0 - 0.12 * i;
        place (game->x + 11.0, game->z + 7.0, alt);
        int first = 0, last = 0;
        Game::deepLayers (alt, first, last);

        const auto heardNow = soundings();
        for (const int layer : layers)
        {
            EXPECT_GE (layer, first);
            EXPECT_LE (layer, last);
        }

        for (const auto& s : heardNow)
        {
            ++heard;
            const double dy = (double) s.y - alt;
            EXPECT_LE (std::sqrt (std::pow (wrappedDistance (s.x, s.z, game->x, game->z), 2.0) + dy * dy), 20.0 + 1.0e-3);
            EXPECT_LE (s.y, -8.0f + 1.0e-3f) << "no creature shallower than its layer allows";
        }
    }
    // Without a minimum, the checks inside the loop could pass by never hearing a creature.
    EXPECT_GT (heard, 20);
}

// The two positions, x 62999 and x 1, lie 2 units apart across the seam of the 63000-unit world
// (900 cells of 70).
TEST_F (LifeDeep, ACellHoldsTheSameCreatureFromEitherSideOfTheSeam)
{
    int compared = 0;
    for (double z = 1000.0; z < 41000.0 && compared < 5; z += 37.0)
    {
        place (62999.0, z, -30.0);
        // A sea floor above -50 would leave less than 20 units of water under a player at -30, so
        // such places are skipped.
        if (game->terrain.height (62999.0, z) > -50.0)
            continue;

        const std::uint32_t state = game->rng.state;
        const auto east = soundings();
        // Both sides start from the same random state, so a difference in the rings can't come
        // from different draws.
        game->rng.state = state;
        place (1.0, z, -30.0);
        const auto west = soundings();

        // Each creature within reach of both sides sounds for both, at one place.
        std::set<Sounding> a (east.begin(), east.end()), b (west.begin(), west.end());
        for (const auto& s : a)
        {
            // 18 across and 4 in height stay inside the hearing distance of 20 from either side,
            // as sqrt(18 * 18 + 4 * 4) is about 18.4. Creatures nearer the edge might be heard
            // from one side only.
            const bool nearBoth = wrappedDistance (s.x, s.z, 1.0, z) <= 18.0 && wrappedDistance (s.x, s.z, 62999.0, z) <= 18.0
                                  && std::fabs (s.y + 30.0) < 4.0;
            if (nearBoth)
            {
                EXPECT_EQ (b.count (s), 1u) << "z " << z;
                ++compared;
            }
        }
    }
    EXPECT_GT (compared, 0);
}

TEST_F (LifeDeep, TheSameSceneSoundsTheSame)
{
    placeOverOpenSea (-40.0);
    std::vector<Game::Event> first;

    for (int run = 0; run < 2; ++run)
    {
        // Random state, events, clock and cooldowns are put back together. Missing one would let
        // the second run differ for reasons outside the scene.
        game->rng.state = 0x1234567u;
        game->events.clear();
        game->time = 500.0;
        for (auto& c : game->deepCooldowns)
            c = Game::DeepCooldown();

        for (int t = 0; t < 600; ++t)
        {
            game->time += tickSeconds;
            place (game->x + 0.3, game->z + 0.2, -40.0 - 0.05 * t);
            game->deepWater();
        }

        ASSERT_GT (game->events.size(), 0u);
        if (run == 0)
        {
            first = game->events;
            // Goes back by the 600 steps of 0.3 and 0.2 just walked, 180 and 120 units, so that
            // the second run covers the same path.
            place (game->x - 0.3 * 600, game->z - 0.2 * 600, -40.0);
            continue;
        }

        ASSERT_EQ (game->events.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i)
        {
            EXPECT_EQ (game->events[i].time, first[i].time);
            EXPECT_EQ (game->events[i].note, first[i].note);
            EXPECT_EQ (game->events[i].program, first[i].program);
        }
    }
}

TEST_F (LifeDeep, CooldownProbing)
{
    // The top eight bits of the product give a home slot of 0..255, one for each of the table's
    // 256 entries.
    auto homeOf = [] (std::uint32_t key) { return (int) ((key * 0x9E3779B1u) >> 24); };

    // A key whose probe wraps past the end of the table.
    std::uint32_t key = 1;
    // With a home of 250 or more, a probe of twelve slots crosses the end: 250 + 11 = 261, which
    // is slot 5.
    while (homeOf (key) < 250)
        ++key;
    const int home = homeOf (key);
    game->time = 100.0;

    // First meeting: the empty home slot is taken; a hit inside its cooldown stays silent.
    bool sounds = false;
    EXPECT_EQ (game->deepCooldownSlot (key, sounds), home);
    EXPECT_TRUE (sounds);
    EXPECT_EQ ((std::uint32_t) game->deepCooldowns[home].key, key);
    game->deepCooldowns[home].until = 110.0f;
    EXPECT_EQ (game->deepCooldownSlot (key, sounds), home);
    EXPECT_FALSE (sounds);
    game->time = 110.0;
    EXPECT_EQ (game->deepCooldownSlot (key, sounds), home);
    EXPECT_TRUE (sounds) << "sounds once its time is reached";

    // Busy slots of other keys are passed over; the first stale one is taken over.
    for (int i = 0; i < 12; ++i)
        game->deepCooldowns[(home + i) % 256] = { (std::int32_t) (key + 1000u + (std::uint32_t) i), 1.0e9f };
    // The clock stands at 110, so 50 is past and this slot is stale, while the others run until
    // 1.0e9.
    game->deepCooldowns[(home + 9) % 256].until = 50.0f;
    EXPECT_EQ (game->deepCooldownSlot (key, sounds), (home + 9) % 256);
    EXPECT_TRUE (sounds);
    EXPECT_EQ ((std::uint32_t) game->deepCooldowns[(home + 9) % 256].key, key);
    EXPECT_EQ (game->deepCooldowns[(home + 9) % 256].until, 0.0f);

    // The key is found again past the busy ones.
    game->deepCooldowns[(home + 9) % 256].until = 1.0e9f;
    // The search must not stop at the busy slots before it, or the creature would get a second
    // entry and sound again too early.
    EXPECT_EQ (game->deepCooldownSlot (key, sounds), (home + 9) % 256);
    EXPECT_FALSE (sounds);

    // All twelve busy with other keys: the home slot is taken over.
    game->deepCooldowns[(home + 9) % 256].key = (std::int32_t) (key + 5000u);
    // The home slot was busy until 1.0e9 and loses its entry all the same, so a full neighbourhood
    // costs another key its cooldown and never leaves this one without a slot.
    EXPECT_EQ (game->deepCooldownSlot (key, sounds), home);
    EXPECT_TRUE (sounds);
    EXPECT_EQ ((std::uint32_t) game->deepCooldowns[home].key, key);
    EXPECT_EQ (game->deepCooldowns[home].until, 0.0f);
    EXPECT_EQ (game->deepCooldowns[(home + 12) % 256].key, 0) << "nothing beyond the twelve is touched";
}

TEST_F (LifeDeep, CreatureKindsAndTheirPhrases)
{
    // Fish sing two phrases of 3..5 notes, squid one of 3 or 4, jellyfish one of 3.
    const int squid = squidProgram + 256, jelly = jellyProgram + 256;
    int fish = 0, squids = 0, jellies = 0;
    placeOverOpenSea (-30.0);
    const double x0 = game->x, z0 = game->z;

    for (int i = 0; i < 3000 && (fish < 5 || squids < 5 || jellies < 5); ++i)
    {
        place (x0 + 13.0 * (i % 60), z0 + 13.0 * (i / 60), -25.0 - (i % 7) * 20.0);
        game->events.clear();
        const int before = game->ringIndex;
        for (auto& c : game->deepCooldowns)
            c = Game::DeepCooldown();
        game->deepWater();
        // Each sounding creature leaves one ring, so the ring count serves as the creature count.
        if ((game->ringIndex - before + Game::numRings) % Game::numRings != 1)
            continue;   // one creature at a time, so its notes can be counted

        const int f = eventsOfKind (skerrows::kindFish), s = eventsWithProgram (squid), j = eventsWithProgram (jelly);
        ASSERT_EQ ((f > 0) + (s > 0) + (j > 0), 1);
        if (f > 0)
        {
            // Two phrases of at least 3 and at most 5 notes make 6 to 10.
            EXPECT_GE (f, 6);
            EXPECT_LE (f, 10);
            ++fish;
        }
        if (s > 0)
        {
            EXPECT_GE (s, 3);
            EXPECT_LE (s, 4);
            ++squids;
        }
        if (j > 0)
        {
            EXPECT_EQ (j, 3);
            ++jellies;
        }
    }

    EXPECT_GT (fish, 0);
    EXPECT_GT (squids, 0);
    EXPECT_GT (jellies, 0);
}

TEST_F (LifeDeep, SeaFloorGlowSharesOneCooldownPerRemainder)
{
    // Find a glowing point whose hash has its top bit set (negative as a signed value).
    placeOverOpenSea (-390.0);
    const double x0 = game->x, z0 = game->z;
    bool found = false;
    std::uint32_t w = 0;

    for (int i = 0; i < 4000 && ! found; ++i)
    {
        place (x0 + 9.0 * (i % 80), z0 + 9.0 * (i / 80), -390.0);
        for (auto& c : game->glowCooldowns)
            c = 0.0f;

        const auto before = game->playedCount.load();
        game->seaFloorGlow();
        // Exactly one new note means a single glow point sounded, so the one cooldown that was set
        // belongs to it.
        if (game->playedCount.load() != before + 1)
            continue;

        int set = 0;
        for (int k = 0; k < Game::numGlowCooldowns; ++k)
            if (game->glowCooldowns[k] > 0.0f)
                set = k, found = true;

        const long long pcx = (long long) std::floor (game->x / 40.0), pcz = (long long) std::floor (game->z / 40.0);
        // Searches the 7 by 7 cells around the player for the point that sounded: a cell glows
        // when its hash divides by 3, and its cooldown slot is the hash modulo 64.
        for (int a = -3; a <= 3; ++a)
            for (int b = -3; b <= 3; ++b)
            {
                const std::uint32_t h = Game::glowCellHash ((int) (pcx + a), (int) (pcz + b));
                if (h % 3u == 0u && (int) (h % 64u) == set)
                    w = h;
            }

        // The top bit matters because a signed remainder would go negative: 0x80000001 modulo 64
        // is 1 unsigned but -63 signed, outside the table.
        found = found && (w & 0x80000000u) != 0;
    }

    ASSERT_TRUE (found);
    const auto notes = notesSince (game->playedCount.load() - 1);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].program, glowProgram);
    EXPECT_EQ (game->glowCooldowns[w % 64u], (float) (game->time + 6.0));

    // Not again within 6 s; again after.
    auto sounded = [this]
    {
        const auto before = game->playedCount.load();
        game->seaFloorGlow();
        return game->playedCount.load() != before;
    };
    game->time += 5.9;
    EXPECT_FALSE (sounded());
    game->time += 0.2;
    EXPECT_TRUE (sounded());

    // Another point with the same remainder holds the shared cooldown.
    game->glowCooldowns[w % 64u] = (float) (game->time + 100.0);
    game->time += 10.0;
    EXPECT_FALSE (sounded());
}
