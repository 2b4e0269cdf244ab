#pragma once

/** Counts heap allocations made on the calling thread while an ArmAllocations lives. */
struct ArmAllocations
{
    ArmAllocations();
    ~ArmAllocations();

    /** Allocations counted since this guard was made. */
    int count() const;
};
