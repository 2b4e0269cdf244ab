#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace skerrows
{

/** Flushes denormal results and inputs to zero on this thread for the object's lifetime,
    then restores the previous floating-point mode. Decaying feedback lines would otherwise
    spend their silent tails in slow denormal arithmetic. Cheap enough to take per run. */
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() noexcept
    {
#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE__)
        saved = _mm_getcsr();
        _mm_setcsr (saved | 0x8040u); // flush-to-zero and denormals-are-zero
#elif defined(__aarch64__)
        std::uint64_t fpcr;
        asm volatile ("mrs %0, fpcr" : "=r"(fpcr));
        saved = fpcr;
        fpcr |= (std::uint64_t) 1 << 24; // FZ
        asm volatile ("msr fpcr, %0" : : "r"(fpcr));
#endif
    }

    ~ScopedFlushToZero() noexcept
    {
#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE__)
        _mm_setcsr ((unsigned int) saved);
#elif defined(__aarch64__)
        asm volatile ("msr fpcr, %0" : : "r"(saved));
#endif
    }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
    std::uint64_t saved = 0;
};

} // namespace skerrows
