// The process-wide sound pack: which file it takes, what it refuses, and its sharing.

#include <gtest/gtest.h>

#include "SoundPack.h"
#include "MappedFile.h"
#include "engine/sampler/SampleBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "../engine/sampler/test_bank_support.h"

namespace
{
    using Pack = SkerrowsProcessor::SoundPack;

    struct Folder
    {
        Folder() { root.createDirectory(); }
        ~Folder() { root.deleteRecursively(); }

        // Writes a file of size equal bytes and creates its parent folders first, since a path
        // such as "a/sounds.vltb" names a folder that does not exist yet. The fill byte lets a
        // test tell from the content which file was loaded.
        juce::File write (const juce::String& path, size_t size, char fill = 'b')
        {
            auto f = root.getChildFile (path);
            f.getParentDirectory().createDirectory();
            juce::MemoryBlock block (size);
            block.fillWith ((juce::uint8) fill);
            f.replaceWithData (block.getData(), block.getSize());
            return f;
        }

        // The random suffix keeps test processes that run at the same time out of one another's
        // folder. Tests declare their Folder before their Pack, so the pack is destroyed first and
        // lets go of the file before the folder is deleted.
        juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("bank-pack-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    };
}

TEST (BankPack, TakesTheFirstFileThatQualifies)
{
    // Three candidates are meant to be passed over: a missing path, a file of exactly 1024 bytes
    // and a directory that bears the bank's name. The 1025-byte file then marks the smallest size
    // accepted.
    Folder dir;
    auto small = dir.write ("a/sounds.vltb", 1024);
    auto folder = dir.root.getChildFile ("b/sounds.vltb");
    folder.createDirectory();
    auto bundle = dir.write ("c/sounds.vltb", 1025, 'c');
    auto world = dir.write ("d/sounds.vltb", 4000, 'd');
    auto missing = dir.root.getChildFile ("e/sounds.vltb");

    // Neither large file holds a real header, so this is the fallback by size and order. The later
    // file is bigger, 4000 bytes against 1025, and still loses.
    Pack pack (juce::Array<juce::File> { missing, small, folder, bundle, world });
    ASSERT_TRUE (pack.loaded());
    EXPECT_EQ (pack.size(), 1025u);
    EXPECT_EQ (pack.source, bundle) << "the bundle's bank wins over the world folder's";
    EXPECT_EQ (static_cast<const char*> (pack.data())[0], 'c');

    // With no candidate left the pack is empty: construction succeeds, and loaded() and size()
    // report it.
    Pack none (juce::Array<juce::File> { missing, small, folder });
    EXPECT_FALSE (none.loaded());
    EXPECT_EQ (none.size(), 0u);
}

TEST (BankPack, A1030ByteFileLoadsButFailsTheHeaderTest)
{
    // Loading and validity are separate checks. 1030 bytes pass the pack's size limit, while
    // attach() also wants the file to be long enough for what its header announces.
    Folder dir;
    auto file = dir.write ("sounds.vltb", 1030);
    {
        // A real header, but too short for it.
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        // The header is patched in the memory block and written back, so the file keeps its 1030
        // bytes. The words lie at offsets 0 (magic), 4 (version), 8 (program count), 12 and 16;
        // the value is the first argument of writeU32 and the destination the second.
        auto* p = static_cast<unsigned char*> (block.getData());
        skerrows::SampleBank::writeU32 (skerrows::vltb::magic, p);
        skerrows::SampleBank::writeU32 (1, p + 4);
        skerrows::SampleBank::writeU32 (128, p + 8);
        skerrows::SampleBank::writeU32 (0, p + 12);
        skerrows::SampleBank::writeU32 (0, p + 16);
        file.replaceWithData (block.getData(), block.getSize());
    }

    Pack pack (juce::Array<juce::File> { file });
    ASSERT_TRUE (pack.loaded());
    skerrows::SampleBank bank;
    EXPECT_FALSE (bank.attach (pack.data(), pack.size()));
}

TEST (BankPack, LooksNextToTheBinaryThenInResourcesThenTheWorldFolder)
{
    // The first two paths are compared whole. For the third the test checks just the file and
    // folder names, because what lies above them depends on the user's home.
    const auto files = Pack::candidates();
    ASSERT_EQ (files.size(), 3);
    const auto binaryFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    EXPECT_EQ (files[0], binaryFolder.getChildFile ("sounds.vltb"));
    // getSiblingFile works on the binary's folder, not on the binary: from X/MacOS it leads to
    // X/Resources.
    EXPECT_EQ (files[1], binaryFolder.getSiblingFile ("Resources").getChildFile ("sounds.vltb"));
    EXPECT_EQ (files[2].getFileName(), juce::String ("sounds.vltb"));
    EXPECT_EQ (files[2].getParentDirectory().getFileName(), juce::String ("veltrane"));
}

TEST (BankPack, InstancesShareOneLivingCopy)
{
    juce::SharedResourcePointer<Pack> first;
    juce::SharedResourcePointer<Pack> second;
    EXPECT_EQ (&first.get(), &second.get());
    // The count is exact, so the test also needs every other holder in this process to have
    // released the pack by now.
    EXPECT_EQ (first.getReferenceCount(), 2);
}

TEST (BankPack, ACandidateThatFailsTheHeaderTestDoesNotHideALaterBank)
{
    // Banks marked by their sample count; the pack must come from the expected place.
    auto bank = [] (std::uint32_t samples) {
        banktest::BankWriter w;
        w.addSamples (std::vector<std::int16_t> (samples, 100));
        return w.bytes();
    };
    auto withU32 = [] (std::vector<unsigned char> bytes, size_t offset, std::uint32_t value) {
        // The bytes come in by value, so the patch changes a copy and good stays valid for the
        // other rows.
        skerrows::SampleBank::writeU32 (value, bytes.data() + offset);
        return bytes;
    };
    const auto good = bank (10), otherGood = bank (20);

    struct Case
    {
        const char* name;
        std::vector<std::vector<unsigned char>> files;
        int expected;   // index of the file that becomes the pack
        bool passes;    // whether it passes the header test
    };
    // Each bad file differs from a good one in a single header word, so a row tests one check. At
    // offset 16 stands the sample count: claiming 11 where 10 are stored asks for more data than
    // the file has. In the last row nothing passes, so the choice falls back to index 0 and
    // attach() must still refuse it.
    const Case cases[] = {
        { "both good: the first wins", { good, otherGood }, 0, true },
        { "bad magic, then good", { withU32 (good, 0, 0x11111111), otherGood }, 1, true },
        { "bad version, then good", { withU32 (good, 4, 2), otherGood }, 1, true },
        { "bad program count, then good", { withU32 (good, 8, 127), otherGood }, 1, true },
        { "too short for its counts, then good", { withU32 (good, 16, 11), otherGood }, 1, true },
        { "two bad, then good", { withU32 (good, 0, 0), withU32 (good, 4, 9), otherGood }, 2, true },
        { "good after a bad one stays first among goods", { withU32 (good, 0, 0), good, otherGood }, 1, true },
        { "none good: the first that qualifies", { withU32 (good, 0, 0), withU32 (otherGood, 4, 9) }, 0, false },
    };

    for (const auto& c : cases)
    {
        Folder dir;
        juce::Array<juce::File> files;
        for (size_t i = 0; i < c.files.size(); ++i)
        {
            // The files share one name and differ by folder, numbered in candidate order, so
            // expected can index both the paths and the contents.
            auto f = dir.root.getChildFile (juce::String ((int) i)).getChildFile ("sounds.vltb");
            f.getParentDirectory().createDirectory();
            ASSERT_TRUE (f.replaceWithData (c.files[i].data(), c.files[i].size()));
            files.add (f);
        }

        Pack pack (files);
        EXPECT_EQ (pack.source, files[c.expected]) << c.name;
        // This has to stop the test on a mismatch, because the memcmp below reads pack.size()
        // bytes from both sides.
        ASSERT_EQ (pack.size(), c.files[(size_t) c.expected].size()) << c.name;
        EXPECT_EQ (std::memcmp (pack.data(), c.files[(size_t) c.expected].data(), pack.size()), 0) << c.name;
        skerrows::SampleBank view;
        EXPECT_EQ (view.attach (pack.data(), pack.size()), c.passes) << c.name;
    }
}

TEST (BankPack, AMappedBankThatShrinksUnderneathReadsAsSilenceNotACrash)
{
    // A zone of a long sine that starts well past the first pages; the file is cut short
    // while a voice plays it.
    constexpr int length = 300000;
    banktest::BankWriter w;
    const auto first = w.addSamples (banktest::sine (length, 100.0));
    // Samples take two bytes, so the zone begins 40000 bytes into the sample data, more than nine
    // pages of 4096. A cut at byte 2000 therefore removes all that the voice reads.
    auto z = banktest::steadyZone (first + 20000, first + length);
    w.setProgram (0, { z });
    const auto bytes = w.bytes();

    Folder dir;
    auto file = dir.root.getChildFile ("sounds.vltb");
    dir.root.createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    Pack pack (juce::Array<juce::File> { file });
    ASSERT_TRUE (pack.loaded());
    // The test needs a real mapping: a copy in memory would not notice the truncation, and the
    // checks below would prove nothing.
    ASSERT_TRUE (pack.isMapped());
    ASSERT_EQ (pack.size(), bytes.size());
    const auto* p = static_cast<const unsigned char*> (pack.data());
    EXPECT_EQ (std::memcmp (p, bytes.data(), bytes.size()), 0) << "the mapping holds the file's bytes";

    skerrows::VoiceBus bus;
    bus.prepare (48000.0, 16);
    auto sampler = std::make_unique<skerrows::Sampler>();
    sampler->prepare (48000.0);
    ASSERT_TRUE (sampler->attach (pack.data(), pack.size()));
    ASSERT_EQ (sampler->start (1, 0, 60, 100, 1.0f, 1), 1);

    std::vector<float> a (4800, 0.0f), b (4800, 0.0f);
    sampler->render (a.data(), b.data(), (int) a.size(), bus);
    EXPECT_GT (*std::max_element (a.begin(), a.end()), 0.01f) << "the voice plays from the mapping";

    // Another program truncates the file to its header; every page past it is gone.
    const auto before = MappedFile::faultsZeroed();
    // The cut falls inside the first page, whose remainder reads as zeros without a fault. Access
    // to a page wholly past the new end raises SIGBUS, which the handler has to turn into zeros.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 2000), 0);

    std::fill (a.begin(), a.end(), 0.0f);
    // The voice is caught in the middle of its note and runs on for 40 blocks of 4800 frames, four
    // seconds at 48 kHz. Its output must be finite; exact silence is demanded further down, of a
    // note that starts after the cut.
    for (int i = 0; i < 40; ++i)
        sampler->render (a.data(), b.data(), (int) a.size(), bus);
    for (float v : a)
        ASSERT_TRUE (std::isfinite (v));

    // Every byte can still be read: those past the cut read as zeros.
    unsigned sum = 0;
    // Starting at 8192 stays clear of the page that was cut. OR keeps any bit that is set, so one
    // comparison with zero covers all the bytes.
    for (size_t i = 8192; i < pack.size(); ++i)
        sum |= p[i];
    EXPECT_EQ (sum, 0u);
    EXPECT_GT (MappedFile::faultsZeroed(), before);

    // A new note on the same bank starts (its zone is still inside the checked size) and
    // plays the zeros: silence.
    sampler->stopAll();
    ASSERT_EQ (sampler->start (2, 0, 60, 100, 1.0f, 1), 1);
    std::fill (a.begin(), a.end(), 0.0f);
    sampler->render (a.data(), b.data(), (int) a.size(), bus);
    EXPECT_EQ (*std::max_element (a.begin(), a.end()), 0.0f);
    // The maximum alone would let a negative signal through, so both ends of the range must be
    // zero.
    EXPECT_EQ (*std::min_element (a.begin(), a.end()), 0.0f);
}

TEST (BankPack, AFaultOutsideAnyMappingIsNotSwallowed)
{
    // The handler repairs only its own mappings; a SIGBUS elsewhere still ends the process.
    Folder dir;
    dir.root.createDirectory();
    auto bankFile = dir.write ("sounds.vltb", 5000);
    // A mapping of the pack's own must be alive here, or the death below would not show that the
    // handler tells its mappings from others.
    Pack pack (juce::Array<juce::File> { bankFile });
    ASSERT_TRUE (pack.isMapped());

    auto other = dir.write ("other.bin", 3 * 4096);
    // In this style the child process runs the test again from its start, so it builds its own
    // folder, pack and second file before it reaches the fatal statement.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The file is mapped while it has three pages and then cut to nothing, so the read at byte
    // 8192 finds no file behind its page. The volatile pointer makes sure that the read takes
    // place.
    EXPECT_DEATH (
        {
            const int fd = ::open (other.getFullPathName().toRawUTF8(), O_RDONLY);
            auto* q = static_cast<const volatile unsigned char*> (::mmap (nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0));
            if (::ftruncate (::open (other.getFullPathName().toRawUTF8(), O_WRONLY), 0) != 0)
                std::abort();
            std::printf ("%d\n", (int) q[2 * 4096]);
        },
        "");
}
