/*
 * Checks which isle table a thread reads: skerrowsNow() must give the table of the innermost live
 * SkerrowsBinding on the calling thread, and baseSkerrows() where none is live. The tests compare
 * table addresses and also pick terrain, so that a stale table shows in the results too. A binding
 * refers to its table without copying it, so each table here outlives the bindings made on it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "world/Skerrows.h"
#include "world/Terrain.h"

using namespace skerrows;

namespace
{

// A table with a single isle at (x, z); every other row empty.
std::unique_ptr<IsleTable> oneIsle (float x, float z)
{
    auto t = std::make_unique<IsleTable>();
    t->fill ({ 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, (int) IsleType::rocks });
    (*t)[3] = { x, z, 150.0f, 1.0f, 30.0f, (int) IsleType::rocks };
    return t;
}

// Stands for an engine or a picture: binds its own table only while it works.
struct Owner
{
    std::unique_ptr<IsleTable> table;
    Terrain terrain;

    explicit Owner (float x) : table (oneIsle (x, 1000.0f)) {}

    const IsleTable* work()
    {
        const SkerrowsBinding binding (*table);
        terrain.pick (x(), 0.0, 1000.0);
        // The address is taken before binding is destroyed, so the caller learns which table was
        // current during the work, although the thread is unbound again by then.
        return &skerrowsNow();
    }

    double x() const { return (*table)[3].x; }
};

} // namespace

TEST (WorldBinding, UnboundThreadsReadTheBaseTable)
{
    EXPECT_EQ (&skerrowsNow(), &baseSkerrows());

    const IsleTable* seen = nullptr;
    std::thread ([&] { seen = &skerrowsNow(); }).join();
    EXPECT_EQ (seen, &baseSkerrows());
}

TEST (WorldBinding, NestedBindersRestoreInTurn)
{
    auto a = oneIsle (100.0f, 100.0f);
    auto b = oneIsle (200.0f, 200.0f);

    {
        const SkerrowsBinding outer (*a);
        EXPECT_EQ (&skerrowsNow(), a.get());

        {
            const SkerrowsBinding inner (*b);
            EXPECT_EQ (&skerrowsNow(), b.get());
        }

        EXPECT_EQ (&skerrowsNow(), a.get());
    }

    EXPECT_EQ (&skerrowsNow(), &baseSkerrows());
}

TEST (WorldBinding, DestroyedOwnerLeavesNoPointerBehind)
{
    {
        auto owner = std::make_unique<Owner> (5000.0f);
        EXPECT_EQ (owner->work(), owner->table.get());
        EXPECT_EQ (owner->terrain.count, 1);
    }

    // The owner's table is gone; this thread must be back on the base table.
    EXPECT_EQ (&skerrowsNow(), &baseSkerrows());
    Terrain t;
    t.pick (5000.0, 0.0, 1000.0);
    for (int k = 0; k < t.count; ++k)
        EXPECT_NE (t.picked[k].isle, 3) << "picked from the destroyed table";
}

TEST (WorldBinding, OwnersSharingAThreadNeverReadEachOthersTable)
{
    Owner first (10000.0f), second (40000.0f);

    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ (first.work(), first.table.get());
        EXPECT_EQ (second.work(), second.table.get());
        ASSERT_EQ (first.terrain.count, 1);
        ASSERT_EQ (second.terrain.count, 1);
        // The pick is made right over the isle's centre, so the distance is exactly zero; the
        // other owner's isle lies 30000 away.
        EXPECT_EQ (first.terrain.picked[0].distance, 0.0f);
        EXPECT_EQ (second.terrain.picked[0].distance, 0.0f);
    }
}

TEST (WorldBinding, ThreadsAskOverTheirOwnTablesAtOnce)
{
    auto a = oneIsle (12000.0f, 3000.0f);
    auto b = oneIsle (50000.0f, 30000.0f);
    std::atomic<int> started { 0 };
    std::atomic<bool> mixed { false };

    auto run = [&] (const IsleTable& table, double x, double z)
    {
        const SkerrowsBinding binding (table);
        started.fetch_add (1);
        // Holds each thread until both have bound their tables, so the bindings overlap. With a
        // single thread started this would spin forever.
        while (started.load() < 2) {}

        Terrain t;
        for (int i = 0; i < 2000; ++i)
        {
            t.pick (x, 0.0, z);
            if (&skerrowsNow() != &table || t.count != 1 || t.height (x, z) < 0.0f)
                mixed = true;
        }
    };

    // std::cref passes the table itself; std::thread would otherwise copy it.
    std::thread ta (run, std::cref (*a), 12000.0, 3000.0);
    std::thread tb (run, std::cref (*b), 50000.0, 30000.0);
    ta.join();
    tb.join();

    EXPECT_FALSE (mixed.load());
    EXPECT_EQ (&skerrowsNow(), &baseSkerrows());
}
