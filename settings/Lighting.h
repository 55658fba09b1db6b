#pragma once
#include "DeviceFamily.h"

#include <QVariantList>
#include <array>

// The lighting page's choices as the bytes of the mouse's lighting commands.
namespace Lighting {

enum class Variant {
    SingleColour,  // isColorful false
    Full571,       // isColorful and is571
    Full,          // isColorful without is571
};

Variant variantOf(const DeviceFamily &family);

struct Triple
{
    uchar mode = 0;
    uchar level = 0;
    uchar parameter = 0;  // single-colour mice: the third byte of the table
    bool operator==(const Triple &) const = default;
};

Triple triple(Variant variant, uchar effect, uchar option1, uchar option2);

// Single-colour mice send a fixed 2 as third byte unless the mouse is a 55328.
inline constexpr uchar singleColourThirdByte553 = 2;
// Command set 560, single-colour mice: third byte in records 1..4, and record 1's value when
// only record 1 is sent.
inline constexpr uchar singleColourRecordByte = 2;
inline constexpr uchar singleColourRecord1Alone = 3;

inline constexpr int colourBytes = 48;
inline constexpr int colourSetBytes = 24;
using ColourBuffer = std::array<uchar, colourBytes>;

// Up to 48 numbers (R, G, B per colour), each truncated to a byte; missing numbers are 0.
ColourBuffer colourBuffer(const QVariantList &colours);

// Whether the eighth colour of set A is not black (command set 553 with 55328).
bool eighthColourSet(const ColourBuffer &buffer);

} // namespace Lighting
