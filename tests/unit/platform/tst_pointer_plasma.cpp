// The Plasma backend with its files in a scratch XDG_CONFIG_HOME, run on a private session bus
// (dbus-run-session) where a second connection watches for the change notification. With
// QUILLON_TEST_NO_BUS set the bus address leads nowhere.
#include "linux/KConfigText.h"
#include "linux/PointerSettingsPlasma.h"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QtTest>

// Checks that each setting lands in the KDE config files and is followed by one change notice on
// the bus.
class TestPointerPlasma : public QObject
{
    Q_OBJECT
public slots:
    // Slot for the observer connection; every notifyChange is queued as a (type, argument) pair.
    void notified(int type, int arg) { notices << QPair<int, int>(type, arg); }

private slots:
    void initTestCase();
    void withSessionBus();
    void withoutSessionBus();

private:
    QString file(const char *name) { return home.filePath(QLatin1String(name)); }
    QString read(const char *name)
    {
        KConfigText c;
        return KConfigText::read(file(name), &c) ? c.text() : QStringLiteral("unreadable");
    }
    bool noticeArrives()
    {
        // Waits up to 5 s for a notice and consumes it, so each edit must send its own.
        return QTest::qWaitFor([&] { return !notices.isEmpty(); }, 5000)
            && notices.takeFirst() == QPair<int, int>(3, 0);  // settings changed: mouse
    }

    QTemporaryDir home;
    QList<QPair<int, int>> notices;
};

void TestPointerPlasma::initTestCase()
{
    // Set before any backend is made, so the files go to the scratch folder.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
}

void TestPointerPlasma::withSessionBus()
{
    if (qEnvironmentVariableIsSet("QUILLON_TEST_NO_BUS"))
        QSKIP("run without a bus");
    // A second, named connection, so the notice is seen as another client would see it.
    QDBusConnection observer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "observer");
    QVERIFY2(observer.isConnected(), "no private session bus: run under dbus-run-session");
    QVERIFY(observer.connect(QString(), "/KGlobalSettings", "org.kde.KGlobalSettings", "notifyChange",
                             this, SLOT(notified(int, int))));

    // Existing per-device groups and a comment must survive the edit.
    QFile input(file("kcminputrc"));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("# by hand\n"
                "[Libinput][1739][52619][SYNA Touchpad]\n"
                "PointerAcceleration=0.8\n"
                "[Libinput][1133][49291][Some Gaming Mouse]\n"
                "PointerAcceleration=0.1\n"
                "LeftHanded=true\n");
    input.close();

    PointerSettingsPlasma plasma;
    QVERIFY(plasma.setPointerSpeed(14));
    QVERIFY(noticeArrives());
    // The touchpad group keeps 0.8, while the other device group and the new Mouse and default
    // pointer groups all get 0.4.
    QCOMPARE(read("kcminputrc"), QStringLiteral(
        "# by hand\n"
        "[Libinput][1739][52619][SYNA Touchpad]\n"
        "PointerAcceleration=0.8\n"
        "[Libinput][1133][49291][Some Gaming Mouse]\n"
        "PointerAcceleration=0.4\n"
        "LeftHanded=true\n"
        "\n"
        "[Mouse]\n"
        "XLbInptPointerAcceleration=0.4\n"
        "\n"
        "[Libinput][Defaults][Pointer]\n"
        "PointerAcceleration=0.4\n"));

    QVERIFY(plasma.setDoubleClickTime(760));
    QVERIFY(noticeArrives());
    QVERIFY(plasma.setWheelScrollLines(1000));
    QVERIFY(noticeArrives());
    // Both values share the KDE group of kdeglobals.
    QCOMPARE(read("kdeglobals"), QStringLiteral("[KDE]\nDoubleClickInterval=760\nWheelScrollLines=1000\n"));
}

void TestPointerPlasma::withoutSessionBus()
{
    if (!qEnvironmentVariableIsSet("QUILLON_TEST_NO_BUS"))
        QSKIP("run on a bus");
    PointerSettingsPlasma plasma;
    // Without a bus every write is refused.
    QVERIFY(!plasma.setPointerSpeed(14));
    QVERIFY(!plasma.setDoubleClickTime(760));
    QVERIFY(!plasma.setWheelScrollLines(3));
    // Nothing is written that the running session would not hear of.
    QVERIFY(!QFile::exists(file("kcminputrc")));
    QVERIFY(!QFile::exists(file("kdeglobals")));
}

QTEST_GUILESS_MAIN(TestPointerPlasma)
#include "tst_pointer_plasma.moc"
