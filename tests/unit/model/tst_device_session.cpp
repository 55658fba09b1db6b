#include "DeviceSession.h"
#include "RecordingBackend.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// The session's operations run one at a time: what is asked for inside a running operation (as
// an accessibility action or a queued call does during the link's waits) or while the link is
// inside a command runs after it, in the order asked, and never inside it.
class TestDeviceSession : public QObject
{
    Q_OBJECT
private slots:
    void runsAtOnceWhenIdle()
    {
        RecordingBackend backend;
        DeviceSession session(&backend);
        QStringList log;
        QSignalSpy busy(&session, &DeviceSession::busyChanged);
        session.request("a", [&] {
            log << "a";
            QVERIFY(session.busy());
        });
        QCOMPARE(log, QStringList{"a"});
        QVERIFY(!session.busy());
        QCOMPARE(busy.count(), 2);
    }

    // Requests made while one runs: none starts inside it, all run afterwards in arrival order,
    // each one whole before the next.
    void nestedRequestsWaitAndRunInOrder()
    {
        RecordingBackend backend;
        DeviceSession session(&backend);
        QStringList log;
        session.request("outer", [&] {
            log << "outer begins";
            session.request("second", [&] {
                log << "second begins";
                session.request("fourth", [&] { log << "fourth"; });
                log << "second ends";
            });
            session.request("third", [&] { log << "third"; });
            log << "outer ends";
        });
        QCOMPARE(log, (QStringList{"outer begins", "outer ends"}));
        QVERIFY(session.busy());
        QCOMPARE(session.waitingRequests(), 2);
        QTRY_VERIFY(!session.busy());
        QCOMPARE(log, (QStringList{"outer begins", "outer ends", "second begins", "second ends", "third", "fourth"}));
    }

    // The link inside a command (a page's own send, or one of the link's waits) holds every
    // request until it says it is idle.
    void linkBusyHoldsRequestsUntilIdle()
    {
        RecordingBackend backend;
        DeviceSession session(&backend);
        bool linkBusy = true;
        session.setLinkBusy([&] { return linkBusy; });
        QStringList log;
        session.request("a", [&] { log << "a"; });
        session.request("b", [&] { log << "b"; });
        QCoreApplication::processEvents();
        QVERIFY(log.isEmpty());
        QVERIFY(session.busy());
        linkBusy = false;
        session.linkIdle();
        QTRY_COMPARE(log, (QStringList{"a", "b"}));
        QVERIFY(!session.busy());
    }

    // A profile change: remembered, then every model sends the new profile in the mouse's
    // order (keys, rate, DPI, lighting, pointer; a gun mouse's key matrix reset last); the same
    // profile again sends nothing; a save sends only what is unsaved.
    void operationsSendInOrder()
    {
        RecordingBackend backend;
        DeviceSession session(&backend);
        session.setGunModes(true);
        QSignalSpy sending(&session, &DeviceSession::sending);
        session.changeProfile(2);
        QCOMPARE(session.activeProfile(), 2);
        QStringList kinds;
        for (const QString &call : std::as_const(backend.calls)) {
            const QString kind = call.section(QLatin1Char(' '), 0, 0);
            if (kind != QLatin1String("setData") && (kinds.isEmpty() || kinds.last() != kind))
                kinds << kind;
        }
        QCOMPARE(kinds.mid(0, 2), (QStringList{"setGlobalData", "setCurrentProfile"}));
        QCOMPARE(backend.calls.first(), QStringLiteral("setGlobalData mouse/profileNo 2"));
        const QStringList order{"mouseSetKeyMatrix", "mouseSetReportRate", "mouseSetDpi", "mouseSetRGBEffect",
                                "mouseSetCursorSpeed", "mouseSetDoubleClickSpeed", "mouseSetVerticalScrollLines",
                                "mouseSwitchKeyMatrix", "mouseResetKeyMatrix"};
        int last = -1;
        for (const QString &kind : order) {
            const int at = int(kinds.indexOf(kind));
            QVERIFY2(at > last, qPrintable(kind + QLatin1String(" out of order in ") + kinds.join(u',')));
            last = at;
        }
        QCOMPARE(kinds.last(), QStringLiteral("mouseResetKeyMatrix"));
        QCOMPARE(sending.count(), 2);

        backend.calls.clear();
        session.changeProfile(2);
        session.saveAll();
        QCOMPARE(backend.calls, QStringList());

        session.profile()->reportRate()->choose(0);
        backend.calls.clear();
        session.profile()->dpi()->setStageCount(2);
        QVERIFY(session.profile()->dpi()->needsSave());
        backend.calls.clear();
        session.saveAll();
        QVERIFY(!backend.callsOf("mouseSetDpi").isEmpty());
        QVERIFY(backend.callsOf("mouseSetKeyMatrix").isEmpty());
        QVERIFY(backend.callsOf("mouseSetRGB").isEmpty());
        QVERIFY(!session.profile()->dpi()->needsSave());
    }

    // The line is bounded: beyond maxWaiting a request is refused at once and never runs; the
    // ones taken all run, and the line takes requests again once it has room.
    void requestsBeyondTheBoundAreRefused()
    {
        RecordingBackend backend;
        DeviceSession session(&backend);
        bool linkBusy = true;
        session.setLinkBusy([&] { return linkBusy; });
        int ran = 0;
        for (int i = 0; i < DeviceSession::maxWaiting; ++i)
            QVERIFY(session.request("taken", [&] { ++ran; }));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused: .*refused.*64 requests waiting"));
        QVERIFY(!session.request("refused", [&] { ran += 1000; }));
        QCOMPARE(session.waitingRequests(), DeviceSession::maxWaiting);
        linkBusy = false;
        session.linkIdle();
        QTRY_VERIFY(!session.busy());
        QCOMPARE(ran, DeviceSession::maxWaiting);
        QVERIFY(session.request("again", [&] { ++ran; }));
        QCOMPARE(ran, DeviceSession::maxWaiting + 1);
    }

    // The dialog the tray asks for opens from the event loop, and not while the link is inside
    // a command or an operation is sending: after them.
    void dialogRequestWaitsForTheEventLoopAndTheLine()
    {
        RecordingBackend backend;
        DeviceSession session(&backend);
        QSignalSpy opened(&session, &DeviceSession::autoProfilesDialogRequested);
        session.openAutoProfiles();
        QCOMPARE(opened.count(), 0);
        QTRY_COMPARE(opened.count(), 1);

        bool linkBusy = true;
        session.setLinkBusy([&] { return linkBusy; });
        session.openAutoProfiles();
        QTest::qWait(50);
        QCOMPARE(opened.count(), 1);
        linkBusy = false;
        session.linkIdle();
        QTRY_COMPARE(opened.count(), 2);

        int seenInside = -1;
        session.request("sending", [&] {
            session.openAutoProfiles();
            QCoreApplication::processEvents();  // a wait of the link inside the transfer
            seenInside = int(opened.count());
        });
        QCOMPARE(seenInside, 2);
        QTRY_COMPARE(opened.count(), 3);
    }

    void familyFromTheChip_data()
    {
        QTest::addColumn<QString>("icType");
        QTest::addColumn<DeviceSession::Family>("family");
        QTest::newRow("560") << "560" << DeviceSession::Family::Family560;
        QTest::newRow("553") << "553" << DeviceSession::Family::Family553;
        QTest::newRow("other chip") << "55328" << DeviceSession::Family::Family553;
        QTest::newRow("empty") << "" << DeviceSession::Family::Family553;
    }
    void familyFromTheChip()
    {
        QFETCH(QString, icType);
        QFETCH(DeviceSession::Family, family);
        QCOMPARE(DeviceSession::familyOf(icType), family);
    }
};

QTEST_GUILESS_MAIN(TestDeviceSession)
#include "tst_device_session.moc"
