// The device link reading what a mouse sends: feature replies of every length and content, the
// input reports of a record, and notification reports as the loop reads them. A stand-in for
// hidapi hands out the fuzz input; each call takes its next piece: a length byte (0xFF: the call
// fails) and up to that many bytes.
#include "HidLinkOwner.h"
#include "Hid_Thread.h"

#include <QCoreApplication>
#include <QMutex>
#include <cstring>

namespace {

QMutex inputLock;
const uint8_t *input = nullptr;
size_t remaining = 0;
Hid_Thread *fuzzedLink = nullptr;
hid_device *const commandHandle = reinterpret_cast<hid_device *>(0x1000);
hid_device *const notifyHandle = reinterpret_cast<hid_device *>(0x2000);

// The next piece of input into buffer (at most length bytes); -1 for a failed call; 0 and the
// loop stopped when the input is used up.
int nextPiece(unsigned char *buffer, size_t length, bool notification)
{
    QMutexLocker guard(&inputLock);
    if (remaining == 0) {
        if (notification)
            fuzzedLink->stopNotify();
        return notification ? 0 : -1;
    }
    const uint8_t n = *input++;
    --remaining;
    if (n == 0xFF)
        return -1;
    const size_t take = std::min({size_t(n), remaining, length});
    std::memcpy(buffer, input, take);
    input += take;
    remaining -= take;
    return int(take);
}

class Owner : public HidLinkOwner
{
public:
    void setCurrentDPI(int) override {}
    void showBalloon(const QString &, const QString &) override {}
    void disableView() override {}
};

} // namespace

extern "C" {
hid_device *hid_open_path(const char *path)
{
    return std::strstr(path, ":1") ? notifyHandle : commandHandle;
}
void hid_close(hid_device *) {}
int hid_set_nonblocking(hid_device *, int) { return 0; }
int hid_send_feature_report(hid_device *, const unsigned char *, size_t length) { return int(length); }
int hid_write(hid_device *, const unsigned char *, size_t length) { return int(length); }
int hid_get_feature_report(hid_device *, unsigned char *data, size_t length)
{
    return nextPiece(data, length, false);
}
int hid_read_timeout(hid_device *h, unsigned char *data, size_t length, int)
{
    return nextPiece(data, length, h == notifyHandle);
}
int hid_read(hid_device *h, unsigned char *data, size_t length) { return hid_read_timeout(h, data, length, -1); }

int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    Owner owner;
    Hid_Thread hid;
    hid.owner = &owner;
    hid.setFamily(data[0] & 1, false);
    hid.setDelayFunction([](int) {});
    hid.setNotifyPauseFunction([](int) {});
    auto entry = QSharedPointer<DevInfo>::create();
    entry->path = QStringLiteral("emu:0:0");
    entry->path2 = QStringLiteral("emu:0:1");
    entry->isEncode = data[0] & 2;
    entry->reportLength = 1 + (data[1] % 64);
    hid.deviceList = {entry};
    {
        QMutexLocker guard(&inputLock);
        input = data + 2;
        remaining = size - 2;
        fuzzedLink = &hid;
    }

    hid.chkDeviceIsEnCode(0);
    uchar a = 1, b = 2, c = 3, d = 4;
    hid.hid553_83H_GetKeyboardoption(a, b, c, d);
    hid.hid560_84H_GetCurrentDPI(a, b);
    uchar record[128] = {};
    hid.hid560_8CH_readProfile(record, 1);
    // The loop reads notification reports until the input is used up.
    hid.startNotify(0);
    hid.waitNotifyFinished();
    QCoreApplication::processEvents();
    return 0;
}
}
