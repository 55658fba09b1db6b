#pragma once
#include "DeviceRecords.h"

#include <QString>
#include <QVariantList>
#include <array>
#include <optional>

// DPI stages: the one-byte register value of each sensor model and where the stage table
// goes for each command set.
namespace Dpi {

inline constexpr int stageCount = 8;
inline constexpr uchar disabledStage = 0x80;  // command set 553: a stage beyond the active count

struct Register
{
    uchar value = 0;
    bool highBit = false;  // bit 8 of the value; only sensor "3389" has one
};

// Register value of one stage; an unknown sensor text is encoded like "4090".
Register encode(const QString &sensorType, int dpi);

// Whether the sensor uses the high-bit mask bytes of the records.
bool hasHighBitMask(const QString &sensorType);

struct StageTable
{
    std::array<uchar, stageCount> bytes{};
    uchar highBitMask = 0;  // bit i = bit 8 of stage i+1
};

// The eight DPI values of the page; nullopt unless exactly eight arrive.
std::optional<std::array<int, stageCount>> values(const QVariantList &dpiValueArray);

StageTable stageTable(const QString &sensorType, const std::array<int, stageCount> &dpis);

// Bits 0 .. dpiCount-1 set; 0 for dpiCount <= 0.
uchar stageMask(int dpiCount);

// Command set 553: stages from dpiCount on are sent as disabled.
void disableInactiveStages(StageTable &table, int dpiCount);

// Command set 560: the stage bytes of records 1..4.
void applyToRecord(DeviceRecord &record, const StageTable &table, uchar mask, bool writeHighBitMask);

} // namespace Dpi
