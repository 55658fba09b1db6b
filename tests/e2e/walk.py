#!/usr/bin/python3
"""Model-based walk over the whole window: seeded random sequences of user actions, driven through
AT-SPI (plus real pointer clicks and key presses with xdotool), and after every step three views
checked against each other:

- window: what AT-SPI reports (title-bar profile, key rows, DPI stages and values, light effect,
  report rate, the profile and macro lists, whether "Save" is red);
- files: the current profile file, the configuration and the name lists, read from disk here;
- mouse: the emulated mouse's `state`, decoded here from the mouse's side of the protocol.

After an action that takes effect at once the three agree. "Save" is red exactly when the key
list, the DPI panel or the lighting panel differs from the files: while it is red they may differ
(nothing else may), and when it is red one of them must (it is never red with nothing to save).
Among the steps are real pointer clicks on the page, which give the page the keyboard focus.

Usage:
  walk.py --build BUILD [--family 553|560] [--steps N] [--seed S]      a random walk
  walk.py --build BUILD --case NAME                                     a fixed regression case
  walk.py --build BUILD --replay FILE                                   a recorded action list
On a broken invariant the walk prints the seed, the failing step and the shortest failing list of
actions it finds by removing steps (replayable with --replay), and exits with status 1.
"""
import argparse
import configparser
import faulthandler
import json
import os
import random
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import e2e_dbus  # noqa: E402
import e2e_page  # noqa: E402
import e2e_profile  # noqa: E402
from e2e import CaseFailed, check, vanished, wait_until  # noqa: E402

# ---- the key-name vocabulary: keyboard usages and the mouse-button codes, named by the
# language file's "keyCode" group in this order ----

KEY_CODES = (list(range(0x04, 0x74)) + [0x85, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x90, 0x91]
             + list(range(0xE0, 0xE8)) + list(range(0xF0, 0xF5)))


def read_ini(path):
    """Groups of an INI file as written by the program's settings: {group: {key: text}}.
    Values stay text; lists are split by list_of()."""
    groups, current = {}, None
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return {}
    for line in lines:
        m = re.match(r"^\[(.*)\]\s*$", line)
        if m:
            current = groups.setdefault(m.group(1), {})
            continue
        if current is None or "=" not in line:
            continue
        key, value = line.split("=", 1)
        current[key.strip()] = value.strip()
    return groups


def unquote(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        text = text[1:-1]
    out, i = "", 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                m = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2:])
                out += chr(int(m.group(0), 16))
                i += 2 + len(m.group(0))
                continue
            out += {"n": "\n", "t": "\t", "r": "\r"}.get(n, n)
            i += 2
            continue
        out += c
        i += 1
    return out


def list_of(text):
    """A stored list: items separated by commas outside quotes."""
    if text is None:
        return None
    items, cur, quoted = [], "", False
    for i, c in enumerate(text):
        if c == '"' and (i == 0 or text[i - 1] != "\\"):
            quoted = not quoted
            cur += c
        elif c == "," and not quoted:
            items.append(unquote(cur))
            cur = ""
        else:
            cur += c
    items.append(unquote(cur))
    return items


def name_list(groups, group, key):
    items = list_of(groups.get(group, {}).get(key))
    if not items or items == [""]:
        return []
    if len(items) == 2 and items[1] == "loadervintor":
        items = items[:1]
    return items


class Language:
    def __init__(self, path):
        groups = read_ini(path)

        def table(group):
            g = groups.get(group, {})
            return [unquote(g.get(str(i), "")) for i in range(int(g.get("total", "0")))]
        self.assign = table("keyAssigment")
        names = table("keyCode")
        self.key_names = {code: names[i] for i, code in enumerate(KEY_CODES) if i < len(names)}
        self.key_codes = {}
        for code, name in self.key_names.items():
            self.key_codes.setdefault(name, code)
        self.profile = table("profile")

    def text(self, i):
        return self.assign[i] if i < len(self.assign) else ""

    def key(self, code):
        return self.key_names.get(code, "")


MEDIA = {(0x83, 0x01): 31, (0xB5, 0): 32, (0xB6, 0): 33, (0xB7, 0): 34, (0xE2, 0): 35,
         (0xCD, 0): 36, (0xE9, 0): 37, (0xEA, 0): 38}
WINDOWS = {(0x94, 0x01): 39, (0x23, 0x02): 40, (0x21, 0x02): 41, (0x2C, 0x1B): 42,
           (0x2C, 0x11): 43, (0xE3, 0x07): 44, (0xE3, 0x15): 45}
SHORTCUT = {(0xE0, k): 46 + i for i, k in enumerate([0x11, 0x1B, 0x06, 0x19, 0x16, 0x13, 0x09,
                                                      0x1C, 0x1D, 0x04])}
MOUSE_BUTTONS = {0xF0: 1, 0xF2: 2, 0xF1: 3, 0xF4: 4, 0xF3: 5}


def label(entry, lang, macro_name):
    """The text a key row shows for a stored entry [c0, c1, c2, c3]."""
    c0, c1, c2, c3 = entry
    if c0 == 0:
        return lang.text(MOUSE_BUTTONS.get(c2, 6))
    if c0 == 1:
        return lang.key(c1)
    if c0 == 2:
        parts = [lang.key(0xE0 + i) for i in range(8) if c1 & (1 << i)]
        parts += [lang.key(c) for c in (c2, c3) if c != 0]
        return "+".join(parts)
    if c0 in (3, 6, 7):
        table = {3: MEDIA, 6: WINDOWS, 7: SHORTCUT}[c0]
        return lang.text(table[(c2, c3)]) if (c2, c3) in table else ""
    if c0 == 4:
        return macro_name(c2)
    if c0 == 5:
        return lang.text({1: 21, 2: 22, 3: 23, 4: 30}[c2]) if c2 in (1, 2, 3, 4) else ""
    if c0 == 8:
        return lang.text(26 + c2) if c2 in (1, 2, 3) else ""
    return ""


# ---- the mouse's side: what its state must hold for stored settings ----

def device_matrix(entries, family):
    """Matrix 1 as the mouse must hold it for 16 stored entries (bytes, 64)."""
    out = []
    for c0, c1, c2, c3 in entries:
        b = [c0, c1, c2, c3]
        if c0 == 0:
            b[0] = 10 if (c2 == 30 and c3 == 3) else 1
        elif c0 == 1:
            b[0] = 10
        elif c0 in (2, 6, 7):
            b[0] = 0
        elif c0 == 3:
            b[0] = 3
        elif c0 == 4:
            b = [9, c1, (c2 + 1) & 0xFF, c3]
        elif c0 == 5:
            b = ([11, 0, 1, 1] if family == "560" else [7, 0, 4, 1]) if c2 == 4 else [7, c1, c2, c3]
        elif c0 == 255:
            b[0] = 4
        out.append(b)
    out[3], out[4] = out[4], out[3]
    for b in out:
        if b[0] == 8:
            v = b[2]
            if family == "560":
                if v in (1, 2, 3):
                    b[2] = 1
            else:
                if v in (1, 2, 3):
                    b[3] = 1
                b[1], b[2] = 0, 1
    return bytes(x for b in out for x in b)


def macro_stream(events, repeat, codes):
    """The mouse's macro image for stored events "<type>,<info>" and a repeat count."""
    rows = []
    for e in events:
        if len(e) >= 2 and e[0] in "01234" and e[1] == ",":
            rows.append((int(e[0]), e[2:]))
    out = [(repeat >> 8) & 0xFF, repeat & 0xFF]
    actions = [i for i, (t, _) in enumerate(rows) if t != 0]
    if not actions or actions[0] == len(rows) - 1:
        return bytes(out)
    for n, i in enumerate(actions):
        t, info = rows[i]
        release = 0x80 if t in (2, 4) else 0
        code = codes.get(info, 0)
        if n == len(actions) - 1:
            out += [release | 1, code]
            continue
        ms = sum(int(rows[j][1]) for j in range(i + 1, actions[n + 1]) if rows[j][1].isdigit())
        units = ms // 10
        if units < 127:
            out += [release | (units or 1), code]
        else:
            unit, value = (1, units // 2) if units < 100000 else (2, units // 5)
            out += [release, code, 0, unit, value >> 8, value & 0xFF]
    return bytes(out + [0, 0])


def dpi_registers(values, sensor):
    check(sensor == "3360", f"the walk knows sensor 3360 only, not {sensor}")
    return [(v // 100 - 1) & 0xFF for v in values]


LIGHT_B = {1: 0x40, 2: 0x80, 3: 0xC0, 4: 0xFF}


def light_triple(effect, o1, o2):
    """Full-colour mice without the 571 set: (mode, level, parameter)."""
    b = LIGHT_B.get(o2, 0)

    def pick(values):
        return values[o1] if 0 <= o1 < len(values) else 0
    table = {0: (1, b, 0), 1: (3, 0, pick((10, 7, 5, 3, 1))), 2: (4, 0, pick((10, 7, 5, 3, 1))),
             3: (0, 0, 0), 4: (2, b, 0), 5: (5, b, pick((10, 7, 5, 3, 1))), 6: (6, 0, 0),
             7: (7, b, 0), 8: (8, b, pick((20, 17, 15, 13, 11))),
             9: (9, b, pick((15, 13, 10, 7, 5))), 10: (10, b, pick((30, 27, 24, 22, 20)))}
    return table.get(effect, (0, 0, 0))


RATES = ["125Hz", "250Hz", "500Hz", "1000Hz"]
RATE_MS = [8, 4, 2, 1]
EFFECTS = ["Static", "Breath", "Neon", "OFF", "Twinkling", "Wave", "Gliding", "Finger Moving",
           "Vertical Flipping", "YO-YO", "Spotlight"]
# Fixed choices of the key-assignment dialog, by category.
CHOICES = {
    "Mouse Function": ["Left Key", "Middle Key", "Right Key", "Forward Key", "Back Key",
                       "Double Fire"],
    "Media Function": ["Player", "Next", "Previous", "Stop", "Mute", "Play/Pause", "Volume+",
                       "Volume-"],
    "DPI Function": ["DPI+", "DPI-", "DPI LOOP", "Sniper Key"],
    "Windows Function": ["My PC", "Home", "Search", "Maximize", "Minimize", "Desktop", "Run"],
    "Shortcut Function": ["New", "Cut", "Copy", "Paste", "Save", "Print", "Find", "Redo", "Undo",
                          "Select all"],
    "Gun Function": ["One Gun", "Two Gun", "Three Gun"],
}
# Keys the walk presses (xdotool names) for fire keys, combinations and recordings.
PRESSABLE = ["a", "b", "c", "d", "1", "2", "F5", "space"]
MODIFIERS = ["ctrl", "shift", "alt"]
NAME_CHARS = "abcdefgxyz0123456789"


class Broken(Exception):
    """An invariant does not hold after a step."""


class Profile:
    """Where a walk's time goes (--profile): wall time split by step phase and, within a phase,
    by the kind of work (fixed sleeps, polling for a condition, X tools, accessibility reads,
    files, the mouse's state), exclusive of nested work; and per action kind."""

    def __init__(self):
        self.enabled = False
        self.stack = []         # [name, started, time spent in nested regions]
        self.by_phase = {}      # "phase/work" -> seconds
        self.by_kind = {}       # action kind -> [count, act seconds, check seconds]
        self.counts = {}

    def enable(self):
        self.enabled = True
        real_sleep = time.sleep

        def sleep(seconds):
            # A sleep right in a step's phase is a fixed one; inside a wait it belongs to it.
            if len(self.stack) == 1:
                with self.region("sleep"):
                    real_sleep(seconds)
            else:
                real_sleep(seconds)
        time.sleep = sleep
        # Everything the walk reads and runs, wrapped where it is defined.
        wrap = [(e2e, "wait_until", "poll"), (e2e.Session, "x", "xtool"),
                (e2e.Session, "control", "mouse"), (e2e_page.PageSession, "nodes", None)]
        for owner, attr, name in wrap:
            fn = getattr(owner, attr)
            if name is None:
                setattr(owner, attr, self.counting(fn, "tree nodes visited"))
            else:
                setattr(owner, attr, self.timed(fn, name))
        global wait_until
        wait_until = e2e_page.wait_until = e2e.wait_until
        for attr, name in (("wait_idle", "idle"), ("files", "files"), ("window", "window"),
                           ("dialogs", "dialogs"), ("read_stderr", "stderr"), ("find", "find"),
                           ("find_all", "find_all"), ("descendants", "descendants"),
                           ("tree_index", "tree_index")):
            setattr(Walk, attr, self.timed(getattr(Walk, attr), name))
            setattr(Walk, attr, self.counting_calls(getattr(Walk, attr), name + " calls"))

    def timed(self, fn, name):
        def inner(*a, **k):
            with self.region(name):
                return fn(*a, **k)
        return inner

    def count(self, name):
        if self.enabled:
            self.counts[name] = self.counts.get(name, 0) + 1

    def counting_calls(self, fn, name):
        def inner(*a, **k):
            self.counts[name] = self.counts.get(name, 0) + 1
            return fn(*a, **k)
        return inner

    def counting(self, fn, name):
        def inner(*a, **k):
            for n in fn(*a, **k):
                self.counts[name] = self.counts.get(name, 0) + 1
                yield n
        return inner

    def region(self, name):
        profile = self

        class Region:
            def __enter__(self):
                if profile.enabled:
                    profile.stack.append([name, time.monotonic(), 0.0])

            def __exit__(self, *exc):
                if not profile.enabled:
                    return
                name_, started, nested = profile.stack.pop()
                took = time.monotonic() - started
                phase = profile.stack[0][0] if profile.stack else name_
                key = (phase, None if not profile.stack else name_)
                profile.by_phase[key] = profile.by_phase.get(key, 0.0) + took - nested
                if profile.stack:
                    profile.stack[-1][2] += took
        return Region()

    def cpu(self, w):
        """CPU seconds of the session's processes so far, by command name: the program, the X
        server, the buses and the accessibility registry, this script and the tools it ran."""
        if not self.enabled:
            return
        tick = os.sysconf("SC_CLK_TCK")
        pids = {p.pid for p in w.procs if p.poll() is None}
        if w.xvfb is not None:
            pids.add(w.xvfb.pid)
        out = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            comm = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat[stat.rindex(")") + 2:].split()
            # fields[3] is the session id; 11, 12 user and system time.
            if int(entry) in pids or (w.bus is not None and int(fields[3]) == w.bus.pid):
                out[comm] = out.get(comm, 0.0) + (int(fields[11]) + int(fields[12])) / tick
        t = os.times()
        out["walk.py (python)"] = t.user + t.system
        out["tools run and ended"] = t.children_user + t.children_system
        self.cpu_seconds = out

    def step(self, kind, acted, checked):
        if self.enabled:
            c = self.by_kind.setdefault(kind, [0, 0.0, 0.0])
            c[0] += 1
            c[1] += acted
            c[2] += checked

    def report(self, steps, took):
        if not self.enabled:
            return
        print(f"profile: {steps} steps in {took:.1f} s ({took / max(1, steps):.3f} s a step)")
        # Work within a phase; "-" is the phase's own time: accessibility calls (a press waits
        # for the page's handler) and Python. An action's phase is "act KIND".
        merged = {}
        for (phase, work), t in self.by_phase.items():
            key = ("act" if phase.startswith("act ") else phase, work)
            merged[key] = merged.get(key, 0.0) + t
        print(f"{'phase/work':32s} {'seconds':>8s} {'share':>6s} {'per step':>9s}")
        accounted = 0.0
        for (phase, work), t in sorted(merged.items(), key=lambda kv: -kv[1]):
            accounted += t
            if t >= 0.05:
                print(f"{phase + '/' + (work or '-'):32s} {t:8.1f} {100 * t / took:5.1f}% "
                      f"{t / max(1, steps):9.3f}")
        rest = took - accounted
        print(f"{'(loop, python outside regions)':32s} {rest:8.1f} {100 * rest / took:5.1f}% "
              f"{rest / max(1, steps):9.3f}")
        print("actions by work (seconds a step of that kind):")
        for kind, (n, a, c) in sorted(self.by_kind.items(), key=lambda kv: -(kv[1][1] + kv[1][2])):
            works = sorted(((work or "-", t / n) for (phase, work), t in self.by_phase.items()
                            if phase == "act " + kind), key=lambda x: -x[1])
            print(f"  {kind:22s} " + "  ".join(f"{w} {t:.2f}" for w, t in works if t >= 0.005))
        print(f"{'action kind':22s} {'steps':>5s} {'act s':>7s} {'check s':>8s} {'mean':>6s}")
        for kind, (n, a, c) in sorted(self.by_kind.items(), key=lambda kv: -(kv[1][1] + kv[1][2])):
            print(f"{kind:22s} {n:5d} {a:7.1f} {c:8.1f} {(a + c) / n:6.2f}")
        cpu = getattr(self, "cpu_seconds", {})
        total = sum(cpu.values())
        print(f"CPU: {total:.1f} s ({total / max(1, steps):.3f} s a step, {100 * total / took:.0f}% of one core)")
        for name, t in sorted(cpu.items(), key=lambda kv: -kv[1]):
            print(f"  {name:24s} {t:7.1f} s {t / max(1, steps):6.3f} a step")
        for name, n in sorted(self.counts.items()):
            print(f"{name}: {n} ({n / max(1, steps):.0f} a step)")


PROFILE = Profile()


class Walk(e2e_page.PageSession):
    # Calls from outside, as the D-Bus cases make them.
    bus_env = e2e_dbus.DBusSession.bus_env
    gdbus_async = e2e_dbus.DBusSession.gdbus_async

    def __init__(self, build, family):
        super().__init__(build)
        self.family = family
        self.lang = Language(os.path.join(self.app, "modules", "i18n", "English.ini"))
        self.cache = {}
        # The accessibility tree as last read: (name, role) -> nodes in tree order, per root
        # (None: the application); the dialogs and the containers holding them.
        self.indexes = {}
        self.dialog_scan = None
        self.app_obj = None
        self.stderr_offset = 0
        self.busy_on = self.busy_off = 0
        # Settings the program announced as changed, and busy periods begun.
        self.changes = 0
        # Parts of the mouse written since the program (and with it the emulated mouse) started.
        self.synced = set()
        self.log = []

    # ---- program ----

    def start_display(self):
        super().start_display()
        # A press runs the page's handler before it is answered, and Save or a reset write the
        # mouse for seconds: wait for such answers instead of the library's 0.8 s.
        e2e_page.pyatspi.setTimeout(60000, 60000)

    def launch(self):
        self.set_global({"mouse/icType": self.family})
        self.emulate({"family": self.family})
        self.start()
        self.after_start()

    def after_start(self):
        # Connected and the window shown; the page locks itself for its first second, a busy
        # period of its own: input counts once that has ended (wait_idle below).
        self.wait_log("Device Connect", 15)
        check(wait_until(self.main_windows, 10), "no window mapped after Device Connect")
        check(wait_until(lambda: (self.read_stderr(), self.busy_on > 0)[1], 10, 0.02),
              "the page did not lock itself after start")
        self.app_obj = None
        self.app_node()
        self.cache = {}
        self.indexes = {}
        self.dialog_scan = None
        self.synced = set()
        self.wait_idle()

    def restart(self):
        """Quit through the tray menu (real clicks) and start again. The emulated mouse lives in
        the program's process: it starts from its factory state again."""
        self._stderr.close()
        e2e.quit_through_tray(self)
        os.replace(self.stderr_path, self.stderr_path + ".old")
        self.stderr_offset = 0
        self.busy_on = self.busy_off = 0
        self.start()
        self.after_start()

    # ---- accessibility tree ----

    def node(self, name, role, root=None, showing=True):
        """A node (by default a showing one), cached while it stays valid."""
        key = (name, role, root.name if root is not None else None, showing)
        n = self.cache.get(key)
        if n is not None:
            try:
                if n.name == name and (showing is None or self.showing(n) == showing):
                    return n
            except Exception:
                pass
        n = self.find(name, role, root=root, timeout=5, showing=showing)
        self.cache[key] = n
        return n

    def app_node(self, timeout=20):
        # The application's object stays valid while the program runs.
        if self.app_obj is None:
            self.app_obj = super().app_node(timeout)
        return self.app_obj

    def tree_index(self, root, rebuild=False):
        """(name, role) -> the nodes so named, in tree order, of the subtree below root (the
        application when None), as one walk read it; and whether that walk was just now. The
        objects stay valid while the window lives: a lookup reads the tree again only when the
        index has no such node or one of them went away."""
        idx = None if rebuild else self.indexes.get(root)
        if idx is not None:
            return idx, False
        idx = {}
        stack = [root or self.app_node()]
        while stack:
            n = stack.pop()
            if n is None:
                continue
            try:
                key = (n.name, n.getRoleName())
            except Exception as e:
                if vanished(e):
                    continue
                raise
            idx.setdefault(key, []).append(n)
            try:
                stack.extend(reversed([n.getChildAtIndex(i) for i in range(n.childCount)]))
            except Exception:
                pass
        self.indexes[root] = idx
        return idx, True

    def find_all(self, name, role=None, root=None, showing=None):
        """As the page session's, through the index of the tree, skipping objects that went away
        while the tree was read (delegates of a list that just changed)."""
        if role is None:
            out = []
            for n in self.nodes(root):
                try:
                    if n.name != name or (showing is not None and self.showing(n) != showing):
                        continue
                except Exception:
                    continue
                out.append(n)
            return out
        for attempt in (0, 1):
            idx, fresh = self.tree_index(root, rebuild=attempt == 1)
            candidates = idx.get((name, role), [])
            out, stale = [], not candidates
            for n in candidates:
                try:
                    if n.name != name:
                        stale = True
                        continue
                    if showing is not None and self.showing(n) != showing:
                        continue
                except Exception:
                    stale = True
                    continue
                out.append(n)
            if fresh or not stale:
                return out
        return out

    def descendants(self, node, role):
        out = []
        for n in self.nodes(node):
            try:
                if n is not node and n.getRoleName() == role:
                    out.append(n)
            except Exception:
                pass
        return out

    def page_button(self, name):
        key = ("page:" + name, None, None)
        n = self.cache.get(key)
        try:
            if n is not None and n.name != name:
                n = None
        except Exception:
            n = None
        if n is None:
            n = e2e_page.page_button(self, name)
            self.cache[key] = n
        return n

    def dialogs(self):
        """The dialogs on screen. Dialogs are children of the page's filler, two levels down;
        they are made when first needed and kept, so the containers and the dialogs among their
        children are read again only when a container's number of children changes."""
        scan = self.dialog_scan
        if scan is not None:
            try:
                if all(c.childCount == count for c, count in scan[0]):
                    return [d for d in scan[1] if self.showing(d)]
            except Exception:
                pass
        containers, found = [], []
        stack = [self.app_node()]
        for _ in range(3):
            nxt = []
            for n in stack:
                try:
                    count = n.childCount
                    kids = [n.getChildAtIndex(i) for i in range(count)]
                except Exception:
                    continue
                containers.append((n, count))
                for c in kids:
                    try:
                        if c is None:
                            continue
                        if c.getRoleName() == "dialog":
                            found.append(c)
                        else:
                            nxt.append(c)
                    except Exception:
                        continue
            stack = nxt
        if scan is not None and scan[1] != found:
            # A dialog was made: its nodes are not in the indexes read before.
            self.indexes = {}
        self.dialog_scan = (containers, found)
        out = []
        for d in found:
            try:
                if self.showing(d):
                    out.append(d)
            except Exception:
                continue
        return out

    def dialog(self, name, timeout=5):
        d = wait_until(lambda: [x for x in self.dialogs() if x.name == name], timeout, 0.02)
        check(d, f"dialog {name!r} did not open")
        return d[0]

    def no_dialog(self, timeout=5):
        check(wait_until(lambda: not self.dialogs(), timeout, 0.02),
              f"a dialog stayed open: {[d.name for d in self.dialogs()]}")

    def children(self, node):
        return [node.getChildAtIndex(i) for i in range(node.childCount)]

    def items(self, combo):
        return [c.name for c in self.children(combo) if c is not None and c.getRoleName() == "list item"]

    def press(self, node):
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == "Press":
                action.doAction(i)
                return
        raise CaseFailed(f"{node.name!r} has no press action")

    def choose(self, combo_name, item_name):
        combo = self.node(combo_name, "combo box")
        before = combo.description
        self.press(combo)
        items = [c for c in self.children(combo) if c.getRoleName() == "list item" and c.name == item_name]
        check(items, f"{combo_name}: no item {item_name!r}")
        self.read_stderr()
        changes = self.changes
        self.press(items[0])
        # A choice takes effect once the list's closing animation has finished: the page then
        # announces the changed setting (or takes its busy lock to send it). The same item chosen
        # again changes nothing, except that a report rate is sent again.
        if before != item_name:
            wait_until(lambda: combo.description == item_name, 3, 0.02)
        wait_until(lambda: (self.read_stderr(), self.changes > changes)[1],
                   1.0 if before != item_name else 0.25, 0.01)

    def keys(self, *names):
        self.x("xdotool", "key", "--delay", "30", *names, check_rc=True)

    def type_text(self, text):
        self.x("xdotool", "type", "--delay", "30", text, check_rc=True)

    def double_click(self, node):
        ext = node.queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS)
        x, y = ext.x + ext.width // 2, ext.y + ext.height // 2
        self.x("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80",
               "1", check_rc=True)

    # ---- waiting for the program ----

    def read_stderr(self):
        with open(self.stderr_path, "rb") as f:
            f.seek(self.stderr_offset)
            new = f.read()
        cut = new.rfind(b"\n") + 1
        self.stderr_offset += cut
        text = new[:cut].decode("utf-8", "replace")
        self.busy_on += text.count("quillon.ui: busy: on")
        self.busy_off += text.count("quillon.ui: busy: off")
        self.changes += text.count("quillon.ui: busy: on") + text.count("quillon.dbus: changed")
        return text

    def wait_idle(self, timeout=30):
        """Until the page's busy lock is released as often as it was taken, and stays so briefly."""
        end = time.monotonic() + timeout
        quiet_since = None
        while time.monotonic() < end:
            errors = [line for line in self.read_stderr().splitlines()
                      if "qrc:/modules/qml" in line or "ReferenceError" in line or "TypeError" in line]
            if errors:
                raise Broken("QML errors:\n" + "\n".join(errors))
            if self.busy_on == self.busy_off:
                if quiet_since is None:
                    quiet_since = time.monotonic()
                elif time.monotonic() - quiet_since > 0.06:
                    return
            else:
                quiet_since = None
            time.sleep(0.02)
        raise Broken("the page stayed busy")

    # ---- the three views ----

    def files(self):
        config = read_ini(self.config)
        number = int(config.get("mouse", {}).get("profileNo", "0") or 0)
        names = read_ini(os.path.join(self.profile_dir, "name.bin"))
        profile = read_ini(self.profile_file(number))
        default = read_ini(os.path.join(self.profile_dir, "pD.bin"))
        return {"number": number, "config": config, "names": names, "profile": profile,
                "default": default}

    def stored(self, f, group, key):
        """A profile value, the default profile's where the profile has none."""
        v = f["profile"].get(group, {}).get(key)
        return v if v is not None else f["default"].get(group, {}).get(key)

    def entries(self, f):
        out = []
        for k in range(16):
            raw = list_of(self.stored(f, "mouseKeyMatrix", str(k)) or "")
            out.append([int(x) for x in raw])
        return out

    def macro_name(self, f, slot):
        v = f["profile"].get("mouseMacroKey", {}).get(str(slot))
        return unquote(v) if v is not None else ""

    def macro_file(self, name):
        return os.path.join(self.app, "modules", "macro", name + ".bin")

    def macro_events(self, name):
        g = read_ini(self.macro_file(name))
        if not g:
            return [], 0
        total = int(g.get("config", {}).get("total", "0") or 0)
        events = [unquote(g.get("macro", {}).get(str(i), "")) for i in range(total)]
        return events, int(g.get("config", {}).get("repeat", "0") or 0)

    def profile_rows(self, f):
        rows = []
        for entry in name_list(f["names"], "profile", "profileName"):
            rows.append((entry[:-1], int(entry[-1])))
        return rows

    def window(self):
        w = {"keys": [self.node(f"Key {k + 1}", "push button").description for k in range(8)],
             "rate": self.node("Report Rate", "combo box").description,
             "stages": self.node("DPI stages", "combo box").description,
             "light": self.node("Light", "combo box").description,
             "profile": self.node("Profile", "combo box").description,
             "unsaved": self.page_button("Save").description == "unsaved changes"}
        if "sliders" not in self.cache:
            self.cache["sliders"] = [self.find(f"DPI {i + 1}", "slider", showing=None)
                                     for i in range(8)]
        w["dpi"] = [n.description if self.showing(n) else None for n in self.cache["sliders"]]
        w["dpi_all"] = [n.description for n in self.cache["sliders"]]  # hidden stages keep theirs
        # The lighting panel's colours and levels, also where its rows are hidden.
        if "light_nodes" not in self.cache:
            ox, _ = e2e_page.window_origin(self)

            def in_right_column(n):
                try:
                    return n.queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS).x - ox >= 700
                except NotImplementedError:     # hidden: no extents
                    return False

            def right_column(name, role):
                found = self.find_all(name, role, showing=None)
                if len(found) > 1:      # a dialog's control of the same name
                    found = [n for n in found if in_right_column(n)]
                check(found, f"no {role} {name!r} in the right column")
                return found[0]
            self.cache["light_nodes"] = {
                "colors": [right_column(f"Color {i + 1}", "push button") for i in range(12)],
                "speed": right_column("Speed", "slider"),
                "brightness": right_column("Brightness", "slider")}
        nodes = self.cache["light_nodes"]
        w["colors"] = [n.description.lower() for n in nodes["colors"]]
        w["levels"] = [int(nodes[k].description.rstrip("%") or 0) // 25 for k in ("speed", "brightness")]
        return w

    def problems(self, full_lists=False):
        """What does not agree now, as a list of texts."""
        out = []
        f = self.files()
        w = self.window()
        st = self.state()
        rows = self.profile_rows(f)
        number = f["number"]
        shown = [name for name, n in rows if n == number]
        if not shown:
            out.append(f"mouse/profileNo {number} names no row of {rows}")
        elif w["profile"] != shown[0]:
            out.append(f"title bar shows {w['profile']!r}, the current profile is {shown[0]!r} ({number})")
        rate = int(self.stored(f, "mouse", "reportRate") or 3)
        if w["rate"] != RATES[rate]:
            out.append(f"report rate shows {w['rate']}, profile {number} holds {RATES[rate]}")
        entries = self.entries(f)
        count = int(self.stored(f, "mouse", "currentDpiCount") or 4)
        values = [int(x) for x in list_of(self.stored(f, "mouse", "dpiValueArray"))]
        light = [int(x) for x in list_of(self.stored(f, "mouse", "lightValue"))]
        colors = [int(x) for x in list_of(self.stored(f, "mouse", "colorValue"))]
        # The panels "Save" writes against the profile: they differ exactly while Save is red.
        differ = []
        for k in range(8):
            want = label(entries[k], self.lang, lambda slot: self.macro_name(f, slot))
            if w["keys"][k] != want:
                differ.append(f"Key {k + 1} shows {w['keys'][k]!r}, profile {number} holds "
                              f"{entries[k]} = {want!r}")
        if w["stages"] != str(count):
            differ.append(f"DPI stages shows {w['stages']}, profile holds {count}")
        for i in range(8):
            want = str(values[i]) if i < count else None
            if w["dpi"][i] != want:
                differ.append(f"DPI {i + 1} shows {w['dpi'][i]}, profile holds {want}")
            elif i >= count and w["dpi_all"][i] != str(values[i]):
                differ.append(f"hidden DPI {i + 1} holds {w['dpi_all'][i]}, profile {values[i]}")
        if w["light"] != EFFECTS[light[0]]:
            differ.append(f"Light shows {w['light']}, profile holds {EFFECTS[light[0]]}")
        if w["levels"] != light[1:3]:
            differ.append(f"speed and brightness show {w['levels']}, profile holds {light[1:3]}")
        for i in range(12):
            want = "#" + bytes(c & 0xFF for c in colors[3 * i:3 * i + 3]).hex()
            if w["colors"][i] != want:
                differ.append(f"Color {i + 1} shows {w['colors'][i]}, profile holds {want}")
        if not w["unsaved"]:
            out += [d + " (Save not red)" for d in differ]
        elif not differ and not any(e[0] == 1 for e in entries[:8]):
            # (A fire key's rate and endless flag do not show in its row.)
            out.append("Save is red, but the key list, DPI and lighting panels show what "
                       f"profile {number} holds")
        # Mouse against files, for what was written since the mouse started.
        if "keys" in self.synced:
            want = device_matrix(entries, self.family)
            have = bytes.fromhex(st["keyMatrices"][0])[:64]
            if have != want:
                out.append(f"key matrix 1 on the mouse {have.hex()} != {want.hex()} from {entries}")
        if "macros" in self.synced:
            for k, e in enumerate(entries):
                if e[0] == 4 and e[2] <= 11:
                    name = self.macro_name(f, e[2])
                    events, repeat = self.macro_events(name)
                    want = macro_stream(events, repeat, self.lang.key_codes).ljust(128, b"\0")
                    have = bytes.fromhex(st["macros"][e[2]])
                    if have != want:
                        out.append(f"macro slot {e[2]} (button {k + 1}, {name!r}) holds "
                                   f"{have.rstrip(bytes(1)).hex()} != {want.rstrip(bytes(1)).hex()}")
        if "rate" in self.synced:
            have = st["reportRate"] if self.family == "553" else st["reportRates"][0]
            if have != RATE_MS[rate]:
                out.append(f"the mouse reports every {have} ms, profile holds {RATES[rate]}")
        if "dpi" in self.synced:
            regs = dpi_registers(values, f["config"]["mouse"].get("sensorType", "3360"))
            if self.family == "553":
                table = bytes(regs[:count] + [0x80] * (8 - count))
                if st["dpiCount"] != count or st["dpiTable"] != table.hex():
                    out.append(f"DPI on the mouse {st['dpiCount']} {st['dpiTable']} != {count} {table.hex()}")
            else:
                rec = bytes.fromhex(st["profiles"][1])
                if rec[84:92] != bytes(regs) or rec[100] != (1 << count) - 1:
                    out.append(f"DPI in record 1 {rec[84:92].hex()} mask {rec[100]:02x} != "
                               f"{bytes(regs).hex()} mask {(1 << count) - 1:02x}")
        if "light" in self.synced:
            triple = bytes(light_triple(*light))
            set_a = bytes(c & 0xFF for c in (colors + [0] * 24)[:24])
            if self.family == "553":
                if st["rgbEffect"] != triple.hex():
                    out.append(f"effect on the mouse {st['rgbEffect']} != {triple.hex()} for {light}")
                if st["ledColors"].get("0") != set_a.hex():
                    out.append(f"colours on the mouse {st['ledColors'].get('0')} != {set_a.hex()}")
            else:
                rec = bytes.fromhex(st["profiles"][1])
                if rec[71:74] != triple:
                    out.append(f"effect in record 1 {rec[71:74].hex()} != {triple.hex()} for {light}")
                if bytes.fromhex(st["profiles"][0])[24:48] != set_a:
                    out.append("colours in record 0 differ from the profile's")
        # Every stored macro binding names a macro of the list, whose file exists.
        macros = name_list(f["names"], "macro", "macroName")
        for k, e in enumerate(entries):
            if e[0] == 4:
                name = self.macro_name(f, e[2])
                if name not in macros or not os.path.exists(self.macro_file(name)):
                    out.append(f"button {k + 1} of profile {number} is bound to macro {name!r}, "
                               f"which is not one of {macros}")
        if "gun" in self.synced:
            guns = read_ini(os.path.join(self.app, "modules", "gun", "gunData.bin")).get("gunData", {})
            chosen = [int(x) for x in list_of(f["config"]["mouse"].get("selectGun", "0, 1, 2"))]
            for k in range(3):
                record = list_of(guns.get(str(chosen[k]), ""))
                want = bytes(int(record[i]) & 0xFF for i in (5, 3, 4))
                if self.family == "553":
                    have = bytes.fromhex(st["gunData"][k])
                else:
                    rec = bytes.fromhex(st["profiles"][k + 2])
                    have = rec[79:82] if rec[78] == 0xF0 else b""
                if have != want:
                    out.append(f"fire mode {k + 1} on the mouse {have.hex()} != gun {chosen[k]} "
                               f"{record} (times, x, y {want.hex()})")
        if st["violations"]:
            out.append(f"the mouse saw {st['violations']} protocol violations: {st['lastViolation']}")
        if full_lists:
            titles = self.items(self.node("Profile", "combo box"))
            if titles != [n for n, _ in rows]:
                out.append(f"title-bar list {titles} != stored rows {rows}")
        return out

    def saved(self):
        """What the current profile file holds of the panels that "Save" writes."""
        f = self.files()
        return {"number": f["number"], "keys": self.entries(f),
                "dpi": (self.stored(f, "mouse", "currentDpiCount"), self.stored(f, "mouse", "dpiValueArray")),
                "light": (self.stored(f, "mouse", "lightValue"), self.stored(f, "mouse", "colorValue"))}

    def check_views(self, timeout=3.0, full_lists=False):
        self.wait_idle()
        found = []
        end = time.monotonic() + timeout
        while True:
            found = self.problems(full_lists)
            if not found or time.monotonic() > end:
                break
            PROFILE.count("check retries")
            time.sleep(0.1)
            self.wait_idle()
        if found:
            raise Broken("; ".join(found))
        if self.dialogs():
            raise Broken(f"a dialog is open after the step: {[d.name for d in self.dialogs()]}")


# ---- actions: each is (name, args), applied by act(); an action that does not apply in the
# state it meets does nothing, so any list of actions can be replayed ----

def act_key(w, k, category, choice, close="close"):
    """Opens the dialog of key k (1 ... 8), picks a function and closes (or goes back)."""
    w.press(w.node(f"Key {k}", "push button"))
    dialogs = wait_until(w.dialogs, 1.0, 0.02)
    if not dialogs:
        return "the only left button: no dialog"
    d = dialogs[0]
    if category in CHOICES:
        if category == "Gun Function" and not w.find_all(category, "radio button", root=d, showing=True):
            pass        # a mouse without recoil functions
        else:
            w.press(w.node(category, "radio button", root=d))
            w.press(w.node(choice, "radio button", root=d))
    elif category == "Fire Function":
        w.press(w.node("Fire Function", "radio button", root=d))
        w.press(w.node("Key Value", "push button", root=d))
        time.sleep(0.1)
        w.keys(choice)
        time.sleep(0.15)
        if close == "endless":
            box = w.node("Endness", "check box", root=d)
            w.press(box)
            close = "close"
    elif category == "Group Function":
        w.press(w.node("Group Function", "radio button", root=d))
        w.press(w.node("Click Input", "push button", root=d))
        time.sleep(0.1)
        w.keys(choice)
        time.sleep(0.15)
        w.press(w.node("OK", "push button", root=d))
    elif category == "Macro Function":
        w.press(w.node("Macro Function", "radio button", root=d))
        combo = w.node("Macro Function", "combo box", root=d)
        names = w.items(combo)
        if names:
            w.press(combo)
            pick = [c for c in w.children(combo) if c.getRoleName() == "list item"][choice % len(names)]
            w.press(pick)
            time.sleep(0.3)
    if close == "back":
        w.press(w.node("Back", "push button", root=d))
    w.press(w.node("Close", "push button", root=d))
    w.no_dialog()


def act_save(w):
    w.press(w.page_button("Save"))
    w.wait_idle()


def act_rate(w, i):
    w.choose("Report Rate", RATES[i])
    w.synced.add("rate")


def act_dpi_count(w, n):
    w.choose("DPI stages", str(n))


def act_dpi_value(w, stage, position):
    sliders = w.find_all(f"DPI {stage}", "slider", showing=True)
    if sliders:
        sliders[0].queryValue().currentValue = position


def act_light(w, i):
    w.choose("Light", EFFECTS[i])


def act_color(w, block, channel, value):
    """Picks colour block `block` and sets one of its R, G, B numbers."""
    blocks = w.find_all(f"Color {block}", "push button", showing=True)
    if not blocks:
        return
    w.press(blocks[0])
    w.node(channel, "spin button").queryValue().currentValue = value


def act_keys_reset(w):
    # The key list's "Reset" is the leftmost of the page's buttons of that name.
    key = ("keys:Reset", None, None)
    if key not in w.cache:
        w.cache[key] = min(w.find_all("Reset", "push button", showing=True),
                           key=lambda n: n.queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS).x)
    w.press(w.cache[key])


def act_profile(w, row):
    combo = w.node("Profile", "combo box")
    names = w.items(combo)
    if row >= len(names):
        return
    before = combo.description
    w.read_stderr()
    busy = w.busy_on
    w.press(combo)
    w.press([c for c in w.children(combo) if c.getRoleName() == "list item"][row])
    if names[row] != before:
        # The change starts once the list has closed.
        wait_until(lambda: (w.read_stderr(), w.busy_on > busy)[1], 3, 0.01)
    else:
        time.sleep(0.3)
    w.wait_idle()
    if names[row] != before:
        w.synced.update({"keys", "macros", "rate", "dpi", "light"})


def act_profile_nowait(w, first, second):
    """A second pick while the first change is still sending, as a screen reader or an automation
    tool does (they do not wait for the page): each change runs whole, one after the other, and
    the three views end on the second."""
    combo = w.node("Profile", "combo box")
    names = w.items(combo)
    if max(first, second) >= len(names):
        return
    before = combo.description
    w.press(combo)
    w.press([c for c in w.children(combo) if c.getRoleName() == "list item"][first])
    if names[first] != before:
        # The change starts once the list has closed; the second pick comes while it sends.
        wait_until(lambda: (w.read_stderr(), w.busy_on > w.busy_off)[1], 3, 0.005)
    w.press(combo)
    w.press([c for c in w.children(combo) if c.getRoleName() == "list item"][second])
    time.sleep(0.3)
    w.wait_idle()
    if names[first] != before or names[second] != before:
        w.synced.update({"keys", "macros", "rate", "dpi", "light"})


def start_pick(w, row):
    """Picks row in the title bar's list without waiting for the change to finish sending;
    returns None when there is no such row, else whether the pick changes profile."""
    combo = w.node("Profile", "combo box")
    names = w.items(combo)
    if row >= len(names):
        return None
    before = combo.description
    w.press(combo)
    w.press([c for c in w.children(combo) if c.getRoleName() == "list item"][row])
    if names[row] != before:
        wait_until(lambda: (w.read_stderr(), w.busy_on > w.busy_off)[1], 3, 0.005)
    return names[row] != before


# What a script or the automatic profiles send while the window changes profile: a D-Bus call
# ("SetActiveProfile", "SetReportRate", "SetDpiStage" with its argument) or a verb of the
# program's own client ("verb", its words).
def act_call_during_change(w, row, method, value):
    """A window pick and, while it sends, a call from outside: each change runs whole, one after
    the other, and the call is answered (a refusal says why and changes nothing)."""
    f = w.files()
    number, rate = f["number"], w.stored(f, "mouse", "reportRate")
    changes = start_pick(w, row)
    if changes is None:
        return
    env = w.bus_env()
    if method == "verb":
        call = subprocess.Popen([os.path.join(w.app, "quillon"), *str(value).split()], cwd=w.elsewhere,
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    else:
        call = w.gdbus_async(method, value)
    out, err = call.communicate(timeout=90)
    refused = ("InvalidArgs" in err or "not in the profile list" in err or "not active" in err
               or "no such" in err.lower())
    if call.returncode != 0 and not refused:
        raise Broken(f"{method} {value}: {err.strip() or out.strip()}")
    time.sleep(0.3)
    w.wait_idle()
    # What reached the mouse: a profile change sends the whole profile, a new report rate
    # itself. A pick of the current row and a refused call send nothing (after a restart the
    # mouse still holds its factory settings).
    f = w.files()
    if changes or f["number"] != number:
        w.synced.update({"keys", "macros", "rate", "dpi", "light"})
    elif w.stored(f, "mouse", "reportRate") != rate:
        w.synced.add("rate")


def open_profiles(w):
    w.press(w.page_button("Config"))
    return w.dialog("config")


def close_dialog(w, d):
    w.press(w.node("Close", "push button", root=d))
    w.no_dialog()


def act_profile_new(w):
    d = open_profiles(w)
    w.press(w.node("New", "push button", root=d))
    time.sleep(0.1)
    close_dialog(w, d)


def act_profile_delete(w, row):
    d = open_profiles(w)
    rows = w.descendants(w.node("config", "list", root=d), "list item")
    if row < len(rows):
        w.press(rows[row])
        w.press(w.node("Delete", "menu item", root=d, showing=None))
        time.sleep(0.1)
    close_dialog(w, d)


def act_profile_rename(w, row, name):
    d = open_profiles(w)
    rows = w.descendants(w.node("config", "list", root=d), "list item")
    if row < len(rows):
        w.double_click(rows[row])
        time.sleep(0.25)
        w.type_text(name)
        w.keys("Return")
        time.sleep(0.2)
    close_dialog(w, d)


def act_profile_import(w, source, row):
    """Imports a copy of profile file `source` (as the disk holds it) through the file dialog,
    into a new row, or into row `row` when all six exist."""
    path = os.path.join(w.tmp, "import.pf")
    with open(w.profile_file(source), "rb") as src, open(path, "wb") as dst:
        dst.write(src.read())
    d = open_profiles(w)
    rows = w.descendants(w.node("config", "list", root=d), "list item")
    if row < len(rows):
        w.press(rows[row])
    # A pointer click: the file dialog runs its own event loop.
    e2e_profile.click_node(w, w.node("Import", "push button", root=d))
    e2e_profile.file_dialog(w, "Open File", path, "Open")
    w.wait_idle()
    close_dialog(w, d)


def open_macros(w):
    w.press(w.node("Macro Editor", "push button"))
    return w.dialog("Macro Editor")


def macro_rows(w, d):
    return w.descendants(w.node("Macro Name", "list", root=d), "list item")


def macro_op(w, d, op, i, name):
    rows = macro_rows(w, d)
    if op == "new":
        w.press(w.node("New", "push button", root=d))
    elif op == "delete" and rows:
        w.press(rows[i % len(rows)])
        w.press(w.node("Delete", "push button", root=d))
    elif op == "rename" and rows:
        w.double_click(rows[i % len(rows)])
        time.sleep(0.25)
        w.type_text(name)
        w.keys("Return")
        time.sleep(0.2)
    elif op == "record" and rows:
        w.press(rows[i % len(rows)])
        w.press(w.node("Start Record", "push button", root=d))
        w.keys(*name.split())
        time.sleep(0.15)
        w.press(w.node("Stop Record", "push button", root=d))
    time.sleep(0.1)


def act_macro(w, op, i, name):
    d = open_macros(w)
    macro_op(w, d, op, i, name)
    close_dialog(w, d)


def act_macro_in_key_dialog(w, k, op, i, name, then):
    """From the key-assignment dialog of key k: the macro editor, an operation there, back, and
    the key dialog closed untouched or with a macro chosen."""
    w.press(w.node(f"Key {k}", "push button"))
    dialogs = wait_until(w.dialogs, 1.0, 0.02)
    if not dialogs:
        return
    d = dialogs[0]
    w.press(w.node("Macro Function", "radio button", root=d))
    w.press(w.node("Macro Editor", "push button", root=d))
    ed = w.dialog("Macro Editor")
    macro_op(w, ed, op, i, name)
    w.press(w.node("Close", "push button", root=ed))
    wait_until(lambda: len(w.dialogs()) == 1, 3, 0.02)
    if then == "choose":
        # Deleting the macro the dialog showed puts the button's own entry back on show; a person
        # picks the macro category again before choosing one.
        if not w.find_all("Macro Function", "combo box", root=d, showing=True):
            w.press(w.node("Macro Function", "radio button", root=d))
        combo = w.node("Macro Function", "combo box", root=d)
        items = [c for c in w.children(combo) if c.getRoleName() == "list item"]
        if items:
            w.press(combo)
            w.press(items[i % len(items)])
            time.sleep(0.3)
    w.press(w.node("Close", "push button", root=d))
    w.no_dialog()


def act_gun(w, row, y, slot=1):
    w.press(w.node("Gun Editor", "push button"))
    d = w.dialog("Gun editor")
    if slot != 1:
        combo = w.node("Select gun", "combo box", root=d)
        w.press(combo)
        w.press([c for c in w.children(combo) if c.getRoleName() == "list item"][slot - 1])
        time.sleep(0.3)
    w.press(w.node(("M416", "AKM", "M16A4", "SCAR-L", "UNP9", "Thomson")[row % 6], "list item", root=d))
    if y is not None:
        w.node("Y compensation", "slider", root=d).queryValue().currentValue = y
        time.sleep(0.1)
    close_dialog(w, d)


def act_factory_reset(w):
    w.press(w.page_button("Reset"))
    d = w.dialog("Reset")
    w.press(w.node("OK", "push button", root=d))
    w.no_dialog()
    w.wait_idle()
    w.synced.update({"keys", "macros", "rate", "dpi", "light", "gun"})


def act_restart(w):
    w.restart()


# Spots of the page where nothing is drawn over the background (window coordinates): a click
# there gives the page the keyboard focus and closes its open lists.
EMPTY_SPOTS = [(300, 625), (600, 625), (560, 70)]


def act_click(w, spot):
    """A real pointer click on an empty spot of the page."""
    ox, oy = e2e_page.window_origin(w)
    x, y = EMPTY_SPOTS[spot % len(EMPTY_SPOTS)]
    w.click(ox + x, oy + y)
    time.sleep(0.15)


ACTIONS = {
    "key": act_key, "save": act_save, "rate": act_rate, "dpi_count": act_dpi_count,
    "dpi_value": act_dpi_value, "light": act_light, "color": act_color,
    "keys_reset": act_keys_reset,
    "profile": act_profile, "profile_nowait": act_profile_nowait,
    "call_during_change": act_call_during_change, "profile_new": act_profile_new, "profile_delete": act_profile_delete,
    "profile_rename": act_profile_rename, "profile_import": act_profile_import,
    "macro": act_macro,
    "macro_in_key_dialog": act_macro_in_key_dialog, "gun": act_gun,
    "factory_reset": act_factory_reset, "restart": act_restart, "click": act_click,
}


def random_action(rng, family):
    def name():
        return "".join(rng.choice(NAME_CHARS) for _ in range(rng.randint(1, 6)))
    kind = rng.choices(
        ["key", "save", "rate", "dpi_count", "dpi_value", "light", "color", "keys_reset", "profile",
         "profile_new", "profile_delete", "profile_rename", "profile_import", "macro",
         "macro_in_key_dialog", "gun", "factory_reset", "restart", "click", "profile_nowait",
         "call_during_change"],
        [16, 8, 4, 2, 4, 3, 2, 1, 5, 2, 2, 1, 0.7, 6, 3, 2, 1, 0.3, 4, 2, 2])[0]
    if kind == "key":
        k = rng.randint(1, 8)
        category = rng.choice(list(CHOICES) + ["Fire Function", "Group Function", "Macro Function"] * 2)
        if category in CHOICES:
            choice = rng.choice(CHOICES[category])
        elif category == "Fire Function":
            choice = rng.choice(PRESSABLE)
        elif category == "Group Function":
            choice = "+".join(rng.sample(MODIFIERS, rng.randint(0, 2)) + [rng.choice(PRESSABLE)])
        else:
            choice = rng.randint(0, 9)
        close = rng.choices(["close", "back", "endless"], [8, 1, 1 if category == "Fire Function" else 0])[0]
        return ("key", [k, category, choice, close])
    if kind == "rate":
        return ("rate", [rng.randint(0, 3)])
    if kind == "dpi_count":
        return ("dpi_count", [rng.randint(1, 8)])
    if kind == "dpi_value":
        return ("dpi_value", [rng.randint(1, 8), rng.randint(3, 161)])
    if kind == "color":
        return ("color", [rng.randint(1, 8), rng.choice("RGB"), rng.randint(0, 255)])
    if kind == "light":
        return ("light", [rng.randint(0, len(EFFECTS) - 1)])
    if kind == "profile":
        return ("profile", [rng.randint(0, 5)])
    if kind == "call_during_change":
        method, value = rng.choice([
            ("SetActiveProfile", rng.randint(0, 5)), ("SetReportRate", rng.choice([125, 250, 500, 1000])),
            ("SetDpiStage", rng.randint(1, 8)), ("verb", f"profile {rng.randint(1, 6)}"),
            ("verb", rng.choice(["dpi next", "dpi prev", "rate 500"]))])
        return ("call_during_change", [rng.randint(0, 5), method, value])
    if kind == "profile_nowait":
        return ("profile_nowait", [rng.randint(0, 5), rng.randint(0, 5)])
    if kind == "profile_delete":
        return ("profile_delete", [rng.randint(1, 5)])
    if kind == "profile_import":
        return ("profile_import", [rng.randint(0, 5), rng.randint(0, 5)])
    if kind == "profile_rename":
        return ("profile_rename", [rng.randint(0, 5), name()])
    if kind == "click":
        return ("click", [rng.randint(0, len(EMPTY_SPOTS) - 1)])
    if kind in ("macro", "macro_in_key_dialog"):
        op = rng.choices(["new", "delete", "rename", "record", "look"], [4, 2, 2, 3, 1])[0]
        text = name() if op == "rename" else " ".join(rng.choice(PRESSABLE[:4]) for _ in range(rng.randint(1, 3)))
        if kind == "macro":
            return ("macro", [op, rng.randint(0, 9), text])
        return ("macro_in_key_dialog", [rng.randint(2, 8), op, rng.randint(0, 9), text,
                                        rng.choice(["untouched", "choose"])])
    if kind == "gun":
        return ("gun", [rng.randint(0, 5), rng.choice([None, rng.randint(0, 64)]), rng.randint(1, 3)])
    return (kind, [])


def unsaved_kept(before, after, kind, args):
    """The panels "Save" writes reach the profile file only through Save, a factory reset, an
    import over it and, for the key list, the deletion of a macro a button carries."""
    if before["number"] != after["number"] or kind in ("save", "factory_reset", "profile_import"):
        return
    deletes = (kind == "macro" and args[0] == "delete") or \
        (kind == "macro_in_key_dialog" and args[1] == "delete")
    for part in ("keys", "dpi", "light"):
        if part == "keys" and deletes:
            continue
        if before[part] != after[part]:
            raise Broken(f"{kind} changed the stored {part} of profile {after['number']} without "
                         f"Save: {before[part]} -> {after[part]}")


def run_actions(build, family, actions, log=print, stop_on=None):
    """Runs a list of actions in a fresh session, checking the views after each. Returns None,
    or (index, message) of the first step after which they disagree."""
    w = Walk(build, family)
    region = PROFILE.region
    try:
        with region("start"):
            w.start_display()
            w.launch()
            # The emulated mouse starts from its factory state: one reset gives it the profile.
            act_factory_reset(w)
            w.check_views(full_lists=True)
        for i, (kind, args) in enumerate(actions):
            started = time.monotonic()
            try:
                with region("saved"):
                    before = w.saved()
                with region("act " + kind):
                    ACTIONS[kind](w, *args)
                acted = time.monotonic()
                with region("check"):
                    w.check_views(full_lists=kind.startswith("profile") or kind == "restart")
                with region("saved"):
                    unsaved_kept(before, w.saved(), kind, args)
            except (Broken, CaseFailed) as e:
                return i, f"{kind} {args}: {e}"
            except Exception as e:     # a vanished accessible object, a dead bus
                return i, f"{kind} {args}: {type(e).__name__}: {e}"
            PROFILE.step(kind, acted - started, time.monotonic() - acted)
            log(f"{i:5d} {acted - started:5.2f}+{time.monotonic() - acted:4.2f}s {kind} {json.dumps(args)}")
        return None
    finally:
        PROFILE.cpu(w)
        with region("close"):
            w.close()


def replay(build, family, actions):
    """Runs a list of actions in a process of its own (the accessibility library binds to the
    first session bus of a process). Returns the index of the failing step, or None."""
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"quillon-walk-{os.getpid()}.json")
    with open(path, "w") as f:
        json.dump({"family": family, "actions": actions}, f)
    try:
        run = subprocess.run([sys.executable, os.path.abspath(__file__), "--build", build,
                              "--replay", path], capture_output=True, text=True, timeout=3600)
    finally:
        os.remove(path)
    m = re.search(r"^FAILED at step (\d+):", run.stdout, re.M)
    return int(m.group(1)) if m else None


def shrink(build, family, actions, budget):
    """Removes steps from a failing list while it still fails, within budget seconds."""
    end = time.monotonic() + budget
    chunk = max(1, len(actions) // 2)
    while chunk >= 1 and time.monotonic() < end:
        i = 0
        changed = False
        while i < len(actions) and time.monotonic() < end:
            candidate = actions[:i] + actions[i + chunk:]
            if candidate:
                failed = replay(build, family, candidate)
                if failed is not None:
                    actions = candidate[:failed + 1]
                    print(f"  shrunk to {len(actions)} steps", flush=True)
                    changed = True
                    continue
            i += chunk
        if not changed:
            chunk //= 2
    return actions


def walk(build, family, steps, seed, shrink_budget, quiet=False):
    rng = random.Random(seed)
    actions = [random_action(rng, family) for _ in range(steps)]
    started = time.monotonic()
    log = (lambda *_: None) if quiet else (lambda m: print(m, flush=True))
    result = run_actions(build, family, actions, log=log)
    took = time.monotonic() - started
    PROFILE.report(steps, took)
    if result is None:
        print(f"walk: family {family} seed {seed}: {steps} steps, no broken invariant "
              f"({took:.0f} s, {took / max(1, steps):.2f} s a step)", flush=True)
        return 0
    index, message = result
    print(f"walk: family {family} seed {seed}: invariant broken at step {index}: {message}", flush=True)
    prefix = actions[:index + 1]
    if shrink_budget > 0:
        prefix = shrink(build, family, prefix, shrink_budget)
    print("shortest failing list found (replay with --replay FILE):")
    print(json.dumps({"family": family, "seed": seed, "actions": prefix}))
    return 1


# ---- fixed regression cases: the sequences that broke the agreement before ----

def fixed(family, actions, setup=None):
    return {"family": family, "actions": actions, "setup": setup}


CASES = {
    # Names Standard, A, B; pick B; delete A; the title bar still shows B; New; report rate.
    "title_bar_binding": fixed("553", [
        ("profile_new", []), ("profile_new", []), ("profile_rename", [1, "A"]),
        ("profile_rename", [2, "B"]), ("profile", [2]), ("profile_delete", [1]),
        ("profile_new", []), ("rate", [2])]),
    # The report rate of the current profile after a restart.
    "rate_after_restart": fixed("560", [
        ("profile_new", []), ("profile", [1]), ("rate", [0]), ("restart", [])]),
    # Macros A and B bound to button 3 in profiles 0 and 1; switching sends B.
    "macros_on_profile_change": fixed("553", [
        ("macro", ["new", 0, ""]), ("macro", ["record", 0, "a b"]),
        ("macro", ["new", 0, ""]), ("macro", ["record", 1, "c"]),
        ("key", [3, "Macro Function", 0, "close"]), ("save", []),
        ("profile_new", []), ("profile", [1]),
        ("key", [3, "Macro Function", 1, "close"]), ("save", []),
        ("profile", [0]), ("profile", [1]), ("factory_reset", [])]),
    # A second profile picked while the first change is still sending: the mouse ends with the
    # second profile's macro on button 3, as the window and the files do.
    "pick_during_change": fixed("553", [
        ("macro", ["new", 0, ""]), ("macro", ["record", 0, "a b"]),
        ("macro", ["new", 0, ""]), ("macro", ["record", 1, "c"]),
        ("key", [3, "Macro Function", 0, "close"]), ("save", []),
        ("profile_new", []), ("profile", [1]),
        ("key", [3, "Macro Function", 1, "close"]), ("rate", [0]), ("save", []),
        ("profile_nowait", [0, 1]), ("profile_nowait", [0, 1]), ("profile_nowait", [1, 0])]),
    # Calls from outside while the window's change sends: a profile and a stage over D-Bus, and
    # the client's verbs.
    "calls_during_change": fixed("560", [
        ("profile_new", []), ("rate", [1]), ("profile_new", []),
        ("call_during_change", [1, "SetActiveProfile", 2]), ("call_during_change", [2, "SetDpiStage", 3]),
        ("call_during_change", [1, "verb", "profile 1"]), ("call_during_change", [0, "verb", "rate 1000"])]),
    # A call made during a 560 profile change that writes gun functions (about 10 s): it waits
    # for the change and runs, instead of being refused as busy (found by the walk: seed 102026).
    "call_during_long_change": fixed("560", [
        ("key", [2, "Gun Function", "One Gun", "close"]), ("save", []), ("profile_new", []),
        ("profile", [1]), ("call_during_change", [0, "SetReportRate", 1000])]),
    # A macro edited and deleted while the key list shows an unsaved edit of the button that
    # carries it on the mouse (found by the walk: family 560, seed 102000, step 36).
    "macro_under_unsaved_key": fixed("553", [
        ("macro", ["new", 0, ""]), ("macro", ["record", 0, "a"]),
        ("key", [4, "Macro Function", 0, "close"]), ("save", []),
        ("key", [4, "Windows Function", "Minimize", "close"]), ("macro", ["record", 0, "b c"]),
        ("macro", ["delete", 0, ""]), ("save", [])]),
    # A profile imported over the current one (six rows) is shown and sent.
    "import_into_current": fixed("553", [
        ("key", [5, "Media Function", "Mute", "close"]), ("save", []), ("profile_new", []),
        ("profile", [1]), ("rate", [1]), ("profile_import", [0, 1]),
        ("profile_new", []), ("profile_new", []), ("profile_new", []), ("profile_new", []),
        ("profile_import", [0, 1])]),
    # Unsaved key edits and the gun editor's close.
    "gun_close_unsaved_keys": fixed("553", [
        ("key", [4, "DPI Function", "DPI LOOP", "close"]), ("gun", [3, 20]),
        ("save", [])]),
    # Rename and delete from inside the key-assignment dialog, closed untouched.
    "macro_rename_in_key_dialog": fixed("560", [
        ("macro", ["new", 0, ""]), ("key", [3, "Macro Function", 0, "close"]), ("save", []),
        ("macro_in_key_dialog", [3, "rename", 0, "zz9", "untouched"]), ("save", []),
        ("macro_in_key_dialog", [3, "delete", 0, "", "untouched"]), ("save", [])]),
    # A click in the page, a rename, another report rate, the macro editor opened and closed
    # untouched: "Save" must not turn red. (The report rate's busy period moved the keyboard
    # focus into the lighting panel's R field, and the macro editor's opening took it away, which
    # confirmed the field's unchanged number as an edit.)
    "focus_after_busy": fixed("553", [
        ("click", [0]), ("profile_rename", [0, "q"]), ("rate", [1]), ("macro", ["look", 0, ""]),
        ("click", [1]), ("rate", [2]), ("rate", [3]), ("key", [5, "Media Function", "Mute", "close"]),
        ("save", [])]),
    # The macro a button carries deleted from inside its dialog, then another one chosen there
    # (the walk's own steps once looked for the macro list while the dialog showed the button's
    # restored entry: family 553, seeds 6018 and 7018).
    "macro_delete_then_choose": fixed("553", [
        ("macro", ["new", 0, ""]), ("macro", ["new", 0, ""]),
        ("key", [4, "Macro Function", 1, "close"]), ("save", []),
        ("macro_in_key_dialog", [4, "delete", 1, "", "choose"]), ("save", [])]),
}


def main():
    # Stopped from outside, the session (display, buses, program) is still taken down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--family", default="553", choices=["553", "560"])
    parser.add_argument("--steps", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--shrink", type=int, default=0, help="seconds to spend shrinking")
    parser.add_argument("--case", choices=sorted(CASES))
    parser.add_argument("--replay")
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--profile", action="store_true",
                        help="print where the walk's time went, by phase and by action kind")
    args = parser.parse_args()
    if args.profile:
        PROFILE.enable()
    if args.case or args.replay:
        faulthandler.dump_traceback_later(600, exit=True)
        if args.case:
            walk_case = CASES[args.case]
        else:
            with open(args.replay) as f:
                walk_case = json.load(f)
        actions = [tuple(a) for a in walk_case["actions"]]
        result = run_actions(args.build, walk_case["family"], actions)
        if result is not None:
            print(f"FAILED at step {result[0]}: {result[1]}")
            return 1
        print(f"passed {args.case or args.replay}")
        return 0
    return walk(args.build, args.family, args.steps, args.seed, args.shrink, args.quiet)


if __name__ == "__main__":
    sys.exit(main())
