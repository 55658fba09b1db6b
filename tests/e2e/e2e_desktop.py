#!/usr/bin/env python3
"""End-to-end cases of the program on the desktop: the Debian package unpacked into a scratch
root and started with a scratch home, the autostart into the tray, no tray host at all, the
tray icon as a StatusNotifierItem on a private session bus, and a headless Wayland compositor.
All against the emulated mouse, through the harness of e2e.py.

Usage: e2e_desktop.py --build BUILD_DIR CASE
"""
import glob
import os
import re
import signal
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

def install_tree(s):
    """The install rules into a scratch root (as the Debian package lays them out); the
    program's path there."""
    root = os.path.join(s.tmp, "root")
    r = subprocess.run(["cmake", "--install", s.build, "--prefix", "/usr"], env={**os.environ, "DESTDIR": root},
                       capture_output=True, text=True, timeout=300)
    check(r.returncode == 0, f"cmake --install failed:\n{r.stdout}\n{r.stderr}")
    exe = os.path.join(root, "usr", "bin", "quillon")
    check(os.path.isfile(exe), "no program in the install tree")
    return root, exe


def scratch_home(s, env=None):
    home = os.path.join(s.tmp, "home")
    os.makedirs(home, exist_ok=True)
    env = env or s.program_env()
    for key in ("XDG_DATA_HOME", "XDG_CONFIG_HOME"):
        env.pop(key, None)
    env["HOME"] = home
    return home, env


def autostart_entry(home):
    return os.path.join(home, ".config", "autostart", "quillon.desktop")


def case_package(s):
    """The installed files: started from them with a scratch home, the program fills the
    per-user folder from its installed data, connects, and on this first start writes the
    user's autostart entry (there is no system-wide one); a later start leaves a removed entry
    removed."""
    s.start_display()
    root, exe = install_tree(s)
    usr = os.path.join(root, "usr")
    for rel in ["share/quillon/modules/setting/apConfig.bin", "share/quillon/modules/img/logo.ico",
                "lib/udev/rules.d/70-quillon.rules", "share/applications/quillon.desktop",
                "share/icons/hicolor/48x48/apps/quillon.png", "share/icons/hicolor/scalable/apps/quillon.svg",
                "share/metainfo/io.github.quillon.metainfo.xml", "share/man/man1/quillon.1"]:
        check(os.path.isfile(os.path.join(usr, rel)), f"{rel} missing from the install tree")
    check(not glob.glob(os.path.join(root, "**", "autostart"), recursive=True), "a system-wide autostart entry")
    check(not glob.glob(os.path.join(root, "**", "libhidapi*"), recursive=True), "the emulated mouse is installed")

    home, env = scratch_home(s)
    s.emulate({"family": "553"})
    s.launch(exe, env=env)
    e2e.connected(s)
    user = os.path.join(home, ".local", "share", "quillon", "modules")
    check(os.path.isfile(os.path.join(user, "setting", "apConfig.bin")), "no per-user data folder")
    check(os.path.isdir(os.path.join(user, "macro")), "per-user macro folder missing")
    check(not os.path.exists(os.path.join(usr, "bin", "modules")), "wrote beside the installed program")
    entry = autostart_entry(home)
    check(os.path.isfile(entry), "the first start wrote no autostart entry")
    with open(entry) as f:
        text = f.read()
    # Not on the PATH here: the entry names the program by its path.
    for line in [f"Exec={exe} --tray", f"TryExec={exe}", "Type=Application"]:
        check(line + "\n" in text, f"{line!r} not in the autostart entry:\n{text}")
    r = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True, timeout=30)
    check(r.returncode == 0 and not r.stdout.strip(), f"the autostart entry does not validate:\n{r.stdout}")

    s.program.terminate()
    check(s.program.wait(10) == 0, "SIGTERM did not end the program cleanly")
    os.remove(entry)
    s.launch(exe, env=env)
    e2e.connected(s)
    check(not os.path.exists(entry), "a later start wrote the removed autostart entry again")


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


def window_pixel(s, wid, dx, dy):
    """The colour at (dx, dy) of the window, as "r,g,b"."""
    shot = os.path.join(s.tmp, "shot.png")
    s.screenshot(shot)
    x, y, _, _ = s.geometry(wid)
    out = subprocess.run(["convert", shot, "-crop", f"1x1+{x + dx}+{y + dy}", "-format",
                          "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"],
                         capture_output=True, text=True, timeout=30).stdout
    return out.strip()


def case_no_tray_no_mouse(s):
    """No tray host and no mouse: the window opens with the "no mouse connected" page (not an
    empty window), a second start brings a minimised window back, and a mouse plugged in
    later fills it in."""
    s.start_display(tray=False)
    s.emulate({"family": "553", "plugged": "false"})
    s.launch(os.path.join(s.app, "quillon"), ["--tray"])
    check(wait_until(s.main_windows, 15), f"no window without tray and mouse\n{s.stderr()}")
    s.wait_log("quillon.shell: no-mouse page shown")
    check("Device Connect" not in s.stderr(), "connected without a mouse")
    (wid,) = s.main_windows()
    # The page's own background, not the empty translucent window (black without a compositor).
    check(wait_until(lambda: window_pixel(s, wid, 500, 200) == "26,26,26", 10),
          f"the no-mouse page is not painted: {window_pixel(s, wid, 500, 200)}")

    # Another window over it; a second start brings the program's window to the top.
    cover = subprocess.Popen(["xmessage", "-geometry", "1200x760+0+0", "cover"], env=s.x_env(),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.procs.append(cover)

    def on_top():
        order = [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+) ", s.x("xwininfo", "-root", "-children"), re.M)]
        covers = [int(i) for i in s.x("xdotool", "search", "--onlyvisible", "--class", "xmessage").split()]
        if not covers or wid not in order:
            return None
        # xwininfo lists the top-most first.
        return all(order.index(wid) < order.index(c) for c in covers if c in order)
    check(wait_until(lambda: on_top() is False, 10), "the cover did not go over the window")
    # Without the control socket: the second process's emulator would take it over and remove it.
    env = s.program_env()
    del env["QUILLON_EMU_CONTROL"]
    second = subprocess.run([os.path.join(s.app, "quillon")], cwd=s.elsewhere, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    check(second.returncode == 1, f"second start exited with {second.returncode}")
    check(wait_until(lambda: on_top() is True, 5), "a second start did not raise the window without a mouse")

    s.control("plug 0")
    s.wait_log("Device Connect", 15)
    s.wait_log("quillon.ui: root visible true", 10)
    s.wait_log("quillon.shell: no-mouse page hidden")
    check(s.main_windows(), "the window went away when the mouse answered")


def case_quiet_and_sigterm(s):
    """A normal start writes nothing to stderr (traces stay off without QT_LOGGING_RULES);
    SIGTERM and SIGINT end the program through its event loop: exit status 0, its sockets
    removed, the mouse's interfaces closed."""
    s.start_display()
    for sig in (signal.SIGTERM, signal.SIGINT):
        s.emulate({"family": "553"})
        env = s.program_env()
        del env["QT_LOGGING_RULES"]
        open(s.stderr_path, "wb").close()
        s.launch(os.path.join(s.app, "quillon"), env=env)
        check(wait_until(s.main_windows, 15), "no window")
        check(wait_until(lambda: any(c.get("op") == "open" and c.get("iface") == 1 for c in s.emu_calls()), 10),
              "the notification interface was never opened")
        time.sleep(1.0)
        sockets = glob.glob(os.path.join(s.xdg, "quillon-*"))
        check(len(sockets) == 2, f"expected the instance and copy-data sockets: {sockets}")
        s.program.send_signal(sig)
        try:
            code = s.program.wait(10)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"{sig.name} did not end the program")
        check(code == 0, f"{sig.name}: exit status {code}")
        check(not glob.glob(os.path.join(s.xdg, "quillon-*")), f"{sig.name}: sockets left behind")
        opened = sum(1 for c in s.emu_calls() if c.get("op") == "open" and c.get("ret") == 0)
        closed = sum(1 for c in s.emu_calls() if c.get("op") == "close")
        check(opened == closed, f"{sig.name}: {opened} opens, {closed} closes")
        check(s.stderr() == "", f"{sig.name}: stderr of a normal start:\n{s.stderr()}")


def menu_items(address, name, menu_path):
    """{label: (id, toggle state)} of the dbusmenu's items."""
    layout = dbus_send(address, f"--dest={name}", menu_path, "com.canonical.dbusmenu.GetLayout",
                       "int32:0", "int32:-1", "array:string:")
    items = {}
    for block in layout.split("struct {")[1:]:
        m = re.match(r'\s*int32 (\d+)', block)
        label = re.search(r'string "label"\s+variant\s+string "([^"]*)"', block)
        if m and label:
            state = re.search(r'string "toggle-state"\s+variant\s+int32 (-?\d+)', block)
            items[label.group(1)] = (int(m.group(1)), int(state.group(1)) if state else None)
    return items


def case_start_at_login(s):
    """The tray menu's "Start at login" (checkable, the language's text) writes and removes the
    user's autostart entry, and shows whether it is there."""
    s.start_display(tray=False)
    address = s.session_bus()
    items, ready = [], threading.Event()
    threading.Thread(target=run_watcher, args=(address, items, ready), daemon=True).start()
    check(ready.wait(10), "the watcher did not start")
    s.emulate({"plugged": "false"})
    home, env = scratch_home(s)
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    entry = autostart_entry(home)
    s.launch(os.path.join(s.app, "quillon"), env=env)
    check(wait_until(lambda: items, 15), f"no StatusNotifierItem registered\n{s.stderr()}")
    sender, service = items[0]
    name = service if service.startswith(":") or "." in service and "/" not in service else sender
    path = service if service.startswith("/") else "/StatusNotifierItem"
    menu = dbus_send(address, f"--dest={name}", path, "org.freedesktop.DBus.Properties.Get",
                     "string:org.kde.StatusNotifierItem", "string:Menu")
    menu_path = menu.split('object path "')[1].split('"')[0]

    def state():
        dbus_send(address, f"--dest={name}", menu_path, "com.canonical.dbusmenu.AboutToShow", "int32:0")
        return menu_items(address, name, menu_path).get("Start at login")

    # Started from the build folder, not installed: no entry written on its own.
    check(wait_until(lambda: state() is not None, 5), f"no 'Start at login' entry: {menu_items(address, name, menu_path)}")
    item, toggle = state()
    check(toggle == 0 and not os.path.exists(entry), f"unchecked without an entry: toggle {toggle}")
    for want in (True, False, True):
        dbus_send(address, f"--dest={name}", menu_path, "com.canonical.dbusmenu.Event",
                  f"int32:{item}", "string:clicked", "variant:int32:0", "uint32:0")
        check(wait_until(lambda: os.path.exists(entry) == want, 5), f"entry present is not {want}")
        check(wait_until(lambda: state()[1] == int(want), 5), f"the item's check is not {want}")
    with open(entry) as f:
        text = f.read()
    check(f"Exec={s.app}/quillon --tray\n" in text, f"entry:\n{text}")

    # In Chinese the entry says so in Chinese.
    s.program.terminate()
    check(s.program.wait(10) == 0, "SIGTERM did not end the program cleanly")
    e2e.set_ini_keys(s.config, "common", {"language": "ChineseSimplified"})
    items.clear()
    s.launch(os.path.join(s.app, "quillon"), env=env)
    check(wait_until(lambda: items, 15), f"no StatusNotifierItem registered again\n{s.stderr()}")
    sender, service = items[0]
    name = service if service.startswith(":") or "." in service and "/" not in service else sender

    def chinese():
        dbus_send(address, f"--dest={name}", menu_path, "com.canonical.dbusmenu.AboutToShow", "int32:0")
        return menu_items(address, name, menu_path).get("登录时启动")
    check(wait_until(lambda: chinese() is not None, 5), f"no Chinese text: {list(menu_items(address, name, menu_path))}")
    check(chinese()[1] == 1, "the entry is written but the item is unchecked")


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
