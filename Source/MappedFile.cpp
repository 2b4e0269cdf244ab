#include "MappedFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The live mappings the SIGBUS handler may repair: lock-free slots, read in the handler. */
    constexpr int maxMappings = 16;
    std::atomic<std::uintptr_t> mappingBegin[maxMappings] {};
    std::atomic<std::uintptr_t> mappingEnd[maxMappings] {};
    std::atomic<std::uint64_t> zeroedFaults { 0 };
    std::uintptr_t pageSize = 4096;

    std::mutex installLock;     // guards the two below and the slots' claiming
    int liveMappings = 0;
    struct sigaction previousAction {};

    static_assert (std::atomic<std::uintptr_t>::is_always_lock_free, "the handler reads the slots");

    void onBusError (int signal, siginfo_t* info, void* context)
    {
        const int savedErrno = errno;
        const auto address = reinterpret_cast<std::uintptr_t> (info->si_addr);

        for (int i = 0; i < maxMappings; ++i)
        {
            const auto begin = mappingBegin[i].load (std::memory_order_acquire);
            const auto end = mappingEnd[i].load (std::memory_order_acquire);
            if (begin == 0 || address < begin || address >= end)
                continue;

            // The rest of the mapping from the faulting page on becomes zero pages; the read
            // that faulted runs again and finds them.
            const auto page = address & ~(pageSize - 1);
            void* zero = ::mmap (reinterpret_cast<void*> (page), end - page, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zero != MAP_FAILED)
            {
                zeroedFaults.fetch_add (1, std::memory_order_relaxed);
                errno = savedErrno;
                return;
            }
        }

        errno = savedErrno;

        if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr)
        {
            previousAction.sa_sigaction (signal, info, context);
            return;
        }

        if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN)
        {
            previousAction.sa_handler (signal);
            return;
        }

        // Not ours and nobody else's: the default action, when the fault repeats on return.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset (&fallback.sa_mask);
        ::sigaction (SIGBUS, &fallback, nullptr);
    }

    /** Claims a slot for [begin, end) and installs the handler with the first mapping. */
    int addMapping (std::uintptr_t begin, std::uintptr_t end)
    {
        const std::lock_guard<std::mutex> lock (installLock);

        int slot = -1;
        for (int i = 0; i < maxMappings && slot < 0; ++i)
            if (mappingBegin[i].load() == 0)
                slot = i;
        if (slot < 0)
            return -1;

        if (liveMappings == 0)
        {
            pageSize = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);

            struct sigaction action {};
            action.sa_sigaction = onBusError;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
            sigemptyset (&action.sa_mask);
            if (::sigaction (SIGBUS, &action, &previousAction) != 0)
                return -1;
        }

        ++liveMappings;
        mappingEnd[slot].store (end, std::memory_order_release);
        mappingBegin[slot].store (begin, std::memory_order_release);
        return slot;
    }

    void removeMapping (int slot)
    {
        const std::lock_guard<std::mutex> lock (installLock);

        mappingBegin[slot].store (0, std::memory_order_release);
        mappingEnd[slot].store (0, std::memory_order_release);

        if (--liveMappings == 0)
        {
            struct sigaction current {};
            if (::sigaction (SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0
                && current.sa_sigaction == onBusError)
                ::sigaction (SIGBUS, &previousAction, nullptr);
        }
    }
}

MappedFile::MappedFile (const std::string& path, std::uint64_t maxBytes)
{
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size <= 0
        || (std::uint64_t) info.st_size > maxBytes)
    {
        ::close (fd);
        return;
    }

    const auto size = (std::size_t) info.st_size;
    void* p = ::mmap (nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close (fd);
    if (p == MAP_FAILED)
        return;

    const auto begin = reinterpret_cast<std::uintptr_t> (p);
    const std::uintptr_t page = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    slot = addMapping (begin, begin + ((size + page - 1) & ~(page - 1)));
    if (slot < 0)
    {
        // Without the guard a shrinking file could crash the host: no mapping then.
        ::munmap (p, size);
        return;
    }

    // Start reading the file in ahead of the first notes, without waiting for it.
    ::madvise (p, size, MADV_WILLNEED);

    base = p;
    length = size;
}

MappedFile::~MappedFile()
{
    if (base == nullptr)
        return;

    removeMapping (slot);
    ::munmap (base, length);
}

std::uint64_t MappedFile::faultsZeroed() noexcept
{
    return zeroedFaults.load (std::memory_order_relaxed);
}
