#pragma once

#include <string>

#include "IsleRules.h"

namespace isles
{

/** Generates the authored rows: the same rows on every run. Tries salts 0, 1, 2 ... and keeps
    the first whose rows pass check(); saltUsed (if given) receives that salt. Returns false
    when no salt below the limit worked. */
bool generate (Rows& rows, int* saltUsed = nullptr);

/** The data file that holds the rows as skerrows::kSkerrows. */
std::string dataFile (const Rows& rows);

} // namespace isles
