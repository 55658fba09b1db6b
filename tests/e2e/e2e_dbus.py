#!/usr/bin/env python3
"""The running program's D-Bus interface and the command-line verbs, end to end: the real
program on Xvfb against the emulated mouse, a private session bus, and real clients on it
(gdbus, and the program's own verbs). What the window does is driven through the accessibility
interface; what the mouse got is read from the emulator; the files from the disk.

Usage: e2e_dbus.py --build BUILD_DIR CASE
"""
import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

from gi.repository import GLib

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
    early = None
    while call.poll() is None:
        early = early or e2e.boxes(s)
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


if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, DBusSession))
