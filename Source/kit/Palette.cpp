/*
 * Builds the colour set of one mode and maps positions, token numbers and override texts onto it.
 * defaults() writes the independent colours through colourAt(), then deriveCopies() fills those
 * that follow others. After a token is changed, deriveCopies() has to run again or the copies keep
 * the old colour. Positions tie the field arrays, the start constants and the default table
 * together, so adding or moving a colour means changing them all.
 */
#include "kit/Palette.h"

namespace ombry::ui
{

namespace
{
    using Field = juce::Colour Palette::*;

    // Positions 0..24 and 33..38; the two arrays (25..32) are handled apart.
    constexpr Field kLeadingFields[] = {
        &Palette::paper, &Palette::panel, &Palette::outline, &Palette::ink, &Palette::text,
        &Palette::label, &Palette::value, &Palette::muted, &Palette::keyInkCopyA, &Palette::keyInkCopyB,
        &Palette::controlFill, &Palette::controlOutline, &Palette::controlText, &Palette::buttonText,
        &Palette::controlIcon, &Palette::focusOutline, &Palette::onAccent, &Palette::highlightFill,
        &Palette::highlightText, &Palette::keyInkCopyC, &Palette::clear, &Palette::slate, &Palette::stone,
        &Palette::well, &Palette::grid
    };

    // The order has to match positions 33 to 38, because colourAt() indexes this array by the
    // distance from kTrailingStart.
    constexpr Field kTrailingFields[] = {
        &Palette::keyInk, &Palette::teal, &Palette::shadow, &Palette::violetCopy, &Palette::yellow, &Palette::dots
    };

    constexpr int kAccentStart = 25;
    constexpr int kAccentStrongStart = 29;
    constexpr int kTrailingStart = 33;
}

// The ranges are tested in rising order, so each branch only subtracts its own start: 27 gives
// accent[2], 31 gives accentStrong[2] and 36 gives kTrailingFields[3], which is violetCopy.
juce::Colour* Palette::colourAt (int index) noexcept
{
    if (index < 0 || index >= numLeadingColours)
        return nullptr;
    if (index < kAccentStart)
        return &(this->*kLeadingFields[index]);
    if (index < kAccentStrongStart)
        return &accent[index - kAccentStart];
    if (index < kTrailingStart)
        return &accentStrong[index - kAccentStrongStart];
    return &(this->*kTrailingFields[index - kTrailingStart]);
}

const juce::Colour* Palette::colourAt (int index) const noexcept
{
    // The cast only reuses the lookup, which writes nothing, and the pointer goes back out as
    // const.
    return const_cast<Palette*> (this)->colourAt (index);
}

Palette Palette::defaults (bool isLight)
{
    // The tokens and fixed fields of each mode, by palette position; the
    // copies are derived afterwards.
    struct Default { int index; juce::uint32 light, dark; };
    // Positions left out, such as 28 and 35, are copies that deriveCopies() fills. An index listed
    // here must lie in 0..38, since the loop dereferences colourAt() without a null check.
    static constexpr Default table[] = {
        { 0, 0xFFECE5D6, 0xFF121012 },   // paper
        { 1, 0xFFF7F3EA, 0xFF1B181B },   // panel
        { 5, 0xFF45475A, 0xFFBDB7AB },   // label
        { 6, 0xFF575968, 0xFFA9A397 },   // value
        { 7, 0xFF686770, 0xFF938D81 },   // muted
        { 16, 0xFFFFFFFF, 0xFF121012 },  // onAccent
        { 17, 0xFFE2DCCB, 0xFF332E33 },  // highlightFill
        { 20, 0x00000000, 0x00000000 },  // clear
        { 21, 0xFF575968, 0xFFA9A397 },  // slate
        { 22, 0xFFB9B4A8, 0xFF5A5550 },  // stone
        { 24, 0x3D24263A, 0x33ECE6D8 },  // grid
        { 25, 0xFFFF4FA3, 0xFFFF6DB4 },  // accent[0], pink
        { 26, 0xFF6B52A8, 0xFFB29CF2 },  // accent[1], violet
        { 27, 0xFFD9A400, 0xFFEBCB3C },  // accent[2]
        { 29, 0xFFC02C6D, 0xFFFF8FC6 },  // accentStrong[0]
        { 30, 0xFF5E4699, 0xFFBFAEF5 },  // accentStrong[1]
        { 31, 0xFF8A6800, 0xFFEBCB3C },  // accentStrong[2]
        { 32, 0xFF00838A, 0xFF3EC4B6 },  // accentStrong[3], the teal default
        { 33, 0xFF24263A, 0xFFECE6D8 },  // keyInk
        { 34, 0xFF00838A, 0xFF3EC4B6 },  // teal
        { 37, 0xFFFFE04A, 0xFFEBCB3C },  // yellow
        { 38, 0x4224263A, 0x21ECE6D8 },  // dots
    };

    Palette p;
    p.light = isLight;
    for (const auto& d : table)
        *p.colourAt (d.index) = juce::Colour (isLight ? d.light : d.dark);

    p.deriveCopies();
    return p;
}

// Works from keyInk, panel, teal, accent[0], accent[1] and the light flag and writes none of them,
// so it can be repeated after each override.
void Palette::deriveCopies() noexcept
{
    for (auto* c : { &outline, &ink, &text, &keyInkCopyA, &keyInkCopyB, &controlOutline, &controlText,
                     &buttonText, &controlIcon, &highlightText, &keyInkCopyC })
        *c = keyInk;

    controlFill = panel;
    well = panel;

    for (auto* c : { &focusOutline, &accent[3], &tealA, &tealB, &tealC })
        *c = teal;

    shadow = accent[0];
    violetCopy = accent[1];

    // This depends on the light flag alone, so a colour put at position 16 beforehand is replaced.
    onAccent = juce::Colour (light ? 0xFFFFFFFFu : 0xFF121012u);
    onAccentA = onAccent;
    onAccentB = onAccent;
}

const std::vector<Token>& tokens()
{
    // The order of the rows is the token numbering that tokenName() and tokenIndex() share.
    static const std::vector<Token> table {
        { "paper", 0 },
        { "panel", 1 },
        { "key ink", 33 },
        { "label", 5 },
        { "value", 6 },
        { "teal", 34 },
        { "yellow", 37 },
    };
    return table;
}

const char* tokenName (int i)
{
    const auto& table = tokens();
    if (i >= 0 && i < (int) table.size())
        return table[(size_t) i].name;
    // With seven rows, 7 gives "pink"; 8, and also a negative or larger i, gives "violet".
    return i == (int) table.size() ? "pink" : "violet";
}

int tokenIndex (int i)
{
    const auto& table = tokens();
    if (i >= 0 && i < (int) table.size())
        return table[(size_t) i].index;
    // 7 gives position 25 and any other i outside the table gives 26, so the result is a valid
    // position for colourAt().
    return i == (int) table.size() ? kAccentStart : kAccentStart + 1;
}

bool parseColourOverride (const juce::String& text, juce::Colour& result)
{
    // "ff" in front, every non-hex character skipped, the last eight digits kept:
    // six digits are opaque, eight carry their own alpha.
    juce::uint32 value = 0xFFu;
    bool anyDigit = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int d = juce::CharacterFunctions::getHexDigitValue (*p);
        if (d < 0)
            continue;
        // Each digit moves the earlier ones up four bits. "112233" leaves 0xFF112233, eight digits
        // push the leading ff out of the 32 bits, and "abc" gives 0x000FFABC, whose alpha is 0.
        value = (value << 4) | (juce::uint32) d;
        anyDigit = true;
    }

    // Without a digit the "ff" alone would give a fully transparent colour.
    if (! anyDigit)
        return false;

    result = juce::Colour (value);
    return true;
}

} // namespace ombry::ui
