#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ombry::ui
{

/** The kit's colour set for one mode. Field order is part of the record's
    layout: 39 colours, the light flag, then 5 more colours.

    Tokens can be overridden from the settings file; copies are derived from
    the (possibly overridden) tokens; fixed fields keep their mode's value.
*/
struct Palette
{
    juce::Colour paper;            // token "paper"
    juce::Colour panel;            // token "panel"
    juce::Colour outline;          // copy of key ink
    juce::Colour ink;              // copy of key ink
    juce::Colour text;             // copy of key ink
    juce::Colour label;            // token "label"
    juce::Colour value;            // token "value"
    juce::Colour muted;
    juce::Colour keyInkCopyA;      // copy of key ink
    juce::Colour keyInkCopyB;      // copy of key ink
    juce::Colour controlFill;      // copy of panel
    juce::Colour controlOutline;   // copy of key ink
    juce::Colour controlText;      // copy of key ink
    juce::Colour buttonText;       // copy of key ink
    juce::Colour controlIcon;      // copy of key ink
    juce::Colour focusOutline;     // copy of teal
    juce::Colour onAccent;
    juce::Colour highlightFill;
    juce::Colour highlightText;    // copy of key ink
    juce::Colour keyInkCopyC;      // copy of key ink
    juce::Colour clear;
    juce::Colour slate;
    juce::Colour stone;
    juce::Colour well;             // copy of panel
    juce::Colour grid;
    juce::Colour accent[4];        // [0] token "pink", [1] token "violet", [2] fixed, [3] copy of teal
    juce::Colour accentStrong[4];
    juce::Colour keyInk;           // token "key ink"
    juce::Colour teal;             // token "teal"
    juce::Colour shadow;           // copy of pink
    juce::Colour violetCopy;       // copy of violet
    juce::Colour yellow;           // token "yellow"
    juce::Colour dots;
    bool light = true;
    juce::Colour tealA;            // copy of teal
    juce::Colour tealB;            // copy of teal
    juce::Colour onAccentA;        // same value as onAccent
    juce::Colour tealC;            // copy of teal
    juce::Colour onAccentB;        // same value as onAccent

    /** Number of colours before the light flag. */
    static constexpr int numLeadingColours = 39;

    /** The colour at position i (0..38) of the leading colours; null outside. */
    juce::Colour* colourAt (int index) noexcept;
    const juce::Colour* colourAt (int index) const noexcept;

    /** Fills every field with the mode's built-in value, copies included. */
    static Palette defaults (bool light);

    /** Derives the copies (and onAccent's twins) from the tokens. */
    void deriveCopies() noexcept;
};

/** A token: its settings-key name and the position of its colour in the palette. */
struct Token
{
    const char* name;
    int index;
};

/** The seven tokens held in the table; "pink" and "violet" follow by index. */
const std::vector<Token>& tokens();

/** Name of token i (0..8): the table's names, then "pink" for 7, "violet" beyond. */
const char* tokenName (int i);

/** Palette position of token i (0..8). */
int tokenIndex (int i);

/** Number of overridable tokens. */
constexpr int numTokens = 9;

/** Parses a colour override: "ff" followed by the text's hex digits (any other
    character skipped), of which the last eight count, so six digits give an
    opaque colour and eight an AARRGGBB one. A text with no hex digit gives
    false and leaves result untouched.
*/
bool parseColourOverride (const juce::String& text, juce::Colour& result);

} // namespace ombry::ui
