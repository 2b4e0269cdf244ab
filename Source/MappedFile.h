#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/** A read-only view of a whole file mapped into memory (Linux and other POSIX systems). The
    pages are the page cache's own, so every process that maps the same file shares them, and
    only the pages read are ever brought in.

    A file that shrinks while mapped would raise SIGBUS on a read past its new end. While any
    MappedFile lives, a process-wide SIGBUS handler replaces the lost pages of a live mapping
    with zero pages and lets the read go on (the bank then reads as silence, never out of its
    bounds); a fault anywhere else goes to the handler that was installed before. The last
    mapping to go puts that handler back, unless someone has installed another meanwhile.

    Construct and destroy on any one thread at a time; data() may be read from any thread
    while the object lives. */
class MappedFile
{
public:
    /** Maps the file at path when it is a regular file of at least 1 and at most maxBytes
        bytes; otherwise, or when the mapping fails, the view is empty. */
    MappedFile (const std::string& path, std::uint64_t maxBytes);
    ~MappedFile();

    MappedFile (const MappedFile&) = delete;
    MappedFile& operator= (const MappedFile&) = delete;

    const void* data() const noexcept { return base; }
    std::size_t size() const noexcept { return length; }
    bool mapped() const noexcept      { return base != nullptr; }

    /** The number of SIGBUS faults this process has turned into zero pages (for tests). */
    static std::uint64_t faultsZeroed() noexcept;

private:
    void* base = nullptr;
    std::size_t length = 0;
    int slot = -1;
};
