// Seeded timing fuzz of the device link against the emulated mouse: every iteration draws a
// mouse (family, report length, scrambling, secrecy code) and a firmware timing (eager or polled,
// poll interval, fixed or random reply latency), then connects, reads the profile records, saves
// and reads them back, and sends every command of more than one report. Runs for a fixed time.
//
// Usage: link_timing_fuzz [SECONDS [SEED]]   (defaults: 20 s, seed from the clock)
// Exit status 0 when every iteration passed; 1 with the failing iteration's seed and mouse.
#include "DevInfo.h"
#include "Hid_Thread.h"
#include "LinkExercise.h"
#include "emulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

#include <hidapi.h>

namespace {

struct Mouse {
    bool family560 = false;
    int reportLength = 32;
    bool isEncode = false;
    QString sCode;
    QString timing;

    QString ini() const
    {
        return QStringLiteral("[device0]\nfamily=%1\nreportLength=%2\nisEncode=%3\nsCode=%4\ntiming=%5\n")
            .arg(family560 ? 560 : 553)
            .arg(reportLength)
            .arg(isEncode ? "true" : "false", sCode, timing);
    }
};

Mouse drawMouse(QRandomGenerator &r)
{
    Mouse m;
    m.family560 = r.bounded(3) != 0;  // the record read is what the timing threatens
    m.reportLength = r.bounded(2) ? 32 : 64;
    m.isEncode = r.bounded(2);
    for (int i = 0; i < 6; ++i)
        m.sCode += QChar(char('!' + r.bounded(94)));
    QStringList words;
    if (r.bounded(2))
        words << QStringLiteral("eager");
    if (r.bounded(4))
        words << QStringLiteral("poll=%1").arg(1 << r.bounded(4));
    switch (r.bounded(3)) {
    case 0: break;
    case 1: words << QStringLiteral("latency=%1").arg(r.bounded(13)); break;
    default: {
        const int low = r.bounded(6);
        words << QStringLiteral("latency=%1-%2").arg(low).arg(low + 1 + r.bounded(12));
    }
    }
    words << QStringLiteral("seed=%1").arg(r.bounded(1000000000));
    m.timing = words.join(QLatin1Char(' '));
    return m;
}

QSharedPointer<DevInfo> tableEntry(const Mouse &m)
{
    auto e = QSharedPointer<DevInfo>::create();
    e->type = 1;
    e->vid = 0x04d9;
    e->pid = 0xa1ee;
    e->usagePage = e->usage = 0xff00;
    e->usagePage2 = e->usage2 = 0xff01;
    e->reportLength = m.reportLength;
    e->isEncode = m.isEncode;
    e->sCode = m.sCode;
    hid_device_info *all = hid_enumerate(e->vid, e->pid);
    for (auto *i = all; i; i = i->next) {
        if (i->usage_page == e->usagePage && i->usage == e->usage)
            e->path = QString::fromLocal8Bit(i->path);
        if (i->usage_page == e->usagePage2 && i->usage == e->usage2)
            e->path2 = QString::fromLocal8Bit(i->path);
    }
    hid_free_enumeration(all);
    return e;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args[1].toInt() : 20;
    const quint32 seed = args.size() > 2 ? args[2].toUInt() : quint32(QDateTime::currentMSecsSinceEpoch());
    QTemporaryDir dir;
    const QString iniPath = dir.filePath(QStringLiteral("mouse.ini"));
    QRandomGenerator master(seed);
    std::printf("link timing fuzz: seed %u, %d s\n", seed, seconds);

    QElapsedTimer clock;
    clock.start();
    int iterations = 0;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        const quint32 iterationSeed = master.generate();
        QRandomGenerator random(iterationSeed);
        const Mouse m = drawMouse(random);
        QFile f(iniPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(m.ini().toUtf8()) < 0)
            return 2;
        f.close();
        emu::reset(iniPath.toStdString());

        Hid_Thread hid;
        hid.setDelayFunction([](int) {});  // the link's fixed waits are the mouse's, not the test's
        hid.deviceList = {tableEntry(m)};
        QString problem = exerciseLink(hid, 0, m.family560, random);
        const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(emu::control("state 0"))).object();
        if (problem.isEmpty() && state.value("violations").toInt() != 0)
            problem = QStringLiteral("violation: ") + state.value("lastViolation").toString();
        ++iterations;
        if (!problem.isEmpty()) {
            std::printf("FAILED in iteration %d (iteration seed %u): %s\nmouse:\n%s", iterations, iterationSeed,
                        qPrintable(problem), qPrintable(m.ini()));
            return 1;
        }
    }
    std::printf("link timing fuzz: %d iterations passed\n", iterations);
    return 0;
}
