#include "test_player_support.h"

#include <cmath>
#include <cstdio>

#include "world/Camera.h"

using skerrows::Game;
using namespace playertest;

/** A new world waiting for its bird: the seven mode birds stand around the player. */
class PlayerPick : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        game->pickState = 1;
        game->modeBirdCount = Game::numModeBirds;
        game->terrain.pick (game->x, 0.0, game->z);
        game->altitude = game->terrain.height (game->x, game->z);
    }

    void tick()
    {
        float l[800], r[800];
        game->process (l, r, 800);
    }

    skerrows::CameraPose pickCamera() const
    {
        return skerrows::cameraFor (game->x, game->altitude, game->z, game->heading, 0.0f, 0.0f, true,
                                    1.0f, game->terrain);
    }

    /** The pick pointer's position for a point seen from the pick camera (depth may be of
        either sign), and that point's depth. */
    void aimAt (double px, double py, double pz, double* depthOut = nullptr)
    {
        const auto pose = pickCamera();
        const double dx = skerrows::wrapDx (px, pose.x), dy = py + 0.35 - pose.y,
                     dz = skerrows::wrapDz (pz, pose.z);
        auto dot = [&] (const skerrows::CameraPose::Direction& d) { return dx * d.x + dy * d.y + dz * d.z; };
        const double depth = dot (pose.forward);
        const double s = 2.5 / depth;
        const double qx = dot (pose.right) / (0.85 * depth);
        const double qy = dot (pose.up) / (0.85 * depth) + 0.3 * s;
        game->pickX.store ((float) (qx / game->pickAspect.load()));
        game->pickY.store ((float) -qy);
        if (depthOut != nullptr)
            *depthOut = depth;
    }

    void aimAtBird (int b)
    {
        const auto& bird = game->modeBirds[b];
        aimAt (bird.x, bird.altitude, bird.z);
    }

    /** Moves bird b to a point at the given depth in front of (or behind) the pick camera. */
    void putBirdAtDepth (int b, double depth)
    {
        const auto pose = pickCamera();
        auto& bird = game->modeBirds[b];
        bird.x = skerrows::wrapX (pose.x + pose.forward.x * depth);
        bird.z = skerrows::wrapZ (pose.z + pose.forward.z * depth);
        bird.altitude = (float) (pose.y + pose.forward.y * depth - 0.35);
    }

    void sendAway (int b)
    {
        game->modeBirds[b].x = skerrows::wrapX (game->x + 5000.0);
    }
};

//==============================================================================
TEST_F (PlayerPick, OtherClicksAreConsumedAndTheTickEnds)
{
    game->singClicks.fetch_add (2);
    game->flyClicks.fetch_add (1);
    game->homeClicks.fetch_add (1); // no village: going home does nothing
    const double x0 = game->x, z0 = game->z;

    tick();

    EXPECT_EQ (game->pickState, 1);
    EXPECT_EQ (game->seenSing, game->singClicks.load());
    EXPECT_EQ (game->seenFly, game->flyClicks.load());
    EXPECT_EQ (game->seenHome, game->homeClicks.load());
    EXPECT_EQ (game->x, x0);
    EXPECT_EQ (game->z, z0);
    EXPECT_FLOAT_EQ ((float) game->altitude, game->terrain.height (x0, z0)) << "standing on the ground";
    EXPECT_EQ (game->singLevel, 0.0f);

    // Choosing the puffin from the mode menu picks it; the old clicks have no effect later.
    game->birdRequest.store (3);
    tick();
    tick();

    EXPECT_EQ (game->pickState, 0);
    EXPECT_EQ (game->mode, 3);
    EXPECT_EQ (game->birdRequest.load(), 3);
    EXPECT_EQ (game->singLevel, 0.0f);
    EXPECT_TRUE (game->onLand) << "the fly click did not carry over";
    EXPECT_TRUE (noteOns (3).empty()) << "no bird call";
}

TEST_F (PlayerPick, MenuPickFollowsOnlyAChangeOfMode)
{
    // A tick with the mode unchanged picks nothing; a world entering the pick state with a
    // mode chosen earlier does not pick either.
    EXPECT_TRUE (game->pickABirdStep());
    EXPECT_EQ (game->pickState, 1);

    game->mode = 5;
    EXPECT_FALSE (game->pickABirdStep());
    EXPECT_EQ (game->mode, 5);
    EXPECT_EQ (game->x, game->modeBirds[5].x);

    game->pickState = 1;
    EXPECT_TRUE (game->pickABirdStep()) << "mode 5 is already the seen mode";
}

TEST_F (PlayerPick, ClickedBirdIsTakenOverAndTheOthersFanOut)
{
    const int b = 2;
    aimAtBird (b);
    game->heading = 0.6f;

    const auto bird = game->modeBirds[b];
    const double x0 = game->x, z0 = game->z;
    game->walkTime = 3.0f;
    game->stepCount = 9;
    std::snprintf (game->chordName, sizeof (game->chordName), "d major 9");

    game->pickClicks.fetch_add (1);
    EXPECT_FALSE (game->pickABirdStep());

    EXPECT_EQ (game->seenPick, game->pickClicks.load());
    EXPECT_EQ (game->pickState, 0);
    EXPECT_EQ (game->mode, bird.species);
    EXPECT_EQ (game->birdRequest.load(), bird.species);
    EXPECT_EQ (game->x, bird.x);
    EXPECT_EQ (game->z, bird.z);
    EXPECT_EQ (game->altitude, (double) bird.altitude);
    EXPECT_TRUE (game->onLand);
    EXPECT_EQ (game->stepCount, 0);
    EXPECT_EQ (game->chordName[0], '\0');

    EXPECT_FLOAT_EQ (game->glideStart[0], (float) skerrows::wrapDx (x0, bird.x));
    EXPECT_FLOAT_EQ (game->glideStart[1], (float) skerrows::wrapDz (z0, bird.z));
    EXPECT_EQ (game->cameraOffset[0], game->glideStart[0]);
    EXPECT_EQ (game->cameraOffset[1], game->glideStart[1]);
    EXPECT_EQ (game->zoom, 1.0f);
    EXPECT_EQ (game->gliding, 1);
    EXPECT_EQ (game->glideTime, 0.0f);
    EXPECT_EQ (game->walkTime, 0.0f);

    int c = 0;
    for (int i = 0; i < Game::numModeBirds; ++i)
    {
        if (i == b)
            continue;
        SCOPED_TRACE (i);
        EXPECT_FLOAT_EQ (game->modeBirds[i].takeoffTimer, 0.5f + 0.3f * (float) c);
        EXPECT_FLOAT_EQ (game->modeBirds[i].heading, 0.6f + 0.9f * ((float) c - 2.5f));
        EXPECT_EQ (game->modeBirds[i].walking, 0);
        ++c;
    }
}

TEST_F (PlayerPick, RayRules)
{
    for (int i = 2; i < Game::numModeBirds; ++i)
        sendAway (i);

    // Nothing under the pointer.
    game->pickX.store (0.9f);
    game->pickY.store (0.9f);
    sendAway (0);
    sendAway (1);
    EXPECT_EQ (game->birdUnderPick(), -1);

    // A bird behind the camera is skipped even where its mirrored point would match.
    putBirdAtDepth (0, -60.0);
    double depth = 0.0;
    aimAt (game->modeBirds[0].x, game->modeBirds[0].altitude, game->modeBirds[0].z, &depth);
    ASSERT_LT (depth, 0.0);
    EXPECT_EQ (game->birdUnderPick(), -1);

    // So is one closer than 0.5 in front, whatever its size on screen.
    putBirdAtDepth (0, 0.4);
    EXPECT_EQ (game->birdUnderPick(), -1);
    putBirdAtDepth (0, 0.6);
    aimAtBird (0);
    EXPECT_EQ (game->birdUnderPick(), 0);

    // Two birds on the same spot: the first keeps it; a later bird wins only when nearer.
    putBirdAtDepth (0, 12.0);
    putBirdAtDepth (1, 12.0);
    aimAtBird (0);
    EXPECT_EQ (game->birdUnderPick(), 0);

    game->modeBirds[0].altitude += 0.05f;
    EXPECT_EQ (game->birdUnderPick(), 1);

    // Out of reach of the pointer: beyond 0.06 + 0.55 s.
    putBirdAtDepth (0, 30.0);
    sendAway (1);
    aimAtBird (0);
    const float reach = (float) (0.06 + 0.55 * 2.5 / 30.0);
    game->pickY.store (game->pickY.load() + 0.98f * reach);
    EXPECT_EQ (game->birdUnderPick(), 0);
    game->pickY.store (game->pickY.load() + 0.04f * reach);
    EXPECT_EQ (game->birdUnderPick(), -1);

    // Empty or damaged counts and pointers that are not finite pick nothing and never crash.
    aimAtBird (0);
    game->modeBirdCount = 0;
    EXPECT_EQ (game->birdUnderPick(), -1);
    game->modeBirdCount = 1000;
    EXPECT_EQ (game->birdUnderPick(), 0);
    game->modeBirdCount = -3;
    EXPECT_EQ (game->birdUnderPick(), -1);
    game->modeBirdCount = Game::numModeBirds;
    game->pickX.store (std::nanf (""));
    EXPECT_EQ (game->birdUnderPick(), -1);
}

TEST_F (PlayerPick, CameraGlidesInThenWidensWhenWalking)
{
    aimAtBird (4);
    game->pickClicks.fetch_add (1);
    ASSERT_FALSE (game->pickABirdStep());
    const float sx = game->glideStart[0], sz = game->glideStart[1];
    ASSERT_NE (sx, 0.0f);

    pointer (0.0f, 0.0f, true);
    steps (60);
    EXPECT_NEAR (game->zoom, 0.0f, 1.0e-5f) << "halfway after a second";
    EXPECT_NEAR (game->cameraOffset[0], 0.5f * sx, 1.0e-4f);
    EXPECT_NEAR (game->cameraOffset[1], 0.5f * sz, 1.0e-4f);

    steps (70);
    EXPECT_EQ (game->zoom, -1.0f) << "close view after two seconds";
    EXPECT_EQ (game->cameraOffset[0], 0.0f);
    EXPECT_EQ (game->gliding, 1);

    // Walking ends the glide once it lasts beyond 0.25 s; then the zoom eases back to 0.
    pointer (0.0f, 0.0f, true, true, true);
    steps (15);
    EXPECT_EQ (game->gliding, 1);
    steps (2);
    EXPECT_EQ (game->gliding, 0);
    const float z0 = game->zoom;
    step();
    EXPECT_FLOAT_EQ (game->zoom, z0 * (1.0f - 0.036002576f));

    steps (60 * 10);
    EXPECT_EQ (game->zoom, 0.0f) << "snapped to 0 once tiny";
}

TEST_F (PlayerPick, AfterThePickTheTickSings)
{
    game->birdRequest.store (0);
    tick();
    ASSERT_EQ (game->pickState, 0);

    game->midiOutQueue.clear();
    game->singClicks.fetch_add (1);
    tick();

    EXPECT_EQ (game->seenSing, game->singClicks.load());
    EXPECT_FLOAT_EQ (game->singLevel, 1.0f - 0.02666667f) << "sung, then one decay at the end of the tick";
    EXPECT_EQ (noteOns (3).size(), 1u);
    EXPECT_NE (game->hintsSeen.load() & 2, 0);
}
