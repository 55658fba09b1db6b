#pragma once

#include "FocusSource.h"

// The focus as the desktop's own shell reports it to the program's D-Bus interface
// (ReportFocus): on Plasma a KWin script the program loads through KWin's scripting interface
// at start, on GNOME a Shell extension the user enables once. Reports arrive only from there.
class FocusSourceReported : public FocusSource
{
    Q_OBJECT
public:
    enum class Desktop { KWin, Gnome };
    static constexpr const char *kwinPluginName = "quillon-focus";
    static constexpr const char *gnomeExtension = "quillon-focus@quillon.github.io";

    FocusSourceReported(Desktop desktop, const QString &kwinScript);
    ~FocusSourceReported() override;

    // KWin: loads and runs the script (false when KWin does not take it). GNOME: true, with
    // reason() telling how to enable the extension while it is not enabled.
    bool start() override;
    QString name() const override;

    // A report from the shell: the application's id (desktop file) and its window class.
    void report(const QString &appId, const QString &windowClass);

private:
    bool startKWin();
    void checkGnome();

    Desktop desktop;
    QString script;
    bool loaded = false;
};
