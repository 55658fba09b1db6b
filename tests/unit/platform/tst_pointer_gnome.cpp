// The GNOME backend against GIO's keyfile settings backend in a scratch config folder. The
// schema source is fixed per process, so QUILLON_TEST_SCHEMAS picks it for the run: "system"
// (the installed schemas), "none" (no schemas at all) or a folder of compiled schemas.
#include "linux/PointerSettingsGnome.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

namespace {
QTemporaryDir *home;
}

class TestPointerGnome : public QObject
{
    Q_OBJECT
private slots:
    void gioLoadedWhenFirstUsed();
    void values();

private:
    QString keyfileValue(const QString &key)
    {
        QFile f(home->filePath("glib-2.0/settings/keyfile"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        bool inGroup = false;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith('['))
                inGroup = line == "[org/gnome/desktop/peripherals/mouse]";
            else if (inGroup && line.startsWith(key + "="))
                return line.mid(key.size() + 1);
        }
        return QString();
    }
};

// Sessions other than GNOME's never load GIO and its libraries; the first write loads it.
void TestPointerGnome::gioLoadedWhenFirstUsed()
{
    const auto loaded = [] { return dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD) != nullptr; };
    QVERIFY2(!loaded(), "GIO is loaded before any GNOME setting was written");
    PointerSettingsGnome gnome;
    QVERIFY(!loaded());
    gnome.setWheelScrollLines(3);  // no such GNOME setting: nothing to load for
    QVERIFY(!loaded());
    gnome.setDoubleClickTime(760);
    QVERIFY(loaded());
}

void TestPointerGnome::values()
{
    PointerSettingsGnome gnome;
    const QByteArray schemas = qgetenv("QUILLON_TEST_SCHEMAS");
    if (schemas == "system") {
        QVERIFY(gnome.setPointerSpeed(14));
        QCOMPARE(keyfileValue("speed").toDouble(), 0.4);
        QVERIFY(gnome.setPointerSpeed(1));
        QCOMPARE(keyfileValue("speed").toDouble(), -1.0);
        QVERIFY(gnome.setDoubleClickTime(760));
        QCOMPARE(keyfileValue("double-click"), QStringLiteral("760"));
        QVERIFY(!gnome.setDoubleClickTime(3000000000u));  // no int32: refused, value kept
        QCOMPARE(keyfileValue("double-click"), QStringLiteral("760"));
    } else {
        // No schema, or one whose keys are missing or of another type: refused, nothing written.
        QVERIFY(!gnome.setPointerSpeed(14));
        QVERIFY(!gnome.setDoubleClickTime(760));
        QCOMPARE(keyfileValue("speed"), QString());
        QCOMPARE(keyfileValue("double-click"), QString());
    }
    // GNOME has no wheel-lines setting.
    QVERIFY(!gnome.setWheelScrollLines(3));
}

int main(int argc, char **argv)
{
    // Before GIO reads its environment.
    QTemporaryDir dir;
    home = &dir;
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    const QByteArray schemas = qgetenv("QUILLON_TEST_SCHEMAS");
    if (schemas != "system") {
        qputenv("XDG_DATA_DIRS", dir.filePath("data").toUtf8());
        if (schemas == "none")
            qunsetenv("GSETTINGS_SCHEMA_DIR");
        else
            qputenv("GSETTINGS_SCHEMA_DIR", schemas);
    }
    QCoreApplication app(argc, argv);
    TestPointerGnome test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pointer_gnome.moc"
