/*
 * Holds an exclusive flock on a named file in the user's folder; the open descriptor is the held
 * state, and a leftover file alone blocks nobody.
 */
#include "UserLock.h"

#include "AppFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

UserLock::UserLock (const juce::String& lockName) : name (lockName) {}

UserLock::~UserLock() { exit(); }

juce::File UserLock::getLockFile() const
{
    return ombryFolder().getChildFile ("." + juce::File::createLegalFileName (name) + ".lock");
}

bool UserLock::enter()
{
    // Opening the file again would conflict with our own lock, so a repeated call succeeds here.
    if (fd >= 0)
        return true;

    const auto file = getLockFile();
    if (! file.getParentDirectory().createDirectory())
        return false;

    const int handle = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;

    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (handle);
        return false;
    }

    fd = handle;
    return true;
}

void UserLock::exit()
{
    if (fd < 0)
        return;

    ::flock (fd, LOCK_UN);
    ::close (fd);
    fd = -1;
}
