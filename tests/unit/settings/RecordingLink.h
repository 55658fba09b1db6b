#pragma once
#include "MouseLink.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A MouseLink double that records every command with its bytes: the scalar parameters in
// order, then the payload as many bytes as the real command reads.
class RecordingLink final : public MouseLink
{
public:
    struct Call
    {
        QString name;
        QByteArray bytes;
    };
    QList<Call> calls;

    // What the queries answer.
    uchar keyboardOption[4] = {};
    uchar currentProfile = 0;
    uchar currentDpi = 0;
    uchar lastDpiQueryByte1 = 0;
    // Reads that fail: the next failRecordReads[n] reads of record n come back short (the
    // first half filled with 0xEE, as a read that stopped part-way), and the keyboard-option
    // read fails while keyboardOptionFails is set.
    int failRecordReads[5] = {};
    bool keyboardOptionFails = false;

    QStringList names() const
    {
        QStringList out;
        for (const Call &c : calls)
            out << c.name;
        return out;
    }

    bool run(commands::Id id, uchar *args, uchar *payload) override
    {
        using commands::Id;
        const commands::Command &c = commands::command(id);
        add(c, args, payload);
        switch (id) {
        case Id::GetKeyboardoption553:
            for (int i = 0; i < 4; ++i)
                args[i] = keyboardOptionFails ? 0 : keyboardOption[i];
            return !keyboardOptionFails;
        case Id::GetCurrentProfile560: args[0] = currentProfile; return true;
        case Id::GetCurrentDPI560:
            lastDpiQueryByte1 = args[0];
            args[1] = currentDpi;
            return true;
        case Id::GetCurrentDPI553: args[0] = currentDpi; return true;
        case Id::ReadProfile560: {
            const uchar n = args[0];
            if (n < 5 && failRecordReads[n] > 0) {
                --failRecordReads[n];
                for (int i = 0; i < 64; ++i)
                    payload[i] = 0xEE;
                return false;
            }
            for (int i = 0; i < 128; ++i)
                payload[i] = uchar(n + i);
            return true;
        }
        default: return true;
        }
    }

private:
    // A query is named by its code ("83"), any other command by family and code ("553_12");
    // its bytes are the arguments that go into the block, in order, then the payload it reads.
    void add(const commands::Command &c, const uchar *args, const uchar *payload)
    {
        const QString code = QString::asprintf("%02X", c.code);
        const bool query = c.transfer == commands::Transfer::Get;
        const QString name = query ? code
                                   : QString::fromLatin1(c.family == commands::Family::F560 ? "560_" : "553_") + code;
        QByteArray bytes;
        for (const commands::Param &p : c.params) {
            if (p.kind == commands::Param::Arg)
                bytes.append(char(args[p.value]));
        }
        if (payload && c.transfer != commands::Transfer::ReadRecord)
            bytes.append(reinterpret_cast<const char *>(payload), c.payloadFor(args));
        calls.append({name, bytes});
    }
};
