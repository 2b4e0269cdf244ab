#pragma once

#include <juce_core/juce_core.h>

/** A lock held by at most one process of this user at a time: an exclusive advisory lock
    on a file in the user's own folder. A lock file that cannot be opened or locked counts
    as held by someone else. */
class UserLock
{
public:
    explicit UserLock (const juce::String& name);
    ~UserLock();

    /** Tries once, without waiting. */
    bool enter();
    void exit();
    bool isHeld() const noexcept { return fd >= 0; }

    /** The file that carries the lock. */
    juce::File getLockFile() const;

private:
    juce::String name;
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (UserLock)
};
