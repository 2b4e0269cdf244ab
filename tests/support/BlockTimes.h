// An audio thread of the tests' own: plays blocks at real-time pace and times each on a steady
// clock into a preallocated array, for comparing block times with and without a window open.

#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>

namespace blocktimes
{
/** Whether this build runs under AddressSanitizer: its blocks take three to four times as long,
    which brings the quarter within reach of cache and core sharing alone. */
#if defined (__SANITIZE_ADDRESS__)
constexpr bool instrumented = true;
#else
constexpr bool instrumented = false;
#endif

class TimedAudioThread
{
public:
    /** Starts calling playBlock (one block of blockSize samples at sampleRate; it must not
        allocate) at once. Room for maxBlocks timings; blocks past that still play, untimed. */
    TimedAudioThread (std::function<void()> playBlock, double sampleRate, int blockSize, size_t maxBlocks)
        : play (std::move (playBlock)), rate (sampleRate), block (blockSize), times (maxBlocks, 0.0f),
          waited (maxBlocks, 0), switched (maxBlocks, 0), cpuTimes (maxBlocks, 0.0f)
    {
        thread = std::thread ([this] { run(); });
    }

    ~TimedAudioThread() { stop(); }

    void stop()
    {
        quit.store (true);
        if (thread.joinable())
            thread.join();
    }

    /** Blocks timed so far. */
    size_t count() const { return std::min (done.load(), times.size()); }

    /** The block's own duration in microseconds. */
    double blockMicroseconds() const { return 1.0e6 * block / rate; }

    /** Whether the thread plays at a real-time priority, as a device's callback does. */
    bool realTime() const { return fifo.load(); }

    struct Figures
    {
        /** overQuarter counts the blocks over a quarter of their duration; waitedOverQuarter
            those of them in which the thread gave up the processor of its own accord (a lock,
            a wait), not only by being preempted, and read no page from disk (the sample bank
            is mapped: its first reads wait on the disk, window or not). heldOverQuarter counts
            those the machine explains: the thread's own processor time stayed under a quarter
            and it switched no context, so the virtual processor itself was taken away. */
        size_t blocks = 0, overQuarter = 0, waitedOverQuarter = 0, heldOverQuarter = 0;
        double median = 0, p99 = 0, worst = 0;   // microseconds

        /** The blocks over a quarter that the machine does not explain. */
        double ownOverQuarter() const { return (double) (overQuarter - heldOverQuarter); }
    };

    /** The timings of blocks [from, to). */
    Figures figures (size_t from, size_t to) const
    {
        Figures f;
        to = std::min (to, count());
        if (from >= to)
            return f;
        std::vector<float> t (times.begin() + (std::ptrdiff_t) from, times.begin() + (std::ptrdiff_t) to);
        std::sort (t.begin(), t.end());
        f.blocks = t.size();
        f.median = t[t.size() / 2];
        f.p99 = t[std::min (t.size() - 1, t.size() * 99 / 100)];
        f.worst = t.back();
        const double quarter = blockMicroseconds() / 4.0;
        f.overQuarter = (size_t) (t.end() - std::upper_bound (t.begin(), t.end(), (float) quarter));
        for (size_t i = from; i < to; ++i)
        {
            if (times[i] > quarter && waited[i] != 0)
                ++f.waitedOverQuarter;
            if (times[i] > quarter && switched[i] == 0 && cpuTimes[i] <= quarter)
                ++f.heldOverQuarter;
        }
        return f;
    }

private:
    static double threadCpuMicroseconds()
    {
        timespec t {};
        ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec / 1.0e3;
    }

    static rusage usageNow()
    {
        rusage usage {};
        ::getrusage (RUSAGE_THREAD, &usage);
        return usage;
    }

    void run()
    {
        // A device's audio thread runs at a real-time priority where the system allows it.
        sched_param param {};
        param.sched_priority = 10;
        fifo.store (::pthread_setschedparam (::pthread_self(), SCHED_FIFO, &param) == 0);

        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (block / rate));
        auto next = std::chrono::steady_clock::now();

        while (! quit.load())
        {
            const auto before = usageNow();
            const auto cpuStart = threadCpuMicroseconds();
            const auto start = std::chrono::steady_clock::now();
            play();
            const auto took = std::chrono::duration<float, std::micro> (std::chrono::steady_clock::now() - start).count();
            const auto cpuTook = (float) (threadCpuMicroseconds() - cpuStart);

            const auto i = done.load();
            if (i < times.size())
            {
                times[i] = took;
                const auto after = usageNow();
                waited[i] = after.ru_nvcsw != before.ru_nvcsw && after.ru_majflt == before.ru_majflt ? 1 : 0;
                switched[i] = after.ru_nvcsw != before.ru_nvcsw || after.ru_nivcsw != before.ru_nivcsw ? 1 : 0;
                cpuTimes[i] = cpuTook;
            }
            done.store (i + 1);

            // At the device's pace; a late block starts the next period from now.
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now;
            std::this_thread::sleep_until (next);
        }
    }

    std::function<void()> play;
    const double rate;
    const int block;
    std::vector<float> times;
    std::vector<unsigned char> waited, switched;
    std::vector<float> cpuTimes;
    std::atomic<bool> fifo { false };
    std::atomic<size_t> done { 0 };
    std::atomic<bool> quit { false };
    std::thread thread;
};
} // namespace blocktimes
