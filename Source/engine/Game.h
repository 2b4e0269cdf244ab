#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GameInput.h"
#include "engine/Notes.h"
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
    // </voices>

    std::atomic<std::uint8_t> snapshotLock { 0 };
    std::atomic<std::uint8_t> stagedLock { 0 };
    std::atomic<std::uint8_t> worldPending { 0 };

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
