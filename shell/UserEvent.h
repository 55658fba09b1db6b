#pragma once
#include <QEvent>

// A request posted to the main window; code 2177 (0x881) asks it to start the QML page.
class UserEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = QEvent::User;  // 1000
    static constexpr int runUICode = 2177;

    explicit UserEvent(int code) : QEvent(eventType), code(code) {}
    int code;
};
