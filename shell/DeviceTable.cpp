/*
 * Reads the device entries of the global settings file into shared DevInfo records, ids given as
 * hexadecimal text, then finds each entry's two HID paths by matching usage page and usage against
 * hidapi's enumeration for its vendor and product id. read comes first; resolveAll then fills
 * paths in place through the shared pointers. resolvePaths is kept apart from enumerate so the
 * matching works on any list of interfaces.
 */
#include "DeviceTable.h"

#include <QFileInfo>
#include <QSettings>

#include <hidapi.h>

namespace {
// Hexadecimal text without prefix; text that does not parse gives 0.
template <typename T>
T hexValue(const QSettings &config, const QString &key, T fallback)
{
    // An absent key gives the fallback, but a present one that does not parse gives 0: type "zz"
    // yields 0, not -1. Text "046d" yields 0x046d.
    if (!config.contains(key))
        return fallback;
    bool ok = false;
    const qlonglong value = config.value(key).toString().trimmed().toLongLong(&ok, 16);
    return ok ? T(value) : T(0);
}

void refused(const QSettings &config, const QString &key, const QVariant &value, const char *what)
{
    // Only the file's name is shown, and the refused value is cut to 40 characters.
    qWarning("%s: %s=%s refused: %s", qUtf8Printable(QFileInfo(config.fileName()).fileName()),
             qUtf8Printable(key), qUtf8Printable(value.toString().left(40)), what);
}
}

DeviceTable::Table DeviceTable::read(QSettings &config)
{
    Table table;
    const QString countKey = QStringLiteral("common/deviceCount");
    bool countRefused = false;
    // The count is read anew at every loop test, so a refusal is found on the first check, before
    // any entry is added.
    const auto count = [&] {
        const QVariant value = config.value(countKey, 0);
        const int n = value.toInt();
        // A negative or non-numeric count passes here and simply runs no entries: -3 fails the
        // loop test at n = 0.
        if (n <= maxDeviceCount)
            return n;
        // countRefused keeps the warning to one line however often the count is checked.
        if (!countRefused)
            refused(config, countKey, value, "more entries than a device table holds (64); no devices");
        countRefused = true;
        table.clear();
        return 0;
    };
    // Example: deviceCount 65 is refused with one warning and the table stays empty.
    for (int n = 0; n < count(); ++n) {
        const QString g = QString::number(n) + QLatin1Char('/');
        auto entry = QSharedPointer<DevInfo>::create();
        entry->type = hexValue<int32_t>(config, g + QStringLiteral("type"), -1);
        entry->vid = hexValue<uint16_t>(config, g + QStringLiteral("vid"), 0);
        entry->pid = hexValue<uint16_t>(config, g + QStringLiteral("pid"), 0);
        entry->usagePage = hexValue<uint16_t>(config, g + QStringLiteral("usagePage"), 0);
        entry->usage = hexValue<uint16_t>(config, g + QStringLiteral("usage"), 0);
        entry->usagePage2 = hexValue<uint16_t>(config, g + QStringLiteral("usagePage2"), 0);
        entry->usage2 = hexValue<uint16_t>(config, g + QStringLiteral("usage2"), 0);
        const QVariant length = config.value(g + QStringLiteral("reportLength"), 32);
        entry->reportLength = length.toInt();
        // A non-numeric length reads as 0 and is refused like 600, both becoming 32.
        if (entry->reportLength < 1 || entry->reportLength > maxReportLength) {
            refused(config, g + QStringLiteral("reportLength"), length, "not 1 ... 512 bytes; 32 is used");
            entry->reportLength = 32;
        }
        entry->isEncode = config.value(g + QStringLiteral("isEncode"), false).toBool();
        entry->sCode = config.value(g + QStringLiteral("sCode"), QStringLiteral("725194")).toString();
        table.append(entry);
    }
    return table;
}

void DeviceTable::resolvePaths(DevInfo &entry, const QList<HidInterface> &interfaces)
{
    // Cleared first, so an entry whose interface has gone ends with empty paths rather than stale
    // ones.
    entry.path.clear();
    entry.path2.clear();
    for (const HidInterface &i : interfaces) {
        // The last match wins: interfaces A and B, both with the entry's page and usage, leave
        // path as B's.
        if (i.usagePage == entry.usagePage && i.usage == entry.usage)
            entry.path = i.path;
        if (i.usagePage == entry.usagePage2 && i.usage == entry.usage2)
            entry.path2 = i.path;
    }
}

QList<DeviceTable::HidInterface> DeviceTable::enumerate(unsigned short vid, unsigned short pid)
{
    QList<HidInterface> list;
    hid_device_info *all = hid_enumerate(vid, pid);
    // Paths are copied into QStrings before the list is freed, so none points into hidapi's
    // memory.
    for (hid_device_info *d = all; d; d = d->next)
        list.append({QString::fromLocal8Bit(d->path), d->usage_page, d->usage});
    hid_free_enumeration(all);
    return list;
}

void DeviceTable::resolveAll(Table &table)
{
    for (const auto &entry : table) {
        // hidapi reads an id of 0 as "any": an entry without both ids would otherwise match
        // unrelated devices, which the handshake would then write to.
        if (entry->vid == 0 || entry->pid == 0) {
            entry->path.clear();
            entry->path2.clear();
            continue;
        }
        resolvePaths(*entry, enumerate(entry->vid, entry->pid));
    }
}
