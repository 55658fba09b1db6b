/*
 * Converts button assignments between the 64-byte form the pages store and the form the mouse
 * takes. A matrix holds 16 four-byte entries: a type byte followed by three bytes. Entries read
 * from profiles are checked by storedEntry and isOffered. deviceMatrix translates each entry for
 * the command set and then exchanges entries 3 and 4. hasGunEntry and fireModes expect that
 * translated matrix and build the normal matrix plus three fire-mode matrices. The remaining
 * helpers pack macro byte streams into a fixed image and put gun data into bytes or records for
 * each command set.
 */
#include "KeyMatrix.h"
#include "StoreFiles.h"

namespace KeyMatrix {

namespace {

// One row of the stored-to-device type mapping; deviceEntry stops at the first row whose stored
// type matches.
struct TypeRule
{
    uchar stored;
    uchar device;
};

// Stored function type -> device type; types not listed pass unchanged.
constexpr TypeRule typeRules[] = {
    {0, 1},     // mouse function
    {1, 10},    // fire
    {2, 0},     // key combination
    {3, 3},     // media
    {4, 9},     // macro
    {5, 7},     // DPI
    {6, 0},     // Windows function
    {7, 0},     // shortcut
    {8, 8},     // gun
    {255, 4},   // built-in function
};

// The double click ([0, F0H, 1EH, 3] style) is a fire entry on the mouse.
constexpr uchar doubleClickC2 = 30, doubleClickC3 = 3, doubleClickType = 10;
// A stored DPI entry with c2 4 is replaced whole, not translated: {5, 0, 4, 0} becomes {11, 0, 1,
// 1} on command set 560 and {7, 0, 4, 1} on 553.
constexpr uchar dpiType = 5, sniperC2 = 4;
constexpr Entry sniper560 = {11, 0, 1, 1};
constexpr Entry sniper553 = {7, 0, 4, 1};
constexpr uchar macroType = 4;

// Per gun option v (1..3): b3 of M, F, G, H on command set 553.
constexpr std::array<std::array<uchar, 4>, 3> gun553 = {{{1, 0, 0, 0}, {1, 2, 0, 0}, {1, 2, 3, 0}}};
// Per gun option v (1..3): b2 of M, F, G, H and record 0 byte 2 on command set 560.
constexpr std::array<std::array<uchar, 5>, 3> gun560 = {{{1, 0, 0, 0, 7}, {1, 3, 0, 0, 15}, {1, 3, 3, 0, 31}}};

// The type written into entry 0 of each fire-mode matrix; gunMarker is the byte applyGunData560
// puts into the record's marker position.
constexpr uchar fireModeType = 11;
constexpr uchar gunMarker = 0xF0;

// Keeps the low 8 bits of the unsigned value, so 300 becomes 44; a QVariant that is not a number
// gives 0.
uchar byteOf(const QVariant &v)
{
    return static_cast<uchar>(v.toUInt());
}

} // namespace

// Entry k occupies bytes 4k ... 4k+3, so k must lie in 0 ... 15; neither accessor checks it.
Entry entryAt(const Matrix &matrix, int k)
{
    return {matrix[4 * k], matrix[4 * k + 1], matrix[4 * k + 2], matrix[4 * k + 3]};
}

void setEntry(Matrix &matrix, int k, const Entry &entry)
{
    for (int i = 0; i < 4; ++i)
        matrix[4 * k + i] = entry[i];
}

namespace {

// The dialog's fixed choices [c1, c2, c3] per function type.
constexpr std::array<uchar, 3> mediaChoices[] = {{0, 0x83, 0x01}, {0, 0xB5, 0}, {0, 0xB6, 0}, {0, 0xB7, 0},
                                                 {0, 0xE2, 0},    {0, 0xCD, 0}, {0, 0xE9, 0}, {0, 0xEA, 0}};
constexpr std::array<uchar, 3> windowsChoices[] = {{0, 0x94, 0x01}, {0, 0x23, 0x02}, {0, 0x21, 0x02}, {0x04, 0x2C, 0x1B},
                                                   {0x04, 0x2C, 0x11}, {0, 0xE3, 0x07}, {0, 0xE3, 0x15}};
constexpr std::array<uchar, 3> shortcutChoices[] = {{0, 0xE0, 0x11}, {0, 0xE0, 0x1B}, {0, 0xE0, 0x06}, {0, 0xE0, 0x19},
                                                    {0, 0xE0, 0x16}, {0, 0xE0, 0x13}, {0, 0xE0, 0x09}, {0, 0xE0, 0x1C},
                                                    {0, 0xE0, 0x1D}, {0, 0xE0, 0x04}};

// Compares only bytes 1 ... 3 with each choice; isOffered has already picked the table by the type
// byte.
template <size_t N>
bool isChoice(const std::array<uchar, 3> (&choices)[N], const Entry &e)
{
    for (const auto &c : choices)
        if (c[0] == e[1] && c[1] == e[2] && c[2] == e[3])
            return true;
    return false;
}

// Indexed like the stored matrix. The all-zero rows are type 0 with no function, which isOffered
// accepts, and row 7 is the double click in its [0, F0H, 1EH, 2] form.
constexpr Entry builtInTable[entryCount] = {
    {0, 0, 0xF0, 0}, {0, 0, 0xF1, 0}, {0, 0, 0xF2, 0}, {0, 0, 0xF4, 0}, {0, 0, 0xF3, 0}, {5, 0, 1, 0},
    {5, 0, 2, 0},    {0, 0xF0, 0x1E, 2}, {0, 0, 0, 0}, {0, 0, 0, 0},    {0, 0, 0, 0},    {0, 0, 0, 0},
    {0, 0, 0, 0},    {0, 0, 0, 0},    {0xFF, 0, 1, 0}, {0xFF, 0, 2, 0}};

} // namespace

// Each element is read as trimmed text and then as a whole number, so " 12 " is accepted while
// "1.5", "300" or a three-element list reject the whole entry.
std::optional<Entry> storedEntry(const QVariant &value)
{
    const QVariantList numbers = StoreFiles::toList(value);
    if (numbers.size() != 4)
        return std::nullopt;
    Entry e{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int n = numbers[i].toString().trimmed().toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return std::nullopt;
        e[i] = static_cast<uchar>(n);
    }
    return e;
}

// Decides by the type byte; c1, c2 and c3 are bytes 1, 2 and 3. The gun type passes only when the
// mouse has fire modes.
bool isOffered(const Entry &e, bool isGun)
{
    const uchar c1 = e[1], c2 = e[2], c3 = e[3];
    switch (e[0]) {
    case 0:  // a mouse button, no function, or the double click (two forms)
        // Accepts, for example, {0, 0, 0, 0}, {0, 0, F2H, 0} and both double-click forms {0, F0H,
        // 30, 2} and {0, F0H, 30, 3}.
        return (c1 == 0 && c3 == 0 && (c2 == 0 || (c2 >= 0xF0 && c2 <= 0xF4)))
               || (c1 == 0xF0 && c2 == doubleClickC2 && (c3 == 2 || c3 == doubleClickC3));
    case 1:  // fire: a key, a rate of 1 ms or more, any number of times
        return c1 != 0 && c2 != 0;
    case 2:  // key combination: modifier bits and up to two keys
        return true;
    case 3:
        return isChoice(mediaChoices, e);
    case macroType:  // play mode 0 ... 2, a slot the mouse has
        // c2 is the interface slot 0 ... 11, so {4, 1, 11, 0} passes and {4, 1, 12, 0} does not.
        return c1 <= 2 && c2 < macroSlotCount && c3 == 0;
    case dpiType:  // DPI+, DPI-, DPI loop, sniper
        return c1 == 0 && c2 >= 1 && c2 <= 4 && c3 == 0;
    case 6:
        return isChoice(windowsChoices, e);
    case 7:
        return isChoice(shortcutChoices, e);
    case gunType:
        return isGun && c1 == 0 && c2 >= 1 && c2 <= 3 && c3 == 0;
    case 255:
        return c1 == 0 && (c2 == 1 || c2 == 2) && c3 == 0;
    default:
        return false;
    }
}

// An index outside 0 ... 15 gives an all-zero entry instead of reading past the table.
Entry builtInEntry(int k)
{
    return k >= 0 && k < entryCount ? builtInTable[k] : Entry{};
}

// Missing numbers stay 0 and extra ones are ignored; the cast keeps the low byte, so 256 becomes 0
// and -1 becomes 255.
Entry entryFromList(const QVariantList &numbers)
{
    Entry e{};
    for (int i = 0; i < 4 && i < numbers.size(); ++i)
        e[i] = static_cast<uchar>(numbers[i].toInt());
    return e;
}

// Only the first 64 numbers are used and any extra is ignored; each one is cut to its low byte
// without a range check.
std::optional<Matrix> storedMatrix(const QVariantList &src64)
{
    if (src64.size() < matrixSize)
        return std::nullopt;
    Matrix m{};
    for (int i = 0; i < matrixSize; ++i)
        m[i] = static_cast<uchar>(src64[i].toInt());
    return m;
}

// The sniper case returns before the type table runs, because the DPI rule would otherwise give
// type 7 with the stored bytes kept. For example, macro {4, 1, 3, 0} becomes {9, 1, 4, 0}.
Entry deviceEntry(const Entry &stored, CommandSet set)
{
    Entry e = stored;
    if (stored[0] == dpiType && stored[2] == sniperC2)
        return set == CommandSet::Set560 ? sniper560 : sniper553;
    for (const TypeRule &rule : typeRules) {
        if (rule.stored == stored[0]) {
            e[0] = rule.device;
            break;
        }
    }
    // Tests the stored type, not e[0], because the table has already turned type 0 into 1. The
    // form {0, F0H, 30, 3} ends as type 10, while the form ending in 2 stays type 1.
    if (stored[0] == 0 && stored[2] == doubleClickC2 && stored[3] == doubleClickC3)
        e[0] = doubleClickType;
    if (stored[0] == macroType)
        e[2] = static_cast<uchar>(stored[2] + 1);  // slot 0..11 -> macro id 1..12
    return e;
}

void exchangeEntries3And4(Matrix &matrix)
{
    const Entry third = entryAt(matrix, 3);
    setEntry(matrix, 3, entryAt(matrix, 4));
    setEntry(matrix, 4, third);
}

// Entries are translated before entries 3 and 4 change places, so each entry carries its own
// translated type into its new position.
Matrix deviceMatrix(const Matrix &stored, CommandSet set)
{
    Matrix m{};
    for (int k = 0; k < entryCount; ++k)
        setEntry(m, k, deviceEntry(entryAt(stored, k), set));
    exchangeEntries3And4(m);
    return m;
}

// Works on either form, because the gun type is 8 both stored and on the device.
bool hasGunEntry(const Matrix &device)
{
    for (int k = 0; k < entryCount; ++k)
        if (device[4 * k] == gunType)
            return true;
    return false;
}

// normal starts as the device matrix and each mode starts as base, then every gun entry is copied
// into the modes with type 8. On 553 each matrix takes its own byte 3 (normal, mode 1, mode 2,
// mode 3), and bytes 1 and 2 become 0 and 1 even for unknown options. For example, v = 2 gives
// byte 3 values 1, 2, 0, 0.
FireModes fireModes(const Matrix &device, const Matrix &base, CommandSet set,
                    const std::array<uchar, 3> &periods)
{
    FireModes out;
    out.normal = device;
    out.modes = {base, base, base};
    std::array<Matrix *, 4> all = {&out.normal, &out.modes[0], &out.modes[1], &out.modes[2]};

    for (int k = 0; k < entryCount; ++k) {
        if (device[4 * k] != gunType)
            continue;
        for (Matrix &mode : out.modes)
            mode[4 * k] = gunType;
        const uchar v = device[4 * k + 2];
        const bool known = v >= 1 && v <= 3;
        if (set == CommandSet::Set553) {
            if (known)
                for (int m = 0; m < 4; ++m)
                    (*all[m])[4 * k + 3] = gun553[v - 1][m];
            for (Matrix *m : all) {
                (*m)[4 * k + 1] = 0;
                (*m)[4 * k + 2] = 1;
            }
        } else if (known) {
            // On 560 byte 2 is replaced instead. For example, v = 3 gives 1, 3, 3, 0 and sets
            // record0FireMode to 31; an unknown option leaves all four matrices unchanged.
            for (int m = 0; m < 4; ++m)
                (*all[m])[4 * k + 2] = gun560[v - 1][m];
            // When several gun entries have a known option, the last of them decides
            // record0FireMode.
            out.record0FireMode = gun560[v - 1][4];
        }
    }

    // The left button of each fire mode fires with that mode's gun period.
    for (int n = 0; n < 3; ++n)
        setEntry(out.modes[n], 0, {fireModeType, static_cast<uchar>(n), periods[n], 0});
    // Entry 0 of each mode is written after the gun loop, so it replaces whatever the loop put
    // there.
    return out;
}

// Exactly 128 numbers still fit; shorter data leaves the rest of the image zero, and each number
// is cut to its low byte.
std::optional<MacroImage> macroImage(const QVariantList &macroData)
{
    if (macroData.size() > macroImageSize)
        return std::nullopt;
    MacroImage image{};
    for (int i = 0; i < macroData.size(); ++i)
        image[i] = static_cast<uchar>(macroData[i].toInt());
    return image;
}

// Slots 0 ... 11 map to ids 1 ... 12, so slot 11 gives 12 and slot 12 gives nullopt.
std::optional<uchar> macroId(uchar slot)
{
    if (slot >= macroSlotCount)
        return std::nullopt;
    return static_cast<uchar>(slot + 1);
}

// Missing data values read as 0. Negation wraps in byte arithmetic, so y = 5 becomes 251, and fire
// mode 1 ... 3 is sent as 0 ... 2.
std::array<uchar, 4> gunData553(int mode, const QVariantList &data, uchar keyboardOption3)
{
    uchar y = byteOf(data.value(2));
    if (keyboardOption3 != 0)
        y = static_cast<uchar>(-y);
    return {byteOf(data.value(0)), byteOf(data.value(1)), y, static_cast<uchar>(mode - 1)};
}

// Writes the marker and the three data bytes and clears one flag bit; every other byte of the
// record keeps its cached value.
void applyGunData560(DeviceRecord &record, const QVariantList &data)
{
    record[RecordByte::gunMarker] = gunMarker;
    record[RecordByte::gunTimes] = byteOf(data.value(0));
    record[RecordByte::gunX] = byteOf(data.value(1));
    record[RecordByte::gunY] = byteOf(data.value(2));
    record[RecordByte::gunFlags] &= static_cast<uchar>(~RecordByte::gunFlagsClearedBit);
}

} // namespace KeyMatrix
