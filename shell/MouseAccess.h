#pragma once
#include <QObject>
#include <QStringList>

// Whether the mouse can be reached, and if not, why: the tray says so, and the window can show
// the same text (its "no mouse" state) through the properties below. Set by Widget::checkDevice().
class MouseAccess : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
public:
    enum class State { Unchecked, Connected, NoMouse, NoPermission };
    Q_ENUM(State)

    using QObject::QObject;

    State state() const { return current; }
    bool permissionDenied() const { return current == State::NoPermission; }
    // The text for the user while the mouse may not be opened (current language), else "".
    QString problem() const { return text; }
    // The hidraw nodes with the table's ids that refused to open.
    QStringList deniedNodes() const { return nodes; }

    // Returns true when the state changed (the tray then says so once).
    bool set(State state, const QStringList &deniedNodes = {}, const QString &language = {});

    // The udev rule's install line of the README: what makes the nodes the seat user's.
    static const char *const udevInstallLine;
    // The text of the permission problem in a language, from its language file (group "access");
    // English when the file has none.
    static QString permissionText(const QString &language);
    // The language the program shows ("common/language" of the global configuration).
    static QString currentLanguage();

signals:
    void changed();

private:
    State current = State::Unchecked;
    QStringList nodes;
    QString text;
};
