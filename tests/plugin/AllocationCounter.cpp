#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// A counting allocator, armed only on the thread and for the span that a test chooses.
namespace
{
    thread_local bool armed = false;
    std::atomic<int> allocations { 0 };

    void* allocate (std::size_t size)
    {
        if (armed)
            ++allocations;
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

ArmAllocations::ArmAllocations() { allocations = 0; armed = true; }
ArmAllocations::~ArmAllocations() { armed = false; }
int ArmAllocations::count() const { return allocations.load(); }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }

// The replacements pair with the operator new above, which allocates with malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#pragma GCC diagnostic pop
