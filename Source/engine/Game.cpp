/*
 * Runs the game inside the audio callback and turns its state into sound. process cuts a block
 * into runs that end at control ticks, 60 per second of audio. A tick takes posted requests and,
 * unless paused, moves the game on and starts or ends notes; synth and sampler then render each
 * run into two buses for the effects. prepare must succeed before process, and beginBlock goes
 * ahead of it in each block. Notes pass through on and end, which keep voice, outgoing MIDI and
 * the record of played notes in step.
 */
#include "engine/Game.h"
#include "engine/dsp/DspMath.h"
#include "world/Skerrows.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

namespace
{
}

Game::Game()
{
    // Pools are reserved here as well as in prepare(), so nothing on the audio thread ever grows them.
    midiOutQueue.reserve (queueCapacity);
    events.reserve (eventCapacity);
    scratchA.assign (maxRun, 0.0f);
    scratchB.assign (maxRun, 0.0f);

    publishedWorld = WorldRecord::makeDefault();
}

Game::~Game() = default;

// A bad rate returns false and leaves everything as it was. A repeated call ends the sounding
// notes but keeps the world, which is built on the first successful call alone.
bool Game::prepare (double sampleRate)
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return false;

    const SkerrowsBinding binding (isles);

    // Held notes, pending note-offs and sounding voices are ended before the pools are emptied,
    // so no note-on that reached the host or the record is left open. Their record ends are
    // read at the old rate.
    if (played != nullptr)
    {
        for (auto& slot : midiInNotes)
        {
            end (slot);
            slot = NoteHandle();
        }

        for (auto& e : events)
            if (e.type == 0)
                end (e.handle);

        end (thunderRumble);
        thunderRumble = NoteHandle();

        setPadOff();

        // The host is told at the start of the next block.
        for (const auto& m : midiOutQueue)
            if ((m.status & 0xF0) == 0x80 && numPendingOffs < (int) pendingOffs.size())
                pendingOffs[(size_t) numPendingOffs++] = m;
        midiOutQueue.clear();
    }

    engineRate = sampleRate;

    synth.prepare (engineRate);
    sampler.prepare (engineRate);
    effects.prepare (engineRate);

    scratchA.assign (maxRun, 0.0f);
    scratchB.assign (maxRun, 0.0f);

    events.clear();
    if (events.capacity() < (size_t) eventCapacity)
        events.reserve (eventCapacity);

    // The queue is only grown here.
    if (midiOutQueue.capacity() < (size_t) queueCapacity)
        midiOutQueue.reserve (queueCapacity);

    if (played == nullptr)
        played.reset (new PlayedNote[playedRingSize]);

    // 800 samples at 48 kHz; it may be fractional, as 367.5 at 22050 Hz. The countdown of 0 makes
    // the next process call begin with a tick.
    tickSamples = engineRate / 60.0;
    tickCountdown = 0.0;
    samplesSinceTick = 0;
    tickClockStep = 0.0f;

    if (! prepared)
    {
        for (int i = 0; i < numTones; ++i)
            tonePrograms[i].store (kTones[i].program);

        build();
        newWorldUpdate();
        prepared = 1;
    }

    setPadOff();
    padLevelSent = -1;

    for (auto& slot : midiInNotes)
        slot = NoteHandle();

    publish (false);
    return true;
}

void Game::process (float* left, float* right, int n) noexcept
{
    if (n < 1)
        return;

    const SkerrowsBinding binding (isles);
    int position = 0;

    while (position < n)
    {
        if (tickCountdown <= 0.0)
        {
            controlTick (position);
            tickCountdown += tickSamples;
        }

        // Rounding up gives whole samples, and the remainder stays in the countdown. With 367.5
        // the first run is 368, leaving -0.5; the next tick brings that to 367, so ticks keep the
        // true rate on average.
        const double wanted = std::ceil (tickCountdown);
        int run = (int) std::min<double> (wanted, (double) std::min (n - position, maxRun));
        run = std::max (run, 1);

        renderRun (left + position, right + position, run);

        samplesSinceTick += run;
        tickCountdown -= run;
        position += run;
    }
}

void Game::pickTerrain() noexcept
{
    terrain.pick (x, altitude, z);
}

// n must not exceed maxRun, the size of the scratch buffers. They are cleared first because both
// players mix into them, and the effects then make the stereo output.
void Game::renderRun (float* left, float* right, int n) noexcept
{
    std::fill (scratchA.begin(), scratchA.begin() + n, 0.0f);
    std::fill (scratchB.begin(), scratchB.begin() + n, 0.0f);

    synth.render (scratchA.data(), scratchB.data(), n);
    sampler.render (scratchA.data(), scratchB.data(), n, effects.sampleBus());
    effects.process (scratchA.data(), scratchB.data(), left, right, n);
}

//==============================================================================
void Game::controlTick (int position) noexcept
{
    midiOffset = position;
    samplesSinceTick = 0;
    tickClockStep = 0.0f;

    // World hand-off: one try of the staged lock.
    if (stagedLock.exchange (1, std::memory_order_acquire) == 0)
    {
        // Here the lock is held. If another thread had it, the tick goes on without waiting and
        // tries again at the next one.
        if (worldPending.load())
        {
            adoptStaged();
            worldPending.store (0);
        }

        stagedLock.store (0, std::memory_order_release);
    }

    spaceTarget = clampTo (spaceAmount.load(), 0.0f, 1.0f);
    if (! std::isfinite (spaceTarget))
        spaceTarget = 0.0f;
    effects.setSpace (spaceTarget);

    const std::uint8_t s = (recordedSet.load() != 0 && bankLoaded != 0) ? 1 : 0;
    if (s != useSamples)
    {
        // The pad is ended before the switch. Other notes finish on the player they began on,
        // since their handle tells releaseVoices which one that is.
        setPadOff();
        useSamples = s;
        padLevelSent = -1;
    }

    pausedTick = paused.load() != 0 ? 1 : 0;
    effects.setPaused (pausedTick != 0);
    if (pausedTick != wasPaused)
    {
        wasPaused = pausedTick;
        setLaneGainsPaused (pausedTick != 0);
        padLevelSent = -1;
    }

    // A paused tick stops before time moves, so due note-offs wait and the requests read below
    // stay posted until the pause ends.
    if (pausedTick)
    {
        publish (true);
        return;
    }

    const int newWorld = newWorldClicks.load();
    if (newWorld != seenNewWorld)
    {
        seenNewWorld = newWorld;
        setPadOff();
        releaseAllVoices();
        build();
        newWorldUpdate();
    }

    auditionStep();

    // With the panel open, time and events go on, so notes still end, but the world and player
    // steps are skipped.
    if (panelOpen.load())
    {
        time += tickSeconds;
        tickClockStep = tickSeconds;
        gameTime.store (time);
        runEvents();

        const int selected = selectedThing.exchange (-1);
        if (selected >= 0 && selected < 100)
            previewThing (selected);

        const int flyTo = flyToThing.exchange (-1);
        if (flyTo >= 0)
            goBack (flyTo);

        const int home = homeClicks.load();
        if (home != seenHome)
        {
            seenHome = home;
            goHome();
        }

        pickTerrain();
    }
    else
    {
        const int flyTo = flyToThing.exchange (-1);
        if (flyTo >= 0)
            goBack (flyTo);
        selectedThing.store (-1);

        // The adopted values are written back so a request out of range is taken
        // once, not every tick; a newer request posted meanwhile is left standing.
        int bird = birdRequest.load();
        if (bird != mode)
        {
            mode = clampTo (bird, 0, 6);
            birdRequest.compare_exchange_strong (bird, mode);
            clearChordName();
        }

        int wantedTonic = tonicRequest.load();
        if (wantedTonic != tonic)
        {
            // The second remainder brings negatives into range: -1 gives 11 and 14 gives 2.
            tonic = ((wantedTonic % 12) + 12) % 12;
            tonicRequest.compare_exchange_strong (wantedTonic, tonic);
            clearChordName();
        }

        const int wantedDensity = densityChoice.load();
        if (wantedDensity != density)
        {
            density = clampTo (wantedDensity, 0, 7);
            applyDensity();
            clearChordName();
        }

        time += tickSeconds;
        tickClockStep = tickSeconds;
        takeOffCountdown = std::max (0.0f, takeOffCountdown - tickSeconds);
        gameTime.store (time);

        runEvents();
        world();
        pickTerrain();

        if (pickABirdStep())
        {
            publish (false);
            return;
        }

        seenPick = pickClicks.load();
        playerStep();
        fadeIsles();
        zoneChordStep();
        effectControls();
        wavesAndDecays();
    }

    publish (false);
}

//==============================================================================
int Game::programFor (int kind) const noexcept
{
    auto tone = [this] (int index) { return tonePrograms[index].load(); };
    const int season = this->season();

    switch (kind)
    {
        case kindPad:
            if (altitude < -300.0) return tone (41);
            if (altitude > 1700.0) return tone (40);
            return tone (season);
        case kindSteps:       return tone (4);
        case kindRain:        return tone (29);
        case kindYourPlaying: return tone (5);
        case kindBirdCall:    return tone (6 + clampTo (mode, 0, 6));
        case kindAnswer:      return 78;
        case kindFixedThing:  return 10;
        case kindInsects:     return tone (23);
        case kindFish:        return tone (24);
        case kindCrabs:       return tone (25);
        case kindThunder:     return tone (31);
        case kindWhales:      return tone (26);
        case kindWind:        return tone (32);
        case kindSnow:        return tone (30);
        case kindStars:       return tone (37);
        case kindGlow:        return tone (38);
        case kindSea:         return tone (56);
        case kindWaves:       return tone (33 + season);
        case kindLandmark:    return 10;
        case kindCreature:    return 42;
        case kindComets:      return tone (39);
        default:              return 0;
    }
}

// Starts a note in three places: voice, MIDI message and record. For a duration below 60 s the
// note-off event is queued here; a longer note sounds until the caller passes the handle to end. A
// negative program lets the kind choose, and one above 255 adds the filtered routing, so 280 is
// program 24 filtered.
NoteHandle Game::on (int kind, int note, float velocity, float duration, int program) noexcept
{
    static constexpr float level[numSoundKinds] = { 0.8f, 1.25f, 1.05f, 1.0f, 0.9f, 1.25f, 1.25f,
                                                    1.25f, 1.25f, 1.25f, 1.35f, 1.25f, 1.0f, 1.05f,
                                                    1.0f, 1.0f, 1.0f, 1.0f, 1.25f, 1.25f, 1.0f };
    static constexpr int layer[numSoundKinds] = { 0, 1, 5, 6, 3, 3, 2, 3, 3, 3, 5, 3, 4, 5, 4, 4, 4, 4, 2, 3, 4 };

    kind = clampTo (kind, 0, numSoundKinds - 1);
    note = clampTo (note, 0, 127);

    bool filtered = kind == kindFish
                    || (underWater && (kind == kindBirdCall || kind == kindAnswer || kind == kindInsects
                                       || kind == kindFish || kind == kindCrabs || kind == kindWhales
                                       || kind == kindCreature));

    if (program > 255)
    {
        program = std::min (program, 511) - 256;
        filtered = true;
    }

    if (program < 0)
        program = programFor (kind);

    program = clampTo (program, 0, 127);

    const float fogFactor = (kind == kindPad || kind == kindRain || kind == kindSnow) ? 1.0f : 1.0f - 0.5f * fog;
    float g = fogFactor * level[kind] * velocity;
    if (! std::isfinite (g))
        g = 0.0f;
    // Steps at velocity 0.6 in half fog give 0.75 * 1.25 * 0.6 = 0.5625, MIDI velocity 71.
    g = clampTo (g, 0.0f, 1.0f);

    NoteHandle handle;
    handle.note = note;
    handle.channel = layer[kind];

    // A quieter note is dropped. From 0.004 up, 127 * g is at least 0.508 and rounds to 1 or more,
    // as the sampler branch below requires.
    if (g < 0.004f)
        return handle;

    // A short note needs its note-off event; without room for it the note is dropped whole.
    const bool needsOff = duration < 60.0f;
    // Staying within the reserved capacity means push_back below does not allocate on the audio
    // thread.
    if (needsOff && events.size() >= events.capacity())
        return handle;

    // Pad notes take 0, the lane that setPadLaneTarget moves; pausing mutes lanes 0 to 2 and
    // leaves 3, your own playing.
    const int routing = kind == kindPad ? 0 : (kind == kindYourPlaying ? 3 : (filtered ? 2 : 1));
    const float v = std::min (g, 1.0f);

    if (! useSamples)
    {
        handle.voice = synth.start (program, note, v, routing);
    }
    else
    {
        const int velocityByte = (int) std::lround (127.0f * v);
        if (bankLoaded && velocityByte >= 1)
        {
            sampleIdCounter = Sampler::nextNoteId (sampleIdCounter);
            const int started = sampler.start (sampleIdCounter, program, note, velocityByte, v, routing);
            // The added bit tells releaseVoices that this id belongs to the sampler; -1 means no
            // voice.
            handle.voice = started > 0 ? (sampleIdCounter | NoteHandle::sampledBit) : -1;
        }
    }

    // At least 1, because a MIDI note-on with velocity 0 counts as a note-off.
    const int midiVelocity = std::max (1, (int) std::lround (127.0f * g));
    sendMidi ((std::uint8_t) (0x90 | handle.channel), (std::uint8_t) note, (std::uint8_t) midiVelocity);

    const std::int64_t i = playedCount.load (std::memory_order_relaxed);
    auto& rec = played[(size_t) (i % playedRingSize)];
    // Release stores: a reader that sees any field of the new note also sees the count that
    // made this slot reusable, and drops its copy of the old note (readPlayed).
    rec.start.store (noteTime(), std::memory_order_release);
    rec.end.store (-1.0, std::memory_order_release);
    rec.note.store ((std::uint8_t) note, std::memory_order_release);
    rec.velocity.store ((std::uint8_t) midiVelocity, std::memory_order_release);
    rec.channel.store ((std::uint8_t) handle.channel, std::memory_order_release);
    rec.program.store ((std::uint8_t) program, std::memory_order_release);
    handle.record = i;
    // The count goes up last, so a reader that sees it finds the fields complete.
    playedCount.store (i + 1, std::memory_order_release);

    if (needsOff)
    {
        Event e;
        e.time = time + duration;
        e.type = 0;
        e.handle = handle;
        events.push_back (e);
    }

    return handle;
}

// Releases the voice, stamps the record and queues the note-off. The handle is not changed, and a
// second call would send the note-off again, so prepare empties its held-note handles after this.
void Game::end (const NoteHandle& handle) noexcept
{
    // A note that reached the host or the record is ended even when no voice started for it.
    if (handle.voice == -1 && handle.record == -1)
        return;

    const std::int64_t r = handle.record;
    // An old record whose slot has been reused, or is next to be, is left alone, so the end time
    // does not land on another note.
    if (r >= 0 && playedCount.load (std::memory_order_relaxed) - r < playedRingSize)
        played[(size_t) (r % playedRingSize)].end.store (noteTime(), std::memory_order_release);

    if (handle.voice != -1)
        releaseVoices (handle.voice);

    pushNoteOff ((std::uint8_t) (0x80 | (handle.channel & 0x0F)), (std::uint8_t) (handle.note & 0x7F));
}

double Game::noteTime() const noexcept
{
    const double since = (double) samplesSinceTick / engineRate;
    return time + std::min (since, (double) tickClockStep);
}

void Game::sendMidi (std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept
{
    if ((status & 0xF0) == 0x80)
    {
        pushNoteOff (status, data1);
        return;
    }

    // Note-ons and controllers leave a quarter of the queue free for note-offs.
    if (midiOutQueue.size() >= (size_t) (queueCapacity - queueCapacity / 4))
        return;

    MidiOut m;
    m.status = status; m.data1 = data1; m.data2 = data2; m.offset = midiOffset;
    midiOutQueue.push_back (m);
}

// With the queue full, a note-off waits in pendingOffs while there is room there, and beginBlock
// passes it on.
void Game::pushNoteOff (std::uint8_t status, std::uint8_t note) noexcept
{
    MidiOut m;
    m.status = status; m.data1 = note; m.data2 = 0; m.offset = midiOffset;

    if (midiOutQueue.size() < (size_t) queueCapacity)
        midiOutQueue.push_back (m);
    else if (numPendingOffs < (int) pendingOffs.size())
        pendingOffs[(size_t) numPendingOffs++] = m;
}

// Call once before process in each block, after the last block's messages have been read, as it
// empties the queue. Waiting note-offs go in first, at offset 0.
void Game::beginBlock() noexcept
{
    midiOutQueue.clear();

    int kept = 0;
    for (int i = 0; i < numPendingOffs; ++i)
    {
        auto m = pendingOffs[(size_t) i];
        m.offset = 0;
        if (midiOutQueue.size() < (size_t) queueCapacity)
            midiOutQueue.push_back (m);
        else
            pendingOffs[(size_t) kept++] = m;
    }
    numPendingOffs = kept;
}

void Game::runEvents() noexcept
{
    size_t i = 0;
    while (i < events.size())
    {
        if (events[i].time <= time)
        {
            // Copied and removed before it acts, because on may append to the same list, and the
            // freed place gives room for its note-off. The last event moves into the gap, so i
            // stays and looks at that one next.
            const Event e = events[i];
            events[i] = events.back();
            events.pop_back();

            if (e.type == 1)
                on (e.kind, e.note, e.velocity, e.duration, e.program);
            else
                end (e.handle);
        }
        else
        {
            ++i;
        }
    }
}

// Lets another thread copy a note without a lock. It returns false when the note is not there or
// may have been overwritten, and out is then not to be used.
bool Game::readPlayed (std::int64_t index, PlayedNoteCopy& out) const noexcept
{
    if (played == nullptr || index < 0)
        return false;

    const std::int64_t count = playedCount.load (std::memory_order_acquire);
    if (index >= count || count - index >= playedRingSize)
        return false;

    const auto& rec = played[(size_t) (index % playedRingSize)];
    // Acquire loads pair with the writer's release stores: a field of a newer note brings its
    // count with it, so a copy the writer lapped is dropped below.
    out.start = rec.start.load (std::memory_order_acquire);
    out.end = rec.end.load (std::memory_order_acquire);
    out.note = rec.note.load (std::memory_order_acquire);
    out.velocity = rec.velocity.load (std::memory_order_acquire);
    out.channel = rec.channel.load (std::memory_order_acquire);
    out.program = rec.program.load (std::memory_order_acquire);

    // Checked again after copying: if the writer has come round meanwhile, the fields may mix two
    // notes.
    return playedCount.load (std::memory_order_acquire) - index < playedRingSize;
}

// Oldest note first. It allocates, so it is not for the audio thread. With a full ring the oldest
// is refused by readPlayed, which leaves at most playedRingSize - 1 notes.
std::vector<PlayedNoteCopy> Game::copyPlayed() const
{
    const std::int64_t count = playedCount.load (std::memory_order_acquire);
    const std::int64_t first = std::max ((std::int64_t) 0, count - playedRingSize);

    std::vector<PlayedNoteCopy> notes;
    notes.reserve ((size_t) (count - first));
    for (std::int64_t i = first; i < count; ++i)
    {
        PlayedNoteCopy note;
        if (readPlayed (i, note))
            notes.push_back (note);
    }
    return notes;
}

//==============================================================================
// Voices

void Game::releaseVoices (std::int32_t voice) noexcept
{
    // A voice of -1 has the bit set as well and would go to the sampler, so end filters it out
    // first.
    if ((voice & NoteHandle::sampledBit) == 0)
        synth.release (voice);
    else
        sampler.release (voice & ~NoteHandle::sampledBit);
}

// Stops the sound alone: records and MIDI note-offs come from end.
void Game::releaseAllVoices() noexcept
{
    synth.releaseAll();
    sampler.releaseAll();
}

// Leaving a pause restores lanes 1 and 2; lane 0 is left to setPadLaneTarget, since the pad's
// level is not a fixed default.
void Game::setLaneGainsPaused (bool pausing) noexcept
{
    for (auto* bus : { &synth.bus(), &effects.sampleBus() })
    {
        bus->setLaneTarget (1, pausing ? 0.0f : VoiceBus::defaultLaneGain);
        bus->setLaneTarget (2, pausing ? 0.0f : VoiceBus::defaultLaneGain);
        if (pausing)
            bus->setLaneTarget (0, 0.0f);
    }
}

void Game::setPadLaneTarget (float gain) noexcept
{
    synth.bus().setLaneTarget (0, gain);
    effects.sampleBus().setLaneTarget (0, gain);
}

void Game::chordChangeThrow (float v) noexcept
{
    effects.throwNow (v, 0.7f);
}

void Game::effectControls() noexcept
{
    Effects::TickControls c;
    // Pumping needs a held pointer away from land, at or above sea level, with no banner time
    // left.
    c.pumping = pointerDown.load() != 0 && ! onLand && altitude >= 0.0 && foundBanner <= 0.0f;
    c.strokeTimer = strokeTimer;
    c.belowSea = underWater;
    c.time = time;
    c.altitude = altitude;
    c.fog = fog;
    c.rain = rain;
    c.storm = storm;
    effects.tickControls (c, synth.bus());
}

} // namespace skerrows
