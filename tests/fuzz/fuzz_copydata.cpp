// The copy-data channel's frame reader and the text check of the main window's box, over the
// bytes a sender may write on a connection.
#include "InputHook.h"
#include "linux/CopyDataLocal.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    qint64 at = 0;
    for (;;) {
        quint64 tag = 0;
        quint32 count = 0;
        const qint64 left = qint64(size) - at;
        if (CopyDataLocal::frameAt(bytes + at, left, tag, count) != CopyDataLocal::Frame::Complete)
            break;
        const CopyDataRecord record{tag, count, bytes + at + 12};
        (void)InputHook::copyDataText(record);
        at += 12 + qint64(count);
    }
    return 0;
}
