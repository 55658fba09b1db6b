// The controller's link to the mouse over the real device link and the emulated mouse: a read
// whose transfer failed is reported as failed (the controller then keeps what it had instead
// of taking the bytes it was handed back for the mouse's).
#include "HidThreadLink.h"
#include "Hid_Thread.h"
#include "emulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Each row writes its own emulator configuration into the shared temporary folder and resets the
// emulator before it builds a fresh Hid_Thread, so rows share only the folder.
class TestHidThreadLink : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Parses the emulator's JSON reply for device 0. A reply that is not a JSON object gives an
    // empty object, so the comparisons that use it fail instead of crashing.
    static QJsonObject state()
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(emu::control("state 0"))).object();
    }

private slots:
    void readsReportTheirTransfer_data()
    {
        QTest::addColumn<QString>("family");
        // Each family is run once with no failure and once for each hidapi call its read depends
        // on.
        QTest::addColumn<QString>("failing");  // the hidapi call the emulated mouse fails once; "" none
        QTest::newRow("83H") << "553" << "";
        QTest::newRow("83H, no reply") << "553" << "get_feature";
        QTest::newRow("83H, block not sent") << "553" << "send_feature";
        QTest::newRow("8CH") << "560" << "";
        QTest::newRow("8CH, no reply") << "560" << "get_feature";
        QTest::newRow("8CH, record not read") << "560" << "read";
    }
    void readsReportTheirTransfer()
    {
        QFETCH(QString, family);
        QFETCH(QString, failing);
        const QString ini = dir.filePath(QStringLiteral("emu.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The report length written here must match the one set on the device entry below.
        f.write(QStringLiteral("[device0]\nfamily=%1\nreportLength=32\n").arg(family).toUtf8());
        f.close();
        emu::reset(ini.toStdString());

        Hid_Thread hid;
        // Replaces the delay with one that returns at once, so the test never sleeps.
        hid.setDelayFunction([](int) {});
        auto e = QSharedPointer<DevInfo>::create();
        e->path = QStringLiteral("emu:0:0");
        e->path2 = QStringLiteral("emu:0:1");
        e->reportLength = 32;
        hid.deviceList = {e};
        hid.currentIndex = 0;
        HidThreadLink link(&hid);
        // This write runs before any failure is armed, so it always reaches the emulator and gives
        // the later read known bytes to compare.
        if (family == QLatin1String("553")) {
            uchar options[] = {0x11, 0x22, 0x33, 0x44};
            link.run(commands::Id::SetKeyboardoption553, options);
        }
        // The trailing 1 fails the named call only once. The read below takes that failure, and
        // the read after it goes through.
        if (!failing.isEmpty())
            QCOMPARE(emu::control("fail 0 " + failing.toStdString() + " 1"), std::string("ok"));

        if (family == QLatin1String("553")) {
            // The buffer starts with set bytes. On success it must hold the emulator's stored
            // option as hex. On failure its contents are not checked.
            uchar b[4] = {1, 2, 3, 4};
            const bool ok = link.run(commands::Id::GetKeyboardoption553, b);
            QCOMPARE(ok, failing.isEmpty());
            if (ok)
                QCOMPARE(QByteArray(reinterpret_cast<char *>(b), 4).toHex(), state().value("keyboardOption").toString().toLatin1());
        } else {
            // The record is filled with 0x5A so that a read leaving bytes untouched cannot match
            // the emulator's profile 1 by chance.
            QByteArray record(128, char(0x5A));
            uchar number = 1;
            const bool ok = link.run(commands::Id::ReadProfile560, &number, reinterpret_cast<uchar *>(record.data()));
            QCOMPARE(ok, failing.isEmpty());
            if (ok)
                QCOMPARE(record.toHex(), state().value("profiles").toArray().at(1).toString().toLatin1());
        }
        // The next read goes through again.
        uchar b[4] = {};
        // The one-shot failure is used up, so a read of the same kind must succeed now. The other
        // family's check passes at once through the short-circuit.
        QVERIFY(family != QLatin1String("553") || link.run(commands::Id::GetKeyboardoption553, b));
        QByteArray again(128, 0);
        uchar number = 2;
        QVERIFY(family != QLatin1String("560")
                || link.run(commands::Id::ReadProfile560, &number, reinterpret_cast<uchar *>(again.data())));
    }
};

QTEST_GUILESS_MAIN(TestHidThreadLink)
#include "tst_hid_thread_link.moc"
