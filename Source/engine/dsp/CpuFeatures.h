#pragma once

namespace skerrows
{

/** Whether this CPU runs AVX2 code, for the paths that choose at run time. */
inline bool cpuHasAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

} // namespace skerrows
