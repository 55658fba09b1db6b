// Which focus source the session gets, from its environment; and the names a focused
// application offers to the rules.
#include "FocusSource.h"

#include <QTest>

using Kind = FocusSession::Kind;

class TstFocusSession : public QObject
{
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("kind");
        const auto row = [](const char *name, QStringList env, Kind kind) {
            QTest::newRow(name) << env << int(kind);
        };
        row("X11 session", {"XDG_SESSION_TYPE=x11", "DISPLAY=:0", "XDG_CURRENT_DESKTOP=XFCE"}, Kind::X11);
        // On X11 every desktop publishes the active window; Plasma and GNOME too.
        row("Plasma on X11", {"XDG_SESSION_TYPE=x11", "DISPLAY=:0", "XDG_CURRENT_DESKTOP=KDE"}, Kind::X11);
        row("GNOME on X11", {"XDG_SESSION_TYPE=x11", "DISPLAY=:0", "XDG_CURRENT_DESKTOP=ubuntu:GNOME"}, Kind::X11);
        row("a display only", {"DISPLAY=:1"}, Kind::X11);
        // On Wayland XWayland's DISPLAY sees its own windows only: never the X11 source.
        row("Plasma on Wayland", {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0",
                                  "XDG_CURRENT_DESKTOP=KDE"}, Kind::KWin);
        row("GNOME on Wayland", {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0",
                                 "XDG_CURRENT_DESKTOP=ubuntu:GNOME"}, Kind::Gnome);
        row("Sway", {"WAYLAND_DISPLAY=wayland-1", "SWAYSOCK=/run/user/1000/sway-ipc.sock", "DISPLAY=:0"}, Kind::Wlroots);
        row("another compositor", {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"}, Kind::Wlroots);
        row("Wayland socket in an X11 session", {"XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}, Kind::X11);
        row("nothing", {"XDG_SESSION_TYPE=tty"}, Kind::None);
    }
    void choice()
    {
        QFETCH(QStringList, environment);
        QFETCH(int, kind);
        QProcessEnvironment env;
        for (const QString &pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        const FocusSession::Choice choice = FocusSession::choose(env);
        QCOMPARE(int(choice.kind), kind);
        QCOMPARE(choice.reason.isEmpty(), choice.kind != Kind::None);
    }

    // Without a session there is no source and the reason says why.
    void unavailableWithReason()
    {
        QString reason;
        QVERIFY(!FocusSession::create(QProcessEnvironment(), &reason));
        QVERIFY(reason.contains(QLatin1String("no graphical session")));
        QProcessEnvironment x11;
        x11.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9999"));
        qputenv("DISPLAY", ":9999");  // the X11 source connects where DISPLAY points
        QVERIFY(!FocusSession::create(x11, &reason));
        QVERIFY2(reason.contains(QLatin1String("cannot be reached")), qPrintable(reason));
    }

    void names()
    {
        FocusedApplication app{QStringLiteral("Firefox"), QStringLiteral("Navigator"), QStringLiteral("/usr/lib/firefox/firefox"), 42};
        QCOMPARE(app.names(), (QStringList{QStringLiteral("Firefox"), QStringLiteral("Navigator"), QStringLiteral("/usr/lib/firefox/firefox")}));
        QVERIFY(!app.isEmpty());
        QVERIFY(FocusedApplication{}.isEmpty());
        QVERIFY(FocusedApplication{}.names().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstFocusSession)
#include "tst_focus_session.moc"
