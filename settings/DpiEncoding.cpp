/*
 * Turns DPI values into one-byte register values for each sensor model and places the stage table
 * in a device record. The sensor text picks an encoder; stageTable encodes all eight stages and
 * gathers bit 8 of each into a mask. stageMask and disableInactiveStages handle the active stage
 * count for the two command sets, and applyToRecord writes the same bytes to the X and Y stages.
 */
#include "DpiEncoding.h"

namespace Dpi {

namespace {

struct Limit
{
    int limit;
    uchar value;
};

// The first row whose limit is >= f gives the value; above the last row the value is 0.
constexpr Limit table3050[] = {
    {250, 0x01}, {500, 0x02}, {750, 0x03}, {1000, 0x04}, {1250, 0x05}, {1500, 0x06},
    {1750, 0x07}, {2000, 0x08}, {2500, 0x45}, {3000, 0x46}, {3500, 0x47}, {4000, 0x48},
};
// For example, 2600 finds 2750 as the first limit not below it and gives 0x0B; 7500 is above every
// row and gives 0.
constexpr Limit table3320[] = {
    {250, 0x01}, {500, 0x02}, {750, 0x03}, {1000, 0x04}, {1250, 0x05}, {1500, 0x06},
    {1750, 0x07}, {2000, 0x08}, {2250, 0x09}, {2500, 0x0A}, {2750, 0x0B}, {3000, 0x0C},
    {3250, 0x0D}, {3500, 0x0E}, {4000, 0x48}, {4500, 0x49}, {5000, 0x4A}, {5500, 0x4B},
    {6000, 0x4C}, {6500, 0x4D}, {7000, 0x4E},
};
static_assert(std::size(table3050) == 12 && std::size(table3320) == 21);

template <std::size_t N>
int lookUp(const Limit (&table)[N], int f)
{
    // The rows are in ascending order, so the first match is the smallest limit not below f.
    for (const Limit &row : table)
        if (row.limit >= f)
            return row.value;
    return 0;
}

// For example, 1600 gives 15, while 6000 gives 6000/200 = 30, which becomes 0x5E with bit 6 set.
int enc4090(int f) { return f <= 5000 ? f / 100 - 1 : (f / 200) | 0x40; }
int enc3360(int f) { return f / 100 - 1; }
int enc3050(int f) { return lookUp(table3050, f); }
// For example, 16000 gives 320 (0x140): encode sends 0x40 and reports bit 8 as set.
int enc3389(int f) { return f / 50; }
int enc3320(int f) { return lookUp(table3320, f); }
int enc3327(int f) { return f / 100; }
int enc3212(int f) { return f / 38; }

struct Sensor
{
    const char *name;
    int (*encode)(int dpi);
    bool highBitMask;
};

// Compared exactly, in this order.
constexpr Sensor sensors[] = {
    {"4090", enc4090, false}, {"3360", enc3360, false}, {"3050", enc3050, false},
    {"3389", enc3389, true},  {"3320", enc3320, false}, {"3327", enc3327, false},
    {"3212", enc3212, false},
};

const Sensor &sensorFor(const QString &sensorType)
{
    for (const Sensor &s : sensors)
        if (sensorType == QLatin1String(s.name))
            return s;
    // Unknown sensor text falls back to the first row, "4090".
    return sensors[0];
}

} // namespace

Register encode(const QString &sensorType, int dpi)
{
    const Sensor &s = sensorFor(sensorType);
    const int v = s.encode(dpi);
    // The cast keeps only the low eight bits. Bit 8 is reported only for sensors that use the
    // high-bit mask.
    return {static_cast<uchar>(v), s.highBitMask && ((v >> 8) & 1)};
}

bool hasHighBitMask(const QString &sensorType)
{
    return sensorFor(sensorType).highBitMask;
}

std::optional<std::array<int, stageCount>> values(const QVariantList &dpiValueArray)
{
    if (dpiValueArray.size() != stageCount)
        return std::nullopt;
    std::array<int, stageCount> out{};
    for (int i = 0; i < stageCount; ++i)
        out[i] = dpiValueArray[i].toInt();
    return out;
}

StageTable stageTable(const QString &sensorType, const std::array<int, stageCount> &dpis)
{
    StageTable t;
    for (int i = 0; i < stageCount; ++i) {
        const Register r = encode(sensorType, dpis[i]);
        t.bytes[i] = r.value;
        // Stage i sets bit i of the mask.
        if (r.highBit)
            t.highBitMask |= static_cast<uchar>(1u << i);
    }
    return t;
}

uchar stageMask(int dpiCount)
{
    if (dpiCount <= 0)
        return 0;
    if (dpiCount >= 8)
        return 0xFF;
    // For example, dpiCount 3 gives 0b111, which is 0x07.
    return static_cast<uchar>((1u << dpiCount) - 1);
}

void disableInactiveStages(StageTable &table, int dpiCount)
{
    for (int i = 0; i < stageCount; ++i)
        if (i >= dpiCount)
            table.bytes[i] = disabledStage;
}

void applyToRecord(DeviceRecord &record, const StageTable &table, uchar mask, bool writeHighBitMask)
{
    for (int i = 0; i < stageCount; ++i) {
        record[RecordByte::dpiStagesX + i] = table.bytes[i];
        record[RecordByte::dpiStagesY + i] = table.bytes[i];
    }
    record[RecordByte::dpiStageMask] = mask;
    // Without the flag, bytes 82 and 83 keep whatever the record already held.
    if (writeHighBitMask) {
        record[RecordByte::dpiHighMask] = table.highBitMask;
        record[RecordByte::dpiHighMaskCopy] = table.highBitMask;
    }
}

} // namespace Dpi
