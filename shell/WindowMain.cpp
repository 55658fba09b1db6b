// The program itself, loaded by the launcher (main.cpp) for every start that is not a command.
#include "WindowMain.h"

#include "AutoProfiles.h"
#include "DBusService.h"
#include "DataFolder.h"
#include "DesktopSession.h"
#include "Autostart.h"
#include "Diagnose.h"
#include "InputHook.h"
#include "QuitSignals.h"
#include "SingleApplication.h"
#include "Widget.h"
#include "myQQuickView.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

namespace {
// Captured input goes to the QML pages; the forwarders queue it, so the capture returns at once.
void keyboardCaptured(int usage, bool pressed, void *context)
{
    if (auto *window = static_cast<Widget *>(context); window && window->view())
        window->view()->forwardKeyboard(usage, pressed);
}

void mouseCaptured(int code, bool pressed, int x, int y, void *context)
{
    if (auto *window = static_cast<Widget *>(context); window && window->view())
        window->view()->forwardMouse(uint(code), pressed, uint(x), uint(y));
}

// Another process asks for a warning box; it returns, and the sender gets its answer, once the
// user has closed the box.
void copyDataReceived(const CopyDataRecord &record, void *context)
{
    auto *window = static_cast<Widget *>(context);
    if (!window)
        return;
    const std::optional<QString> text = InputHook::copyDataText(record);
    if (!text)
        return;
    window->showCopyDataBox(*text);
}
} // namespace

int quillon_window_main(int argc, char *argv[])
{
    // Quiet on a normal start: the device and link lines of the default category are debug
    // output, shown only when QT_LOGGING_RULES (which takes precedence) asks for them.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    // Options that act before the window exists (--diagnose needs no display).
    QCommandLineParser parser;
    Diagnose::addOptions(parser);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);  // other arguments are the application's and Qt's
    if (const std::optional<int> status = Diagnose::handle(parser, argc, argv))
        return *status;

    // The page is flat images and text: the software renderer shows the first frame sooner and
    // needs far less memory than OpenGL. QT_QUICK_BACKEND still chooses otherwise.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    SingleApplication app(argc, argv);
    if (app.isRunning()) {
        app.sendMessage(QString(), 5000);
        return 1;
    }
    // Unreachable for a later start, this one could not tell whether another copy runs either:
    // two copies would drive the mouse at once.
    if (!app.isListening()) {
        std::fprintf(stderr, "quillon: not started: %s, so a second copy could not be told apart "
                             "from the first\n", qPrintable(app.endpointProblem()));
        return 1;
    }

    // A tray program: closing the window (also through the window manager) keeps it running.
    app.setQuitOnLastWindowClosed(false);

    // Every data path is relative to the program's folder, or, installed, to the user's copy.
    bool firstRun = false;
    DataFolder::enter(&firstRun);
    // An installed program's first start for this user: start at login from now on, into the
    // tray; the tray menu's "Start at login" takes it back.
    if (firstRun && !QFileInfo::exists(Autostart::entryPath())) {
        QString error;
        if (!Autostart::setEnabled(true, Autostart::programForEntry(QCoreApplication::applicationFilePath()), &error))
            qWarning().noquote() << "quillon: no autostart entry:" << error;
    }

    auto *window = new Widget;
    QObject::connect(&app, &SingleApplication::messageReceived, window, &Widget::receiveMessage);
    QuitSignals::install(window, [window] { window->exitSYS(); });
    // Scripts reach the running program on the session bus; it runs on without one.
    auto *service = new DBusService(window);
    service->registerOnSessionBus();
    // The profile follows the application in focus where the session tells which one it is.
    (new AutoProfiles(window, service))->startSource();

    // Without an X11 display there is no capture; the program runs on without it.
    InputHook inputHook(false, {createInputCapture, createCopyDataChannel});
    inputHook.setKeyboardCallback(keyboardCaptured, window);
    inputHook.setMouseCallback(mouseCaptured, window);
    inputHook.setCopyDataCallback(copyDataReceived, &app, window);
    // A box opened inside a transfer would stall it for as long as it stays open: a message that
    // comes meanwhile is shown once the link is idle.
    inputHook.setCopyDataGate([window] { return !window->hid.busy(); });
    QObject::connect(&window->hid, &Hid_Thread::linkIdle, window, [&inputHook] { inputHook.resumeCopyData(); });

    // The window appears when a mouse answers: shown before the first check, it would flash up
    // for a moment whenever there is no mouse.
    if (DesktopSession::showWindowAtStart(app.arguments()))
        window->hiddenForNoMouse = true;
    window->checkDevice();

    const int code = app.exec();
    inputHook.removeHooks();
    delete window;
    return code;
}
