#pragma once
// The wire trace for bug reports: with QUILLON_TRACE=FILE (or `quillon --trace FILE`) every HID
// call of the device link is appended to FILE as one JSON line: monotonic time, operation,
// direction, path, the bytes as sent or received and the command they belong to. Scrambled
// blocks are masked and shown plain beside: with both, anyone could work out the secrecy code.
// Macro payloads are written as sent: the file holds the user's recorded keystrokes.
#include <QByteArray>
#include <QString>

namespace WireTrace {

bool enabled();

// Opens the trace file for appending, made 0600 (also when it existed). Refused (-1, *error saying why) unless
// it is a regular file of this user's reached without a symbolic link: a trace holds every
// macro sent to the mouse, recorded keystrokes included, and a name planted in a shared folder
// must not lead it into another file.
int openFile(const QByteArray &path, QString *error);

struct Call {
    const char *op = "";         // open, close, set_nonblocking, send_feature, get_feature, write, read
    const char *dir = "";        // "out" to the mouse, "in" from it, "" for neither
    QString path;
    const char *command = "";    // the slot of the command the call belongs to ("hid553_12H_SetKeyMatrix")
    QByteArray data;             // as it crossed the wire
    bool scrambled = false;      // data holds a scrambled block after its report id: masked
    QByteArray plain;            // the block before scrambling / after unscrambling
    int timeoutMs = -2;          // reads with a time-out
    int ret = 0;
};

void write(const Call &call);

} // namespace WireTrace
