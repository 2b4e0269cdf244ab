#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ControlTick.h"
#include "engine/GameInput.h"
#include "engine/Notes.h"
#include "engine/dsp/Random.h"
#include "engine/fx/Effects.h"
#include "engine/harmony/HarmonyState.h"
#include "engine/life/LifeState.h"
#include "engine/player/PlayerState.h"
#include "engine/publish/PublishState.h"
#include "engine/sampler/Sampler.h"
#include "engine/synth/Synth.h"
#include "engine/worldbuild/WorldBuildState.h"
#include "engine/worldupdate/WorldUpdateState.h"

namespace skerrows
{

/** The engine: one per processor, fixed in size. All of its logic runs on the audio thread
    inside process(); other threads reach it through the GameInput atomics at its front, the
    published records and the note ring. Each area's state is a base of its own, so every
    field still reads game.x. */
class Game : public GameInput,
             public HarmonyState,
             public WorldBuildState,
             public PlayerState,
             public WorldUpdateState,
             public LifeState,
             public PublishState
{
public:
    /** A scheduled note-on (type 1) or note-off (type 0). */
    struct Event
    {
        double time = 0.0;
        std::int32_t type = 0;
        std::int32_t kind = 0;
        std::int32_t note = 0;
        std::int32_t program = -1;
        float velocity = 0.0f;
        float duration = 0.0f;
        NoteHandle handle;
    };

    /** One MIDI message for the host, stamped with its sample offset within the block. */
    struct MidiOut
    {
        std::uint8_t status = 0, data1 = 0, data2 = 0, zero = 0;
        std::int32_t offset = 0;
    };

    static_assert (sizeof (MidiOut) == 8, "MidiOut is an 8-byte entry");

    static constexpr int queueCapacity = 512;
    static constexpr int eventCapacity = 512;
    static constexpr int maxRun = 8192;

    Game();
    ~Game();

    Game (const Game&) = delete;
    Game& operator= (const Game&) = delete;

    /** Sets the rate and reserves every pool. The first call also stores the default tone
        programs and builds the world. Returns false (and changes nothing) for a rate that is
        not finite and positive. Never called while process() runs. */
    bool prepare (double sampleRate);

    /** Renders n samples into left and right (written, not added), running every control
        tick that falls inside them. Audio thread only. */
    void process (float* left, float* right, int n) noexcept;

    //==============================================================================
    // Notes (audio thread)

    /** Starts a note of the given sound kind; see NoteHandle. program -1 is the kind's own,
        0..255 that program, 256..511 that program minus 256 on the filtered route. */
    NoteHandle on (int kind, int note, float velocity, float duration, int program) noexcept;

    /** Ends a note early: closes its record, releases its voices and sends its note-off. */
    void end (const NoteHandle& handle) noexcept;

    /** The game time at the next sample to render: time, plus the samples rendered since a
        tick that moved the clock, never past the next tick's time. Inside a tick it is time.
        Note records start and end at it, so a note between ticks keeps its place. */
    double noteTime() const noexcept;

    /** Appends a message at midiOffset (the running tick's offset, or the host note's that
        the processor is taking); dropped when the queue is full,
        except that note-offs may use the room kept back for them. */
    void sendMidi (std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;

    /** Runs every scheduled event that is due. */
    void runEvents() noexcept;

    /** Empties the MIDI-out queue, carrying over note-offs that did not fit last block. */
    void beginBlock() noexcept;

    /** Copies note i of the record, if it is still in the ring and was not overwritten while
        copying. Any thread. */
    bool readPlayed (std::int64_t index, PlayedNoteCopy& out) const noexcept;

    /** Copies the notes still in the record, oldest first, from the indices
        max(0, count - 32768) .. count - 1 for the count read on entry. Each copied note is one
        consistent record: the slot the next note overwrites, and any record overwritten while
        it was copied, are left out. Any thread but the audio thread; allocates. */
    std::vector<PlayedNoteCopy> copyPlayed() const;

    //==============================================================================
    // The control tick and the steps it runs.
    void controlTick (int position) noexcept;
    void build() noexcept;
    void world() noexcept;
    void publish (bool pausedNow) noexcept;
    void setPadOff() noexcept;
    void playerStep() noexcept;
    void fadeIsles() noexcept;
    void zoneChordStep() noexcept;
    void effectControls() noexcept;
    void wavesAndDecays() noexcept;
    bool pickABirdStep() noexcept;
    void goBack (int thing) noexcept;
    void goHome() noexcept;
    void adoptStaged() noexcept;
    void auditionStep() noexcept;
    void previewThing (int index) noexcept;
    void releaseAllVoices() noexcept;
    void pickTerrain() noexcept;
    void setLaneGainsPaused (bool pausing) noexcept;

    //==============================================================================
    // Engine state

    std::vector<MidiOut> midiOutQueue;
    std::vector<Event> events;
    std::unique_ptr<PlayedNote[]> played;
    std::atomic<std::int64_t> playedCount { 0 };
    NoteHandle midiInNotes[128];

    double engineRate = 48000.0;
    double tickSamples = 800.0;
    double tickCountdown = 0.0;
    std::int32_t midiOffset = 0;
    std::int32_t samplesSinceTick = 0;   // rendered since the last control tick began
    float tickClockStep = 0.0f;          // what the last tick added to time: tickSeconds or 0
    double time = 0.0;
    std::int32_t mode = 1;
    std::int32_t tonic = 2;
    std::int32_t density = 3;
    std::int32_t seenSing = 0, seenFly = 0, seenHome = 0, seenPick = 0, seenNewWorld = 0;
    std::uint8_t wasPaused = 0;
    std::uint8_t pausedTick = 0;
    std::uint8_t useSamples = 0;
    std::int32_t padLevelSent = -1;
    Random rng;
    std::uint8_t prepared = 0;
    float spaceTarget = 0.35f;

    std::int32_t sampleIdCounter = 0;
    std::uint8_t bankLoaded = 0;

    // World values read by on(): the player's place and the weather and season around it.
    double x = 0.0, altitude = 0.0, z = 0.0;
    float fog = 0.0f;
    float yearPhase = 0.3f;
    bool underWater = false;
    bool onLand = true;
    float takeOffCountdown = 0.0f;

    //==============================================================================
    // Harmony (harmony/): chord zones, chords, voicings, the pad and motifs. Audio thread
    // (inside the control tick) unless marked pure; nothing here allocates.

    /** The note of pitch class pc nearest target: target - d for d = (target - pc) mod 12
        when d <= 6 (a tritone resolves downward), else target - d + 12. Pure. */
    static int nearestNote (int pitchClass, int target) noexcept;

    /** The chord of a degree of a mode over a tonic. Out-of-range arguments are reduced
        (mode clamped to 0..6, tonic mod 12, degree mod 7). Pure. */
    static Chord chordFor (int mode, int tonic, int degree) noexcept;

    /** The generated phrase of seed n (any value): (n mod 3) + 3 entries, at most cap
        (cap below 0 gives none); slow phrases have beats of 1.8..3.0, fast ones 0.16..0.4. Pure. */
    static Motif mkMotif (int n, bool slow, int cap = 6) noexcept;

    /** Target gain of the pad lane for a pad level: 3 level^2 / 16129. Pure. */
    static float padLaneGain (int level) noexcept;

    /** Scale degree 0..6 of the zone at a world position; the village ring gives the village
        progression once the village exists. Positions that are not finite count as 0.
        Reads the calling thread's isle table for the village isle. */
    int zoneDeg (double px, double pz) const noexcept;

    /** The pad voicing of a degree of the current mode and tonic; 2..6 notes. */
    Voicing voicing (int degree, float alt, bool belowSea, bool inStorm, bool deep) const noexcept;

    /** Brings the pad slots in line with a voicing (null releases every pad note), then
        sends the pad level when it changed. Every released note gets its record end and
        note-off, whether or not a voice started for it. */
    void setPad (const Voicing* target) noexcept;

    /** The pad level of this moment (fog, rain, storm, snow, take-off), 0..120. */
    int padLevel() const noexcept;

    /** Schedules a motif (and optionally a second one after it) on the current mode's scale,
        starting near note on a tone of the zone chord. Entries that find the event queue
        full are dropped; their time still passes. Either motif may be null. */
    void motifPlay (int kind, const Motif* motif, const Motif* motif2, int note, float velocity,
                    float delay, float beat, int program) noexcept;

    /** Recomputes the zone size and anchor cell from density and zoneAnchor. Call on a
        density change, after a world build and after adopting a world. An anchor that is
        not finite becomes 0. */
    void applyDensity() noexcept;

    /** Forgets the stored chord name, so the next chord is not counted as a change. */
    void clearChordName() noexcept;

    /** Sets the target gain of the pad lane on both voice buses. */
    void setPadLaneTarget (float gain) noexcept;

    /** Fires the chord-change throw (gate 0.7 s) with the draw v; the caller has checked
        the space amount and the pause. */
    void chordChangeThrow (float v) noexcept;

    //==============================================================================
    // World generation, relocation and return (worldbuild/), with build(), fadeIsles(),
    // goBack() and goHome() above. Audio thread (inside the control tick, or prepare's first
    // call); nothing here allocates.

    /** Writes the fourteen village birds around row 456 of the current table; their count
        becomes 14. The caller switches the village itself on. */
    void makeVillage() noexcept;

    /** Moves authored isle a (0..455) out of sight, with every thing on it (thing b is put on
        it if it lay elsewhere). At most 240 tries drawn from rng: 1 draw per try rejected by
        its row, 3 per try that gets further, 1 more on success. False (state unchanged apart
        from the draws) when no place was found, or with no draw for arguments out of range. */
    bool relocate (int a, int b) noexcept;

    /** Display height of an unfound thing: ground + 0.3 on a shore, ground + 5 on the sea
        floor, else the fixed height of its kind. The ground comes from `terrain`, which must
        have been picked near the thing. */
    float thingY (int thing) const noexcept;

    /** Clears the world update's own state for a new world: isle life and voice countdowns,
        deep-water, landmark and glow cooldowns, creatures and their countdowns. */
    void clearWorldLife() noexcept;

    /** Clears the sound state and landmark cooldowns of one isle that has moved. */
    void clearIsleLife (int isle) noexcept;

    /** Puts a thing on the shore of an isle row: at angle (thing + 1) x 2.4 and 0.62 (reef),
        0.4 (volcano) or 0.28 of the radius from the centre, wrapped. */
    void placeOnShore (int thing, int isle) noexcept;

    /** Sets the player down at a wrapped point: on land where the ground there exceeds 0.3,
        else in the air at 40; climb 0, not perched. Picks the terrain there. */
    void landAt (double px, double pz) noexcept;

    /** Fills relocateBlockers with every row that an isle moving from row a must keep clear
        of; returns how many. */
    int gatherBlockers (int a) noexcept;

    //==============================================================================
    // The player's motion, the pick-a-bird state and the tick's own sound triggers
    // (player/), with playerStep(), pickABirdStep() and wavesAndDecays() above. Audio
    // thread, inside the running control tick; nothing here allocates. underWater is the
    // player's below-sea flag (altitude < 0 after the last player step). Terrain answers are
    // taken around the tick's last pick.

    /** Fires a space-effect throw: u in [0, 1) is the caller's draw (band and delay choice),
        gate the seconds it stays open. The caller has checked the space amount and the pause. */
    void throwNow (float u, float gate) noexcept;

    /** The sing road: throw, answers, bird call and echo, the find, sing level and hint. */
    void sing() noexcept;

    /** Finds the first unfound thing within 7 units of the player, with its chime (notes of v);
        the hundredth find makes the village. Returns the thing's index, or -1. */
    int findThing (const Voicing& v) noexcept;

    /** The mode bird under the pick pointer seen from the pick camera, or -1. */
    int birdUnderPick() const noexcept;

    /** The player takes over mode bird b; the other mode birds leave in a fan. */
    void becomeBird (int b) noexcept;

    /** One tick of flight; steer values are after the dead zone. */
    void flightStep (float steerX, float steerY, bool held) noexcept;

    /** One tick on the ground or in a tree: standing, walking, footsteps, falling off, and the
        take-off of a bird whose land sank. */
    void groundStep (float steerX) noexcept;

    /** Landing bookkeeping: climb 0, steps from 0, the nearest picked isle visited. */
    void land() noexcept;

    /** Leaves the ground: off the perch, 2.5 up, climbing 4, the flap boost and the 3.2 s
        take-off countdown the pad enters by. */
    void takeOff() noexcept;

    /** The camera glide after a pick, then the easing of zoom and offsets back to 0. */
    void cameraStep() noexcept;

    /** The random throw timer: three draws whenever it runs out, a throw when the space
        amount allows. */
    void randomThrowStep() noexcept;

    /** The wave timer and its note on the zone voicing. */
    void waveStep() noexcept;

    /** Queues a scheduled note-on with an empty handle when the event vector has reserved
        room; false when it was dropped. */
    bool queueNoteOn (double when, int kind, int note, float velocity, float duration) noexcept;

    /** The tree-top height at a point: the crown top of the tree of the cell under it when its
        foot lies within 1.05 crown radii, else -1e9. */
    float treeTop (double px, double pz) const noexcept;

    /** An angle brought into [0, 2 pi); non-finite angles become 0. Pure. */
    static float wrapAngle (float a) noexcept;

    /** The note of the pitch class of note in low .. low + 11. Pure. */
    static int placeNote (int note, int low) noexcept;

    //==============================================================================
    // The world's own step (worldupdate/), world(), once per running control tick before the
    // terrain pick: clocks, sky, tide and wind; the weather patches and their levels at the
    // player; the weather's sounds; the mode birds, the village birds and the sounds of the
    // pick-a-bird state. Audio thread, inside the control tick; nothing here allocates.

    /** The sky at a day phase (0..1, 0 midnight, 0.25 dawn, 0.5 noon, 0.75 dusk). Pure. */
    static Sky skyAt (float dayPhase) noexcept;

    /** Strength of a weather patch of the given current radius at distance d from its
        centre: 1 within 0.65 of the radius, falling to 0 at the edge, 0 outside. Pure. */
    static float patchStrength (float radius, double d) noexcept;

    /** A heading difference brought into [-pi, pi) for any finite value. Pure. */
    static double headingDifference (double diff) noexcept;

    /** The season index: 0 spring, 1 summer, 2 autumn, 3 winter. */
    int season() const noexcept;

    /** Snowy weather: winter, or the player in a polar band (z below 6000 or above 36000). */
    bool snowy() const noexcept;

    /** Writes the next ring of the ring buffer. */
    void leaveRing (float rx, float ry, float rz, float strength, float size) noexcept;

    /** Program of a species' bird tone (tone 6 + species), 0..127. */
    int birdProgram (int species) const noexcept;

    // The steps of world() in their order; each is one tick of 1/60 s.
    void clockStep() noexcept;          // day, year, seasons, tide into the terrain, sun, wind
    void weatherStep() noexcept;        // the patches re-form, grow and drift; fog, rain, storm
    void modeBirdsStep() noexcept;      // standing, walking, take-off, flight and song
    void villageBirdsStep() noexcept;   // near the village only
    void pickSoundStep() noexcept;      // the waiting world's wind and sea
    void weatherSoundStep() noexcept;   // rumble, rain throws, rain and snow notes, claps
    void windGustStep() noexcept;       // in flight above the sea, with a sounding voicing

    // The creatures', isle sounds', landmarks' and sky events' steps, in world()'s order; each
    // is one tick of 1/60 s and checks its own conditions (below the sea, a sounding voicing, ...).
    void whaleRoam() noexcept;                  // the whale's circle and roaming centre
    void whaleSong() noexcept;
    void isleLife() noexcept;                   // fish, ghosts, crabs, insects of picked isles
    void fadeSoundsAndRings() noexcept;         // recent landmark sounds and rings fade
    void landmarksAndVillageMusic() noexcept;   // above the sea only
    void stars() noexcept;                      // with a sounding voicing
    void comets() noexcept;                     // with a sounding voicing
    void deepWater() noexcept;                  // below the sea, with a sounding voicing
    void seaFloorGlow() noexcept;               // below altitude -250, with a sounding voicing
    void islandVoice() noexcept;                // the voice of the nearest isle
    void encounters() noexcept;                 // the wandering creatures

    /** The world update's share of a new world: the pick sounds start again 0.4 s in. For
        build() to call. */
    void newWorldUpdate() noexcept;

    /** publishWorldUpdate's share of the creatures, landmarks and sky events: the whale and
        creatures, the recent landmark sounds and the comet. */
    void publishCreaturesAndLandmarks (Snapshot& s) const noexcept;

    //==============================================================================
    // Creatures, isle sounds, landmarks, sky events and the sea-floor glow (life/): the steps
    // of world() declared above. Audio thread, inside the control tick; nothing here allocates.

    /** Spawns one wandering creature ahead of the player as the last slot (the caller has
        checked there is room); draws as the encounter step orders them. */
    void spawnEncounter() noexcept;

    /** Removes creature slot i: the last creature and its beat move into it. */
    void removeCreature (int i) noexcept;

    /** The deep-water cooldown slot of a creature key, probing 12 slots from its home; a
        stale slot or, with all 12 busy, the home slot is taken over (key set, until 0).
        Writes whether the creature may sound now. Never outside the table. */
    int deepCooldownSlot (std::uint32_t key, bool& sounds) noexcept;

    /** The 32-bit hash of a deep-water cell (wrapped into the world first) in layer n >= 0. Pure. */
    static std::uint32_t deepCellHash (int cx, int cz, int layer) noexcept;

    /** The depth layers (60 units each) whose creatures a player at this altitude below the
        sea meets: first..last, never below 0 and held to at most 65. Pure. */
    static void deepLayers (double altitude, int& first, int& last) noexcept;

    /** The 32-bit hash of a sea-floor glow cell (wrapped into the world first). Pure. */
    static std::uint32_t glowCellHash (int cx, int cz) noexcept;

    /** The chord tone of a role: 0 root, 1 fifth, 2 third, 3 extension, 4 or more seventh. Pure. */
    static int chordTone (const Chord& c, int role) noexcept;

    /** Current program of tone row k (clamped to the table), 0..127. */
    int toneProgram (int k) const noexcept;

    /** Queues a scheduled note-on with a program when the event vector has reserved room;
        false when it was dropped. */
    bool queueProgramNoteOn (double when, int kind, int note, float velocity, float duration,
                             int program) noexcept;

    /** Writes the next recent landmark sound. */
    void leaveLandmarkSound (float lx, float lz, float strength) noexcept;

    /** The sound of the village music's step just begun, with the bass on steps 0 and 8. */
    void villageStepSound() noexcept;

    //==============================================================================
    // Publishing (publish/).

    /** Copies the published snapshot (spins on snapshotLock). Message and render threads. */
    void readSnapshot (Snapshot& out) noexcept;
    /** Copies the published world record (spins on snapshotLock). Message thread. */
    void readPublishedWorld (WorldRecord& out) noexcept;
    /** Stages a record for the next tick that wins its try of stagedLock. Message thread. */
    void stageWorld (const WorldRecord& record) noexcept;

    /** The gesture hint to show, -1 none. */
    std::int32_t hintIndexNow (bool pausedNow, std::int32_t seen) const noexcept;
    /** Fills the sky, weather, creature, landmark, ring and comet fields of the snapshot. */
    void publishWorldUpdate (Snapshot& s) const noexcept;
    /** Switches every isle's sound state off (a world was adopted). */
    void isleSoundsOff() noexcept;

    //==============================================================================
    // The voices (synth/, sampler/) and the space effects (fx/).
    Synth synth;
    Sampler sampler;
    Effects effects;

private:
    int programFor (int kind) const noexcept;
    void releaseVoices (std::int32_t voice) noexcept;
    void renderRun (float* left, float* right, int n) noexcept;
    void pushNoteOff (std::uint8_t status, std::uint8_t note) noexcept;

    // Note-offs that found the queue full; sent first in the next block.
    std::array<MidiOut, 2048> pendingOffs {};
    int numPendingOffs = 0;

    std::vector<float> scratchA, scratchB;
};

} // namespace skerrows
