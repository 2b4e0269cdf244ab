/*
 * Checks the moves that put the player somewhere at once, the village's bird layout and the
 * heights reported for things. Each test builds a seeded world, writes the state it needs straight
 * into the game's fields, makes the call and reads the fields back. One test sends its request
 * through the input block instead, so a control tick has to carry it out. Expected ground heights
 * come from a terrain bound to the same isles, and that terrain must be given a point with pick
 * before height is asked for it.
 */
#include "test_worldbuild_support.h"

#include <limits>

#include "world/Terrain.h"

using skerrows::Game;
using namespace worldbuildtest;

namespace
{
    /** The ground at a point of the engine's own world, tide 0. */
    float groundOf (const Game& g, double x, double z)
    {
        // The binding is a named local so that it lives until the height has been read. The isle
        // states are handed over as they are at the call, so a goBack that restores an isle must
        // come before this.
        const skerrows::SkerrowsBinding binding (g.isles);
        skerrows::Terrain t;
        t.states = g.isleStates;
        t.pick (x, 0.0, z);
        return t.height (x, z);
    }

    // The player state that a refused journey has to leave alone. Camera offset, climb, gliding
    // and perching are not part of it.
    struct Pose
    {
        double x, z, altitude;
        float heading, dayPhase, zoom;
        std::uint8_t pickState;
        bool onLand;

        explicit Pose (const Game& g)
            : x (g.x), z (g.z), altitude (g.altitude), heading (g.heading), dayPhase (g.dayPhase),
              zoom (g.zoom), pickState (g.pickState), onLand (g.onLand) {}

        // Exact comparison is right here because a refused call should write nothing. A field that
        // became NaN would also compare unequal.
        bool operator== (const Pose& o) const
        {
            return x == o.x && z == o.z && altitude == o.altitude && heading == o.heading
                && dayPhase == o.dayPhase && zoom == o.zoom && pickState == o.pickState && onLand == o.onLand;
        }
    };

    // Writes a find record directly, without playing the find. The index is not checked, and each
    // record gets order 1, so two finds made this way share their order.
    void findThing (Game& g, int thing, float fx, float fz, float heading, float day, int isle)
    {
        auto& t = g.things[thing];
        t.found = 1;
        t.foundX = fx;
        t.foundZ = fz;
        t.foundHeading = heading;
        t.foundDay = day;
        t.foundIsle = isle;
        t.foundOrder = 1;
    }
}

TEST (WorldTravel, GoBackIgnoresWhatIsNoKeptThing)
{
    auto game = makeWorld (3);
    findThing (*game, 7, std::numeric_limits<float>::quiet_NaN(), 100.0f, 1.0f, 0.5f, 3);
    findThing (*game, 8, 100.0f, std::numeric_limits<float>::infinity(), 1.0f, 0.5f, 3);
    // Both broken finds name isle 3. If goBack restored the isle before it had checked the
    // coordinates, gone would drop to 0 and show it.
    game->isleStates[3].gone = 1;
    const Pose before (*game);

    // -1, 100 and 1000 name no thing, 2 has no find written here, and 7 and 8 are found but have a
    // coordinate that is not finite.
    for (int thing : { -1, 100, 1000, 2, 7, 8 })
    {
        game->goBack (thing);
        EXPECT_TRUE (Pose (*game) == before) << thing;
        EXPECT_EQ (game->isleStates[3].gone, 1) << thing;
    }
}

TEST (WorldTravel, GoBackReturnsToTheFindAndMakesItsIsleWhole)
{
    auto game = makeWorld (3);
    auto& g = *game;
    const int thing = shoreThing (g);
    const int isle = g.things[thing].isle;
    const auto& t = g.things[thing];

    // The isle starts both gone and visited, so the checks below can tell clearing the one from
    // keeping the other.
    g.isleStates[isle] = { 1, 1, {}, 300.0f, 0.0f };
    // These start away from their rest values; otherwise a reset that never happened would pass
    // unnoticed.
    g.zoom = 1.0f;
    g.cameraOffset[0] = 3.0f;
    g.cameraOffset[1] = -2.0f;
    g.gliding = 1;
    g.perched = 1;
    g.climb = 5.0f;

    // Found standing on the shore, wrapped one world width over.
    findThing (g, thing, t.x + 63000.0f, t.z, 2.5f, 0.7f, isle);
    g.goBack (thing);

    // Compares with the wrapped float sum, not with t.x, since adding 63000 in float may already
    // round off low bits of the coordinate.
    EXPECT_EQ (g.x, skerrows::wrapX (t.x + 63000.0f));
    EXPECT_EQ (g.z, (double) t.z);
    EXPECT_EQ (g.heading, 2.5f);
    EXPECT_EQ (g.dayPhase, 0.7f);
    EXPECT_EQ (g.pickState, 0);
    EXPECT_EQ (g.zoom, 0.0f);
    EXPECT_EQ (g.cameraOffset[0], 0.0f);
    EXPECT_EQ (g.cameraOffset[1], 0.0f);
    EXPECT_EQ (g.gliding, 0);
    EXPECT_EQ (g.perched, 0);
    EXPECT_EQ (g.climb, 0.0f);
    EXPECT_EQ (g.isleStates[isle].gone, 0);
    EXPECT_EQ (g.isleStates[isle].visited, 1) << "visited is kept";
    EXPECT_EQ (g.isleStates[isle].timer, 0.0f);
    EXPECT_EQ (g.isleStates[isle].fade, 1.0f);

    // Read after goBack, so the ground includes the isle it has just made whole.
    const float ground = groundOf (g, g.x, g.z);
    // Land begins strictly above 0.3. Ground at 0.3 or lower means flying at 40 instead of
    // standing at ground height.
    EXPECT_EQ (g.onLand, ground > 0.3f);
    EXPECT_EQ (g.altitude, g.onLand ? (double) ground : 40.0);
}

// Bad parts of a record are dropped one at a time: position is still used while heading, day and
// the isle number 5000 are passed over.
TEST (WorldTravel, GoBackOverOpenSeaFliesAtFortyAndKeepsSaneClocks)
{
    auto game = makeWorld (3);
    auto& g = *game;
    const float day = g.dayPhase;

    // Far out on the trench; a day phase out of range and a heading that is no number are not taken.
    findThing (g, 81, 31500.0f, 32000.0f, std::numeric_limits<float>::quiet_NaN(), 7.0f, 5000);
    g.heading = 1.25f;
    g.goBack (81);

    EXPECT_FALSE (g.onLand);
    EXPECT_EQ (g.altitude, 40.0);
    EXPECT_EQ (g.heading, 1.25f);
    EXPECT_EQ (g.dayPhase, day);
    EXPECT_EQ (g.x, 31500.0);
}

// Unlike goBack, going home keeps the heading and the time of day.
TEST (WorldTravel, GoHomeOnlyOnceTheVillageStands)
{
    auto game = makeWorld (5);
    auto& g = *game;
    const Pose before (g);
    g.goHome();
    EXPECT_TRUE (Pose (g) == before);

    g.village = 1;
    g.isleStates[skerrows::villageIsle].gone = 0;
    g.heading = 0.9f;
    g.dayPhase = 0.6f;
    g.goHome();

    const auto& v = g.isles[skerrows::villageIsle];
    EXPECT_EQ (g.x, (double) v.x + 60.0);
    EXPECT_EQ (g.z, (double) v.z + 40.0);
    EXPECT_EQ (g.heading, 0.9f);
    EXPECT_EQ (g.dayPhase, 0.6f);
    EXPECT_EQ (g.pickState, 0);
    EXPECT_EQ (g.zoom, 0.0f);
    EXPECT_TRUE (g.onLand) << "the village stands on land";
    EXPECT_EQ (g.altitude, (double) groundOf (g, g.x, g.z));
}

TEST (WorldTravel, TravelRequestsFromTheInputBlock)
{
    auto game = makeWorld (5);
    auto& g = *game;
    const int thing = shoreThing (g);
    findThing (g, thing, 20000.0f, 20000.0f, 0.1f, 0.5f, -1);

    tick (g);
    g.flyToThing.store (thing);
    tick (g);
    EXPECT_EQ (g.pickState, 0);
    // The tick goes on after the jump, so the player may already have moved a little; hence the
    // wide tolerance.
    EXPECT_NEAR (wrappedDistance (g.x, g.z, 20000.0, 20000.0), 0.0, 60.0);
}

TEST (WorldVillage, FourteenBirdsInTwoRingsWhateverCameBefore)
{
    auto game = makeWorld (7);
    auto& g = *game;
    // A stale count and a last bird off the ground show that makeVillage sets every slot afresh
    // instead of adding to what is there.
    g.villageBirdCount = 3;
    g.villageBirds[13].grounded = 0;
    g.makeVillage();

    EXPECT_EQ (g.villageBirdCount, 14);
    const auto& v = g.isles[skerrows::villageIsle];
    for (int slot = 0; slot < 14; ++slot)
    {
        const auto& b = g.villageBirds[slot];
        SCOPED_TRACE ("slot " + std::to_string (slot));
        // Two slots share a species, the even one on the inner ring. Slot 5 is species 2 on the
        // outer ring: 55 from the centre, heading 2.25, gait phase 3, countdown 2 and motif number
        // 32.
        const int species = slot / 2;
        const bool outer = slot % 2 == 1;
        EXPECT_EQ (b.species, species);
        EXPECT_EQ (b.seed, slot);
        EXPECT_NEAR (wrappedDistance (b.x, b.z, v.x, v.z), outer ? 55.0 : 25.0, 1e-6);
        EXPECT_FLOAT_EQ (b.heading, 0.45f * (float) slot);
        EXPECT_EQ (b.gaitPhase, (float) (species + (outer ? 1 : 0)));
        EXPECT_FLOAT_EQ (b.countdown, 1.0f + 0.5f * (float) species);
        EXPECT_EQ (b.grounded, 1);
        EXPECT_EQ (b.walking, 0);
        EXPECT_EQ (b.cruise, 0.0f);
        EXPECT_EQ (b.altitude, 0.0f);

        const auto song = Game::mkMotif (13 * species + (outer ? 6 : 5), false);
        ASSERT_EQ (b.song.count, song.count);
        for (int k = 0; k < song.count; ++k)
        {
            EXPECT_EQ (b.song.step[k], song.step[k]);
            EXPECT_EQ (b.song.dur[k], song.dur[k]);
        }
    }
}

TEST (WorldThings, HeightsByKind)
{
    auto game = makeWorld (9);
    auto& g = *game;
    const skerrows::SkerrowsBinding binding (g.isles);

    struct Case { int thing; float fixed; };
    // These heights do not depend on the ground below, and one of them lies under the sea.
    const Case fixed[] = { { 80, 0.4f }, { 86, 1500.0f }, { 90, 2300.0f }, { 54, -25.0f } };
    for (const auto& c : fixed)
        EXPECT_EQ (g.thingY (c.thing), c.fixed) << c.thing;

    // Ground things stand on the ground the engine's terrain answers there.
    for (int thing : { shoreThing (g), 74 })
    {
        const auto& t = g.things[thing];
        // The terrain must be picked for this thing's place first, as height answers from what was
        // picked.
        g.terrain.pick (t.x, 0.0, t.z);
        const float ground = g.terrain.height (t.x, t.z);
        EXPECT_EQ (g.thingY (thing), ground + (t.kind == 0 ? 0.3f : 5.0f)) << thing;
    }

    // An index outside the things gives 0 and must not read past the array.
    EXPECT_EQ (g.thingY (-1), 0.0f);
    EXPECT_EQ (g.thingY (100), 0.0f);
}
