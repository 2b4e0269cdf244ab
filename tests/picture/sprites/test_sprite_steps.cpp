#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "picture/sprites/SpriteScene.h"
#include "world/Landmarks.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

namespace
{

using namespace skerrows;

constexpr int passW = 400, passH = 300;

/** A calm day over open sea: the player flying at 30 over (31000, 20000) facing +z. */
Snapshot calm()
{
    Snapshot s {};
    s.x = 31000.0;
    s.y = 30.0;
    s.z = 20000.0;
    s.time = 100.0;
    s.sky[1] = 0.5f;
    s.sky[3] = 1.0f;

    for (auto& state : s.isleStates)
        state.fade = 1.0f;

    return s;
}

/** One prepared frame of s on a 400 x 300 world pass (no GL). */
std::unique_ptr<Picture> frameOf (const Snapshot& s)
{
    auto p = std::make_unique<Picture>();
    p->setPassSize (passW, passH);
    p->takeSnapshot (s);
    p->prepareFrame (536);
    return p;
}

/** Depths of the sprite list, in order. */
std::vector<float> depths (const Picture& p)
{
    std::vector<float> d;
    for (const auto& sprite : p.spriteList())
        d.push_back (sprite.depth);
    return d;
}

int countWhere (const Picture& p, float lo, float hi)
{
    int n = 0;
    for (const auto& sprite : p.spriteList())
        n += (sprite.depth >= lo && sprite.depth <= hi) ? 1 : 0;
    return n;
}

TEST (SpriteList, AnEmptyWorldHasOnlyThePlayerUnlessABirdIsBeingPicked)
{
    auto s = calm();
    auto p = frameOf (s);
    EXPECT_EQ (depths (*p), std::vector<float> { -1.0f });
    EXPECT_EQ (p->effectState().lists.uLn, 0);
    EXPECT_EQ (p->effectState().lists.uGn, 0);

    s.pickState = 1;
    EXPECT_TRUE (frameOf (s)->spriteList().empty());
}

TEST (SpriteList, ThingsShowUnfoundWithinTheirDepthWithAHeight)
{
    auto s = calm();
    const struct { float dz, height; std::uint8_t found; bool shown; } things[] = {
        { 40.0f, 5.0f, 0, true },
        { 60.0f, 0.0f, 0, false },       // height 0: too far for the game to publish
        { 80.0f, 5.0f, 1, false },       // found
        { 600.0f, 5.0f, 0, false },      // deeper than 450
        { -60.0f, 5.0f, 0, false },      // behind the camera
        { 300.0f, 0.3f, 0, true },
    };

    for (int i = 0; i < (int) std::size (things); ++i)
        s.things[i] = { (float) s.x, (float) s.z + things[i].dz, things[i].height, things[i].found, 0, 0 };

    const auto p = frameOf (s);
    const auto d = depths (*p);
    ASSERT_EQ (d.size(), 3u);
    EXPECT_EQ (d.back(), -1.0f);
    EXPECT_GT (d[0], d[1]);   // far first
    EXPECT_GT (d[1], 30.0f);
}

TEST (SpriteList, RingsCometAndEqualDepthsInTheirSlots)
{
    auto s = calm();
    s.rings[0] = { (float) s.x, 30.0f, (float) s.z + 100.0f, 1.0f, 2.0f };
    s.rings[1] = { (float) s.x, 30.0f, (float) s.z + 100.0f, 0.04f, 2.0f };   // faded out
    s.comet = { (float) s.x - 200.0f, 300.0f, (float) s.z + 800.0f, (float) s.x + 200.0f, 250.0f, (float) s.z + 900.0f, 0.5f, 1 };

    const auto p = frameOf (s);
    const auto d = depths (*p);
    ASSERT_EQ (d.size(), 3u);
    EXPECT_EQ (d[0], 20000.0f);
    EXPECT_EQ (d[2], -1.0f);

    // The ring sits 0.9 of its depth: the camera is behind the player, so a little over 90.
    const auto ring = sprites::project (p->frameCamera(), passW, passH, s.x, 30.0, s.z + 100.0);
    EXPECT_FLOAT_EQ (d[1], 0.9f * ring.d);

    // A comet whose trail reaches behind the camera is not drawn at all.
    s.comet = { (float) s.x, 40.0f, (float) s.z - 200.0f, (float) s.x, 40.0f, (float) s.z + 200.0f, 0.55f, 1 };
    EXPECT_EQ (countWhere (*frameOf (s), 20000.0f, 20000.0f), 0);

    s.comet.progress = 0.9f;   // all seven points ahead now
    EXPECT_EQ (countWhere (*frameOf (s), 20000.0f, 20000.0f), 1);

    s.underwater = 1;
    EXPECT_EQ (countWhere (*frameOf (s), 20000.0f, 20000.0f), 0);
}

TEST (SpriteList, BirdsAndTheVFlock)
{
    auto s = calm();
    s.birdCount = 4;
    s.birds[0] = { (float) s.x + 5.0f, 30.0f, (float) s.z + 60.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0, 0, 2 };
    s.birds[1] = { (float) s.x, 20.0f, (float) s.z + 1700.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0, 0, 3 };   // too far
    s.birds[2] = { (float) s.x - 5.0f, 2.0f, (float) s.z + 40.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1, 0, 9 };  // standing
    s.birds[3] = { (float) s.x - 5.0f, 2.0f, (float) s.z + 30.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1, 1, 1 };  // walking
    s.creatureCount = 1;
    s.creatures[0] = { (float) s.x, 60.0f, (float) s.z + 300.0f, 0.0f, 0.0f, 5, 0 };

    const auto p = frameOf (s);
    EXPECT_EQ (p->spriteList().size(), 3u + 7u + 1u);

    // Hostile counts and species are held; nothing reads past the arrays.
    s.birdCount = 1000;
    s.creatureCount = -3;
    EXPECT_EQ (frameOf (s)->spriteList().size(), 3u + 1u);
}

//==============================================================================
/** A scene on a camera of the test's own: at (x, 10, z) looking +z. */
struct SceneRig
{
    Snapshot s = calm();
    CameraPose camera;
    IsleTable isles = baseSkerrows();
    Terrain terrain;
    EffectState effects;

    SceneRig()
    {
        camera.x = s.x;
        camera.y = 10.0;
        camera.z = s.z;
        camera.forward = { 0.0f, 0.0f, 1.0f };
        camera.right = { 1.0f, 0.0f, 0.0f };
        camera.up = { 0.0f, 1.0f, 0.0f };
    }

    sprites::Scene scene() const { return { s, camera, (float) passW, (float) passH, terrain, isles, effects }; }

    std::vector<sprites::CreaturePlacement> place (const Snapshot::Creature& c, int slot) const
    {
        std::vector<sprites::CreaturePlacement> out ((size_t) sprites::maxCreatureFigures);
        out.resize ((size_t) sprites::placeCreature (scene(), c, slot, out.data()));
        return out;
    }
};

using Painter = sprites::CreaturePlacement::Painter;

TEST (SpriteCreatures, TheWhaleLeapsOnlyAboveWaterAndSitsFourUnitsDeeper)
{
    SceneRig rig;
    rig.s.time = 50.0;
    const Snapshot::Creature whale { (float) rig.s.x, -45.0f, (float) rig.s.z + 100.0f, 0.0f, 0.3f, 0, 1 };

    // Not leaping above water: only its one companion.
    auto placed = rig.place (whale, 0);
    ASSERT_EQ (placed.size(), 1u);
    EXPECT_EQ (placed[0].painter, Painter::pod);

    const struct { double f; float pitch, height, shift; } leaps[] = {
        { 0.0, -0.55f, -6.0f, 0.0f },
        { 1.1, 0.075f - 0.55f, 6.8f * std::sin (0.7854f) - 6.0f, 1.0f },
        { 2.2, -0.4f, 0.8f, 2.0f },
        { 3.0, 0.95f * 0.5f - 0.4f, 0.8f - 7.0f * 0.25f, 3.25f },
    };

    for (const auto& l : leaps)
    {
        rig.effects.leaps[0].start = rig.s.time - l.f;
        placed = rig.place (whale, 0);
        ASSERT_EQ (placed.size(), 2u) << l.f;
        const auto& w = placed[0];
        EXPECT_EQ (w.painter, Painter::whale);
        EXPECT_NEAR (w.figure.pitch, l.pitch, 1.0e-5) << l.f;

        // Slot 0 moves along (cos h, sin h) = +x: the shift goes sideways on screen.
        const auto at = rig.scene().at ((double) whale.x + l.shift, l.height, whale.z);
        EXPECT_NEAR (w.figure.sx, at.sx, 1.0e-3) << l.f;
        EXPECT_NEAR (w.figure.sy, at.sy, 1.0e-3) << l.f;
        EXPECT_NEAR (w.depth, at.d + 4.0f, 1.0e-4) << l.f;
        EXPECT_NEAR (w.figure.k, 0.588f * passH / at.d, 1.0e-4);
        EXPECT_NEAR (w.figure.waterline, rig.scene().at ((double) whale.x + l.shift, 0.0, whale.z).sy, 1.0e-3);
        EXPECT_FALSE (w.figure.facesLeft);
        EXPECT_EQ (w.figure.alpha, 1.0f);
    }

    rig.effects.leaps[0].start = rig.s.time - 3.81;
    EXPECT_EQ (rig.place (whale, 0).size(), 1u) << "the leap is over";

    // Under water it swims where it is, faded with distance, pitch 0.
    rig.s.underwater = 1;
    rig.effects.leaps[0].start = EffectState::longAgo;
    placed = rig.place (whale, 0);
    ASSERT_EQ (placed.size(), 2u);
    const auto at = rig.scene().at (whale.x, whale.y, whale.z);
    EXPECT_EQ (placed[0].painter, Painter::whale);
    EXPECT_EQ (placed[0].figure.pitch, 0.0f);
    EXPECT_NEAR (placed[0].figure.alpha, 1.0f - at.d / 380.0f, 1.0e-5);
    EXPECT_TRUE (placed[0].figure.underwater);
}

TEST (SpriteCreatures, PodsCountsLimitsAndKinds)
{
    SceneRig rig;
    const float x = (float) rig.s.x, z = (float) rig.s.z + 100.0f;

    // An encounter whale's pod: pod size - 1 companions, at least one. Heading pi trails
    // them away from the camera, 7 apart: the depth limit of 900 keeps 114 of a long pod.
    const struct { std::uint8_t pod; size_t companions; } pods[] = { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 4, 3 }, { 255, 114 } };

    for (const auto& pod : pods)
    {
        const auto placed = rig.place ({ x, -45.0f, z, 3.14159265f, 0.0f, 0, pod.pod }, 2);
        EXPECT_EQ (placed.size(), pod.companions) << (int) pod.pod;

        for (const auto& f : placed)
            EXPECT_EQ (f.painter, Painter::pod);
    }

    // A shark above water rides at -0.85 whatever its y; a turtle no deeper than -4.
    auto placed = rig.place ({ x, -30.0f, z, 0.0f, 0.7f, 1, 1 }, 1);
    ASSERT_EQ (placed.size(), 1u);
    EXPECT_EQ (placed[0].painter, Painter::creature);
    EXPECT_NEAR (placed[0].figure.sy, rig.scene().at (x, -0.85, z).sy, 1.0e-3);
    EXPECT_EQ (placed[0].figure.kind, 1);
    EXPECT_FLOAT_EQ (placed[0].figure.phase, 0.7f);

    placed = rig.place ({ x, -30.0f, z, 0.0f, 0.0f, 2, 1 }, 1);
    ASSERT_EQ (placed.size(), 1u);
    EXPECT_NEAR (placed[0].figure.sy, rig.scene().at (x, -4.0, z).sy, 1.0e-3);

    // Slots 1..4 move along (sin h, cos h): heading pi / 2 is +x, heading -pi / 2 faces left.
    placed = rig.place ({ x, -2.0f, z, -1.5708f, 0.0f, 2, 1 }, 1);
    ASSERT_EQ (placed.size(), 1u);
    EXPECT_TRUE (placed[0].figure.facesLeft);

    // Depth limits: 900 above water, 260 under water (where it also fades).
    EXPECT_TRUE (rig.place ({ x, -2.0f, (float) rig.s.z + 950.0f, 0.0f, 0.0f, 2, 1 }, 1).empty());
    EXPECT_EQ (rig.place ({ x, -2.0f, (float) rig.s.z + 850.0f, 0.0f, 0.0f, 2, 1 }, 1).size(), 1u);
    rig.s.underwater = 1;
    EXPECT_TRUE (rig.place ({ x, -2.0f, (float) rig.s.z + 270.0f, 0.0f, 0.0f, 2, 1 }, 1).empty());
    placed = rig.place ({ x, -20.0f, (float) rig.s.z + 130.0f, 0.0f, 0.0f, 3, 1 }, 1);
    ASSERT_EQ (placed.size(), 1u);
    EXPECT_NEAR (placed[0].figure.alpha, 0.5f, 1.0e-5);
    EXPECT_NEAR (placed[0].figure.sy, rig.scene().at (x, -20.0, (float) rig.s.z + 130.0f).sy, 1.0e-3);

    // Behind the camera: nothing.
    EXPECT_TRUE (rig.place ({ x, -2.0f, (float) rig.s.z - 20.0f, 0.0f, 0.0f, 2, 1 }, 1).empty());
}

//==============================================================================
/** The landmark step alone on the frame's camera of s: its sprites and lists. */
struct LandmarkStep
{
    size_t sprites = 0;
    EffectState::ShaderLists lists;
    CameraPose camera;
};

LandmarkStep landmarksOf (const Snapshot& s)
{
    const auto p = frameOf (s);
    const SkerrowsBinding binding (p->isleTable());
    Terrain terrain;
    terrain.states = nullptr;
    terrain.pick (s.x, s.y, s.z);
    LandmarkStep step;
    step.camera = p->frameCamera();
    const sprites::Scene scene { p->frameSnapshot(), step.camera, (float) passW, (float) passH, terrain,
                                 p->isleTable(), p->effectState() };
    std::vector<Picture::Sprite> out;
    sprites::addLandmarks (scene, out, step.lists);
    step.sprites = out.size();

    for (const auto& sprite : out)
        EXPECT_LE (sprite.depth, 600.0f);

    return step;
}

TEST (SpriteLandmarks, TheVillageSelectionRules)
{
    // The player over the village isle, looking across it.
    const auto& village = baseSkerrows()[(size_t) villageIsle];
    auto s = calm();
    s.x = village.x;
    s.z = wrapZ (village.z - 0.6 * village.radius);
    s.y = 25.0;

    const auto seen = landmarksOf (s);
    const auto& lists = seen.lists;
    ASSERT_GT (lists.uLn, 0);
    EXPECT_LE (lists.uLn, 16);

    float previous = 0.0f;

    for (int i = 0; i < lists.uLn; ++i)
    {
        EXPECT_NE (lists.uM[i][0], 12.0f) << "kept-thing icons are sprites only";
        EXPECT_LE (lists.uM[i][0], 11.0f);

        // Nearest first (the ground of a jetty may be raised, so only roughly).
        const auto* l = lists.uL[i];
        const float dy = l[1] - (float) seen.camera.y;
        const float r = std::sqrt (l[0] * l[0] + dy * dy + l[2] * l[2]);
        EXPECT_GE (r + 2.0f, previous);
        previous = r;
    }

    // Nothing glows: the sprites are the village's kept-thing icons within 160.
    EXPECT_GT (seen.sprites, 0u);

    // A glow within half a unit makes an ordinary landmark in view a sprite too.
    const auto* set = homeLandmarkSet();
    const SkerrowsBinding binding (baseSkerrows());
    Terrain terrain;
    terrain.pick (s.x, s.y, s.z);
    const Landmark* lit = nullptr;

    for (int i = 0; i < numHomeLandmarks && lit == nullptr; ++i)
        if (set[i].kind != landmarkKeptThing && terrain.height (set[i].x, set[i].z) >= -1.0f
            && sprites::project (seen.camera, passW, passH, set[i].x, terrain.height (set[i].x, set[i].z), set[i].z).within (500.0f))
            lit = &set[i];

    ASSERT_NE (lit, nullptr);
    auto glowing = s;
    glowing.landmarkSounds[3] = { lit->x + 0.4f, lit->z - 0.4f, 0.8f };
    EXPECT_EQ (landmarksOf (glowing).sprites, seen.sprites + 1);
    glowing.landmarkSounds[3] = { lit->x + 0.6f, lit->z, 0.8f };
    EXPECT_EQ (landmarksOf (glowing).sprites, seen.sprites);
    glowing.landmarkSounds[3] = { lit->x, lit->z, 0.05f };
    EXPECT_EQ (landmarksOf (glowing).sprites, seen.sprites);

    // Under water the shader's list stays and the sprites go.
    auto under = s;
    under.underwater = 1;
    const auto dived = landmarksOf (under);
    EXPECT_EQ (dived.lists.uLn, lists.uLn);
    EXPECT_EQ (dived.sprites, 0u);

    // Zoomed out, those within 18 of the player or 34 of the camera disappear.
    auto zoomed = s;
    zoomed.zoom = 1.0f;
    const auto far = landmarksOf (zoomed);

    for (int i = 0; i < far.lists.uLn; ++i)
    {
        const auto* l = far.lists.uL[i];
        EXPECT_GE (wrappedDistance (far.camera.x + l[0], far.camera.z + l[2], zoomed.x, zoomed.z), 17.9);
        if (far.lists.uM[i][0] != (float) landmarkJetty)
        {
            EXPECT_GE (std::sqrt (l[0] * l[0] + (l[1] - (float) far.camera.y) * (l[1] - (float) far.camera.y) + l[2] * l[2]), 33.9f);
        }
    }

    EXPECT_LT (far.sprites, seen.sprites + 100u);
}

TEST (SpriteLights, DeepFloorLightsAndInsectsNeverMeet)
{
    auto s = calm();
    s.y = -300.0;
    s.underwater = 1;
    auto p = frameOf (s);
    const auto& lists = p->effectState().lists;
    EXPECT_EQ (lists.uGk, 2.0f);
    EXPECT_LE (lists.uGn, 12);

    float previous = 0.0f;
    for (int i = 0; i < lists.uGn; ++i)
    {
        const auto* g = lists.uG[i];
        const auto dy = g[1] - (float) p->frameCamera().y;
        const float r = std::sqrt (g[0] * g[0] + dy * dy + g[2] * g[2]);
        EXPECT_LT (r, 150.0f);
        EXPECT_GE (r + 1.0e-3f, previous);
        previous = r;
    }

    // At the seam the cells run across it with unsigned hashes: still lights, still near.
    s.x = 10.0;
    s.z = 41995.0;
    p = frameOf (s);
    EXPECT_EQ (p->effectState().lists.uGk, 2.0f);

    for (int i = 0; i < p->effectState().lists.uGn; ++i)
        EXPECT_LT (std::fabs (p->effectState().lists.uG[i][0]), 150.0f);

    // Not deep enough: no deep lights.
    s.y = -150.0;
    EXPECT_EQ (frameOf (s)->effectState().lists.uGk, 0.0f);
}

} // namespace
