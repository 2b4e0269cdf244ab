#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GameInput.h"
#include "engine/Notes.h"
#include "engine/Effects.h"
#include "engine/Random.h"
#include "engine/Snapshot.h"
#include "engine/WorldRecord.h"
#include "engine/Synth.h"

namespace skerrows
{

/** The engine: one per processor, fixed in size. All of its logic runs on the audio thread
    inside process(); other threads reach it through the GameInput atomics at its front, the
    published records and the note ring. */
class Game : public GameInput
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

    /** Appends a message at the running tick's offset; dropped when the queue is full,
        except that note-offs may use the room kept back for them. */
    void sendMidi (std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;

    /** Runs every scheduled event that is due. */
    void runEvents() noexcept;

    /** Empties the MIDI-out queue, carrying over note-offs that did not fit last block. */
    void beginBlock() noexcept;

    /** Copies note i of the record, if it is still in the ring and was not overwritten while
        copying. Any thread. */
    bool readPlayed (std::int64_t index, PlayedNoteCopy& out) const noexcept;

    //==============================================================================
    // Control tick pieces, filled in by the world's parts.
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

    // World values read by on(); owned by the player, weather and clock parts.
    double x = 0.0, altitude = 0.0, z = 0.0;
    float fog = 0.0f;
    float yearPhase = 0.3f;
    bool underWater = false;
    bool onLand = true;
    float takeOffCountdown = 0.0f;

    //==============================================================================
    // Sections owned by the engine's parts. Each part adds its own state and functions
    // between its two markers only, and implements them in its own .cpp files.

    // <harmony>
    // Chord zones, chords, voicings, the pad and motifs. Audio thread (inside the control
    // tick) unless marked pure; nothing here allocates.

    /** The chord of one scale degree, as five pitch classes 0..11. For the sus chords the
        third slot holds the fourth; major tells whether the chord's third is a major third. */
    struct Chord
    {
        char name[40] {};
        std::int32_t root = 0, third = 0, fifth = 0, seventh = 0, extension = 0;
        bool major = false;
    };

    /** Up to six MIDI notes in the order they were added, never one twice. */
    struct Voicing
    {
        static constexpr int maxNotes = 6;

        char name[40] {};
        std::int32_t notes[maxNotes] {};
        std::int32_t count = 0;

        /** Appends a note unless it is already here or the voicing is full. */
        void add (int note) noexcept;
        bool contains (int note) const noexcept;
    };

    /** A phrase: count moves along the mode scale (0..6 entries used), each with its
        duration in beats. */
    struct Motif
    {
        static constexpr int maxEntries = 6;

        std::int32_t count = 0;
        std::int32_t step[maxEntries] {};
        float dur[maxEntries] {};
    };

    /** One altitude band of the open-air voicing: below `upper`, `count` chord tones, each
        named by its role (0 root, 1 fifth, 2 third, 3 extension, 4 seventh) and placed
        nearest its target note. */
    struct VoicingBand
    {
        float upper;
        std::int32_t count;
        std::int32_t targets[6];
        std::int32_t roles[6];
    };

    /** A sounding pad note; note -1 marks an empty slot. */
    struct PadSlot
    {
        std::int32_t note = -1;
        NoteHandle handle;
    };

    static constexpr int numPadSlots = 8;

    /** Side of a zone at density factor 1, in world units. */
    static constexpr double zoneBaseSize = 1500.0;

    /** Scale moves from which generated phrases are drawn (the kept-thing preview reads them too). */
    static constexpr std::int32_t motifSteps[7] = { -2, -1, 1, 2, 3, -3, 1 };

    /** Degrees the village progression steps through. */
    static constexpr std::int32_t villageDegrees[4] = { 0, 5, 3, 4 };

    /** The open-air voicing bands, by rising upper altitude; the last reaches 1e9. */
    static const VoicingBand voicingBands[6];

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

    double zoneAnchor[2] { 0.0, 0.0 };      // x, z of the point whose zone has degree 0
    double zoneSize = 375.0;                // 1500 / kDensity[density]
    std::int32_t anchorCell[2] { 0, 0 };    // zone cell of zoneAnchor, per axis
    std::int32_t villageProgression = 0;    // advanced by the village music
    char chordName[40] {};                  // chord now sounding; empty = none yet
    Voicing currentVoicing;                 // last zone voicing, kept also on land
    PadSlot padSlots[numPadSlots];
    double padNextTime = 0.0;               // no take-off entry note starts before this

    // Weather levels at the player, 0..1, and the village flag: set by the weather and the
    // world; here until those parts hold them.
    float rain = 0.0f;
    float storm = 0.0f;
    std::uint8_t village = 0;
    // </harmony>

    // <worldbuild>
    // </worldbuild>

    // <player>
    // </player>

    // <worldupdate>
    // </worldupdate>

    // <publish>
    /** Published at the end of every tick under snapshotLock; readers copy them whole. */
    Snapshot snapshot {};
    WorldRecord publishedWorld {};

    /** A loaded world waiting for adoption, under stagedLock with worldPending. */
    WorldRecord stagedWorld {};

    /** Copies the published snapshot (spins on snapshotLock). Message and render threads. */
    void readSnapshot (Snapshot& out) noexcept;
    /** Copies the published world record (spins on snapshotLock). Message thread. */
    void readPublishedWorld (WorldRecord& out) noexcept;
    /** Stages a record for the next tick that wins its try of stagedLock. Message thread. */
    void stageWorld (const WorldRecord& record) noexcept;
    // </publish>

    // <voices>
    Synth synth;
    Effects effects;
    // </voices>

    std::atomic<std::uint8_t> snapshotLock { 0 };
    std::atomic<std::uint8_t> stagedLock { 0 };
    std::atomic<std::uint8_t> worldPending { 0 };

private:
    // Player values the effects read; the player's part provides them.
    float foundBannerNow() const noexcept;
    float strokeTimerNow() const noexcept;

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
