#!/usr/bin/env python3
"""The running program's D-Bus interface and the command-line verbs, end to end: the real
program on Xvfb against the emulated mouse, a private session bus, and real clients on it
(gdbus, and the program's own verbs). What the window does is driven through the accessibility
interface; what the mouse got is read from the emulator; the files from the disk.

Usage: e2e_dbus.py --build BUILD_DIR CASE
"""
import os
import re
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

from gi.repository import Gio, GLib

import e2e
import e2e_page
from e2e import CaseFailed, check, wait_until
from e2e_page import PageSession, start_connected, no_qml_errors

NAME = "io.github.quillon"
PATH = "/io/github/quillon"
IFACE = "io.github.quillon.Mouse1"
ERROR = IFACE + ".Error."
INVALID = "org.freedesktop.DBus.Error.InvalidArgs"
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def gvariant(a):
    # Typed, so a negative number is not taken for an option of gdbus.
    return f"int32 {a}" if isinstance(a, int) else str(a)


class DBusSession(PageSession):
    def bus_env(self):
        return dict(self.x_env(), DBUS_SESSION_BUS_ADDRESS=self.bus_address)

    def gdbus(self, method, *args, timeout=60):
        """Calls a method of the interface with gdbus: (ok, text of the reply or the error)."""
        r = subprocess.run(["gdbus", "call", "--session", "--dest", NAME, "--object-path", PATH,
                            "--timeout", str(timeout), "--method", f"{IFACE}.{method}", *map(gvariant, args)],
                           env=self.bus_env(), capture_output=True, text=True, timeout=timeout + 10)
        return r.returncode == 0, (r.stdout if r.returncode == 0 else r.stderr).strip()

    def gdbus_async(self, method, *args):
        return subprocess.Popen(["gdbus", "call", "--session", "--dest", NAME, "--object-path", PATH,
                                 "--timeout", "60", "--method", f"{IFACE}.{method}", *map(gvariant, args)],
                                env=self.bus_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)

    def props(self):
        r = subprocess.run(["gdbus", "call", "--session", "--dest", NAME, "--object-path", PATH,
                            "--method", "org.freedesktop.DBus.Properties.GetAll", IFACE],
                           env=self.bus_env(), capture_output=True, text=True, timeout=30)
        check(r.returncode == 0, f"GetAll failed: {r.stderr}")
        return GLib.Variant.parse(None, r.stdout.strip(), None, None).unpack()[0]

    def prop(self, name):
        return self.props()[name]

    def introspect(self):
        r = subprocess.run(["gdbus", "introspect", "--session", "--dest", NAME, "--object-path", PATH,
                            "--xml"], env=self.bus_env(), capture_output=True, text=True, timeout=30)
        check(r.returncode == 0, f"introspect failed: {r.stderr}")
        return r.stdout

    def on_bus(self):
        r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                            "--object-path", "/org/freedesktop/DBus", "--method",
                            "org.freedesktop.DBus.NameHasOwner", NAME],
                           env=self.bus_env(), capture_output=True, text=True, timeout=30)
        return "true" in r.stdout

    def verb(self, *args, env=None, timeout=60):
        """The program's own client: (exit status, stdout, stderr)."""
        r = subprocess.run([os.path.join(self.app, "quillon"), *args], cwd=self.elsewhere,
                           env=env or self.bus_env(), capture_output=True, text=True, timeout=timeout)
        return r.returncode, r.stdout, r.stderr

    def watch(self):
        """A watcher of the object's signals: gdbus monitor, its output collected in a file."""
        path = os.path.join(self.tmp, f"monitor{len(self.procs)}.txt")
        out = open(path, "w")
        p = subprocess.Popen(["gdbus", "monitor", "--session", "--dest", NAME, "--object-path", PATH],
                             env=self.bus_env(), stdout=out, stderr=subprocess.STDOUT, text=True)
        self.procs.append(p)
        time.sleep(0.5)  # subscribed before anything is changed
        return path

    @staticmethod
    def changes(path):
        """The PropertiesChanged maps the watcher has seen, in order."""
        seen = []
        with open(path) as f:
            for line in f:
                m = re.search(r"PropertiesChanged \((.*)\)\s*$", line)
                if m:
                    value = GLib.Variant.parse(None, "(" + m.group(1) + ")", None, None).unpack()
                    if value[0] == IFACE:
                        seen.append(value[1])
        return seen

    def blocks_since(self, n):
        return self.command_blocks()[n:]


def start(s, family="553", names="Standard0, Game1, Work2", **emu):
    e2e.set_ini_keys(os.path.join(s.profile_dir, "name.bin"), "profile", {"profileName": names})
    start_connected(s, family, **emu)
    check(wait_until(s.on_bus, 10), f"{NAME} is not on the session bus")
    check(wait_until(lambda: s.prop("ReportRate") != 0, 10), "the page was not read")


def error_of(text):
    m = re.search(r"GDBus\.Error:([\w.]+):", text)
    return m.group(1) if m else text


# ---- the cases ----

CASES = {}


def case(fn):
    CASES[fn.__name__[5:]] = fn
    return fn


def codes(blocks):
    return [b[1] for b in blocks]


@case
def case_interface(s):
    """The interface the program offers is the one in the repository, and its properties say
    what the files, the mouse and the window say."""
    start(s)
    ours = ET.parse(os.path.join(SOURCE, "dbus", f"{IFACE}.xml")).getroot().find("interface")
    offered = [i for i in ET.fromstring(s.introspect()).findall("interface")
               if i.get("name") == IFACE]
    check(len(offered) == 1, "the interface is not introspectable")

    def members(iface):
        props = {p.get("name"): (p.get("type"), p.get("access")) for p in iface.findall("property")}
        methods = {m.get("name"): [(a.get("type"), a.get("direction", "in")) for a in m.findall("arg")]
                   for m in iface.findall("method")}
        signals = {m.get("name") for m in iface.findall("signal")}
        return props, methods, signals
    check(members(offered[0]) == members(ours),
          f"introspection {members(offered[0])} differs from the XML {members(ours)}")

    p = s.props()
    state = s.state()
    rate_index = int(s.profile_value("mouse/reportRate") or 3)
    expected = {
        "Connected": True, "Family": "553", "ActiveProfile": 0,
        "ProfileNames": ["Standard", "Game", "Work", "", "", ""],
        "DpiStage": state["currentDpiStage"],
        "ReportRate": [125, 250, 500, 1000][rate_index],
    }
    for key, value in expected.items():
        check(p[key] == value, f"{key} is {p[key]!r}, expected {value!r}")
    count = int(s.profile_value("mouse/currentDpiCount"))
    check(len(p["DpiStages"]) == count and all(d > 0 for d in p["DpiStages"]),
          f"DpiStages {p['DpiStages']} for {count} active stages")
    # The lighting list shows the effect by the name the property gives.
    check(p["LightingEffect"] and s.find("Light", "combo box").description == p["LightingEffect"],
          f"LightingEffect {p['LightingEffect']!r}; the list shows "
          f"{s.find('Light', 'combo box').description!r}")

    # What the bus layer answers for calls outside the interface, word for word as clients
    # have had it: a wrong signature, an unknown member or property, a read-only or foreign one.
    conn = Flood(s).conn
    props = "org.freedesktop.DBus.Properties"
    qt = "org.freedesktop.DBus.Error."
    for interface, method, signature, args, name, text in [
        (IFACE, "SetReportRate", "(s)", ("fast",), qt + "UnknownMethod",
         f"No such method 'SetReportRate' in interface '{IFACE}' at object path '{PATH}' (signature 's')"),
        (None, "NoSuchMethod", "(i)", (1,), qt + "UnknownMethod",
         f"No such method 'NoSuchMethod' in any interface at object path '{PATH}' (signature 'i')"),
        ("org.example.Other", "ShowWindow", "()", (), qt + "UnknownInterface",
         f"No such interface 'org.example.Other' at object path '{PATH}'"),
        (props, "Get", "(ss)", (IFACE, "Nope"), qt + "UnknownProperty",
         f"Property {IFACE}.Nope was not found in object {PATH}"),
        (props, "Get", "(ss)", ("", "ReportRate"), qt + "UnknownInterface",
         f"Interface  was not found in object {PATH}"),
        (props, "Get", "(ss)", ("org.example.Other", "ReportRate"), qt + "UnknownInterface",
         f"Interface org.example.Other was not found in object {PATH}"),
        (props, "GetAll", "(s)", ("org.example.Other",), qt + "UnknownInterface",
         f"Interface org.example.Other was not found in object {PATH}"),
        (props, "Set", "(ssv)", (IFACE, "ReportRate", GLib.Variant("i", 500)), qt + "PropertyReadOnly",
         f"Property {IFACE}.ReportRate is read-only"),
        (props, "Set", "(ssv)", ("", "Nope", GLib.Variant("i", 1)), qt + "UnknownProperty",
         f"Property Nope was not found in object {PATH}"),
    ]:
        error, message = raw_call(conn, interface, method, signature, args)
        check((error, message) == (name, text),
              f"{interface}.{method}{args}: {error} {message!r}, expected {name} {text!r}")
    # A caller that names no interface reaches the methods and the properties too.
    check(raw_call(conn, None, "Get", "(ss)", (IFACE, "Family")) == (None, ("553",)), "Get without an interface")
    check(raw_call(conn, None, "AutoProfileDefault", "()", ()) == (None, (-1,)), "a method without an interface")


def settle(s, quiet=1.0):
    """Waits until the page has let go of its busy lock and the mouse has had no command block
    for quiet seconds (a loaded machine can pause longer than that inside one change)."""
    count, since = -1, time.monotonic()
    while time.monotonic() - since < quiet:
        n = len(s.command_blocks())
        log = s.stderr()
        if n != count or log.count("quillon.ui: busy: on") != log.count("quillon.ui: busy: off"):
            count, since = n, time.monotonic()
        time.sleep(0.1)


def same_change(s, by_window, by_bus, what):
    """The command codes a change sends are the same whether the window's control or the bus
    asked for it (values may differ)."""
    n = len(s.command_blocks())
    by_window()
    settle(s)
    window_codes = codes(s.blocks_since(n))
    n = len(s.command_blocks())
    ok, out = by_bus()
    check(ok, f"{what}: {out}")
    bus_codes = codes(s.blocks_since(n))
    check(window_codes and bus_codes == window_codes,
          f"{what}: the bus sent {bus_codes}, the window's control {window_codes}")


def methods(s, family):
    start(s, family)
    # Report rate: stored as the row's index, sent as milliseconds, shown by the row.
    same_change(s, lambda: s.choose("Report Rate", "250Hz"),
                lambda: s.gdbus("SetReportRate", 500), "report rate")
    check(s.profile_value("mouse/reportRate") == "2", "500 Hz not stored as index 2")
    rate = s.state()["reportRate"] if family == "553" else s.state()["reportRates"][0]
    check(rate == 2, f"the mouse runs at {rate} ms, not 2")
    check(s.find("Report Rate", "combo box").description == "500Hz", "the row does not show 500Hz")
    check(s.prop("ReportRate") == 500, "ReportRate is not 500")

    # Profile: the title bar's change, then back to the first by the bus.
    same_change(s, lambda: s.choose("Profile", "Game"),
                lambda: s.gdbus("SetActiveProfile", 0), "profile change")
    check(e2e.ini_value(s.config, "mouse", "profileNo") == "0", "profile 0 not stored")
    ok, out = s.gdbus("SetActiveProfile", 2)
    check(ok, out)
    check(e2e.ini_value(s.config, "mouse", "profileNo") == "2", "profile 2 not stored")
    check(s.find("Profile", "combo box").description == "Work", "the title bar does not show Work")
    check(s.prop("ActiveProfile") == 2, "ActiveProfile is not 2")
    # The same profile again changes nothing and sends nothing.
    n = len(s.command_blocks())
    check(s.gdbus("SetActiveProfile", 2)[0] and s.blocks_since(n) == [], "re-selecting sent commands")

    # DPI stage: the mouse is set and the panel shows it.
    stage = 3 if s.prop("DpiStage") != 3 else 2
    ok, out = s.gdbus("SetDpiStage", stage)
    check(ok, out)
    current = s.state()["currentDpiStage"] if family == "553" else s.state()["currentDpiStages"][0]
    check(current == stage, f"the mouse is at stage {current}, not {stage}")
    check(s.prop("DpiStage") == stage, "DpiStage does not follow")

    # Bad arguments: refused by name, nothing sent.
    n = len(s.command_blocks())
    count = len(s.prop("DpiStages"))
    for method, value in [("SetActiveProfile", -1), ("SetActiveProfile", 6), ("SetActiveProfile", 4),
                          ("SetDpiStage", 0), ("SetDpiStage", 9), ("SetDpiStage", count + 1),
                          ("SetReportRate", 0), ("SetReportRate", 300), ("SetReportRate", 2000)]:
        ok, out = s.gdbus(method, value)
        check(not ok and error_of(out) == INVALID, f"{method}({value}): {out}")
    # A client that does not look at the signature: the wrong type is an error, not a call.
    r = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={NAME}", PATH,
                        f"{IFACE}.SetReportRate", "string:fast"],
                       env=s.bus_env(), capture_output=True, text=True, timeout=30)
    check(r.returncode != 0 and "Error" in r.stderr, f"a string for the rate: {r.stdout} {r.stderr}")
    check(s.blocks_since(n) == [], "a refused call reached the mouse")

    # ShowWindow brings a window closed to the tray back.
    (wid,) = s.main_windows()
    s.press_name("Close", "push button")
    check(wait_until(lambda: not s.main_windows(), 5), "the window did not close")
    ok, out = s.gdbus("ShowWindow")
    check(ok, out)
    check(wait_until(s.main_windows, 5), "ShowWindow did not show the window")
    no_qml_errors(s)


@case
def case_methods_553(s):
    methods(s, "553")


@case
def case_methods_560(s):
    methods(s, "560")


@case
def case_signals(s):
    """A watcher sees the window's profile change, the mouse's DPI switch and an unplug."""
    start(s)
    seen = s.watch()
    s.choose("Profile", "Game")
    check(wait_until(lambda: any(c.get("ActiveProfile") == 1 for c in s.changes(seen)), 10),
          f"no ActiveProfile 1 signal: {s.changes(seen)}")
    check(s.control("dpi 0 3") == "ok", "control socket refused dpi")
    check(wait_until(lambda: any(c.get("DpiStage") == 3 for c in s.changes(seen)), 10),
          f"no DpiStage 3 signal: {s.changes(seen)}")
    s.choose("Report Rate", "125Hz")
    check(wait_until(lambda: any(c.get("ReportRate") == 125 for c in s.changes(seen)), 10),
          f"no ReportRate 125 signal: {s.changes(seen)}")
    # Only what changed is sent, and never a value equal to the one before.
    last = {}
    for change in s.changes(seen):
        for key, value in change.items():
            check(last.get(key) != value, f"{key} signalled {value!r} twice in a row")
            last[key] = value
    check(s.control("unplug 0") == "ok", "control socket refused unplug")
    check(wait_until(lambda: any(c.get("Connected") is False for c in s.changes(seen)), 10),
          f"no Connected false signal: {s.changes(seen)}")
    check(s.prop("Connected") is False, "Connected still true after unplug")


@case
def case_no_mouse(s):
    """Without a mouse every change is refused as such, and the verbs say so."""
    s.emulate({"family": "553", "plugged": "false"})
    e2e.set_ini_keys(s.config, "mouse", {"icType": "553"})
    s.start()
    check(wait_until(s.on_bus, 15), f"{NAME} is not on the session bus")
    s.wait_log("Device DisConnect")
    check(s.prop("Connected") is False, "Connected without a mouse")
    for method, args in [("SetActiveProfile", [1]), ("SetDpiStage", [1]), ("SetReportRate", [500]),
                         ("ShowWindow", [])]:
        ok, out = s.gdbus(method, *args)
        check(not ok and error_of(out) == ERROR + "NoMouse", f"{method}: {out}")
    check(not s.main_windows(), "a window appeared")
    code, out, err = s.verb("rate", "500")
    check(code == 4 and err.count("\n") == 1 and "no mouse" in err, f"rate 500: {code} {err!r}")
    code, out, err = s.verb("status", "--json")
    check(code == 0 and '"connected":false' in out, f"status: {code} {out!r} {err!r}")


@case
def case_unplug_during_call(s):
    """A profile change that loses the mouse half-way fails; it is never reported done."""
    start(s)
    call = s.gdbus_async("SetActiveProfile", 1)
    check(wait_until(lambda: "changeProfile 1" in s.stderr(), 10), "the change did not start")
    time.sleep(0.3)
    check(s.control("unplug 0") == "ok", "control socket refused unplug")
    out, err = call.communicate(timeout=60)
    check(call.returncode != 0, f"the interrupted change was reported done: {out}")
    check(error_of(err) in (ERROR + "NoMouse", ERROR + "Failed"), f"unexpected error {err}")


def copy_data_during_profile_change(s):
    """A copy-data message that comes while a profile change is being written to the mouse waits
    for the end of the change, whose commands all go out as without it; then its box shows. Its
    sender has left by then: closing the box leaves the program running, and the next message is
    shown and answered."""
    start(s)
    n = len(s.command_blocks())
    ok, out = s.gdbus("SetActiveProfile", 1)
    check(ok, out)
    settle(s)
    undisturbed = codes(s.blocks_since(n))
    check(undisturbed, "the change sent nothing")

    n = len(s.command_blocks())
    call = s.gdbus_async("SetActiveProfile", 0)
    check(wait_until(lambda: len(s.command_blocks()) > n + 1, 10), "the change did not start")
    sender = e2e.send_copy_data(s, 0x250F, "hello".encode())
    # Early: a box on screen while commands of the change are still to come. (The reply reaches
    # the client before its process ends, so a box may show while it exits: that is not early.)
    early = False
    while call.poll() is None:
        if e2e.boxes(s):
            early = early or len(s.blocks_since(n)) < len(undisturbed)
        time.sleep(0.05)
    out, err = call.communicate()
    check(call.returncode == 0, f"the change failed: {err}")
    check(not early, "the box opened while the change was being written to the mouse")
    check(codes(s.blocks_since(n)) == undisturbed,
          f"the change sent {codes(s.blocks_since(n))} with the message, {undisturbed} without")
    box = wait_until(lambda: e2e.boxes(s), 10)
    check(box, "the message was not shown after the change")
    sender.close()      # gone before the box is closed
    time.sleep(0.3)
    s.x("xdotool", "windowfocus", "--sync", str(box[0]), "key", "Escape", check_rc=True)
    check(wait_until(lambda: not e2e.boxes(s), 5), "the box did not close")
    time.sleep(0.5)
    check(s.program.poll() is None, f"the program ended ({s.program.poll()}) when the box closed")

    sock = e2e.send_copy_data(s, 0x250F, "again".encode())
    box = wait_until(lambda: e2e.boxes(s), 10)
    check(box, "the next message was not shown")
    s.x("xdotool", "windowfocus", "--sync", str(box[0]), "key", "Escape", check_rc=True)
    sock.settimeout(5)
    check(sock.recv(1) == b"1", "the next message was not answered")
    sock.close()
    no_qml_errors(s)


@case
def case_copy_data_during_profile_change(s):
    copy_data_during_profile_change(s)


@case
def case_copy_data_during_profile_change_no_glib(s):
    """The same with Qt's own event dispatcher instead of GLib's."""
    env = s.program_env
    s.program_env = lambda: dict(env(), QT_NO_GLIB="1")
    copy_data_during_profile_change(s)


@case
def case_two_clients(s):
    """Two clients at once: each change runs whole, one after the other, and both answer; a
    dialog open over the page refuses a change instead of running under it."""
    start(s)
    n = len(s.command_blocks())
    first = s.gdbus_async("SetActiveProfile", 1)
    check(wait_until(lambda: "changeProfile 1" in s.stderr(), 10), "the change did not start")
    second = s.gdbus_async("SetDpiStage", 3)
    for p in (first, second):
        out, err = p.communicate(timeout=60)
        check(p.returncode == 0, f"a call failed: {err}")
    sent = codes(s.blocks_since(n))
    dpi_code = 0x0B
    check(sent.count(dpi_code) == 1, f"stage sent {sent.count(dpi_code)} times: {sent}")
    # The stage went out after every command of the profile change.
    check(sent[-1] == dpi_code, f"the stage was sent inside the profile change: {sent}")
    check(s.state()["currentDpiStage"] == 3 and s.prop("ActiveProfile") == 1, "a change was lost")

    # A call during the window's own profile change waits until it is over.
    settle(s)
    n = len(s.command_blocks())
    s.choose("Profile", "Work")
    check(wait_until(lambda: "changeProfile 2" in s.stderr(), 10), "the window's change did not start")
    ok, out = s.gdbus("SetDpiStage", 2)
    check(ok, out)
    settle(s)
    sent = codes(s.blocks_since(n))
    check(sent.count(dpi_code) == 1 and sent[-1] == dpi_code,
          f"the stage was sent inside the window's profile change: {sent}")

    # A dialog over the page: refused with a reason, nothing sent.
    s.press(e2e_page.page_button(s, "Config"))
    check(wait_until(lambda: e2e_page.dialog_open(s), 5), "the profile dialog did not open")
    n = len(s.command_blocks())
    ok, out = s.gdbus("SetReportRate", 125)
    check(not ok and error_of(out) == ERROR + "Busy" and "dialog" in out, f"under a dialog: {out}")
    check(s.blocks_since(n) == [], "a refused call reached the mouse")


@case
def case_verbs(s):
    """The program's own verbs against the running program."""
    code, out, err = s.verb("status")
    check(code == 3 and out == "" and err.count("\n") == 1 and "not running" in err,
          f"status without the program: {code} {out!r} {err!r}")
    check(not s.main_windows(), "a client opened a window")
    start(s)
    code, out, err = s.verb("--help")
    check(code == 0 and all(w in out for w in ("status", "profile", "dpi", "rate", "--json", "Exit status")),
          f"--help: {out}")
    code, out, err = s.verb("--version")
    check(code == 0 and re.match(r"quillon \d+\.\d+", out), f"--version: {out!r}")

    code, out, err = s.verb("status", "--json")
    import json
    state = json.loads(out)
    p = s.props()
    check(code == 0 and state == {
        "connected": p["Connected"], "family": p["Family"], "profile": p["ActiveProfile"] + 1,
        "profileName": p["ProfileNames"][p["ActiveProfile"]], "profileNames": p["ProfileNames"],
        "dpiStage": p["DpiStage"], "dpiStages": p["DpiStages"],
        "dpi": p["DpiStages"][p["DpiStage"] - 1], "reportRate": p["ReportRate"],
        "lightingEffect": p["LightingEffect"]}, f"status --json {state} against {p}")
    code, out, err = s.verb("status")
    check(code == 0 and f"report rate: {p['ReportRate']} Hz" in out, f"status: {out}")

    for args, expect_code, effect in [
        (["profile", "Game"], 0, lambda: s.prop("ActiveProfile") == 1),
        (["profile", "3"], 0, lambda: s.prop("ActiveProfile") == 2),
        (["profile", "Nope"], 2, None),
        (["profile", "7"], 2, None),
        (["profile", "5"], 2, None),              # no row for it
        (["rate", "250"], 0, lambda: s.state()["reportRate"] == 4),
        (["rate", "1000Hz"], 0, lambda: s.state()["reportRate"] == 1),
        (["rate", "300"], 2, None),
        (["dpi", "1"], 0, lambda: s.state()["currentDpiStage"] == 1),
        (["dpi", "next"], 0, lambda: s.state()["currentDpiStage"] == 2),
        (["dpi", "prev"], 0, lambda: s.state()["currentDpiStage"] == 1),
        (["dpi", "prev"], 0, lambda: s.state()["currentDpiStage"] == len(s.prop("DpiStages"))),
        (["dpi", "x"], 2, None),
        (["bogus"], 2, None),
        (["rate", "--json"], 2, None),
    ]:
        code, out, err = s.verb(*args)
        check(code == expect_code, f"{args}: exit {code}, {err!r}")
        if code:
            check(err.count("\n") == 1 and err.startswith("quillon: "), f"{args}: stderr {err!r}")
        if effect:
            check(effect(), f"{args}: no effect")
    code, out, err = s.verb("profile")
    check(code == 0 and out == "3 Work\n", f"profile: {out!r}")
    code, out, err = s.verb("rate")
    check(code == 0 and out == "1000\n", f"rate: {out!r}")
    code, out, err = s.verb("dpi")
    stage = s.prop("DpiStage")
    check(code == 0 and out == f"{stage} {s.prop('DpiStages')[stage - 1]}\n", f"dpi: {out!r}")


@case
def case_verbs_escapes(s):
    """Names from elsewhere reach the terminal escaped; a refused profile is named as asked."""
    evil = "\x1b[2J\x1b[HGame\u202eexe.txt\x07"
    start(s, names=f"Standard0, {evil}1")
    shown = "\\x1b[2J\\x1b[HGame\\u202eexe.txt\\x07"
    code, out, err = s.verb("status")
    check(code == 0 and "\x1b" not in out and "\u202e" not in out, f"status: {out!r}")
    code, out, err = s.verb("profile", "2")
    code, out, err = s.verb("profile")
    check(code == 0 and out == f"2 {shown}\n", f"profile: {out!r}")
    code, out, err = s.verb("auto", "add", "\x1b]0;owned\x07app", "2")
    check(code == 0, f"auto add: {code} {err!r}")
    code, out, err = s.verb("auto", "list")
    check(code == 0 and "\x1b" not in out and "\x07" not in out
          and "\\x1b]0;owned\\x07app\t2 " + shown in out, f"auto list: {out!r}")
    code, out, err = s.verb("status", "--json")
    import json
    check(code == 0 and "\x1b" not in out and json.loads(out)["profileName"] == evil, f"status --json: {out!r}")
    # Profile 3 is not in the list: the message names 3, as the command line counts.
    code, out, err = s.verb("profile", "3")
    check(code == 2 and err == "quillon: profile 3 is not in the profile list\n", f"profile 3: {code} {err!r}")


# What the program's call queue allows: this many waiting changes (shell/DBusCallQueue.h).
MAX_WAITING = 32
DPI_CODE = 0x0B


class Flood:
    """Many calls sent at once on one connection of our own, every answer collected."""

    def __init__(self, s):
        self.conn = Gio.DBusConnection.new_for_address_sync(
            s.bus_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.answers = {}   # call number -> "ok" or the error name

    def send(self, method, values, signature="(i)"):
        """One asynchronous call per value (a tuple for several arguments)."""
        for n, value in enumerate(values):
            def done(conn, result, n=n):
                try:
                    conn.call_finish(result)
                    self.answers[n] = "ok"
                except GLib.Error as e:
                    self.answers[n] = Gio.DBusError.get_remote_error(e) or e.message
            args = value if isinstance(value, tuple) else (value,)
            self.conn.call(NAME, PATH, IFACE, method, GLib.Variant(signature, args), None,
                           Gio.DBusCallFlags.NO_AUTO_START, 60000, None, done)

    def wait(self, count, timeout):
        """Runs the main loop until count answers are in (or timeout s); their number."""
        ctx = GLib.MainContext.default()
        end = time.monotonic() + timeout
        while len(self.answers) < count and time.monotonic() < end:
            ctx.iteration(False) or time.sleep(0.01)
        return len(self.answers)

    def count(self, answer):
        return sum(1 for a in self.answers.values() if a == answer)

    def leave(self):
        self.conn.close_sync(None)


@case
def case_flood(s):
    """10,000 asynchronous stage changes in a burst: every one is answered at once or after its
    turn, the mouse gets at most the queue's bound of them and ends at the newest stage, the
    window and the command line answer meanwhile, and a SIGTERM in the middle of another burst
    ends the program."""
    start(s)
    stages = len(s.prop("DpiStages"))
    check(stages >= 2, f"{stages} active stages")
    n = len(s.command_blocks())
    values = [1 + i % 2 for i in range(10000)]
    flood = Flood(s)
    # A burst faster than the program reads, on any machine: the bus holds the calls for it
    # while it is stopped, and it finds all of them waiting when it goes on.
    os.kill(s.program.pid, signal.SIGSTOP)
    try:
        flood.send("SetDpiStage", values)
        flood.conn.flush_sync(None)
    finally:
        os.kill(s.program.pid, signal.SIGCONT)
    # The command line is served while the burst is worked off.
    code, out, err = s.verb("rate", "250", timeout=60)
    check(code == 0, f"rate 250 during the burst: {code} {err!r}")
    check(flood.wait(len(values), 60) == len(values),
          f"only {len(flood.answers)} of {len(values)} calls answered")
    ok, busy = flood.count("ok"), flood.count(ERROR + "Busy")
    check(ok + busy == len(values), f"answers other than done or busy: {set(flood.answers.values())}")
    check(1 <= ok <= MAX_WAITING, f"{ok} stage changes ran")
    settle(s)
    sent = codes(s.blocks_since(n)).count(DPI_CODE)
    check(1 <= sent <= MAX_WAITING, f"the mouse got {sent} stage commands")
    print(f"{ok} of {len(values)} stage calls ran, the others were refused as busy")
    check(flood.answers[len(values) - 1] == "ok", "the newest stage was not set")
    check(s.state()["currentDpiStage"] == values[-1] and s.prop("DpiStage") == values[-1],
          f"the mouse is at stage {s.state()['currentDpiStage']}, the newest asked for {values[-1]}")
    check(s.state()["reportRate"] == 4, "rate 250 did not reach the mouse")
    # The window takes a click's work again.
    s.choose("Report Rate", "500Hz")
    check(wait_until(lambda: s.state()["reportRate"] == 2, 10), "the window's rate row did not work")

    # Another burst, and a SIGTERM once the mouse is being sent its stages again.
    n = len(s.command_blocks())
    flood.send("SetDpiStage", values)
    check(wait_until(lambda: DPI_CODE in codes(s.blocks_since(n)), 20), "the second burst did not start")
    began = time.monotonic()
    s.program.send_signal(signal.SIGTERM)
    try:
        s.program.wait(10)
    except subprocess.TimeoutExpired:
        raise CaseFailed("SIGTERM did not end the program during a burst of calls")
    print(f"ended {time.monotonic() - began:.2f} s after SIGTERM")
    check(s.program.returncode == 0, f"exit status {s.program.returncode}")


@case
def case_queue_bound(s):
    """Profile changes (never merged) beyond the bound are refused at once; when their client
    leaves the bus, its waiting calls go and the mouse gets none of them."""
    start(s)
    flood = Flood(s)
    calls = 100
    flood.send("SetActiveProfile", [1 + i % 2 for i in range(calls)])
    # The bound waits, and one runs unless the burst was all in before the first began.
    least = calls - 1 - MAX_WAITING
    check(wait_until(lambda: (flood.wait(least, 0.1), flood.count(ERROR + "Busy"))[1] >= least, 20),
          f"{flood.count(ERROR + 'Busy')} of the calls beyond the bound refused")
    time.sleep(0.5)
    flood.wait(calls, 0.1)
    check(least <= flood.count(ERROR + "Busy") <= least + 1 and flood.count("ok") <= 1,
          f"{flood.count(ERROR + 'Busy')} refused, {flood.count('ok')} done")
    flood.leave()
    # What runs now ends; nothing of the departed client's follows.
    settle(s, 2.0)
    changes = s.stderr().count("changeProfile ")
    check(changes <= 3, f"{changes} profile changes ran after their client left")
    n = len(s.command_blocks())
    code, out, err = s.verb("rate", "125", timeout=30)
    check(code == 0, f"rate 125: {code} {err!r}")
    settle(s, 2.0)
    check(s.stderr().count("changeProfile ") == changes, "a departed client's call ran later")
    check(s.state()["reportRate"] == 8, "rate 125 did not reach the mouse")


def set_property(s, name, value):
    r = subprocess.run(["gdbus", "call", "--session", "--dest", NAME, "--object-path", PATH,
                        "--method", "org.freedesktop.DBus.Properties.Set", IFACE, name, value],
                       env=s.bus_env(), capture_output=True, text=True, timeout=30)
    return r.returncode == 0, (r.stdout if r.returncode == 0 else r.stderr).strip()


def raw_call(conn, interface, method, signature, args):
    """A call that may name no interface: (None, the reply's values) or (error name, error text)."""
    msg = Gio.DBusMessage.new_method_call(NAME, PATH, interface, method)
    msg.set_body(GLib.Variant(signature, args))
    reply, _ = conn.send_message_with_reply_sync(msg, Gio.DBusSendMessageFlags.NONE, 30000, None)
    body = reply.get_body().unpack() if reply.get_body() is not None else ()
    if reply.get_message_type() == Gio.DBusMessageType.ERROR:
        return reply.get_error_name(), body[0] if body else ""
    return None, body


def bus_call(conn, method, signature, args, interface=IFACE, timeout=30000):
    """A call on a connection of our own (no command line to limit an argument's size):
    (error name or None, error text)."""
    try:
        conn.call_sync(NAME, PATH, interface, method, GLib.Variant(signature, args), None,
                       Gio.DBusCallFlags.NO_AUTO_START, timeout, None)
        return None, ""
    except GLib.Error as e:
        return Gio.DBusError.get_remote_error(e), e.message


@case
def case_oversized_arguments(s):
    """Names beyond 255 characters are refused and never stored, error texts repeat only a
    short piece of what was sent, the writable property takes a real boolean only, and a rules
    file beyond its bounds is read up to them and kept aside."""
    rules = os.path.join(s.profile_dir, "autoProfiles.bin")
    # Left by an earlier version: a name of 5 MiB, then a rule within the bounds.
    with open(rules, "w") as f:
        f.write("[autoProfiles]\nenabled=false\ndefault=-1\n[rules]\nsize=2\n1\\application=kept\n"
                "1\\profile=1\n2\\application=" + "h" * (5 << 20) + "\n2\\profile=2\n")
    with open(rules, "rb") as f:
        original = f.read()
    start(s)
    code, out, err = s.verb("auto", "list")
    check(code == 0 and out.splitlines()[0] == "kept\t2 Game", f"auto list: {code} {out!r} {err!r}")
    with open(rules + ".damaged", "rb") as f:
        check(f.read() == original, "the file beyond the bounds was not kept aside as it was")
    check(os.path.getsize(rules) < 1000 and e2e.ini_value(rules, "rules", "size") == "1",
          "the rules file was not written anew from what was read")

    conn = Flood(s).conn
    longest, too_long = "a" * 255, "b" * 256
    check(bus_call(conn, "SetAutoProfileRule", "(si)", (longest, 1))[0] is None, "255 characters refused")
    huge = "c" * 200000
    for method, signature, args in [("SetAutoProfileRule", "(si)", (too_long, 1)),
                                    ("SetAutoProfileRule", "(si)", (huge, 1)),
                                    ("ReportFocus", "(ss)", (too_long, "x")),
                                    ("ReportFocus", "(ss)", ("x", huge)),
                                    ("RemoveAutoProfileRule", "(s)", (huge,))]:
        error, text = bus_call(conn, method, signature, args)
        check(error == INVALID, f"{method} with {len(max(args, key=str))} characters: {error} {text[:200]}")
        check(len(text) < 300, f"{method}: the error repeats {len(text)} characters")
    with open(rules) as f:
        text = f.read()
    check(longest in text and "b" * 256 not in text and "c" * 256 not in text,
          "the rules file holds a name beyond the bound")
    check(e2e.ini_value(rules, "rules", "size") == "2", "a refused rule reached the file")

    # AutoProfiles: "yes" and 1 are no booleans; nothing is stored for them.
    props = "org.freedesktop.DBus.Properties"
    for value in (GLib.Variant("s", "yes"), GLib.Variant("i", 1), GLib.Variant("s", "true")):
        error, text = bus_call(conn, "Set", "(ssv)", (IFACE, "AutoProfiles", value), props)
        check(error == INVALID, f"Set AutoProfiles {value}: {error} {text}")
    check(e2e.ini_value(rules, "autoProfiles", "enabled") == "false", "a refused value was stored")
    check(s.prop("AutoProfiles") is False, "AutoProfiles turned on by a refused value")
    error, text = bus_call(conn, "Set", "(ssv)", (IFACE, "AutoProfiles", GLib.Variant("b", True)), props)
    check(error is None, f"Set AutoProfiles true: {text}")
    check(e2e.ini_value(rules, "autoProfiles", "enabled") == "true" and s.prop("AutoProfiles") is True,
          "AutoProfiles true not stored")
    # The read-only properties take nothing.
    error, text = bus_call(conn, "Set", "(ssv)", (IFACE, "ReportRate", GLib.Variant("i", 500)), props)
    check(error is not None and s.prop("ReportRate") != 500, f"Set ReportRate: {text}")
    check(s.on_bus(), "the program left the bus")


@case
def case_huge_messages(s):
    """Calls of 64 MiB (beyond libdbus's 63 MiB of messages in hand), to a method and to a
    member that does not exist, and a burst of 1 MiB calls are refused, and the program goes on
    hearing its bus."""
    start(s)
    conn = Flood(s).conn
    huge = "z" * (64 << 20)
    for method, signature, args in [("SetAutoProfileRule", "(si)", (huge, 1)),
                                    ("NoSuchMethod", "(s)", (huge,))]:
        error, text = bus_call(conn, method, signature, args)
        check(error is not None and len(text) < 300, f"{method} of 64 MiB: {error} {text[:200]}")
        error, text = bus_call(conn, "Get", "(ss)", (IFACE, "ReportRate"), "org.freedesktop.DBus.Properties", 10000)
        check(error is None, f"after {method} of 64 MiB the program no longer answers: {error} {text}")
    flood = Flood(s)
    flood.send("ReportFocus", [("y" * (1 << 20), "x")] * 100, "(ss)")
    check(flood.wait(100, 60) == 100 and flood.count(INVALID) == 100,
          f"1 MiB calls: {len(flood.answers)} answered, {set(flood.answers.values())}")
    error, text = bus_call(conn, "Get", "(ss)", (IFACE, "ReportRate"), "org.freedesktop.DBus.Properties", 10000)
    check(error is None, f"after a burst of 1 MiB calls the program no longer answers: {error} {text}")
    code, out, err = s.verb("status", timeout=30)
    check(code == 0, f"status: {code} {err!r}")
    check("Socket notifiers cannot be enabled" not in s.stderr(), "Qt's D-Bus layer lost its socket")


if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, DBusSession))
