/*
 * Holds the constant tables that give the game's sounds their names, groups and General MIDI
 * programs. A row of kTones carries two indices, one into kToneGroups and one into kGmNames, so
 * the order of those lists is part of the data. Nothing here is computed or changed at run time.
 */
#include "engine/Notes.h"

namespace skerrows
{

// Each row is a name, a group and a zero-based program: "driftwood", 2, 12 is a fixed thing played
// on marimba. Rows of one group are not all adjacent, as wildlife resumes at "sharks" after two
// structures, so picking out a group means testing the field over the whole table.
// Game::previewThing() keeps its own literal list with the same programs as the group 2 rows, so a
// change to one of those rows does not reach the preview.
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

// The position is the group number in kTones, whose highest value, 7, needs the eighth name.
// Reordering this list relabels the tones.
const char* const kToneGroups[numToneGroups] = { "you", "bird calls", "fixed things", "wildlife",
                                                "weather", "rare places", "structures", "skerrows" };

// A family covers eight consecutive programs, so the index is program / 8: program 42, cello,
// gives 5, strings.
const char* const kGmFamilies[16] = {
    "piano", "chromatic percussion", "organ", "guitar",
    "bass", "strings", "ensemble", "brass",
    "reed", "pipe", "synth lead", "synth pad",
    "synth effects", "ethnic", "percussive", "sound effects",
};

// Indexed from 0, one below the usual General MIDI numbering from 1. The number opening a row is
// the index of its first name, so 42 is the third name in row 40. A missing comma would still
// compile: it joins two names, shifts the later ones down by one and leaves the last entry null.
const char* const kGmNames[128] = {
    /*   0 */ "acoustic grand piano", "bright acoustic piano", "electric grand piano", "honky-tonk piano",
    /*   4 */ "electric piano 1", "electric piano 2", "harpsichord", "clavinet",
    /*   8 */ "celesta", "glockenspiel", "music box", "vibraphone",
    /*  12 */ "marimba", "xylophone", "tubular bells", "dulcimer",
    /*  16 */ "drawbar organ", "percussive organ", "rock organ", "church organ",
    /*  20 */ "reed organ", "accordion", "harmonica", "tango accordion",
    /*  24 */ "nylon guitar", "steel guitar", "jazz guitar", "clean guitar",
    /*  28 */ "muted guitar", "overdriven guitar", "distortion guitar", "guitar harmonics",
    /*  32 */ "acoustic bass", "finger bass", "pick bass", "fretless bass",
    /*  36 */ "slap bass 1", "slap bass 2", "synth bass 1", "synth bass 2",
    /*  40 */ "violin", "viola", "cello", "contrabass",
    /*  44 */ "tremolo strings", "pizzicato strings", "harp", "timpani",
    /*  48 */ "string ensemble 1", "string ensemble 2", "synth strings 1", "synth strings 2",
    /*  52 */ "choir aahs", "voice oohs", "synth voice", "orchestra hit",
    /*  56 */ "trumpet", "trombone", "tuba", "muted trumpet",
    /*  60 */ "french horn", "brass section", "synth brass 1", "synth brass 2",
    /*  64 */ "soprano sax", "alto sax", "tenor sax", "baritone sax",
    /*  68 */ "oboe", "english horn", "bassoon", "clarinet",
    /*  72 */ "piccolo", "flute", "recorder", "pan flute",
    /*  76 */ "blown bottle", "shakuhachi", "whistle", "ocarina",
    /*  80 */ "lead 1 square", "lead 2 sawtooth", "lead 3 calliope", "lead 4 chiff",
    /*  84 */ "lead 5 charang", "lead 6 voice", "lead 7 fifths", "lead 8 bass and lead",
    /*  88 */ "pad 1 new age", "pad 2 warm", "pad 3 polysynth", "pad 4 choir",
    /*  92 */ "pad 5 bowed", "pad 6 metallic", "pad 7 halo", "pad 8 sweep",
    /*  96 */ "fx 1 rain", "fx 2 soundtrack", "fx 3 crystal", "fx 4 atmosphere",
    /* 100 */ "fx 5 brightness", "fx 6 goblins", "fx 7 echoes", "fx 8 sci-fi",
    /* 104 */ "sitar", "banjo", "shamisen", "koto",
    /* 108 */ "kalimba", "bagpipe", "fiddle", "shanai",
    /* 112 */ "tinkle bell", "agogo", "steel drums", "woodblock",
    /* 116 */ "taiko drum", "melodic tom", "synth drum", "reverse cymbal",
    /* 120 */ "guitar fret noise", "breath noise", "seashore", "bird tweet",
    /* 124 */ "telephone ring", "helicopter", "applause", "gunshot",
};

// Layer numbers are not tone group numbers: "weather" is 5 here but 4 in kToneGroups.
const char* const kLayerNames[7] = { "pad", "steps", "fixed things", "wildlife", "nature", "weather", "your playing" };

} // namespace skerrows
