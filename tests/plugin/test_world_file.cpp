/*
 * Takes the world through its life on disk: saving once audio has run, loading, refusing damaged
 * files, converting the older layout, and keeping aside a file that could not be read. A version 3
 * file is the bytes of one WorldRecord, 17784 of them. loadWorldFrom checks the file and stages
 * the record, and a tick inside a later processBlock adopts it, so tests run a block before they
 * look at the game. A live processor that has rendered also saves when destroyed, which is why
 * tests call removeWorldFiles before building one.
 */
#include "ProcessorFixture.h"

#include "engine/publish/WorldRecord.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using skerrows::WorldRecord;

namespace
{
    // The struct's memory is the file format, so a case can damage one field and write the record
    // out as it is.
    juce::MemoryBlock recordBytes (const WorldRecord& r) { return juce::MemoryBlock (&r, sizeof (r)); }

    // A valid record with values that can be recognised after a load, such as mode 4 and tonic 7.
    // Most bad cases copy it and change one field.
    WorldRecord sampleRecord()
    {
        auto r = WorldRecord::makeDefault();
        r.x = 1234.5;
        r.z = 2222.25;
        r.y = 80.0;
        r.onLand = 0;
        r.mode = 4;
        r.tonic = 7;
        r.things[3].found = 1;
        r.finds[3].order = 1;
        r.homeThing = 12;
        r.seed = 99;
        return r;
    }

    void runBlocks (SkerrowsProcessor& p, int count)
    {
        for (int i = 0; i < count; ++i)
            runBlock (p, 512);
    }
}

TEST (WorldFile, SaveWritesTheRecordOnlyAfterAudioHasRun)
{
    removeWorldFiles();
    const auto file = testWorldFolder().getChildFile ("deeper").getChildFile ("saved.skerrows");
    SkerrowsProcessor p;
    // Before the first block there is no world to write, so the save fails and must not leave an
    // empty file behind.
    EXPECT_FALSE (p.saveWorldTo (file));
    EXPECT_FALSE (file.exists());

    p.prepareToPlay (48000.0, 512);
    runBlock (p, 512);
    ASSERT_TRUE (p.saveWorldTo (file)) << "the missing folder is created";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_EQ (bytes.getSize(), 17784u);
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    const unsigned char head[] = { 0x31, 0x72, 0x6B, 0x73, 3, 0, 0, 0 };
    EXPECT_EQ (std::memcmp (b, head, 8), 0) << "magic \"skr1\" as a little-endian value, then version 3";
}

TEST (WorldFile, LoadStagesAndTheNextTickAdopts)
{
    removeWorldFiles();
    const auto file = testWorldFolder().getChildFile ("a.skerrows");
    const auto r = sampleRecord();
    file.replaceWithData (&r, sizeof (r));

    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 512);
    // The load itself sets the two requests and worldPending; game->mode and game->tonic follow
    // when a tick takes the staged record.
    ASSERT_TRUE (p.loadWorldFrom (file));
    EXPECT_EQ (p.game->birdRequest.load(), 4) << "labels follow before adoption";
    EXPECT_EQ (p.game->tonicRequest.load(), 7);
    EXPECT_EQ ((int) p.game->worldPending.load(), 1);

    // A tick falls on the first sample after prepareToPlay, so 512 samples are enough even though
    // ticks are 800 samples apart at 48 kHz.
    runBlock (p, 512);
    EXPECT_EQ ((int) p.game->worldPending.load(), 0);
    EXPECT_EQ (p.game->mode, 4);
    EXPECT_EQ (p.game->tonic, 7);
}

TEST (WorldFile, BadFilesAreIgnoredAndTheWorldStays)
{
    removeWorldFiles();
    const auto folder = testWorldFolder();

    auto good = sampleRecord();
    auto wrongVersion = good; wrongVersion.version = 2;
    auto wrongMagic = good; wrongMagic.magic = 0x12345678;
    auto nanPosition = good; nanPosition.x = std::numeric_limits<double>::quiet_NaN();
    auto infHeading = good; infHeading.heading = std::numeric_limits<float>::infinity();
    // Isle 1006 exists, as the legacy test reads it, so 1007 is the first index out of range.
    auto badIsle = good; badIsle.things[5].isle = 1007;
    auto badFindIsle = good; badFindIsle.finds[5].isle = -2;
    auto badOrder = good; badOrder.finds[9].order = 101;
    auto badHome = good; badHome.homeThing = 100;
    auto nanFade = good; nanFade.isles[1000].fade = std::numeric_limits<float>::quiet_NaN();
    auto nanAnchor = good; nanAnchor.zoneAnchorZ = std::numeric_limits<double>::infinity();
    auto hugeAltitude = good; hugeAltitude.y = 1.0e30;

    // The header says version 3 while the length is that of version 2. Version and size have to
    // agree, and the first two cases test that from both sides.
    juce::MemoryBlock legacyV3 (WorldRecord::legacySize, true);
    const unsigned char v3head[] = { 0x31, 0x72, 0x6B, 0x73, 3, 0, 0, 0 };
    legacyV3.copyFrom (v3head, 0, 8);

    juce::MemoryBlock tooBig ((size_t) SkerrowsProcessor::maxWorldFileSize + 1, true);
    juce::MemoryBlock exactlyLimit ((size_t) SkerrowsProcessor::maxWorldFileSize, true);
    // Header and fields are good in this block and the next; 17783 and 17785 bytes fail on length
    // alone.
    juce::MemoryBlock truncated (recordBytes (good).getData(), 17783);
    juce::MemoryBlock longer (recordBytes (good).getData(), 17784);
    longer.append ("x", 1);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "version 2 at the size of version 3", recordBytes (wrongVersion) },
        { "version 3 at the legacy size", legacyV3 },
        { "wrong magic", recordBytes (wrongMagic) },
        { "NaN position", recordBytes (nanPosition) },
        { "infinite heading", recordBytes (infHeading) },
        { "thing isle out of range", recordBytes (badIsle) },
        { "find isle out of range", recordBytes (badFindIsle) },
        { "found order out of range", recordBytes (badOrder) },
        { "home thing out of range", recordBytes (badHome) },
        { "NaN isle fade", recordBytes (nanFade) },
        { "infinite zone anchor", recordBytes (nanAnchor) },
        { "absurd altitude", recordBytes (hugeAltitude) },
        { "one byte short", truncated },
        { "one byte long", longer },
        { "exactly 1 MiB", exactlyLimit },
        { "over 1 MiB", tooBig },
        { "empty", juce::MemoryBlock() },
    };

    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 512);
    runBlock (p, 512);
    const int mode = p.game->mode, tonic = p.game->tonic;

    for (const auto& [name, bytes] : cases)
    {
        const auto file = folder.getChildFile ("bad.skerrows");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_FALSE (p.loadWorldFrom (file)) << name;
        EXPECT_EQ ((int) p.game->worldPending.load(), 0) << name;
        runBlock (p, 512);
        EXPECT_EQ (p.game->mode, mode) << name;
        EXPECT_EQ (p.game->tonic, tonic) << name;
    }

    EXPECT_FALSE (p.loadWorldFrom (folder.getChildFile ("missing.skerrows")));
    EXPECT_FALSE (p.loadWorldFrom (folder)) << "a folder";
    EXPECT_FALSE (p.loadWorldFrom (juce::File()));
}

TEST (WorldFile, LegacyVersionTwoIsConverted)
{
    // Built by offset because WorldRecord describes version 3. Bytes that are not written below
    // stay zero.
    juce::MemoryBlock legacy (WorldRecord::legacySize, true);
    auto* b = static_cast<unsigned char*> (legacy.getData());
    const unsigned char head[] = { 0x31, 0x72, 0x6B, 0x73, 2, 0, 0, 0 };
    std::memcpy (b, head, 8);
    const double x = 500.0;
    std::memcpy (b + 8, &x, 8);
    const std::int32_t mode = 9, tonic = -1, found = 2;
    std::memcpy (b + 48, &mode, 4);
    std::memcpy (b + 52, &tonic, 4);
    std::memcpy (b + 60, &found, 4);
    // An isle takes 12 bytes from offset 68 on, so isle 10 starts at 188 and its fade is the float
    // at 196.
    b[68 + 12 * 10] = 1;                 // isle 10 fading
    const float fade = 0.2f;
    std::memcpy (b + 68 + 12 * 10 + 8, &fade, 4); // not carried over
    // A thing takes 16 bytes from 5552 on, so thing 7 starts at 5664 and its found flag is at
    // 5676. A find takes 24 from 7152 on, which puts the order of find 7 at 7340.
    b[5552 + 16 * 7 + 12] = 1;           // thing 7 found
    const std::int32_t order = 1;
    std::memcpy (b + 7152 + 24 * 7 + 20, &order, 4);

    WorldRecord r;
    ASSERT_TRUE (WorldRecord::fromFileBytes (legacy.getData(), legacy.getSize(), r));
    EXPECT_EQ (r.version, 3u);
    EXPECT_DOUBLE_EQ (r.x, 500.0);
    // The record keeps the stored 9; bringing it into range is left to the load, which asks for 6
    // below.
    EXPECT_EQ (r.mode, 9);
    EXPECT_EQ (r.isles[10].fading, 1);
    EXPECT_FLOAT_EQ (r.isles[10].fade, 1.0f);
    // Between offsets 68 and 5552 there is room for at most 457 isles of 12 bytes, so isle 1006
    // has no old value and starts at 1.
    EXPECT_FLOAT_EQ (r.isles[1006].fade, 1.0f);
    EXPECT_EQ (r.things[7].found, 1);
    EXPECT_EQ (r.finds[7].order, 1);
    EXPECT_EQ (r.homeThing, -1);
    EXPECT_EQ (r.seed, 0u);
    EXPECT_EQ (r.thingIsles[7].valid, 0);

    // The stored mode 9 asks for mode 6 and tonic -1 for 11.
    removeWorldFiles();
    const auto file = testWorldFolder().getChildFile ("old.skerrows");
    file.replaceWithData (legacy.getData(), legacy.getSize());
    // No audio is prepared here, since the requests come from loadWorldFrom itself. Mode 9 stops
    // at the highest value, 6, while the tonic wraps round twelve: -1 + 12 = 11.
    SkerrowsProcessor p;
    ASSERT_TRUE (p.loadWorldFrom (file));
    EXPECT_EQ (p.game->birdRequest.load(), 6);
    EXPECT_EQ (p.game->tonicRequest.load(), 11);
}

TEST (WorldFile, SaveLoadSaveIsByteIdentical)
{
    removeWorldFiles();
    const auto folder = testWorldFolder();
    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 512);
    runBlocks (p, 10);
    ASSERT_TRUE (p.saveWorldTo (folder.getChildFile ("one.skerrows")));

    // Another world is built in between, so equal files at the end prove that the load replaced
    // it.
    p.game->newWorldClicks.fetch_add (1);
    runBlocks (p, 10);

    // Paused, the adopting tick only publishes, so nothing moves on after the adoption.
    p.game->paused.store (1);
    ASSERT_TRUE (p.loadWorldFrom (folder.getChildFile ("one.skerrows")));
    // This is longer than one tick of 800 samples, so an adopting tick falls inside it wherever
    // the last block ended.
    runBlock (p, 1024);
    ASSERT_EQ ((int) p.game->worldPending.load(), 0);
    ASSERT_TRUE (p.saveWorldTo (folder.getChildFile ("two.skerrows")));

    juce::MemoryBlock a, b;
    folder.getChildFile ("one.skerrows").loadFileAsData (a);
    folder.getChildFile ("two.skerrows").loadFileAsData (b);
    EXPECT_EQ (a, b);
    if (! (a == b))
        for (size_t i = 0; i < std::min (a.getSize(), b.getSize()); ++i)
            if (a[i] != b[i])
            {
                ADD_FAILURE() << "first difference at byte " << i;
                break;
            }
}

TEST (WorldFile, AutosaveAtShutdownOnlyByTheLiveCopyAfterAudio)
{
    removeWorldFiles();
    const auto autosave = testWorldFolder().getChildFile ("world.skerrows");
    {
        SkerrowsProcessor p;
    }
    EXPECT_FALSE (autosave.exists()) << "no audio, no save";
    {
        // live is built first and takes the claim but renders nothing; second renders but has no
        // claim. Each lacks one of the two conditions for a save when it is destroyed.
        SkerrowsProcessor live;
        SkerrowsProcessor second;
        second.prepareToPlay (48000.0, 64);
        runBlock (second, 64);
    }
    EXPECT_FALSE (autosave.exists()) << "a copy that is not live never saves";
    {
        SkerrowsProcessor p;
        p.prepareToPlay (48000.0, 64);
        runBlock (p, 64);
    }
    EXPECT_TRUE (autosave.existsAsFile());
    EXPECT_EQ (autosave.getSize(), 17784);
}

TEST (WorldFile, AKilledSaveLeavesTheOldOrTheNewFile)
{
    removeWorldFiles();
    const auto target = testWorldFolder().getChildFile ("world.skerrows");
    // A good file is in place before the first save, so whenever the kill comes the target must
    // exist and load.
    const auto old = sampleRecord();
    ASSERT_TRUE (target.replaceWithData (&old, sizeof (old)));

    for (int round = 0; round < 6; ++round)
    {
        const pid_t child = ::fork();
        // This has to stop the test before the kill below: a failed fork returns -1, and kill with
        // -1 signals every process the user may signal.
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            SkerrowsProcessor p;
            p.prepareToPlay (48000.0, 512);
            runBlock (p, 512);
            // The loop has no end, so the kill can land at any stage of a save. The six rounds
            // wait 20, 27 and so on up to 55 ms.
            for (;;)
                p.saveWorldTo (target);
        }

        ::usleep ((useconds_t) (20000 + 7000 * round));
        ::kill (child, SIGKILL);
        // Waiting for the child makes sure that it has stopped writing before the file is read,
        // and that its lock is free for the next round.
        int status = 0;
        ::waitpid (child, &status, 0);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (target.loadFileAsData (bytes));
        WorldRecord r;
        EXPECT_TRUE (WorldRecord::fromFileBytes (bytes.getData(), bytes.getSize(), r)) << "round " << round;
    }
}

TEST (WorldFile, AnAutosaveThatFailedToLoadIsMovedAsideOnceBeforeTheNewWorldIsSaved)
{
    auto wrongMagic = sampleRecord();
    wrongMagic.magic = 0x12345678;
    auto nanClock = sampleRecord();
    nanClock.clock = std::numeric_limits<float>::quiet_NaN();
    juce::MemoryBlock oversized ((size_t) SkerrowsProcessor::maxWorldFileSize + 1);
    oversized.fillWith (0x5a);
    const juce::String text ("not a world");

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool earlierAside;    // a file moved aside before is already there
        bool saveAtShutdown;  // saved by the destructor rather than by a direct call
    };
    const Case cases[] = {
        { "wrong magic", recordBytes (wrongMagic), false, false },
        { "NaN clock", recordBytes (nanClock), false, true },
        { "truncated", juce::MemoryBlock (recordBytes (sampleRecord()).getData(), 17000), false, false },
        { "over 1 MiB", oversized, false, true },
        { "text", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true, false },
        { "empty", juce::MemoryBlock(), false, false },
    };

    for (const auto& c : cases)
    {
        removeWorldFiles();
        const auto folder = testWorldFolder();
        const auto autosave = folder.getChildFile ("world.skerrows");
        const auto aside = folder.getChildFile ("world (unreadable).skerrows");
        const auto second = folder.getChildFile ("world (unreadable 2).skerrows");
        // (JUCE deletes a file that is replaced with no data.)
        ASSERT_TRUE (c.bytes.isEmpty() ? autosave.create().wasOk()
                                       : autosave.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.name;
        ASSERT_TRUE (autosave.existsAsFile()) << c.name;
        const juce::String earlier ("an older unreadable world");
        if (c.earlierAside)
            aside.replaceWithText (earlier);
        // The first free name is taken: the plain one, or the one with a 2 when an earlier file
        // already has it.
        const auto expectedAside = c.earlierAside ? second : aside;

        {
            // The constructor tries world.skerrows and remembers that it could not be read; the
            // file stays where it is until a save would overwrite it.
            SkerrowsProcessor p;
            p.prepareToPlay (48000.0, 512);
            runBlock (p, 512);
            EXPECT_FALSE (expectedAside.exists()) << c.name << ": nothing moves before a save";

            if (! c.saveAtShutdown)
            {
                ASSERT_TRUE (p.saveWorldTo (autosave)) << c.name;
                // By now world.skerrows holds the new, good world. Were the failure still
                // remembered, this save or the one in the destructor would move that aside too.
                ASSERT_TRUE (p.saveWorldTo (autosave)) << c.name << ": a second save";
            }
        }

        juce::MemoryBlock moved;
        ASSERT_TRUE (expectedAside.loadFileAsData (moved)) << c.name;
        // (MemoryBlock's == hands memcmp the null data of empty blocks.)
        ASSERT_EQ (moved.getSize(), c.bytes.getSize()) << c.name;
        EXPECT_TRUE (moved.isEmpty() || std::memcmp (moved.getData(), c.bytes.getData(), moved.getSize()) == 0)
            << c.name << ": the moved file is the bad one, byte for byte";

        juce::MemoryBlock saved;
        ASSERT_TRUE (autosave.loadFileAsData (saved)) << c.name;
        WorldRecord r;
        EXPECT_TRUE (WorldRecord::fromFileBytes (saved.getData(), saved.getSize(), r)) << c.name << ": the new world is saved";

        const auto files = folder.findChildFiles (juce::File::findFiles, false, "world*");
        // The new world and the moved file make two, and an earlier moved file makes three; one
        // more would mean a second move.
        EXPECT_EQ (files.size(), c.earlierAside ? 3 : 2) << c.name << ": moved once";
        if (c.earlierAside)
        {
            EXPECT_EQ (aside.loadFileAsString(), earlier) << c.name << ": an earlier moved file is kept";
        }
    }
}

TEST (WorldFile, ReadableOrMissingWorldsAreSavedOverInPlace)
{
    // A good file, no file, and a bad file that a later good load replaced: nothing is moved.
    for (int variant = 0; variant < 3; ++variant)
    {
        removeWorldFiles();
        const auto folder = testWorldFolder();
        const auto target = folder.getChildFile ("world.skerrows");
        const auto good = sampleRecord();
        if (variant == 0)
            target.replaceWithData (&good, sizeof (good));
        if (variant == 2)
            target.replaceWithText ("bad");

        SkerrowsProcessor p;
        p.prepareToPlay (48000.0, 512);
        // The constructor has already failed on the bad text. A good load of the same path clears
        // that, so the save below writes over the file without moving it.
        if (variant == 2)
        {
            target.replaceWithData (&good, sizeof (good));
            ASSERT_TRUE (p.loadWorldFrom (target));
        }
        runBlock (p, 512);
        ASSERT_TRUE (p.saveWorldTo (target)) << variant;
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "world*").size(), 1) << variant;
    }
}

TEST (WorldFile, AnOpenedFileThatFailedIsMovedAsideBeforeASaveOverIt)
{
    removeWorldFiles();
    const auto folder = testWorldFolder();
    const auto opened = folder.getChildFile ("island trip.skerrows");
    opened.replaceWithText ("damaged");

    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 512);
    runBlock (p, 512);
    // The failure is remembered for this path just as for the autosave, and the moved file is
    // named after it: island trip becomes island trip (unreadable).
    EXPECT_FALSE (p.loadWorldFrom (opened));
    ASSERT_TRUE (p.saveWorldTo (opened));

    const auto aside = folder.getChildFile ("island trip (unreadable).skerrows");
    EXPECT_EQ (aside.loadFileAsString(), juce::String ("damaged"));
    EXPECT_EQ (opened.getSize(), 17784);
}
