// The device link's real waits: the window keeps running while the mouse settles, and the mouse
// still gets every millisecond of each wait.
#include "Hid_Thread.h"
#include "emulator.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <thread>

class TestLinkWaits : public QObject
{
    Q_OBJECT

    // Counts how often a 2 ms timer ran on the GUI thread while f ran.
    template <typename F> int ticksDuring(F f)
    {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(2);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();
        f();
        return ticks;
    }

private slots:
    void timersRunWhileTheLinkWaits()
    {
        QDeadlineTimer wholeWait(40, Qt::PreciseTimer);
        const int ticks = ticksDuring([] { Hid_Thread::waitProcessingEvents(40); });
        QVERIFY2(ticks > 0, "no event was processed during the wait");
        QVERIFY(wholeWait.hasExpired());
    }

    // A settled command (128 ms after its block) with the production delay: the command reaches
    // the mouse and the GUI thread keeps processing events during its wait.
    void aCommandLeavesTheEventLoopRunning()
    {
        emu::reset();
        Hid_Thread link;
        auto e = QSharedPointer<DevInfo>::create();
        e->path = QStringLiteral("emu:0:0");
        e->path2 = QStringLiteral("emu:0:1");
        e->reportLength = 32;
        link.deviceList = {e};
        link.currentIndex = 0;
        const int ticks = ticksDuring([&link] { link.hid553_0BH_SetCurrentDPI(3); });
        QVERIFY(link.lastCommandOk());
        QVERIFY(QByteArray::fromStdString(emu::control("state 0")).contains("\"currentDpiStage\":3"));
        QVERIFY2(ticks > 0, "the window froze for the whole command");
    }

    void offTheGuiThreadTheWaitSleeps()
    {
        bool expired = false;
        std::thread worker([&expired] {
            QDeadlineTimer wholeWait(20, Qt::PreciseTimer);
            Hid_Thread::waitProcessingEvents(20);
            expired = wholeWait.hasExpired();
        });
        worker.join();
        QVERIFY(expired);
    }

    // Last: quitting leaves every event loop of the thread for good. A quit during a wait ends
    // its event loop early, yet the mouse gets the rest of the wait.
    void aQuitDuringTheWaitStillWaitsItOut()
    {
        QDeadlineTimer wholeWait(60, Qt::PreciseTimer);
        QTimer::singleShot(5, [] { QCoreApplication::exit(0); });
        Hid_Thread::waitProcessingEvents(60);
        QVERIFY(wholeWait.hasExpired());
    }
};

QTEST_MAIN(TestLinkWaits)
#include "tst_link_waits.moc"
