#pragma once

#include "world/Island.h"

namespace skerrows
{

/** The authored isles, rows 0..455 of every isle table: {x, z, radius, type, seed}, all whole
    numbers; seed is the row index modulo 97. Generated data (tools/isles). */
extern const float kSkerrows[numAuthoredIsles][5];

/** Peak height per unit of radius / 160, by IsleType. */
constexpr float kHeightFactor[6] = { 4.2f, 60.0f, 110.0f, 8.0f, 220.0f, 3.6f };

/** Fills a whole table from 456 authored rows: those rows, the village isle at row 456 and the
    islets placed around them at rows 457..1006 (rows left over are empty). No random input:
    the same rows always give the same table. Allocates nothing; any thread. */
void buildSkerrows (const float (&authored)[numAuthoredIsles][5], IsleTable& out) noexcept;

/** The base table, built from kSkerrows on the first call (safe when several threads make
    that call at once) and never changed afterwards. Owners that move isles work on copies. */
const IsleTable& baseSkerrows() noexcept;

/** The calling thread's current table: the one bound by the innermost live SkerrowsBinding
    on this thread, else the base table. Every terrain and landmark query reads it. */
const IsleTable& skerrowsNow() noexcept;

/** Binds a table as the calling thread's current one for the binder's lifetime, then puts back
    whatever was bound before. Create and destroy it on the same thread, innermost first; the
    table must outlive the binder. Because the binding ends with the scope, a destroyed owner
    leaves no pointer behind, and owners that share a thread never read each other's table. */
class SkerrowsBinding
{
public:
    explicit SkerrowsBinding (const IsleTable& table) noexcept;
    ~SkerrowsBinding();

    SkerrowsBinding (const SkerrowsBinding&) = delete;
    SkerrowsBinding& operator= (const SkerrowsBinding&) = delete;

private:
    const IsleTable* previous;
};

} // namespace skerrows
