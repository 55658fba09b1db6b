// Random faults over the window, the device link and the emulated mouse, on a virtual clock:
// unplug and replug, failed opens, sends, gets, writes and reads, garbled, short and missing
// replies, stray input reports, DPI switches in the middle of a transfer, and second starts,
// at random points of random sequences of checks and commands. After every step:
//  - every wait of the link is one the design allows: transfers, and 2040 ms for each command
//    dropped with its failure line;
//  - after a check, the window shows only while a mouse is connected;
//  - the settings files are byte for byte what they were.
// After every scenario the faults stop and the mouse is plugged in: within the retries of the
// check timer the program is connected, its notification loop runs and a query reaches the mouse.
//
// QUILLON_FAULT_SCENARIOS (default 150) and QUILLON_FAULT_SEED (default 1) choose the run.
#include "DebugMessage.h"
#include "Hid_Thread.h"
#include "Widget.h"
#include "emulator.h"
#include "myQQuickView.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

namespace {

// The notification loop writes its lines from its pool thread.
std::mutex debugLock;
QStringList debugLines;
QtMessageHandler previousHandler = nullptr;
void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtDebugMsg) {
        std::lock_guard guard(debugLock);
        debugLines << text;
    }
    else if ((type == QtInfoMsg || type == QtFatalMsg) && previousHandler)
        previousHandler(type, context, text);
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).path());
        QFile::copy(src, dst);
    }
}

QByteArray settingsDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(QStringLiteral("modules/setting"), QDir::Files);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &path : files) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        hash.addData(path.toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result().toHex();
}

const char *const operations[] = {"open", "send_feature", "get_feature", "write", "read"};

} // namespace

class FaultInjection : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QRandomGenerator random;
    std::unique_ptr<Widget> w;
    qint64 virtualMs = 0;
    double faultChance = 0;  // per link delay, while a scenario's faults are on
    int faults = 0;
    QString family;

    // One random fault on the emulated mouse.
    void injectFault()
    {
        ++faults;
        std::string line;
        switch (random.bounded(9)) {
        case 0: line = "unplug 0"; break;
        case 1: line = "plug 0"; break;
        case 2: line = "fail 0 " + std::string(operations[random.bounded(5)]) + " " + std::to_string(1 + random.bounded(3)); break;
        case 3: {
            std::string hex;
            for (int i = random.bounded(9); i > 0; --i)
                hex += QByteArray(1, char(random.bounded(256))).toHex().toStdString();
            line = "reply 0 " + (hex.empty() ? std::string("-") : hex);
            break;
        }
        case 4: line = "mute 0 " + std::to_string(1 + random.bounded(2)); break;
        case 5: line = "dpi 0 " + std::to_string(random.bounded(10)); break;
        case 6: {
            std::string hex;
            for (int i = 1 + random.bounded(6); i > 0; --i)
                hex += QByteArray(1, char(i == 4 ? 7 : random.bounded(256))).toHex().toStdString();
            line = "input 0 " + std::to_string(random.bounded(2)) + " " + hex;
            break;
        }
        case 7: line = "input 0 1 060700" + QByteArray(1, char(random.bounded(9))).toHex().toStdString(); break;
        default: line = "fail 0 open 1"; break;
        }
        emu::control(line);
        if (trace)
            qInfo("  fault: %s", line.c_str());
    }
    bool trace = qEnvironmentVariableIsSet("QUILLON_FAULT_TRACE");

    void writeTable(bool encode)
    {
        QSettings config(QStringLiteral("./modules/setting/apConfig.bin"), QSettings::IniFormat);
        config.setValue(QStringLiteral("common/deviceCount"), 1);
        const QMap<QString, QString> entry = {{"type", "1"}, {"vid", "04d9"}, {"pid", "a1ee"},
            {"usagePage", "ff00"}, {"usage", "ff00"}, {"usagePage2", "ff01"}, {"usage2", "ff01"},
            {"reportLength", "32"}, {"isEncode", encode ? "true" : "false"}, {"sCode", "q8x2k5"}};
        for (auto it = entry.begin(); it != entry.end(); ++it)
            config.setValue(QStringLiteral("0/") + it.key(), it.value());
        config.setValue(QStringLiteral("mouse/icType"), family);
        config.setValue(QStringLiteral("mouse/isGun"), false);
        config.sync();
    }

    // The check timer's time passes at once: its check runs now.
    bool fireCheckTimer()
    {
        if (!w->checkTimer.isActive())
            return false;
        virtualMs += w->checkTimer.interval();
        w->checkTimer.stop();
        w->checkDevice();
        return true;
    }

    // One step of a scenario; returns a description for failure messages.
    QString step()
    {
        uchar a = 1, b = 2, c = 3, d = 4;
        uchar buffer[128] = {};
        switch (random.bounded(12)) {
        case 0: w->checkDevice(); return "check";
        case 1: fireCheckTimer(); return "check timer";
        case 2: w->hid.hid553_01H_SetReportRate(uchar(random.bounded(4))); return "01H";
        case 3: w->hid.hid560_03H_SetReportRate(uchar(random.bounded(4))); return "03H per profile";
        case 4: w->hid.hid553_13H_SetMacroKey(uchar(1 + random.bounded(12)), buffer); return "13H macro";
        case 5: w->hid.hid560_0CH_setProfile(buffer, uchar(random.bounded(5))); return "0CH record";
        case 6: w->hid.hid560_8CH_readProfile(buffer, uchar(random.bounded(5))); return "8CH record";
        case 7: w->hid.hid553_83H_GetKeyboardoption(a, b, c, d); return "83H";
        case 8: w->view()->mouseReadProfile(uint(random.bounded(5))); return "mouseReadProfile";
        case 9: w->receiveMessage(QString()); return "second start";
        case 10: injectFault(); return "fault";
        default:
            // The event loop turns: the notification loop's actions and device events arrive.
            QTest::qWait(1 + random.bounded(10));
            return "events";
        }
    }

private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(capture);
        copyTree(QStringLiteral(QUILLON_MODULES_DIR), dir.filePath(QStringLiteral("modules")));
        QDir::setCurrent(dir.path());
    }

    void randomScenarios()
    {
        const int scenarios = qEnvironmentVariableIntValue("QUILLON_FAULT_SCENARIOS") > 0
            ? qEnvironmentVariableIntValue("QUILLON_FAULT_SCENARIOS") : 150;
        const quint32 seed = qEnvironmentVariableIsSet("QUILLON_FAULT_SEED")
            ? quint32(qEnvironmentVariableIntValue("QUILLON_FAULT_SEED")) : 1u;
        random.seed(seed);
        QElapsedTimer real;
        real.start();
        int steps = 0, reconnects = 0;

        for (int scenario = 0; scenario < scenarios; ++scenario) {
            const QString what = QStringLiteral("scenario %1 of seed %2").arg(scenario).arg(seed);
            const bool encode = random.bounded(2);
            // The controller reads the family once, at start: the first half of the run is a
            // 553 mouse, the second a 560 mouse, each with a window of its own.
            const QString nextFamily = scenario < scenarios / 2 ? QStringLiteral("553") : QStringLiteral("560");
            if (w) {
                w->hid.stopNotify();
                w->hid.waitNotifyFinished();
            }
            if (!w || nextFamily != family) {
                family = nextFamily;
                w.reset();
                writeTable(encode);
                w = std::make_unique<Widget>();
                w->trayHost = true;  // the window hides without a mouse, as in a desktop with a tray
                w->hid.bulkReadTimeoutMs = 5;     // real time spent waiting for a record that never comes
                w->hid.notifyReadTimeoutMs = 10;  // and for a stopped loop to notice
                w->hid.setDelayFunction([this](int ms) {
                    virtualMs += ms;
                    if (faultChance > 0 && random.generateDouble() < faultChance)
                        injectFault();
                });
                w->showNormal();
            }
            {
                QFile ini(dir.filePath(QStringLiteral("emu.ini")));
                QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ini.write(QStringLiteral("[device0]\nfamily=%1\nisEncode=%2\nsCode=q8x2k5\n")
                              .arg(family, encode ? "true" : "false").toUtf8());
            }
            emu::reset(dir.filePath(QStringLiteral("emu.ini")).toStdString());
            writeTable(encode);
            const QByteArray files = settingsDigest();
            w->checkDevice();

            faultChance = 0.002 * random.bounded(20);
            const int count = 3 + random.bounded(12);
            for (int i = 0; i < count; ++i, ++steps) {
                {
                    std::lock_guard guard(debugLock);
                    debugLines.clear();
                }
                const qint64 before = virtualMs;
                const QString did = step();
                if (trace)
                    qInfo("  step %d: %s", i, qPrintable(did));
                int dropped = 0;
                {
                    std::lock_guard guard(debugLock);
                    dropped = int(debugLines.filter(QStringLiteral("cmd Failed")).size());
                }
                const qint64 spent = virtualMs - before;
                // Transfers take at most 3 s of fixed waits; beyond that only dropped commands.
                // (The window's real check timer may also fire while events are processed.)
                const qint64 allowed = (did == "check timer" ? Widget::maxRetryDelayMs : 0) + 2040LL * dropped
                    + (did.startsWith("check") || did == "events" ? 12000 : 3000);
                QVERIFY2(spent <= allowed,
                         qPrintable(QStringLiteral("%1, step %2 (%3): %4 ms of waits, %5 allowed")
                                        .arg(what).arg(i).arg(did).arg(spent).arg(allowed)));
                if (did.startsWith("check"))
                    QVERIFY2(!w->isVisible() || w->deviceConnected, qPrintable(what + ": window shown without a mouse after " + did));
                QVERIFY2(settingsDigest() == files, qPrintable(what + ": settings files changed by " + did));
            }

            // The faults end; the mouse is there and answers. The program finds it on its own.
            faultChance = 0;
            for (const char *op : operations)
                emu::control(std::string("fail 0 ") + op + " 0");
            emu::control("mute 0 0");
            emu::control("reply 0 off");
            emu::control("plug 0");
            bool ready = false;
            for (int round = 0; round < 12 && !ready; ++round) {
                QTest::qWait(20);  // device events and the loop's removal reach the window
                if (fireCheckTimer())
                    continue;  // a check was due: its outcome is judged in the next round
                ready = w->deviceConnected && w->hid.notifyRunning && !w->hid.notifyFuture.isFinished();
                if (!ready && round > 3)
                    QFAIL(qPrintable(QStringLiteral("%1: not connected and no check due (connected %2, loop %3)")
                                         .arg(what).arg(w->deviceConnected).arg(w->hid.notifyRunning)));
            }
            QVERIFY2(ready, qPrintable(what + ": did not connect again"));
            // The link reaches the mouse: the query returns the stage the mouse holds.
            const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(emu::control("state 0"))).object();
            uchar stage = 0xEE, profile = 1;
            if (family == QLatin1String("560")) {
                w->hid.hid560_84H_GetCurrentDPI(profile, stage);
                QCOMPARE(int(stage), state.value("currentDpiStages").toArray().at(0).toInt());
            } else {
                w->hid.hid553_8BH_GetCurrentDPI(stage);
                QCOMPARE(int(stage), state.value("currentDpiStage").toInt());
            }
            QVERIFY2(settingsDigest() == files, qPrintable(what + ": settings files changed"));
            ++reconnects;
        }
        w->hid.stopNotify();
        w.reset();
        qInfo("fault injection: %d scenarios, %d steps, %d faults injected, seed %u, %lld s of virtual "
              "waits in %lld s", scenarios, steps, faults, seed, virtualMs / 1000, real.elapsed() / 1000);
        QCOMPARE(reconnects, scenarios);
    }
};

QTEST_MAIN(FaultInjection)
#include "tst_fault_injection.moc"
