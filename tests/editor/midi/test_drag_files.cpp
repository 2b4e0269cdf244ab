// The private folder for drag files and the chord file written into it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "editor/midi/DragFiles.h"
#include "editor/midi/MidiFile.h"
#include "engine/GameInput.h"
#include "engine/publish/Snapshot.h"

namespace
{

// Uses lstat, so a link is reported with its own mode and not that of its target. A path that
// cannot be read gives 0, which no mode check in these tests accepts.
mode_t modeOf (const juce::File& f)
{
    struct stat st {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

/** A HOME and runtime folder of the test's own, restored afterwards. */
class DragFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("drag-home");
        ASSERT_TRUE (root.createDirectory());
        // The String keeps its own copy of the text, which matters because the setenv call below
        // may invalidate what getenv returned.
        oldHome = std::getenv ("HOME");
        if (const char* r = std::getenv ("XDG_RUNTIME_DIR"))
            oldRuntime = r;
        ::setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_RUNTIME_DIR");
        ::unsetenv ("XDG_CACHE_HOME");
        // Only the home folder itself is made. The .cache level is left out on purpose, so a test
        // that needs no folder beforehand also shows that dragFolder makes the missing parents.
        ASSERT_TRUE (root.getChildFile ("home").createDirectory());
    }

    void TearDown() override
    {
        ::setenv ("HOME", oldHome.toRawUTF8(), 1);
        if (oldRuntime.isNotEmpty())
            ::setenv ("XDG_RUNTIME_DIR", oldRuntime.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    juce::File home() const { return root.getChildFile ("home"); }
    juce::File cacheFolder() const { return home().getChildFile (".cache/veltrane"); }

    juce::File root;
    juce::String oldHome, oldRuntime;
};

} // namespace

TEST_F (DragFolderTest, MadeOwnerOnlyInTheUsersCache)
{
    const auto folder = skerrows::dragFolder();
    EXPECT_EQ (folder, cacheFolder());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (modeOf (folder), 0700u);
    // In the user's own home, not the temporary folder every account shares.
    EXPECT_TRUE (folder.isAChildOf (home()));
}

TEST_F (DragFolderTest, PrivateRuntimeFolderIsPreferred)
{
    // The folder is 0700, absolute and the user's own. The later steps spoil one of these
    // conditions at a time and expect the fall back to the cache.
    const auto runtime = root.getChildFile ("run");
    ASSERT_TRUE (runtime.createDirectory());
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (skerrows::dragFolder(), runtime.getChildFile ("veltrane"));
    EXPECT_EQ (modeOf (runtime.getChildFile ("veltrane")), 0700u);

    // A runtime folder others can enter, or a relative one, is passed over.
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0755);
    // The veltrane folder inside is still there with mode 0700 from the call above, so it is the
    // mode of the runtime folder around it that decides.
    EXPECT_EQ (skerrows::dragFolder(), cacheFolder());
    ::setenv ("XDG_RUNTIME_DIR", "run", 1);
    // A relative path would depend on the working directory of the process.
    EXPECT_EQ (skerrows::dragFolder(), cacheFolder());
}

TEST_F (DragFolderTest, OpenFolderOfOursIsClosed)
{
    // createDirectory is subject to the umask, so the open mode is set by a chmod of its own.
    // dragFolder must then keep the existing folder and narrow it from 0777 to 0700.
    ASSERT_TRUE (cacheFolder().createDirectory());
    ::chmod (cacheFolder().getFullPathName().toRawUTF8(), 0777);
    EXPECT_EQ (skerrows::dragFolder(), cacheFolder());
    EXPECT_EQ (modeOf (cacheFolder()), 0700u);
}

TEST_F (DragFolderTest, LinkInPlaceOfTheFolderIsRefused)
{
    // The target is a real folder of the same user with mode 0700, so the link itself is the only
    // thing left to object to.
    const auto elsewhere = root.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0700);
    // The parent has to exist before the link can be put at exactly the path dragFolder would use.
    ASSERT_TRUE (home().getChildFile (".cache").createDirectory());
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), cacheFolder().getFullPathName().toRawUTF8()), 0);

    // An empty File is the failure result. writeDragFile passes it on, and the count of files in
    // the link's target shows that nothing was written through the link.
    EXPECT_EQ (skerrows::dragFolder(), juce::File());
    EXPECT_EQ (skerrows::writeDragFile ("a.mid", { 1, 2, 3 }), juce::File());
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (DragFolderTest, FileNamesAreMadeLegalAndKeptInTheFolder)
{
    // Illegal characters are dropped, not replaced. "../../escape.mid" loses its two slashes and
    // keeps its four dots, which gives "....escape.mid", a plain name that can no longer climb out
    // of the folder.
    struct Case { const char* name; const char* file; };
    const Case cases[] = {
        { "D maj7.mid", "D maj7.mid" },
        { "C/E.mid", "CE.mid" },
        { "../../escape.mid", "....escape.mid" },
        { "a:b*c?.mid", "abc.mid" },
    };
    for (const auto& c : cases)
    {
        const auto f = skerrows::writeDragFile (c.name, { 0x4D, 0x54 });
        EXPECT_EQ (f, cacheFolder().getChildFile (c.file)) << c.name;
        EXPECT_EQ (f.getSize(), 2) << c.name;
    }
    // No file is made for an empty byte list, nor for a name of which nothing is left once its
    // illegal characters are gone, as with "/".
    EXPECT_EQ (skerrows::writeDragFile ("empty.mid", {}), juce::File());
    EXPECT_EQ (skerrows::writeDragFile ("/", { 1 }), juce::File());
}

TEST_F (DragFolderTest, ChordFileOfTheSnapshot)
{
    auto snapshot = std::make_unique<skerrows::Snapshot>();
    *snapshot = {};
    const std::uint8_t pad[] = { 50, 57, 62, 66 };
    std::copy (std::begin (pad), std::end (pad), snapshot->padNotes);
    snapshot->padCount = 4;
    snapshot->season = 2;

    // The four programs are 88 to 91, so the program found in a file tells which season was looked
    // up: season 2 gives 90 and the winter fallback, index 3, gives 91.
    auto input = std::make_unique<skerrows::GameInput>();
    for (int i = 0; i < 4; ++i)
        input->tonePrograms[i].store (88 + i);

    const auto f = skerrows::writeChordDragFile (*snapshot, "D maj7", 90.0, *input);
    ASSERT_EQ (f, cacheFolder().getChildFile ("D maj7.mid"));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));
    const auto want = skerrows::buildChordFile (pad, 4, 90, 90.0).bytes;  // autumn's flight tone
    // The whole file is compared with what buildChordFile gives for the same pad, program and
    // tempo, so any difference in choosing these or in writing the bytes shows up.
    EXPECT_EQ (std::vector<std::uint8_t> ((const std::uint8_t*) bytes.getData(),
                                          (const std::uint8_t*) bytes.getData() + bytes.getSize()), want);

    // A season beyond the four reads as winter.
    snapshot->season = 9;
    const auto winter = skerrows::writeChordDragFile (*snapshot, "D maj7", 90.0, *input);
    // loadFileAsData appends to the block, so without the reset the second file would follow the
    // first and the comparison would fail.
    bytes.reset();
    ASSERT_TRUE (winter.loadFileAsData (bytes));
    EXPECT_EQ (std::vector<std::uint8_t> ((const std::uint8_t*) bytes.getData(),
                                          (const std::uint8_t*) bytes.getData() + bytes.getSize()),
               skerrows::buildChordFile (pad, 4, 91, 90.0).bytes);

    // Without a chord name there is nothing to name the file after, and without pad notes there
    // are no bytes to put in it. Both give the empty File.
    EXPECT_EQ (skerrows::writeChordDragFile (*snapshot, "", 90.0, *input), juce::File());
    snapshot->padCount = 0;
    EXPECT_EQ (skerrows::writeChordDragFile (*snapshot, "D maj7", 90.0, *input), juce::File());
}
