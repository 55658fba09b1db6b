#pragma once
// Small helpers for driving the emulated mouse through hidapi in tests.
#include "Scrambling.h"
#include "emulator.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <hidapi.h>
#include <memory>

namespace emutest {

struct HandleCloser {
    void operator()(hid_device *h) const { hid_close(h); }
};
using Handle = std::unique_ptr<hid_device, HandleCloser>;

inline Handle open(int dev, int iface)
{
    return Handle(hid_open_path(QByteArray("emu:%1:%2").replace("%1", QByteArray::number(dev))
                                    .replace("%2", QByteArray::number(iface)).constData()));
}

// An 8-byte command block: the given leading bytes, zeros, and the checksum.
inline QByteArray block(const QByteArray &leading)
{
    QByteArray b = leading.left(7);
    b.append(QByteArray(7 - b.size(), '\0'));
    b.append(char(scrambling::checksum(reinterpret_cast<const uint8_t *>(b.constData()))));
    return b;
}

inline QByteArray code(const char *sCode)
{
    QByteArray c(8, '\0');
    scrambling::loadSecrecyCode(reinterpret_cast<uint8_t *>(c.data()), sCode, 6);
    return c;
}

// The feature report the host sends for a block, scrambled with sCode unless it is null.
inline QByteArray featureReport(const QByteArray &plainBlock, const char *sCode = nullptr)
{
    QByteArray b = plainBlock;
    if (sCode)
        scrambling::encrypt(reinterpret_cast<uint8_t *>(b.data()),
                            reinterpret_cast<const uint8_t *>(code(sCode).constData()));
    return QByteArray(1, '\0') + b;
}

inline int send(hid_device *h, const QByteArray &plainBlock, const char *sCode = nullptr)
{
    const QByteArray r = featureReport(plainBlock, sCode);
    return hid_send_feature_report(h, reinterpret_cast<const unsigned char *>(r.constData()), size_t(r.size()));
}

// The reply block R0..R7, unscrambled with sCode unless it is null; empty when the get fails.
inline QByteArray reply(hid_device *h, const char *sCode = nullptr)
{
    unsigned char buf[9] = {0};
    if (hid_get_feature_report(h, buf, sizeof buf) != 9)
        return {};
    if (sCode)
        scrambling::decipher(buf + 1, reinterpret_cast<const uint8_t *>(code(sCode).constData()));
    return QByteArray(reinterpret_cast<const char *>(buf + 1), 8);
}

// One output report of reportLength + 1 bytes: report id 0, then data, then filler.
inline int write(hid_device *h, int reportLength, const QByteArray &data, char filler = 0)
{
    QByteArray r(1, '\0');
    r += data.left(reportLength);
    r.append(QByteArray(reportLength + 1 - r.size(), filler));
    return hid_write(h, reinterpret_cast<const unsigned char *>(r.constData()), size_t(r.size()));
}

inline QByteArray read(hid_device *h, int timeoutMs, int bufferSize = 512)
{
    QByteArray buf(bufferSize, '\0');
    const int n = hid_read_timeout(h, reinterpret_cast<unsigned char *>(buf.data()), size_t(buf.size()), timeoutMs);
    return n < 0 ? QByteArray("error") : buf.left(n);
}

inline QJsonObject state(int dev)
{
    const std::string s = emu::control("state " + std::to_string(dev));
    return QJsonDocument::fromJson(QByteArray::fromStdString(s)).object();
}

inline QByteArray pattern(int size, int seed)
{
    QByteArray p(size, '\0');
    for (int i = 0; i < size; ++i)
        p[i] = char(seed + i * 7);
    return p;
}

// An INI file in a temporary folder that lives as long as the object.
struct Ini {
    explicit Ini(const QByteArray &text)
    {
        QFile f(dir.filePath("emu.ini"));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        path = f.fileName().toStdString();
    }
    QTemporaryDir dir;
    std::string path;
};

} // namespace emutest
