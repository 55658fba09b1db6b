#!/usr/bin/env python3
"""Automatic profiles end to end on X11: the real program on Xvfb under a window manager that
publishes the active window (openbox), against the emulated mouse, with real windows of
different WM_CLASS focused by xdotool. The rules are made with the program's own verbs; what
the mouse got is read from the emulator, the files from the disk.

Usage: e2e_auto.py --build BUILD_DIR CASE
"""
import os
import shutil
import subprocess
import sys
import threading
import time

import e2e
import e2e_page
import e2e_profile
from e2e import check, wait_until
from e2e_dbus import SOURCE, DBusSession, settle, start

HERE = os.path.dirname(os.path.abspath(__file__))
NOBODY = 65534
UNPRIVILEGED = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
# The report rate of each profile (the index stored, and the interval in ms the mouse then
# runs at), so the emulated mouse's state tells which profile it was given.
RATES = {0: ("3", 1), 1: ("0", 8), 2: ("2", 2)}


class AutoSession(DBusSession):
    def __init__(self, build):
        super().__init__(build)
        self.rules = os.path.join(self.profile_dir, "autoProfiles.bin")
        self.windows = {}

    def start_display(self):
        super().start_display()
        home = os.path.join(self.tmp, "home")
        os.makedirs(home, exist_ok=True)
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(self.x_env(), HOME=home),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(wm)
        check(wait_until(lambda: "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), 10),
              "openbox did not start")

    def program_env(self):
        env = super().program_env()
        env.update(getattr(self, "extra_env", {}))
        return env

    def start_sway(self):
        """Sway on the headless backend, as an unprivileged user (it refuses to run as root),
        with its own runtime folder; the program reaches it by the socket's full path."""
        self.sway_run = os.path.join(self.tmp, "sway-run")
        os.makedirs(self.sway_run, mode=0o700)
        os.chown(self.sway_run, NOBODY, NOBODY)
        os.chmod(self.tmp, 0o755)
        config = os.path.join(self.sway_run, "config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution 1280x800\n")
        self.sway_env = {"PATH": "/usr/bin:/bin", "HOME": self.sway_run, "XDG_RUNTIME_DIR": self.sway_run,
                         "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        sway = subprocess.Popen(UNPRIVILEGED + ["sway", "-c", config], env=self.sway_env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(sway)
        sockets = lambda: [n for n in os.listdir(self.sway_run) if n.startswith("wayland-") and not n.endswith(".lock")]
        check(wait_until(lambda: sockets() and any(n.startswith("sway-ipc") for n in os.listdir(self.sway_run)), 15),
              "sway did not start")
        ipc = next(n for n in os.listdir(self.sway_run) if n.startswith("sway-ipc"))
        self.sway_env.update(WAYLAND_DISPLAY=sockets()[0], SWAYSOCK=os.path.join(self.sway_run, ipc))
        # What a Sway session tells its programs.
        self.extra_env = {"WAYLAND_DISPLAY": os.path.join(self.sway_run, sockets()[0]),
                          "SWAYSOCK": self.sway_env["SWAYSOCK"], "XDG_SESSION_TYPE": "wayland",
                          "XDG_CURRENT_DESKTOP": "sway"}

    def open_wayland_window(self, app_id):
        p = subprocess.Popen(UNPRIVILEGED + ["foot", "--app-id", app_id, "--", "sleep", "600"],
                             env=self.sway_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(p)
        check(wait_until(lambda: f'"app_id": "{app_id}"' in self.swaymsg("-t", "get_tree"), 15),
              f"foot {app_id} did not appear")

    def swaymsg(self, *args):
        r = subprocess.run(UNPRIVILEGED + ["swaymsg", *args], env=self.sway_env, capture_output=True,
                           text=True, timeout=20)
        return r.stdout

    def open_window(self, instance, cls):
        title = f"window {instance}"
        p = subprocess.Popen([sys.executable, os.path.join(HERE, "xwindow.py"), instance, cls, title],
                             env=self.x_env())
        self.procs.append(p)
        found = wait_until(lambda: self.x("xdotool", "search", "--name", f"^{title}$").split(), 10)
        check(found, f"{title} did not appear")
        self.windows[instance] = found[0]
        return found[0]

    def focus(self, instance):
        self.x("xdotool", "windowactivate", "--sync", self.windows[instance], check_rc=True)

    def auto(self, *args):
        code, out, err = self.verb("auto", *args)
        check(code == 0, f"quillon auto {' '.join(args)}: {code} {err}")
        return out


def setup(s, **emu):
    for n, (index, _) in RATES.items():
        s.set_profile({"mouse/reportRate": index}, n)
    start(s, **emu)
    for instance, cls in (("alpha", "Alpha"), ("beta", "Beta"), ("gamma", "Gamma")):
        s.open_window(instance, cls)


def at_profile(s, n, timeout=10):
    """Waits until the window, the configuration file and the mouse all have profile n, and
    the change is over."""
    def there():
        return (s.prop("ActiveProfile") == n and e2e.ini_value(s.config, "mouse", "profileNo") == str(n)
                and s.state()["reportRate"] == RATES[n][1])
    if wait_until(there, timeout, 0.2):
        settle(s)
    check(there(),
          f"expected profile {n}: window {s.prop('ActiveProfile')}, file "
          f"{e2e.ini_value(s.config, 'mouse', 'profileNo')}, mouse at {s.state()['reportRate']} ms")


def stays(s, n, seconds=1.5):
    time.sleep(seconds)
    settle(s)
    at_profile(s, n, timeout=0)


def changes(s):
    return s.stderr().count("changeProfile ")


CASES = {}


def case(fn):
    CASES[fn.__name__[5:]] = fn
    return fn


@case
def case_x11_switching(s):
    """Focus A brings A's profile to the mouse, B B's, a window without a rule the default;
    the program's own window and a burst of changes are handled as they should be."""
    setup(s)
    check(s.auto().startswith("off"), f"auto is on from the start: {s.auto()}")
    check(s.prop("AutoProfilesUnavailable") == "", f"unavailable: {s.prop('AutoProfilesUnavailable')}")
    s.auto("add", "Alpha", "2")         # by window class, profile by number (1-based)
    s.auto("add", "BETA", "Work")       # another case, profile by name
    s.auto("default", "1")
    s.auto("on")
    listed = s.auto("list").splitlines()
    check(listed == ["Alpha\t2 Game", "BETA\t3 Work", "*\t1 Standard"], f"auto list: {listed}")
    check(e2e.ini_value(s.rules, "autoProfiles", "enabled") == "true", "on is not stored")
    code, _, err = s.verb("auto", "add", "gamma", "5")
    check(code == 2 and "not in the profile list" in err, f"a rule to a missing profile: {code} {err}")

    s.focus("alpha")
    at_profile(s, 1)
    check(s.prop("ActiveApplication") == "Alpha", f"ActiveApplication {s.prop('ActiveApplication')!r}")
    check(wait_until(lambda: "profile 1 Game for Alpha" in s.stderr(), 5), "no balloon for Game")
    s.focus("beta")
    at_profile(s, 2)
    s.focus("gamma")
    at_profile(s, 0)

    # The program's own window is no application to switch for.
    s.focus("alpha")
    at_profile(s, 1)
    (own,) = s.main_windows()
    s.x("xdotool", "windowactivate", "--sync", str(own), check_rc=True)
    stays(s, 1)
    check(s.prop("ActiveApplication") == "Alpha", "the program's own window became the active application")

    # A burst: gamma then beta within the debounce time gives beta's profile only.
    before = changes(s)
    s.x("xdotool", "windowactivate", "--sync", s.windows["gamma"],
        "windowactivate", "--sync", s.windows["beta"], check_rc=True)
    at_profile(s, 2)
    stays(s, 2)
    check(changes(s) == before + 1, f"{changes(s) - before} profile changes for one burst")
    # On X11 the program listens to no shell: a report is refused.
    ok, out = s.gdbus("ReportFocus", "'steam'", "'steam'")
    check(not ok and "Error.Failed" in out, f"a report in an X11 session: {out}")

    # Chosen by hand, a profile holds until the focus changes again.
    s.choose("Profile", "Game")
    at_profile(s, 1)
    stays(s, 1)
    s.focus("gamma")
    at_profile(s, 0)

    # Off: the focus no longer moves the profile.
    s.auto("off")
    s.focus("beta")
    stays(s, 0)
    check(s.prop("ActiveApplication") == "Beta", "the active application is not followed while off")
    e2e_page.no_qml_errors(s)


@case
def case_waits_for_save_and_dialog(s):
    """A focus change during a Save is carried out after it, and one while a dialog is open
    once the dialog is closed; neither writes into the other's profile."""
    setup(s)
    s.auto("add", "alpha", "2")
    s.auto("on")
    s.focus("gamma")
    stays(s, 0, 0.5)
    slider = s.find("DPI 2", "slider")
    save = s.find("Save", "push button")
    before_p2 = s.profile_value("mouse/dpiValueArray", 1)
    lights = ["Wave", "Neon", "Gliding"]
    for attempt in range(3):
        # Two panels to save make a Save long enough to hold the decision.
        s.set_value(slider, 30 + attempt)
        s.choose("Light", lights[attempt])
        check(wait_until(lambda: save.description != "", 3), "Save not marked")
        lines = len(s.stderr().splitlines())
        # The press returns once the Save is over: made from a thread of its own, while the
        # focus moves to alpha as soon as the Save has begun.
        pressing = threading.Thread(target=s.press, args=(save,))
        pressing.start()
        check(wait_until(lambda: "busy: on" in "".join(s.stderr().splitlines()[lines:]), 10, 0.01),
              "the Save did not start")
        s.focus("alpha")
        pressing.join(30)
        at_profile(s, 1, 20)
        log = s.stderr().splitlines()[lines:]
        decided = next((i for i, l in enumerate(log) if "rule for" in l), None)
        save_on = next((i for i, l in enumerate(log) if "busy: on" in l), None)
        save_off = next((i for i, l in enumerate(log) if "busy: off" in l), None)
        check(None not in (decided, save_on, save_off), f"log: {log}")
        if save_on < decided < save_off:
            break
        # The Save was over before the focus change was decided: again, from gamma.
        print(f"attempt {attempt}: the Save ended before the focus change was decided; again")
        s.focus("gamma")
        s.choose("Profile", "Standard")
        at_profile(s, 0)
    else:
        check(False, "the focus change never fell inside a Save")
    change = next(i for i, l in enumerate(log) if "changeProfile 1" in l)
    check(change > save_off, f"the profile change ran inside the Save: {log}")
    stored = s.profile_value("mouse/dpiValueArray", 0).split(",")
    check(int(stored[1]) != 0 and s.profile_value("mouse/dpiValueArray", 1) == before_p2,
          f"the Save went to the wrong profile: p1 {stored}, p2 {s.profile_value('mouse/dpiValueArray', 1)}")

    # A dialog over the page holds the change until it is closed.
    s.focus("gamma")
    s.choose("Profile", "Standard")
    at_profile(s, 0)
    dialog = e2e_profile.open_dialog(s, "Config", "config")
    s.focus("alpha")
    stays(s, 0)
    e2e_profile.close_dialog(s, dialog)
    at_profile(s, 1)

    # A profile chosen by hand while a switch waits wins: the switch is dropped.
    s.choose("Profile", "Standard")
    at_profile(s, 0)
    dialog = e2e_profile.open_dialog(s, "Config", "config")
    s.focus("gamma")
    s.focus("alpha")
    time.sleep(1)                       # decided, and waiting for the dialog
    s.choose("Profile", "Work")         # the title bar's list, while the dialog is open
    at_profile(s, 2)
    e2e_profile.close_dialog(s, dialog)
    stays(s, 2)
    e2e_page.no_qml_errors(s)


@case
def case_damaged_rules(s):
    """A damaged rules file is kept aside; the rules that could be read work and the program
    goes on."""
    damaged = ("[autoProfiles]\nenabled=true\ndefault=2\n[rules]\n1\\application=alpha\n1\\profile=1\n"
               "size=2\n2\\application=\"never closed\n")
    os.makedirs(os.path.dirname(s.rules), exist_ok=True)
    with open(s.rules, "w") as f:
        f.write(damaged)
    setup(s)
    with open(s.rules + ".damaged") as f:
        check(f.read() == damaged, "the damaged file was not kept as it was")
    check(s.auto("list").splitlines() == ["alpha\t2 Game", "*\t3 Work"], f"list: {s.auto('list')}")
    s.focus("alpha")
    at_profile(s, 1)
    s.focus("beta")
    at_profile(s, 2)
    s.auto("remove", "alpha")
    check(e2e.ini_value(s.rules, "rules", "size") == "0", "the rule was not removed on disk")


@case
def case_deleted_profile(s):
    """Deleting a profile in the profile dialog drops the rules that name it."""
    setup(s)
    s.auto("add", "alpha", "Game")
    s.auto("add", "beta", "Work")
    s.auto("default", "Work")
    dialog = e2e_profile.open_dialog(s, "Config", "config")
    s.press(s.find("Work", "list item", root=dialog))
    s.press(s.find("Delete", "menu item", root=dialog, showing=None))
    check(wait_until(lambda: e2e_profile.stored_names(s) == "Standard0, Game1", 5), "Work not deleted")
    e2e_profile.close_dialog(s, dialog)
    check(wait_until(lambda: e2e.ini_value(s.rules, "rules", "size") == "1", 5),
          f"rules on disk: size {e2e.ini_value(s.rules, 'rules', 'size')}")
    check(s.auto("list").splitlines() == ["alpha\t2 Game", "*\tleave"], f"list: {s.auto('list')}")


@case
def case_wayland_sway(s):
    """On Sway (headless) the focus comes from the compositor's toplevel list: Wayland clients
    focused by swaymsg bring their profiles, one without a rule the default."""
    s.start_sway()
    for n, (index, _) in RATES.items():
        s.set_profile({"mouse/reportRate": index}, n)
    start(s)
    for app_id in ("alpha", "beta", "gamma"):
        s.open_wayland_window(app_id)
    status = s.auto()
    check("unavailable" not in status, f"quillon auto: {status}")
    s.auto("add", "alpha", "Game")
    s.auto("add", "Beta", "Work")
    s.auto("default", "Standard")
    s.auto("on")
    for app_id, profile in (("alpha", 1), ("beta", 2), ("gamma", 0), ("alpha", 1)):
        s.swaymsg(f'[app_id="{app_id}"] focus')
        at_profile(s, profile)
        check(s.prop("ActiveApplication") == app_id, f"ActiveApplication {s.prop('ActiveApplication')!r}")
    e2e_page.no_qml_errors(s)


def rules_on_disk(s):
    """The rules file as the test reads it: ({application: profile}, default, enabled)."""
    size = int(e2e.ini_value(s.rules, "rules", "size") or 0)
    rules = {e2e.ini_value(s.rules, "rules", f"{i}\\application"): int(e2e.ini_value(s.rules, "rules", f"{i}\\profile"))
             for i in range(1, size + 1)}
    return rules, int(e2e.ini_value(s.rules, "autoProfiles", "default")), \
        e2e.ini_value(s.rules, "autoProfiles", "enabled") == "true"


def on_bus(s):
    """The same three through the program's D-Bus interface."""
    ok, rules = s.gdbus("AutoProfileRules")
    check(ok, f"AutoProfileRules: {rules}")
    ok, default = s.gdbus("AutoProfileDefault")
    check(ok, f"AutoProfileDefault: {default}")
    from gi.repository import GLib
    return (GLib.Variant.parse(None, rules, None, None).unpack()[0],
            GLib.Variant.parse(None, default, None, None).unpack()[0], s.prop("AutoProfiles"))


def agree(s, expected, what):
    check(wait_until(lambda: rules_on_disk(s) == expected, 5), f"{what}: on disk {rules_on_disk(s)}, expected {expected}")
    check(on_bus(s) == expected, f"{what}: on the bus {on_bus(s)}, expected {expected}")


def auto_dialog(s):
    check(wait_until(lambda: s.find_all("Automatic profiles", "dialog", showing=True), 5),
          "the automatic profiles dialog did not open")
    return s.find("Automatic profiles", "dialog")


@case
def case_dialog(s):
    """The dialog, opened from the tray menu and from the profile dialog and worked through
    its accessible controls only: what it shows is what the rules file and the bus hold, and
    the rules it made switch the mouse."""
    setup(s)
    # The tray menu is not on the accessibility bus: it is opened and its middle entry
    # ("Automatic profiles", before Quit) chosen with the pointer.
    x, y, w, h = e2e.open_tray_menu(s)
    s.click(x + w // 2, y + h // 2)
    dialog = auto_dialog(s)
    check(s.find_all("Add the active application", "push button", root=dialog), "no add button")
    e2e_profile.close_dialog(s, dialog)

    # From the profile dialog; it stays open under this one.
    config = e2e_profile.open_dialog(s, "Config", "config")
    s.press(s.find("Automatic profiles", "push button", root=config))
    dialog = auto_dialog(s)
    check(not os.path.exists(s.rules) and on_bus(s) == ({}, -1, False), "rules before any was made")

    # The active application is the last window in focus that is not the program's own.
    s.focus("alpha")
    check(wait_until(lambda: s.prop("ActiveApplication") == "Alpha", 5), "alpha not the active application")
    s.press(s.find("Add the active application", "push button", root=dialog))
    check(s.find_all("Alpha", "list item", root=dialog), "no row for Alpha")
    agree(s, ({"Alpha": 0}, -1, False), "added with the active profile")
    s.focus("beta")
    check(wait_until(lambda: s.prop("ActiveApplication") == "Beta", 5), "beta not the active application")
    s.press(s.find("Add the active application", "push button", root=dialog))
    agree(s, ({"Alpha": 0, "Beta": 0}, -1, False), "a second row")

    def choose(combo_name, item):
        combo = s.find(combo_name, "combo box", root=dialog)
        s.press(combo)
        s.press(s.find(item, "list item", root=combo))
        time.sleep(0.5)
    choose("Profile Alpha", "Game")
    agree(s, ({"Alpha": 1, "Beta": 0}, -1, False), "Alpha's drop-down")
    choose("Profile Beta", "Work")
    agree(s, ({"Alpha": 1, "Beta": 2}, -1, False), "Beta's drop-down")
    choose("Other applications", "Work")
    agree(s, ({"Alpha": 1, "Beta": 2}, 2, False), "the default")
    switch = s.find("Switch the profile with the application in focus", "check box", root=dialog)
    s.press(switch)
    agree(s, ({"Alpha": 1, "Beta": 2}, 2, True), "the switch")
    check(switch.getState().contains(e2e_page.pyatspi.STATE_CHECKED), "the switch does not show on")
    s.press(s.find("Delete Beta", "push button", root=dialog))
    agree(s, ({"Alpha": 1}, 2, True), "Beta deleted")
    check(wait_until(lambda: not s.find_all("Beta", "list item", root=dialog), 5), "Beta's row stayed")
    # The row left shows its profile.
    check(s.find("Profile Alpha", "combo box", root=dialog).description == "Game", "Alpha's row lost its profile")

    e2e_profile.close_dialog(s, dialog)
    check(s.showing(config), "the profile dialog closed with it")
    e2e_profile.close_dialog(s, config)
    # The rules made in the dialog switch the mouse.
    s.focus("gamma")
    at_profile(s, 2)
    s.focus("alpha")
    at_profile(s, 1)
    e2e_page.no_qml_errors(s)


def shell_stub(s, *args):
    """The desktop shell's D-Bus side, stood in for on the private bus (shell_stub.py)."""
    log = os.path.join(s.tmp, "shell.log")
    p = subprocess.Popen([sys.executable, os.path.join(HERE, "shell_stub.py"), *args, log], env=s.bus_env())
    s.procs.append(p)
    check(wait_until(lambda: os.path.exists(log) and "ready" in open(log).read(), 10), "the shell stub did not start")
    return log


def report(s, app_id, window_class):
    ok, out = s.gdbus("ReportFocus", f"'{app_id}'", f"'{window_class}'")
    check(ok, f"ReportFocus: {out}")


@case
def case_plasma_kwin_script(s):
    """Plasma: the program loads its KWin script through KWin's scripting interface at start
    and unloads it at exit; what the script reports switches the profile."""
    print("NOTE: a stand-in KWin on the private bus, placing the script where Plasma 6 does "
          "(plasma_kwin_real runs the real KWin 5); the reports are what the script sends")
    log = shell_stub(s, "kwin")
    s.extra_env = {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "KDE",
                   "WAYLAND_DISPLAY": os.path.join(s.tmp, "no-compositor")}
    for n, (index, _) in RATES.items():
        s.set_profile({"mouse/reportRate": index}, n)
    start(s)
    calls = open(log).read().splitlines()
    loads = [c for c in calls if c.startswith("loadScript ")]
    check(len(loads) == 1 and loads[0].endswith(" quillon-focus"), f"KWin was asked: {calls}")
    path = loads[0].split(" ")[1]
    with open(path) as f, open(os.path.join(SOURCE, "packaging", "kwin", "quillon-focus.js")) as g:
        check(f.read() == g.read(), f"{path} is not the shipped script")
    check("run" in calls[calls.index(loads[0]):], f"the script was not run: {calls}")
    check("unavailable" not in s.auto(), s.auto())

    s.auto("add", "org.kde.dolphin", "Game")
    s.auto("add", "steam", "Work")
    s.auto("default", "Standard")
    s.auto("on")
    for app_id, cls, profile in (("org.kde.dolphin.desktop", "dolphin", 1), ("", "steam", 2),
                                 ("org.kde.konsole", "konsole", 0), ("org.kde.dolphin", "dolphin", 1)):
        report(s, app_id, cls)
        at_profile(s, profile)
    check(s.prop("ActiveApplication") == "org.kde.dolphin", f"ActiveApplication {s.prop('ActiveApplication')!r}")
    s.program.terminate()
    s.program.wait(20)
    check("unloadScript quillon-focus" in open(log).read().splitlines()[len(calls):],
          f"the script was left loaded: {open(log).read()}")


class RealKWin:
    """kwin_wayland on its virtual backend, on the case's private session bus, with its own
    runtime folder. The installed binary carries file capabilities, which a container may refuse
    to run; a copy has none."""

    def __init__(self, s):
        self.s = s
        self.run_dir = os.path.join(s.tmp, "kwin-run")
        os.makedirs(self.run_dir, mode=0o700)
        self.log = os.path.join(self.run_dir, "kwin.log")
        self.env = dict(s.bus_env(), XDG_RUNTIME_DIR=self.run_dir, HOME=self.run_dir)
        self.env.pop("DISPLAY", None)
        self.scripts = 0

    def start(self):
        """None when KWin runs, else why it does not."""
        installed = shutil.which("kwin_wayland")
        if not installed:
            return "kwin_wayland is not installed"
        binary = os.path.join(self.s.tmp, "kwin_wayland")
        shutil.copy(installed, binary)
        p = subprocess.Popen([binary, "--virtual", "--socket", "wl-kwin", "--width", "1024", "--height", "768"],
                             env=self.env, stdout=open(self.log, "w"), stderr=subprocess.STDOUT)
        self.s.procs.append(p)
        if not wait_until(lambda: p.poll() is not None or "loadScript" in self.introspect(), 20, 0.3):
            return "kwin_wayland did not offer /Scripting within 20 s: " + self.log_tail()
        if p.poll() is not None:
            return f"kwin_wayland exited with {p.returncode}: " + self.log_tail()
        self.socket = os.path.join(self.run_dir, "wl-kwin")
        self.env["WAYLAND_DISPLAY"] = self.socket
        return None

    def log_tail(self):
        with open(self.log, errors="replace") as f:
            return " | ".join(f.read().splitlines()[-5:])

    def introspect(self):
        r = subprocess.run(["gdbus", "introspect", "--session", "--dest", "org.kde.KWin", "--object-path",
                            "/Scripting"], env=self.env, capture_output=True, text=True, timeout=20)
        return r.stdout

    def scripting(self, method, *args):
        r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting",
                            "--method", f"org.kde.kwin.Scripting.{method}", *args],
                           env=self.env, capture_output=True, text=True, timeout=20)
        check(r.returncode == 0, f"KWin {method}: {r.stderr}")
        return r.stdout.strip()

    def is_loaded(self, name):
        return self.scripting("isScriptLoaded", name) == "(true,)"

    def run_script(self, body):
        """Runs a script of the test's own in KWin, once; what it prints with say()."""
        self.scripts += 1
        name = f"quillon-test-{self.scripts}"
        path = os.path.join(self.s.tmp, name + ".js")
        with open(path, "w") as f:
            f.write(f'function say(text) {{ print("{name}: " + text); }}\n{body}\nprint("{name} done");\n')
        number = self.scripting("loadScript", path, name).strip("(),")
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", f"/{number}",
                        "--method", "org.kde.kwin.Script.run"], env=self.env, capture_output=True, timeout=20)
        check(wait_until(lambda: f"js: {name} done" in open(self.log, errors="replace").read(), 10),
              f"KWin did not run {name}: " + self.log_tail())
        self.scripting("unloadScript", name)
        prefix = f"js: {name}: "
        return [l[len(prefix):] for l in open(self.log, errors="replace").read().splitlines() if l.startswith(prefix)]

    def open_window(self, app_id):
        p = subprocess.Popen([sys.executable, os.path.join(HERE, "gtkwindow.py"), app_id],
                             env=dict(self.env, GDK_BACKEND="wayland"),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.s.procs.append(p)
        return p

    def active(self):
        return self.run_script("say(workspace.activeClient ? workspace.activeClient.resourceClass : '')")

    def activate(self, app_id):
        self.run_script(f"""var all = workspace.clientList();
for (var i = 0; i < all.length; ++i)
    if (all[i].resourceClass == "{app_id}")
        workspace.activeClient = all[i];""")


@case
def case_plasma_kwin_real(s):
    """Plasma with the real KWin (virtual backend): the program loads its script into KWin
    through /Scripting; a window KWin maps takes the focus and brings its profile, closing it
    gives the focus back; the script is unloaded at exit."""
    kwin = RealKWin(s)
    why = kwin.start()
    if why:
        print(f"SKIP plasma_kwin_real: the real KWin could not run, nothing of it was tested: {why}")
        return
    alpha = kwin.open_window("alpha")
    # The program's script reports the window that is already active when it is loaded.
    check(wait_until(lambda: kwin.active() == ["alpha"], 15, 0.5), "alpha did not take the focus: " + kwin.log_tail())
    s.extra_env = {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true",
                   "KDE_SESSION_VERSION": "5", "WAYLAND_DISPLAY": kwin.socket}
    for n, (index, _) in RATES.items():
        s.set_profile({"mouse/reportRate": index}, n)
    start(s)
    check(kwin.is_loaded("quillon-focus"), "the program's script is not loaded in KWin")
    check("unavailable" not in s.auto(), s.auto())
    check(wait_until(lambda: s.prop("ActiveApplication") == "alpha", 10),
          f"ActiveApplication {s.prop('ActiveApplication')!r} at start: " + kwin.log_tail())
    s.auto("add", "alpha", "Game")
    s.auto("add", "beta", "Work")
    s.auto("default", "Standard")
    s.auto("on")
    beta = kwin.open_window("beta")       # mapped, so active
    at_profile(s, 2)
    beta.terminate()                      # the focus goes back to alpha
    at_profile(s, 1)
    kwin.open_window("gamma")             # no rule: the default
    at_profile(s, 0)
    check(s.prop("ActiveApplication") == "gamma", f"ActiveApplication {s.prop('ActiveApplication')!r}")
    kwin.activate("alpha")
    at_profile(s, 1)
    check(alpha.poll() is None, "alpha's window is gone")
    js_errors = [l for l in open(kwin.log, errors="replace").read().splitlines()
                 if "quillon-focus" in l or ("error" in l.lower() and "js" in l.lower())]
    check(not js_errors, f"KWin reported: {js_errors}")
    s.program.terminate()
    s.program.wait(20)
    check(not kwin.is_loaded("quillon-focus"), "the program's script was left loaded in KWin")


@case
def case_gnome_extension(s):
    """GNOME: while the extension is not enabled the program says how to enable it; once the
    extension reports, the profile follows."""
    print("NOTE: a stand-in GNOME Shell on the private bus, with the extension installed but not "
          "enabled (gnome_shell_real runs the real shell with it enabled); the report is what the "
          "extension sends")
    shell_stub(s, "gnome", "2")   # 2: installed, disabled
    s.extra_env = {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "ubuntu:GNOME",
                   "WAYLAND_DISPLAY": os.path.join(s.tmp, "no-compositor")}
    for n, (index, _) in RATES.items():
        s.set_profile({"mouse/reportRate": index}, n)
    start(s)
    status = s.auto()
    check("unavailable:" in status and "gnome-extensions enable quillon-focus@quillon.github.io" in status,
          f"quillon auto: {status}")
    check(s.stderr().count("is not enabled") == 1, "the hint is not given exactly once")
    s.auto("add", "org.gnome.Nautilus", "Game")
    s.auto("on")
    report(s, "org.gnome.Nautilus.desktop", "org.gnome.Nautilus")
    at_profile(s, 1)
    check("unavailable" not in s.auto(), f"still unavailable after a report: {s.auto()}")



GNOME_EXTENSION = "quillon-focus@quillon.github.io"


def start_gnome_shell(s):
    """The real GNOME Shell, headless, on the program's session bus with a system bus of its own
    (its interface gives up without logind's), the extension installed from the package files
    into a private home and enabled before it starts. Returns why it could not run, or None."""
    if not shutil.which("gnome-shell"):
        return "gnome-shell is not installed"
    home = os.path.join(s.tmp, "gnome-home")
    shutil.copytree(os.path.join(SOURCE, "packaging", "gnome-shell", GNOME_EXTENSION),
                    os.path.join(home, ".local", "share", "gnome-shell", "extensions", GNOME_EXTENSION))
    settings = os.path.join(home, ".config", "glib-2.0", "settings")
    os.makedirs(settings)
    with open(os.path.join(settings, "keyfile"), "w") as f:
        f.write(f"[org/gnome/shell]\nenabled-extensions=['{GNOME_EXTENSION}']\n"
                "disable-extension-version-validation=true\n")
    system_bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                  stdout=subprocess.PIPE, env=s.x_env())
    s.procs.append(system_bus)
    system_address = system_bus.stdout.readline().decode().strip()
    s.gnome_env = dict(s.bus_env(), HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       DBUS_SYSTEM_BUS_ADDRESS=system_address, GSETTINGS_BACKEND="keyfile")
    s.gnome_env.pop("DISPLAY", None)
    s.gnome_log = os.path.join(s.tmp, "gnome-shell.log")
    shell = subprocess.Popen(["gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                              "1024x768", "--wayland-display", "wl-gs"], env=s.gnome_env,
                             stdout=open(s.gnome_log, "wb"), stderr=subprocess.STDOUT)
    s.procs.append(shell)

    def shell_call(method, *args):
        r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                            "/org/gnome/Shell", "--method", method, *args], env=s.gnome_env,
                           capture_output=True, text=True, timeout=10)
        return r.stdout if r.returncode == 0 else ""

    def info():
        out = shell_call("org.gnome.Shell.Extensions.GetExtensionInfo", GNOME_EXTENSION)
        return out if "'state'" in out else None
    answer = wait_until(lambda: shell.poll() is not None or info(), 30, 0.5)
    if shell.poll() is not None or not answer:
        return (f"gnome-shell did not come up (exit status {shell.poll()}): "
                + open(s.gnome_log, errors="replace").read()[-1500:])
    # An extension that threw while enabling is in state ERROR (3), with the error given.
    check("'state': <1.0>" in info(), f"the extension is not enabled in the real shell: {info()}")
    # The shell starts in the overview, which holds the keyboard: no window has the focus until
    # the user leaves it, as here.
    # It enters it at the end of its start-up animation, and ignores being asked to leave before.
    overview = ("org.gnome.Shell", "OverviewActive")
    shown = lambda: shell_call("org.freedesktop.DBus.Properties.Get", *overview).strip() == "(<true>,)"
    wait_until(shown, 10, 0.2)

    def leave():
        shell_call("org.freedesktop.DBus.Properties.Set", *overview, "<false>")
        time.sleep(0.3)
        return not shown()
    check(wait_until(leave, 10, 0.2), "the shell did not leave the overview")
    s.gnome_env["WAYLAND_DISPLAY"] = "wl-gs"
    return None


@case
def case_gnome_shell_real(s):
    """GNOME for real: GNOME Shell headless with the shipped extension enabled; real Wayland
    clients take the focus as they map and give it back as they close, and the profile follows."""
    reason = start_gnome_shell(s)
    if reason:
        print(f"SKIP gnome_shell_real: the real GNOME Shell cannot run here, nothing was tested: {reason}")
        return
    s.extra_env = {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
                   "WAYLAND_DISPLAY": os.path.join(s.xdg, "wl-gs")}
    for n, (index, _) in RATES.items():
        s.set_profile({"mouse/reportRate": index}, n)
    start(s)
    check("unavailable" not in s.auto(), f"quillon auto: {s.auto()}")
    s.auto("add", "alpha", "Game")
    s.auto("add", "beta", "Work")
    s.auto("default", "Standard")
    s.auto("on")

    def client(app_id):
        p = subprocess.Popen(["foot", "--app-id", app_id, "--", "sleep", "600"], env=s.gnome_env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.procs.append(p)
        return p
    client("alpha")
    at_profile(s, 1, timeout=20)
    check(s.prop("ActiveApplication") == "alpha", f"ActiveApplication {s.prop('ActiveApplication')!r}")
    beta = client("beta")
    at_profile(s, 2, timeout=20)
    check(s.prop("ActiveApplication") == "beta", f"ActiveApplication {s.prop('ActiveApplication')!r}")
    beta.terminate()
    beta.wait(10)
    at_profile(s, 1, timeout=20)
    check(s.prop("ActiveApplication") == "alpha", f"ActiveApplication {s.prop('ActiveApplication')!r}")
    e2e_page.no_qml_errors(s)


if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, AutoSession))
