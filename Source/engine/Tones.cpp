#include "engine/Notes.h"

namespace skerrows
{

const Tone kTones[numTones] = {
    { "flight, spring", 0, 88 }, { "flight, summer", 0, 89 }, { "flight, autumn", 0, 92 },
    { "flight, winter", 0, 91 }, { "steps", 0, 24 },          { "your playing", 0, 4 },
    { "lyd", 1, 72 },            { "ion", 1, 78 },            { "mix", 1, 71 },
    { "dori", 1, 79 },           { "aeol", 1, 75 },           { "phry", 1, 77 },
    { "loc", 1, 76 },            { "driftwood", 2, 12 },      { "tree", 2, 10 },
    { "rock", 2, 15 },           { "ice", 2, 98 },            { "vent", 2, 53 },
    { "coral", 2, 8 },           { "lighthouse", 2, 14 },     { "hut", 2, 22 },
    { "jetty", 2, 25 },          { "wreck", 2, 92 },          { "insects", 3, 112 },
    { "fish", 3, 46 },           { "crabs", 3, 108 },         { "whales", 3, 42 },
    { "squid", 3, 45 },          { "jellyfish", 3, 8 },       { "rain", 4, 12 },
    { "snow", 4, 9 },            { "thunder", 4, 42 },        { "wind gusts", 4, 95 },
    { "waves, spring", 4, 11 },  { "waves, summer", 4, 12 },  { "waves, autumn", 4, 15 },
    { "waves, winter", 4, 9 },   { "stars", 5, 98 },          { "sea floor glow", 5, 102 },
    { "comets", 5, 98 },         { "top of the sky", 5, 94 }, { "deep sea", 5, 91 },
    { "small", 6, 71 },          { "large", 6, 71 },          { "sharks", 3, 70 },
    { "turtles", 3, 60 },        { "octopus", 3, 54 },        { "flocks", 3, 78 },
    { "sandbars", 7, 108 },      { "forests", 7, 74 },        { "rocks", 7, 60 },
    { "ice fields", 7, 94 },     { "volcanoes", 7, 47 },      { "reefs", 7, 114 },
    { "island", 6, 10 },         { "comets, landing", 5, 94 }, { "sea", 4, 122 },
    { "ghosts", 5, 52 },
};

const char* const kLayerNames[7] = { "pad", "steps", "fixed things", "wildlife", "nature", "weather", "your playing" };

} // namespace skerrows
