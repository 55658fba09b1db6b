#pragma once
#include <QtGlobal>
#include <array>

// The controller's copies of the mouse's five 128-byte profile records (command set 560).
// An operation changes only its own bytes and sends the whole record back.
inline constexpr int deviceRecordCount = 5;
inline constexpr int deviceRecordSize = 128;
using DeviceRecord = std::array<uchar, deviceRecordSize>;
using DeviceRecords = std::array<DeviceRecord, deviceRecordCount>;

// Byte positions inside a record.
namespace RecordByte {
inline constexpr int fireMode = 2;          // record 0: 7, 15 or 31
inline constexpr int coloursFull = 24;      // record 0: eight colours, full-colour mice (24 bytes)
inline constexpr int gunFlags = 65;         // records 2..4: bit 2 cleared when gun data is sent
inline constexpr uchar gunFlagsClearedBit = 0x04;
inline constexpr int lightMode = 71;        // records 1..4: lighting triple
inline constexpr int lightLevel = 72;
inline constexpr int lightParameter = 73;
inline constexpr int gunMarker = 78;        // records 2..4: F0H, times, x, y
inline constexpr int gunTimes = 79;
inline constexpr int gunX = 80;
inline constexpr int gunY = 81;
inline constexpr int dpiHighMask = 82;      // records 1..4: 82 and 83, sensor "3389" only
inline constexpr int dpiHighMaskCopy = 83;
inline constexpr int dpiStagesX = 84;       // 8 bytes
inline constexpr int dpiStagesY = 92;       // 8 bytes
inline constexpr int dpiStageMask = 100;
inline constexpr int coloursSingle = 104;   // record 1: eight colours, single-colour mice (24 bytes)
}
static_assert(RecordByte::coloursSingle + 24 == deviceRecordSize);
static_assert(RecordByte::dpiStagesY + 8 == RecordByte::dpiStageMask);
