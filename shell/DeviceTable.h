#pragma once
#include "DevInfo.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class QSettings;

// The device table of the global configuration file and the HID paths of its interfaces.
namespace DeviceTable {

using Table = QList<QSharedPointer<DevInfo>>;

// The table is a user-editable file: counts and report lengths beyond these are refused with one
// warning naming the key. A report carries at most the link's 512-byte bulk buffer.
inline constexpr int maxDeviceCount = 64;
inline constexpr int maxReportLength = 512;

// Entries "0", "1", ... of the settings while n < common/deviceCount (read before every entry).
// A count above maxDeviceCount gives an empty table; a reportLength outside 1 ... maxReportLength
// the default 32.
Table read(QSettings &config);

// One enumerated HID interface, as far as the path resolution looks at it.
struct HidInterface {
    QString path;
    unsigned short usagePage = 0;
    unsigned short usage = 0;
};

// Fills path and path2 of an entry from its interfaces in enumeration order: a later match
// overwrites an earlier one, and one interface may fill both.
void resolvePaths(DevInfo &entry, const QList<HidInterface> &interfaces);

// hid_enumerate(vid, pid) of the hidapi the program is linked with.
QList<HidInterface> enumerate(unsigned short vid, unsigned short pid);

// resolvePaths for every entry, in table order, on the live enumeration.
void resolveAll(Table &table);

} // namespace DeviceTable
