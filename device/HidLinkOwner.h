#pragma once
#include <QString>

// What the device link needs from the program around it. Every call arrives on the GUI thread:
// the notification loop hands its actions over before they reach the owner.
class HidLinkOwner {
public:
    virtual ~HidLinkOwner() = default;
    virtual void setCurrentDPI(int stage) = 0;                              // to the QML root
    virtual void showBalloon(const QString &title, const QString &text) = 0; // Information, 10000 ms
    // The notice of a switch to stage, in the program's language.
    virtual QString dpiSwitchText(int stage) const { Q_UNUSED(stage); return QStringLiteral("DPI Switch to"); }
    virtual void disableView() = 0;                                         // the mouse went away
    // The command interface failed to open: its path is cleared, so every later command fails
    // until detection fills it again.
    virtual void commandInterfaceLost() {}
};
