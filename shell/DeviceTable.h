#pragma once
#include "DevInfo.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class QSettings;

// The device table of the global configuration file and the HID paths of its interfaces.
namespace DeviceTable {

using Table = QList<QSharedPointer<DevInfo>>;

// Entries "0", "1", ... of the settings while n < common/deviceCount (read before every entry).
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
