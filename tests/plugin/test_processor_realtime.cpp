#include "ProcessorFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

// A counting allocator, armed only on the thread and for the span that a test chooses.
namespace
{
    thread_local bool armed = false;
    std::atomic<int> allocations { 0 };

    struct ArmAllocations
    {
        ArmAllocations() { allocations = 0; armed = true; }
        ~ArmAllocations() { armed = false; }
    };
}

void* operator new (std::size_t size)
{
    if (armed)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (armed)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// The replacements pair with the operator new above, which allocates with malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#pragma GCC diagnostic pop

TEST (ProcessorRealtime, ProcessBlockNeverAllocates)
{
    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    juce::Random random (1234);
    int blocks = 0;
    for (int round = 0; round < 400; ++round)
    {
        const int n = 1 + random.nextInt (512);
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        for (int k = 0; k < 6; ++k)
        {
            const int note = random.nextInt (128);
            midi.addEvent (random.nextBool() ? juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127)))
                                             : juce::MidiMessage::noteOff (1, note),
                           random.nextInt (n));
        }
        p.game->auditionProgram.store (random.nextInt (128));
        p.game->singClicks.fetch_add (1);

        {
            ArmAllocations arm;
            p.processBlock (buffer, midi);
            ++blocks;
            ASSERT_EQ (allocations.load(), 0) << "block " << blocks << " of " << n << " samples";
        }
    }
}
