// Quillon's automatic profiles on GNOME: tells Quillon which application has the focus (its
// desktop file id and window class) over Quillon's D-Bus interface, whenever it changes.
const { Gio, GLib, Shell } = imports.gi;

class QuillonFocus {
    enable() {
        this._tracker = Shell.WindowTracker.get_default();
        this._signal = global.display.connect('notify::focus-window', () => this._report());
        this._report();
    }

    disable() {
        if (this._signal)
            global.display.disconnect(this._signal);
        this._signal = 0;
        this._tracker = null;
    }

    _report() {
        const window = global.display.focus_window;
        if (!window)
            return;
        const app = this._tracker.get_window_app(window);
        // A window no desktop file claims gets an app of its own named "window:N", which names no
        // application: then the window class is all there is to go by.
        const appId = (window.get_sandboxed_app_id && window.get_sandboxed_app_id())
            || (app && !app.is_window_backed() ? app.get_id() : '');
        const windowClass = window.get_wm_class() || '';
        // Quillon may not run: no reply is awaited and the bus never starts it.
        Gio.DBus.session.call('io.github.quillon', '/io/github/quillon', 'io.github.quillon.Mouse1',
            'ReportFocus', new GLib.Variant('(ss)', [appId || '', windowClass]), null,
            Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
    }
}

function init() {
    return new QuillonFocus();
}
