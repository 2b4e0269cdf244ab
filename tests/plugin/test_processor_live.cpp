/*
 * Checks which processor owns the world. The claim is taken in the constructor and given up in the
 * destructor, and a lock file extends it to other processes. A copy that finds the claim taken
 * still runs, but paused, and does not inherit ownership later.
 */
#include "ProcessorFixture.h"

#include <memory>

TEST (ProcessorLive, OnlyTheFirstInstanceInAProcessIsLive)
{
    auto first = std::make_unique<SkerrowsProcessor>();
    EXPECT_TRUE (first->worldOwner);
    EXPECT_EQ ((int) first->game->paused.load(), 0);

    auto second = std::make_unique<SkerrowsProcessor>();
    EXPECT_FALSE (second->worldOwner);
    EXPECT_EQ ((int) second->game->paused.load(), 1) << "a copy that is not live starts paused";

    first.reset();
    EXPECT_FALSE (second->worldOwner) << "nobody takes over when the live copy goes";

    second.reset();
    SkerrowsProcessor third;
    EXPECT_TRUE (third.worldOwner) << "once every copy is gone the claim is free again";
}

TEST (ProcessorLive, AnotherProcessHoldingTheLockMakesThisCopyNotLive)
{
    const auto lockFile = UserLock ("Ombry veltrane").getLockFile();
    ASSERT_TRUE (lockFile.getParentDirectory().createDirectory());

    // flock(1) takes the same kind of lock in a process of its own.
    juce::ChildProcess holder;
    // With -o, flock closes the lock's descriptor before it starts sh, so the lock belongs to
    // flock alone and killing that process frees it even while sleep runs on.
    ASSERT_TRUE (holder.start (juce::StringArray { "flock", "-x", "-o", lockFile.getFullPathName(), "sh", "-c", "echo held; sleep 30" }));
    char buffer[8] {};
    // The shell starts after flock has the lock, so reading the word held proves that it is taken
    // before the processor tries.
    ASSERT_GT (holder.readProcessOutput (buffer, 4), 0);

    {
        SkerrowsProcessor p;
        EXPECT_FALSE (p.worldOwner);
        EXPECT_EQ ((int) p.game->paused.load(), 1);
    }

    holder.kill();
    holder.waitForProcessToFinish (5000);

    SkerrowsProcessor afterwards;
    EXPECT_TRUE (afterwards.worldOwner);
}

TEST (ProcessorLive, ALockFileThatCannotBeOpenedMeansNotLive)
{
    const auto lockFile = UserLock ("Ombry veltrane").getLockFile();
    lockFile.deleteRecursively();
    ASSERT_TRUE (lockFile.createDirectory()); // a folder where the lock file should be

    {
        SkerrowsProcessor p;
        EXPECT_FALSE (p.worldOwner);
    }

    // A folder left here would keep later tests from claiming the world.
    lockFile.deleteRecursively();
}

TEST (ProcessorLive, LockIsPerUserFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_TRUE (UserLock ("Ombry veltrane").getLockFile().isAChildOf (home));
}
