#pragma once
#include "DeviceFamily.h"
#include "DeviceRecords.h"

#include <QVariantList>
#include <array>
#include <optional>

// Button assignments as the pages store them and as the mouse takes them.
namespace KeyMatrix {

inline constexpr int entryCount = 16;
inline constexpr int matrixSize = 4 * entryCount;
inline constexpr int macroSlotCount = 12;
inline constexpr int macroImageSize = 128;

using Entry = std::array<uchar, 4>;
using Matrix = std::array<uchar, matrixSize>;
using MacroImage = std::array<uchar, macroImageSize>;

inline constexpr uchar gunType = 8;

Entry entryAt(const Matrix &matrix, int k);
void setEntry(Matrix &matrix, int k, const Entry &entry);

// Four numbers of one stored entry; each number becomes a byte (low 8 bits).
Entry entryFromList(const QVariantList &numbers);

// A stored entry read from a profile: exactly four whole numbers 0 ... 255; nullopt otherwise.
std::optional<Entry> storedEntry(const QVariant &value);

// Whether the key-assignment dialog can make this entry: a known function type, a macro slot
// the mouse has (0 ... 11) with a known play mode, one of the fixed choices of the media,
// Windows, shortcut, DPI and mouse functions, a fire key with a rate, a gun option only on a
// mouse with fire modes, and the two built-in functions.
bool isOffered(const Entry &entry, bool isGun);

// The key table a profile starts from when even the default profile's entry is unusable.
Entry builtInEntry(int k);

// The 64 numbers the key page passes, as bytes; nullopt when fewer than 64 arrive.
std::optional<Matrix> storedMatrix(const QVariantList &src64);

// One stored entry in the form the mouse takes (type byte translated).
Entry deviceEntry(const Entry &stored, CommandSet set);

// The mouse keeps buttons 3 and 4 in the other order.
void exchangeEntries3And4(Matrix &matrix);

// Every entry translated, then entries 3 and 4 exchanged.
Matrix deviceMatrix(const Matrix &stored, CommandSet set);

bool hasGunEntry(const Matrix &device);

// The normal matrix and the three fire-mode matrices built for gun entries.
struct FireModes
{
    Matrix normal{};
    std::array<Matrix, 3> modes{};
    std::optional<uchar> record0FireMode;  // set on command set 560 by a gun entry with option 1..3
};

// device: the translated and exchanged matrix; base: the profile's base matrix;
// periods: the gun period for fire modes 1, 2, 3.
FireModes fireModes(const Matrix &device, const Matrix &base, CommandSet set,
                    const std::array<uchar, 3> &periods);

// The macro byte stream in a zero-filled image; nullopt when it is longer than the image.
std::optional<MacroImage> macroImage(const QVariantList &macroData);

// Device macro id for an interface macro slot; nullopt for slots the mouse does not have.
std::optional<uchar> macroId(uchar slot);

// Gun data of one fire mode for command set 553: (times, x, y, mode - 1); y is negated when
// the mouse's third keyboard-option byte says so.
std::array<uchar, 4> gunData553(int mode, const QVariantList &data, uchar keyboardOption3);

// Gun data of one fire mode written into its record (command set 560).
void applyGunData560(DeviceRecord &record, const QVariantList &data);

} // namespace KeyMatrix
