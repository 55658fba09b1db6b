/*
 * Turns the lighting page's effect and two options into the mode, level and parameter bytes for
 * one of three mouse variants. variantOf picks a table. triple looks up the effect's Row in it and
 * computes each of the two bytes from the source its Part names, using the L and B lists or the
 * row's own list. Effects or indices beyond a table or list give zero bytes instead of failing.
 * The colour helpers pack up to 48 RGB numbers into a buffer and test whether the eighth colour of
 * the first set is black.
 */
#include "Lighting.h"

namespace Lighting {

namespace {

// Where a byte of the triple comes from.
enum class Src : uchar {
    Zero,
    Const,         // the row's constant
    Option1,       // option1 itself
    Option1Plus1,  // option1 + 1
    Option1x16,    // option1 * 16 + the row's constant
    L,             // (10, 30, 80, 160, 255)[option2]
    B,             // (40H, 80H, C0H, FFH)[option2 - 1]
    List,          // the row's five-value list indexed by option1 (or option2 for single colour level)
    ListOption2,
};

// How one byte is computed. constant is read only by Const and Option1x16.
struct Part
{
    Src src = Src::Zero;
    uchar constant = 0;
};

// mode is fixed for each row; list is read only when the level or parameter Part is List or
// ListOption2.
struct Row
{
    uchar mode;
    Part level;
    Part parameter;
    std::array<uchar, 5> list{};
};

constexpr std::array<uchar, 5> L = {10, 30, 80, 160, 255};
constexpr std::array<uchar, 4> B = {0x40, 0x80, 0xC0, 0xFF};

constexpr Part zero{};
constexpr Part c(uchar v) { return {Src::Const, v}; }
constexpr Part opt1{Src::Option1, 0};
constexpr Part opt1Plus1{Src::Option1Plus1, 0};
constexpr Part opt1x16(uchar v) { return {Src::Option1x16, v}; }
constexpr Part l{Src::L, 0};
constexpr Part b{Src::B, 0};
constexpr Part list{Src::List, 0};
constexpr Part listOpt2{Src::ListOption2, 0};

// Single-colour mice; index = effect (3 has no row of its own: mode 0).
constexpr Row singleColour[] = {
    {1, listOpt2, c(1), {1, 3, 5, 7, 10}},
    {2, opt1Plus1, c(1)},
    {3, list, c(1), {30, 24, 18, 12, 6}},
    {0, zero, zero},
    {2, opt1Plus1, c(3)},
};

// Full-colour mice with 571; index = effect.
constexpr Row full571[] = {
    {0, zero, zero},
    {1, l, c(0)}, {1, l, c(1)}, {1, l, c(2)},
    {2, opt1, c(0)}, {2, opt1, c(1)}, {2, opt1, c(2)},
    {3, opt1, l},
    {4, opt1, l},
    {5, l, c(0)}, {5, l, c(1)}, {5, l, c(2)},
    {6, c(4), c(0)}, {6, c(4), c(1)}, {6, c(4), c(2)},
    {7, c(4), c(0)}, {7, c(4), c(1)}, {7, c(4), c(2)},
    {8, l, c(0)}, {8, l, c(1)},
    {9, l, opt1x16(0)}, {9, l, opt1x16(1)}, {9, l, opt1x16(2)},
    {10, l, opt1},
    {11, l, c(0)}, {11, l, c(1)}, {11, l, c(2)},
};
// Pins the table to 27 rows, so adding or dropping a row fails to compile until the effect
// numbering is checked again.
static_assert(std::size(full571) == 27);

// Full-colour mice without 571; index = effect.
constexpr Row full[] = {
    {1, b, zero},
    {3, zero, list, {10, 7, 5, 3, 1}},
    {4, zero, list, {10, 7, 5, 3, 1}},
    {0, zero, zero},
    {2, b, zero},
    {5, b, list, {10, 7, 5, 3, 1}},
    {6, zero, zero},
    {7, b, zero},
    {8, b, list, {20, 17, 15, 13, 11}},
    {9, b, list, {15, 13, 10, 7, 5}},
    {10, b, list, {30, 27, 24, 22, 20}},
};
static_assert(std::size(full) == 11);

// An index past the list gives 0, so option1 = 7 on a five-value list yields 0.
uchar at(const std::array<uchar, 5> &values, uchar index)
{
    return index < values.size() ? values[index] : 0;
}

// For example, full571 row 21 {9, l, opt1x16(1)} with option1 = 2 and option2 = 3 gives mode 9,
// level L[3] = 160 and parameter 2 * 16 + 1 = 33. Option1x16 wraps modulo 256.
uchar value(const Part &part, const Row &row, uchar option1, uchar option2)
{
    switch (part.src) {
    case Src::Zero: return 0;
    case Src::Const: return part.constant;
    case Src::Option1: return option1;
    case Src::Option1Plus1: return static_cast<uchar>(option1 + 1);
    case Src::Option1x16: return static_cast<uchar>(option1 * 16 + part.constant);
    case Src::L: return at(L, option2);
    // B is indexed from 1, so option2 = 1 gives 40H, and 0 or anything above 4 gives 0.
    case Src::B: return option2 >= 1 && option2 <= B.size() ? B[option2 - 1] : 0;
    case Src::List: return at(row.list, option1);
    case Src::ListOption2: return at(row.list, option2);
    }
    return 0;
}

// An effect beyond the table gives an all-zero triple, the same bytes as the rows that are written
// out as zero.
template <std::size_t N>
Triple fromTable(const Row (&rows)[N], uchar effect, uchar option1, uchar option2)
{
    if (effect >= N)
        return {};
    const Row &row = rows[effect];
    return {row.mode, value(row.level, row, option1, option2), value(row.parameter, row, option1, option2)};
}

} // namespace

// isColorful is tested first, so is571 has no effect on a single-colour mouse.
Variant variantOf(const DeviceFamily &family)
{
    if (!family.isColorful)
        return Variant::SingleColour;
    return family.is571 ? Variant::Full571 : Variant::Full;
}

Triple triple(Variant variant, uchar effect, uchar option1, uchar option2)
{
    switch (variant) {
    case Variant::SingleColour: return fromTable(singleColour, effect, option1, option2);
    case Variant::Full571: return fromTable(full571, effect, option1, option2);
    case Variant::Full: return fromTable(full, effect, option1, option2);
    }
    return {};
}

// Numbers beyond the 48th are ignored, missing ones stay 0, and each is cut to its low byte.
ColourBuffer colourBuffer(const QVariantList &colours)
{
    ColourBuffer buffer{};
    for (int i = 0; i < colourBytes && i < colours.size(); ++i)
        buffer[i] = static_cast<uchar>(colours[i].toUInt());
    return buffer;
}

// Bytes 21 ... 23 are the eighth R, G, B triple of the first 24-byte set.
bool eighthColourSet(const ColourBuffer &buffer)
{
    return buffer[21] != 0 || buffer[22] != 0 || buffer[23] != 0;
}

} // namespace Lighting
