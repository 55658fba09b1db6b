#pragma once

#include <QMetaType>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// The application that has the keyboard focus, as a desktop names it.
struct FocusedApplication
{
    QString appId;       // desktop file id, Wayland app id or the X11 WM_CLASS class
    QString instance;    // the X11 WM_CLASS instance, when there is one
    QString executable;  // absolute path of the process's executable, when known
    qint64 pid = 0;

    bool isEmpty() const { return appId.isEmpty() && instance.isEmpty() && executable.isEmpty(); }
    // Every name a rule may give for it.
    QStringList names() const;
    bool operator==(const FocusedApplication &) const = default;
};
Q_DECLARE_METATYPE(FocusedApplication)

// Tells which application has the focus, from the moment start() succeeds, by events only.
class FocusSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // False (with reason() saying why) when the desktop does not answer as expected.
    virtual bool start() = 0;
    virtual QString name() const = 0;
    QString reason() const { return why; }

signals:
    // The focused application changed; empty when no window has the focus.
    void focusChanged(const FocusedApplication &application);

protected:
    QString why;
};

// Which way of learning the focus fits the session, from its environment.
namespace FocusSession {

enum class Kind { X11, Wlroots, KWin, Gnome, None };

struct Choice
{
    Kind kind = Kind::None;
    QString reason;  // for None: why the feature is unavailable
};

Choice choose(const QProcessEnvironment &environment);
QString kindName(Kind kind);

// The source for the session, started; nullptr when there is none, *reason then says why.
std::unique_ptr<FocusSource> create(const QProcessEnvironment &environment, QString *reason);

} // namespace FocusSession
