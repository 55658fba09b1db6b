#pragma once
// The mouse's commands, both families, as one table: code, block layout, transfer, payload and
// failure text. The device link runs a command from its row; the settings controller, the wire
// trace and the test doubles name commands by their id and read the rest from here.
#include <array>
#include <cstddef>
#include <cstdint>

namespace commands {

enum class Family : std::uint8_t { F553, F560 };

// How a command crosses the link.
enum class Transfer : std::uint8_t {
    Set,          // block, 2 x 64 ms settle, payload reports 120 ms apart, 2 x 64 ms settle
    SetNoSettle,  // block only, then 8 ms
    Get,          // block, reply; reply bytes R1.. go back into the arguments
    PerProfile,   // Set once per profile number 1..4 (1 only on gun models) under one claim
    ReadRecord,   // block, reply, then the payload's length of input reports into the payload
};

enum class Id : std::uint8_t {
    GetSecrecyCode553,
    SetReportRate553,
    SetCurrentKeyMatrix553,
    SetKeyboardoption553,
    SetGunData553,
    SetCurrentDPI553,
    SetFixLEDColor553,
    SetRGBLedEffect553,
    SetLED8StageColor553,
    SetDPISet553,
    SetKeyMatrix553,
    SetMacroKey553,
    GetKeyboardoption553,
    GetCurrentDPI553,
    SetKeyboardoption560,
    SetCurrentProfile560,
    SetReportRate560,
    SetCurrentDPI560,
    SetProfile560,
    SetKeyMatrix560,
    SetMacroKey560,
    GetKeyboardoption560,
    GetCurrentProfile560,
    GetCurrentDPI560,
    ReadProfile560,
    Count
};

// One byte p1..p6 of the command block.
struct Param
{
    enum Kind : std::uint8_t { Zero, Arg, Const, PayloadLength, ProfileNumber } kind = Zero;
    std::uint8_t value = 0;  // Arg: argument index; Const: the byte
};
constexpr Param arg(std::uint8_t i) { return {Param::Arg, i}; }
constexpr Param byte(std::uint8_t b) { return {Param::Const, b}; }
constexpr Param payloadLength() { return {Param::PayloadLength, 0}; }
constexpr Param profileNumber() { return {Param::ProfileNumber, 0}; }

struct Command
{
    Id id;
    Family family;
    std::uint8_t code;
    const char *slot;     // the device link's slot of the command, also named in the wire trace
    const char *failure;  // debug line when the link cannot be claimed
    Transfer transfer;
    std::array<Param, 6> params;
    std::uint8_t args;        // byte arguments the caller passes (the slot's scalar parameters)
    std::uint8_t replyBytes;  // Get: R1.. copied back into the first arguments
    bool replyPreloadZero;    // Get: a failed exchange hands back zeros, not the arguments
    std::uint16_t payload;    // bytes of the caller's payload read (and written, ReadRecord)
    std::uint16_t wire;       // bytes sent after the block: the payload, zero-filled to this
    // When set, argument 0 equal to shortArg0 cuts the payload (and wire) to shortPayload bytes.
    bool hasShortForm = false;
    std::uint8_t shortArg0 = 0;
    std::uint8_t shortPayload = 0;

    constexpr std::uint16_t payloadFor(const std::uint8_t *a) const
    {
        return hasShortForm && a[0] == shortArg0 ? shortPayload : payload;
    }
    constexpr std::uint16_t wireFor(const std::uint8_t *a) const
    {
        return hasShortForm && a[0] == shortArg0 ? shortPayload : wire;
    }
};

using F = Family;
using T = Transfer;

inline constexpr Command table[] = {
    // family 553; its 00H is also the handshake of both families
    {Id::GetSecrecyCode553, F::F553, 0x00, "hid553_00H_GetSecrecyCode", "cmd Failed 00", T::Get,
     {arg(0), arg(1), arg(2), arg(3)}, 4, 4, true, 0, 0},
    {Id::SetReportRate553, F::F553, 0x01, "hid553_01H_SetReportRate", "cmd Failed 01", T::Set,
     {arg(0)}, 1, 0, false, 0, 0},
    {Id::SetCurrentKeyMatrix553, F::F553, 0x02, "hid553_02H_SetCurrentKeyMatrix", "cmd Failed 02", T::Set,
     {arg(0)}, 1, 0, false, 0, 0},
    {Id::SetKeyboardoption553, F::F553, 0x03, "hid553_03H_SetKeyboardoption", "cmd Failed 03", T::SetNoSettle,
     {arg(0), arg(1), arg(2), arg(3)}, 4, 0, false, 0, 0},
    {Id::SetGunData553, F::F553, 0x04, "hid553_04H_SetGunData", "cmd Failed 04", T::SetNoSettle,
     {byte(0), arg(0), arg(1), arg(2), arg(3)}, 4, 0, false, 0, 0},
    {Id::SetCurrentDPI553, F::F553, 0x0B, "hid553_0BH_SetCurrentDPI", "cmd Failed 0B", T::Set,
     {arg(0)}, 1, 0, false, 0, 0},
    {Id::SetFixLEDColor553, F::F553, 0x0C, "hid553_0CH_SetFixLEDColor", "cmd Failed 0C", T::Set,
     {arg(0), arg(1), arg(2)}, 3, 0, false, 0, 0},
    {Id::SetRGBLedEffect553, F::F553, 0x0D, "hid553_0DH_SetRGBLedEffect", "cmd Failed 0D", T::Set,
     {arg(0), arg(1), arg(2)}, 3, 0, false, 0, 0},
    {Id::SetLED8StageColor553, F::F553, 0x10, "hid553_10H_SetLED8StageColor", "cmd Failed 10", T::Set,
     {arg(0), payloadLength()}, 1, 0, false, 24, 24, true, 2, 4},
    {Id::SetDPISet553, F::F553, 0x11, "hid553_11H_SetDPISet", "cmd Failed 11", T::Set,
     {arg(0), byte(0x08)}, 1, 0, false, 8, 8},
    {Id::SetKeyMatrix553, F::F553, 0x12, "hid553_12H_SetKeyMatrix", "cmd Failed 12", T::Set,
     {arg(0), byte(0x40), byte(0x08)}, 1, 0, false, 64, 64},
    {Id::SetMacroKey553, F::F553, 0x13, "hid553_13H_SetMacroKey", "cmd Failed 13", T::Set,
     {arg(0), byte(0x80)}, 1, 0, false, 128, 128},
    {Id::GetKeyboardoption553, F::F553, 0x83, "hid553_83H_GetKeyboardoption", "cmd Failed 83", T::Get,
     {}, 4, 4, false, 0, 0},
    {Id::GetCurrentDPI553, F::F553, 0x8B, "hid553_8BH_GetCurrentDPI", "cmd Failed 8BH", T::Get,
     {}, 1, 1, false, 0, 0},
    // family 560
    {Id::SetKeyboardoption560, F::F560, 0x01, "hid560_01H_SetKeyboardoption", "cmd Failed 01", T::SetNoSettle,
     {arg(0), arg(1)}, 2, 0, false, 0, 0},
    {Id::SetCurrentProfile560, F::F560, 0x02, "hid560_02H_SetCurrentProfile", "cmd Failed 02", T::SetNoSettle,
     {arg(0)}, 1, 0, false, 0, 0},
    {Id::SetReportRate560, F::F560, 0x03, "hid560_03H_SetReportRate", "cmd Failed 03", T::PerProfile,
     {profileNumber(), arg(0)}, 1, 0, false, 0, 0},
    {Id::SetCurrentDPI560, F::F560, 0x04, "hid560_04H_SetCurrentDPI", "cmd Failed 04", T::PerProfile,
     {profileNumber(), arg(0)}, 1, 0, false, 0, 0},
    {Id::SetProfile560, F::F560, 0x0C, "hid560_0CH_setProfile", "cmd Failed 0C", T::Set,
     {arg(0), byte(0x80)}, 1, 0, false, 128, 128},
    // the record is 128 bytes on this family; the key matrix fills its first half
    {Id::SetKeyMatrix560, F::F560, 0x0D, "hid560_0DH_SetKeyMatrix", "cmd Failed 0D", T::Set,
     {arg(0), byte(0x80)}, 1, 0, false, 64, 128},
    {Id::SetMacroKey560, F::F560, 0x0F, "hid560_0FH_SetMacroKey", "cmd Failed 0F", T::Set,
     {arg(0), byte(0x80)}, 1, 0, false, 128, 128},
    {Id::GetKeyboardoption560, F::F560, 0x81, "hid560_81H_GetKeyboardoption", "cmd Failed 81", T::Get,
     {}, 2, 2, false, 0, 0},
    {Id::GetCurrentProfile560, F::F560, 0x82, "hid560_82H_GetCurrentProfile", "cmd Failed 82", T::Get,
     {}, 1, 1, false, 0, 0},
    {Id::GetCurrentDPI560, F::F560, 0x84, "hid560_84H_GetCurrentDPI", "cmd Failed 84", T::Get,
     {arg(0)}, 2, 2, false, 0, 0},
    {Id::ReadProfile560, F::F560, 0x8C, "hid560_8CH_readProfile", "cmd Failed 8c", T::ReadRecord,
     {arg(0)}, 1, 0, false, 128, 128},
};

static_assert(std::size(table) == std::size_t(Id::Count), "one row per command");

constexpr bool rowsInIdOrder()
{
    for (std::size_t i = 0; i < std::size(table); ++i) {
        if (std::size_t(table[i].id) != i)
            return false;
    }
    return true;
}
static_assert(rowsInIdOrder(), "the table is indexed by Id");

constexpr const Command &command(Id id)
{
    return table[std::size_t(id)];
}

// The most byte arguments a command takes.
inline constexpr std::size_t maxArgs = 6;

// The row of a family's code, or nullptr. The handshake's 00H is family 553's in both.
constexpr const Command *find(Family family, std::uint8_t code)
{
    for (const Command &c : table) {
        if (c.code == code && (c.family == family || c.id == Id::GetSecrecyCode553))
            return &c;
    }
    return nullptr;
}

// What a family uses where both have a command of the same purpose.
struct FamilyCommands
{
    Id setReportRate;
    Id setCurrentDpi;
    Id setKeyMatrix;
    Id setMacroKey;
    Id getKeyboardOption;
    Id setKeyboardOption;
};

inline constexpr FamilyCommands family553{Id::SetReportRate553, Id::SetCurrentDPI553, Id::SetKeyMatrix553,
                                          Id::SetMacroKey553, Id::GetKeyboardoption553,
                                          Id::SetKeyboardoption553};
inline constexpr FamilyCommands family560{Id::SetReportRate560, Id::SetCurrentDPI560, Id::SetKeyMatrix560,
                                          Id::SetMacroKey560, Id::GetKeyboardoption560,
                                          Id::SetKeyboardoption560};

constexpr const FamilyCommands &commandsOf(Family f)
{
    return f == Family::F560 ? family560 : family553;
}

} // namespace commands
