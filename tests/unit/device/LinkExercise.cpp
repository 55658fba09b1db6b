/*
 * Runs one full session of a Hid_Thread against a mouse and returns an empty string when every
 * step succeeds, or text naming the first transfer that failed or the record that read back wrong.
 * It swaps in an owner that ignores every callback, and the `done` lambda puts the previous owner
 * back on every return path. The steps run in order: the handshake, then the notification start,
 * then the family's commands. For family 560 it reads five records, rewrites a random subset of
 * them, and reads all five back to compare; for the other family it sends the four commands that
 * carry payloads. The caller's generator picks every choice and every byte, so a fixed seed
 * repeats the run.
 */
#include "LinkExercise.h"

#include "HidLinkOwner.h"
#include "Hid_Thread.h"

#include <QByteArray>

namespace {

class Owner : public HidLinkOwner
{
public:
    void setCurrentDPI(int) override {}
    void showBalloon(const QString &, const QString &) override {}
    void disableView() override {}
};

// Each byte is drawn from 0 to 255 with the caller's generator, so the content depends only on its
// seed.
QByteArray randomBytes(QRandomGenerator &random, int n)
{
    QByteArray b(n, 0);
    for (char &c : b)
        c = char(random.bounded(256));
    return b;
}

uchar *bytes(QByteArray &b) { return reinterpret_cast<uchar *>(b.data()); }

} // namespace

QString exerciseLink(Hid_Thread &hid, int index, bool family560, QRandomGenerator &random)
{
    Owner owner;
    HidLinkOwner *previous = hid.owner;
    hid.owner = &owner;
    hid.setFamily(family560, false);
    // Every exit goes through here: it stops the notification loop and waits for it to end, and
    // only then restores the previous owner.
    const auto done = [&](const QString &result) {
        hid.stopNotify();
        hid.waitNotifyFinished();
        hid.owner = previous;
        return result;
    };
    const auto failed = [&](const char *what) { return done(QStringLiteral("%1 did not complete").arg(what)); };

    if (!hid.chkDeviceIsEnCode(index))
        return done(QStringLiteral("handshake failed"));
    hid.startNotify(index);
    if (!hid.lastCommandOk())
        return failed("the keyboard option write at notification start");

    if (family560) {
        // Every record is read first, so a record left unchanged still has a known value to
        // compare against on read-back.
        QByteArray records[5];
        for (uchar r = 0; r < 5; ++r) {
            records[r] = QByteArray(128, 0);
            hid.hid560_8CH_readProfile(bytes(records[r]), r);
            if (!hid.lastCommandOk())
                return done(QStringLiteral("record %1 read at connect did not complete").arg(r));
        }
        // Save: some records change, and every record reads back as the mouse now has it.
        for (uchar r = 0; r < 5; ++r) {
            // A draw of 0 skips the record, so each record is rewritten with odds of one half.
            if (random.bounded(2) == 0)
                continue;
            records[r] = randomBytes(random, 128);
            hid.hid560_0CH_setProfile(bytes(records[r]), r);
            if (!hid.lastCommandOk())
                return failed("record write (0C)");
        }
        for (uchar r = 0; r < 5; ++r) {
            QByteArray got(128, 0);
            hid.hid560_8CH_readProfile(bytes(got), r);
            if (!hid.lastCommandOk())
                return done(QStringLiteral("record %1 read back did not complete").arg(r));
            if (got != records[r])
                return done(QStringLiteral("record %1 read back as %2, written %3")
                                .arg(r).arg(QString::fromLatin1(got.toHex()), QString::fromLatin1(records[r].toHex())));
        }
        QByteArray matrix = randomBytes(random, 64), macro = randomBytes(random, 128);
        // The slot is drawn from 1 to 4 and the macro key from 1 to 12.
        hid.hid560_0DH_SetKeyMatrix(bytes(matrix), uchar(1 + random.bounded(4)));
        if (!hid.lastCommandOk())
            return failed("key matrix (0D)");
        hid.hid560_0FH_SetMacroKey(uchar(1 + random.bounded(12)), bytes(macro));
        if (!hid.lastCommandOk())
            return failed("macro (0F)");
    } else {
        QByteArray matrix = randomBytes(random, 64), macro = randomBytes(random, 128),
                   colours = randomBytes(random, 24), dpi = randomBytes(random, 8);
        hid.hid553_12H_SetKeyMatrix(bytes(matrix), uchar(1 + random.bounded(4)));
        if (!hid.lastCommandOk())
            return failed("key matrix (12)");
        hid.hid553_13H_SetMacroKey(uchar(1 + random.bounded(12)), bytes(macro));
        if (!hid.lastCommandOk())
            return failed("macro (13)");
        // The colour type is drawn from 0 to 2 and the DPI count from 1 to 8.
        hid.hid553_10H_SetLED8StageColor(uchar(random.bounded(3)), bytes(colours));
        if (!hid.lastCommandOk())
            return failed("colours (10)");
        hid.hid553_11H_SetDPISet(uchar(1 + random.bounded(8)), bytes(dpi));
        if (!hid.lastCommandOk())
            return failed("DPI table (11)");
    }
    return done(QString());
}
