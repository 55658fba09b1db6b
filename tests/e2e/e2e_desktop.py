#!/usr/bin/env python3
"""End-to-end cases of the program on the desktop: the Debian package unpacked into a scratch
root and started with a scratch home, the autostart into the tray, no tray host at all, the
tray icon as a StatusNotifierItem on a private session bus, and a headless Wayland compositor.
All against the emulated mouse, through the harness of e2e.py.

Usage: e2e_desktop.py --build BUILD_DIR CASE
"""
import glob
import os
import subprocess
import sys
import threading
import time

import e2e
from e2e import CaseFailed, check, wait_until


class Desktop(e2e.Session):
    def start_display(self, tray=True):
        if tray:
            return super().start_display()
        # Xvfb alone: no tray host.
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x800x24"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r, "rb") as f:
            number = f.readline().strip()
        check(number, "Xvfb did not report a display")
        self.display = ":" + number.decode()

    def launch(self, exe, args=(), env=None):
        self._stderr = open(self.stderr_path, "ab")
        self.program = subprocess.Popen([exe, *args], cwd=self.elsewhere, env=env or self.program_env(),
                                        stdout=subprocess.DEVNULL, stderr=self._stderr)
        self.procs.append(self.program)
        return self.program

    def session_bus(self):
        """A private session bus; its address."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(bus)
        address = bus.stdout.readline().strip()
        check(address, "dbus-daemon gave no address")
        return address


# ---- the cases ----

def case_package(s):
    """The .deb: lintian finds no error; unpacked into a scratch root and started with a scratch
    home it fills the per-user folder from its installed data and connects."""
    s.start_display()
    out = os.path.join(s.tmp, "pkg")
    r = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(s.build, "CPackConfig.cmake"), "-B", out],
                       capture_output=True, text=True, timeout=300)
    check(r.returncode == 0, f"cpack failed:\n{r.stdout}\n{r.stderr}")
    (deb,) = glob.glob(os.path.join(out, "quillon_*.deb"))
    lint = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True, timeout=300)
    check(lint.returncode == 0, f"lintian reports errors:\n{lint.stdout}{lint.stderr}")
    root = os.path.join(s.tmp, "root")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=60)
    prefix = glob.glob(os.path.join(root, "**", "bin", "quillon"), recursive=True)
    check(len(prefix) == 1, f"program in the package: {prefix}")
    exe = prefix[0]
    usr = os.path.dirname(os.path.dirname(exe))
    for rel in ["share/quillon/modules/setting/apConfig.bin", "share/quillon/modules/img/logo.ico",
                "lib/udev/rules.d/70-quillon.rules", "share/applications/quillon.desktop",
                "share/icons/hicolor/48x48/apps/quillon.png", "share/icons/hicolor/scalable/apps/quillon.svg",
                "share/metainfo/io.github.quillon.metainfo.xml"]:
        check(os.path.isfile(os.path.join(usr, rel)), f"{rel} missing from the package")
    check(glob.glob(os.path.join(root, "**", "xdg", "autostart", "quillon.desktop"), recursive=True),
          "no autostart entry")
    check(not glob.glob(os.path.join(root, "**", "libhidapi*"), recursive=True), "the emulated mouse is packaged")

    home = os.path.join(s.tmp, "home")
    os.makedirs(home)
    env = s.program_env()
    env.pop("XDG_DATA_HOME", None)
    env["HOME"] = home
    s.emulate({"family": "553"})
    s.launch(exe, env=env)
    e2e.connected(s)
    user = os.path.join(home, ".local", "share", "quillon", "modules")
    check(os.path.isfile(os.path.join(user, "setting", "apConfig.bin")), "no per-user data folder")
    check(os.path.isdir(os.path.join(user, "macro")), "per-user macro folder missing")
    check(not os.path.exists(os.path.join(usr, "bin", "modules")), "wrote beside the installed program")


def case_autostart_tray(s):
    """Started as the autostart entry does: tray only, also once the mouse answered; a second
    start shows the window."""
    s.start_display()
    s.emulate({"family": "553"})
    s.launch(os.path.join(s.app, "quillon"), ["--tray"])
    s.wait_log("Device Connect", 15)
    time.sleep(2.0)
    check(not s.main_windows(), "the window shows at an autostart")
    second = s.start_second()
    check(second.returncode == 1, f"second start exited with {second.returncode}")
    check(wait_until(s.main_windows, 5), "a second start did not show the window")


def case_no_tray_host(s):
    """No tray host: said once, the window shows even with --tray, and closing it quits."""
    s.start_display(tray=False)
    s.emulate({"family": "553"})
    s.launch(os.path.join(s.app, "quillon"), ["--tray"])
    e2e.connected(s)
    check(s.stderr().count("No system tray") == 1, "the missing tray is not said exactly once")
    (wid,) = s.main_windows()
    s.click_in_window(wid, *e2e.close_button_point())
    try:
        code = s.program.wait(10)
    except subprocess.TimeoutExpired:
        raise CaseFailed("closing the window without a tray did not end the program")
    check(code == 0, f"exit status {code}")


WATCHER_XML = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""


def run_watcher(address, items, ready):
    """A minimal StatusNotifierWatcher with a host, on the bus at address (its own thread)."""
    from gi.repository import Gio, GLib
    ctx = GLib.MainContext.new()
    ctx.push_thread_default()
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]

    def call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            items.append((sender, service))
        invocation.return_value(None)

    def get(conn, sender, path, iface, prop):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", [i[1] for i in items]),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[prop]

    bus.register_object("/StatusNotifierWatcher", info, call, get, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", ("org.kde.StatusNotifierWatcher", 4)), None, 0, -1, None)
    ready.set()
    loop = GLib.MainLoop.new(ctx, False)
    loop.run()


def dbus_send(address, *args):
    r = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply", *args],
                       capture_output=True, text=True, timeout=20)
    return r.stdout + r.stderr


def case_status_notifier(s):
    """With a StatusNotifierWatcher on the session bus the tray icon registers there, and its
    menu holds the quit entry."""
    s.start_display(tray=False)
    address = s.session_bus()
    items, ready = [], threading.Event()
    threading.Thread(target=run_watcher, args=(address, items, ready), daemon=True).start()
    check(ready.wait(10), "the watcher did not start")
    s.emulate({"plugged": "false"})
    env = s.program_env()
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    s.launch(os.path.join(s.app, "quillon"), env=env)
    check(wait_until(lambda: items, 15), f"no StatusNotifierItem registered\n{s.stderr()}")
    sender, service = items[0]
    name = service if service.startswith(":") or "." in service and "/" not in service else sender
    path = service if service.startswith("/") else "/StatusNotifierItem"
    menu = dbus_send(address, f"--dest={name}", path, "org.freedesktop.DBus.Properties.Get",
                     "string:org.kde.StatusNotifierItem", "string:Menu")
    check("object path" in menu, f"the item has no menu: {menu}")
    menu_path = menu.split('object path "')[1].split('"')[0]
    layout = dbus_send(address, f"--dest={name}", menu_path, "com.canonical.dbusmenu.GetLayout",
                       "int32:0", "int32:-1", "array:string:")
    # dbusmenu writes the mnemonic with "_" for "&".
    check("Quit (_Q)" in layout or "Quit (&Q)" in layout, f"no quit entry in the menu:\n{layout}")
    check("No system tray" not in s.stderr(), "the tray was reported missing")


def case_wayland(s):
    """Under a headless Wayland compositor: the window shows, input capture is off, no error."""
    runtime = s.xdg
    socket = "quillon-wayland-0"
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", f"--socket={socket}",
                               "--width=1280", "--height=800", "--idle-time=0"],
                              env={**os.environ, "XDG_RUNTIME_DIR": runtime},
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.procs.append(weston)
    check(wait_until(lambda: os.path.exists(os.path.join(runtime, socket)), 15), "weston did not start")
    s.emulate({"family": "553"})
    env = s.program_env()
    env.pop("DISPLAY", None)
    env.update({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": socket, "XDG_SESSION_TYPE": "wayland"})
    # The headless compositor has no seat, and Qt 6.4's Wayland input context dereferences the
    # missing input device as soon as a text field is made; a real session always has a seat.
    env["QT_IM_MODULE"] = "none"
    s.launch(os.path.join(s.app, "quillon"), env=env)
    s.wait_log("Device Connect", 20)
    s.wait_log("quillon.ui: root visible true", 10)
    time.sleep(1.0)
    check(s.program.poll() is None, "the program ended")
    err = s.stderr()
    for bad in ["qt.qpa.plugin", "Could not load", "Failed to create", "QML", "error", "Error"]:
        check(bad not in err, f"{bad!r} on stderr:\n{err}")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, Desktop, start_display=False))
