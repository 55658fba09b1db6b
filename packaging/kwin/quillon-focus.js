// Quillon's automatic profiles on Plasma: KWin runs this script (Quillon loads it through
// KWin's scripting interface at start) and it tells Quillon which window is active, by its
// desktop file name and its window class, over Quillon's D-Bus interface.
function quillonReport(window) {
    if (!window)
        return;
    callDBus("io.github.quillon", "/io/github/quillon", "io.github.quillon.Mouse1", "ReportFocus",
             String(window.desktopFileName || ""), String(window.resourceClass || ""));
}

// Plasma 6 names it a window, Plasma 5 a client.
if (workspace.windowActivated !== undefined) {
    workspace.windowActivated.connect(quillonReport);
    quillonReport(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(quillonReport);
    quillonReport(workspace.activeClient);
}
