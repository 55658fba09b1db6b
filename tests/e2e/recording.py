#!/usr/bin/python3
"""Recordings of what reaches the mouse: a fixed script of window actions per family, replayed
against the emulated mouse and compared, line for line, with the recordings kept in
recordings/ beside this file.

Each run records two files of the same calls, seen from each side of the wire:
- FAMILY.trace.jsonl: the program's wire trace (QUILLON_TRACE): every HID call of its link with the
  command it belongs to;
- FAMILY.emu.jsonl: the emulated mouse's call log (QUILLON_EMU_LOG): every call as the mouse took it.
Both are normalised (normalise.py says what it takes out: times, reads that timed out, the
handshake's random challenge), and a line {"step": N, "action": KIND, "args": [...]} is put before
the calls of each step (step 0: the start, up to the page being idle). A third file,
FAMILY.files.txt, holds the settings files as the script leaves them.

The script drives the window as a person (or a screen reader) does: AT-SPI press actions and
values, typing and a few real pointer clicks with xdotool; a D-Bus method and command-line verbs;
and one automatic profile switch, reported as the GNOME Shell extension reports the focus
(ReportFocus, to a stand-in shell on the private bus: no window manager timing is involved).
Every step waits until the page is idle and the wire has been quiet for a while, so the order of
the calls does not depend on timing. The recording ends after the last step, before the program
is ended.

Family 553 runs with scrambling (a secrecy code), family 560 in the clear. A run that does not
match keeps its recordings and raw files in a temporary folder (or --keep DIR) and says where.

Usage:
  recording.py --build BUILD --family 553|560     replay and compare; a mismatch prints a diff
                                                   and keeps the new recordings for a look
  recording.py --build BUILD --record [--family F] replay and write the recordings anew (both
                                                   families unless one is named): after a change
                                                   that is meant to change the wire
"""
import argparse
import difflib
import faulthandler
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import e2e_auto  # noqa: E402
import e2e_dbus  # noqa: E402
import e2e_page  # noqa: E402
import e2e_profile  # noqa: E402
import normalise  # noqa: E402
import walk  # noqa: E402
from e2e import CaseFailed, check, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "recordings")
SECRECY_CODE = "q8x2k5"
# How long the wire must stay quiet before a step counts as finished. The longest pause inside
# one command is its settle wait (128 ms); a change of the page shows as busy besides.
QUIET = float(os.environ.get("QUILLON_RECORDING_QUIET", "0.6"))


class Recorder(walk.Walk, e2e_dbus.DBusSession):
    def __init__(self, build, family):
        super().__init__(build, family)
        self.trace_path = os.path.join(self.tmp, "trace.jsonl")
        self.code = SECRECY_CODE if family == "553" else None
        self.marks = []        # (label, trace lines, emu lines) before each step
        self.seen = {}         # file: (bytes read, lines, calls that count)

    def program_env(self):
        env = super().program_env()
        env.update({
            "QUILLON_TRACE": self.trace_path,
            # GNOME on Wayland as the program sees it: the focus comes from the shell's
            # extension (ReportFocus); the window itself still runs on the X display.
            "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
            "WAYLAND_DISPLAY": os.path.join(self.tmp, "no-compositor"),
            # The pointer settings go to a GSettings store of this process only.
            "GSETTINGS_BACKEND": "memory",
        })
        return env

    def launch(self):
        e2e_auto.shell_stub(self, "gnome", "1")     # 1: the extension is enabled
        self.set_global({"mouse/icType": self.family})
        keys = {"family": self.family}
        if self.code:
            keys.update(isEncode="true", sCode=self.code)
            self.set_global({f"{e2e.MOUSE_GROUP}/isEncode": "true", f"{e2e.MOUSE_GROUP}/sCode": self.code})
        self.emulate(keys)
        self.start()
        self.after_start()

    # ---- the wire ----

    def counted(self, path):
        """Lines written to path so far, and of them those the normaliser keeps (a read that
        timed out is no sign of activity)."""
        done, lines, calls = self.seen.get(path, (0, 0, 0))
        try:
            with open(path, "rb") as f:
                f.seek(done)
                new = f.read()
        except FileNotFoundError:
            return 0, 0
        new = new[:new.rfind(b"\n") + 1]
        for line in new.decode("utf-8").splitlines():
            lines += 1
            call = json.loads(line)
            if not (call.get("op") == "read" and call.get("ret") == 0):
                calls += 1
        self.seen[path] = (done + len(new), lines, calls)
        return lines, calls

    def settle(self, timeout=60):
        """Until the page is idle and neither file has had a call for QUIET seconds."""
        end = time.monotonic() + timeout
        self.wait_idle()
        last, since = None, time.monotonic()
        while time.monotonic() - since < QUIET:
            check(time.monotonic() < end, "the wire did not become quiet")
            now = (self.counted(self.trace_path)[1], self.counted(self.emu_log)[1])
            if now != last:
                last, since = now, time.monotonic()
            time.sleep(0.05)
            self.wait_idle()

    def mark(self, label):
        self.marks.append((label, self.counted(self.trace_path)[0], self.counted(self.emu_log)[0]))

    def recordings(self):
        """The normalised trace and call log, a step line before each step's calls."""
        out = {}
        for kind, path, column in (("trace", self.trace_path, 1), ("emu", self.emu_log, 2)):
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
            n = normalise.Normaliser(kind, self.code)
            text = []
            for step, (mark, end) in enumerate(zip(self.marks, self.marks[1:])):
                text.append(json.dumps({"step": step, "action": mark[0][0], "args": mark[0][1]},
                                       separators=(",", ":")))
                text.extend(x for x in (n.line(t) for t in lines[mark[column]:end[column]]) if x is not None)
            out[kind] = "\n".join(text) + "\n"
        out["files"] = self.files_text()
        return out

    def files_text(self):
        """The settings files, each after a header line with its path under modules/."""
        root = os.path.join(self.app, "modules")
        text = []
        for folder in ("setting", "macro", "gun"):
            for d, _, names in sorted(os.walk(os.path.join(root, folder))):
                for name in sorted(names):
                    path = os.path.join(d, name)
                    with open(path, "rb") as f:
                        data = f.read()
                    text.append(f"==== {os.path.relpath(path, root)}")
                    text.append(data.decode("utf-8", "backslashreplace").rstrip("\n"))
        return "\n".join(text) + "\n"


# ---- the actions the walk does not have ----

def act_system(w, speed):
    """The system setting dialog: the pointer speed moved, closed."""
    w.press(w.page_button("System setting"))
    d = w.dialog("System Setting")
    w.node("Mouse Speed", "slider", root=d).queryValue().currentValue = speed
    time.sleep(0.2)
    walk.close_dialog(w, d)


def act_auto_dialog(w):
    """The automatic profiles dialog, opened from the profile dialog and closed."""
    d = walk.open_profiles(w)
    w.press(w.node("Automatic profiles", "push button", root=d))
    auto = w.dialog("Automatic profiles")
    w.press(w.node("Close", "push button", root=auto))
    check(wait_until(lambda: [x.name for x in w.dialogs()] == ["config"], 5), "the dialog did not close")
    walk.close_dialog(w, d)


def act_light_slider(w, name, value):
    w.node(name, "slider").queryValue().currentValue = value
    time.sleep(0.2)


def act_dbus(w, method, *args):
    ok, out = w.gdbus(method, *args)
    check(ok, f"{method}: {out}")


def act_verb(w, *args):
    code, out, err = w.verb(*args)
    check(code == 0, f"quillon {' '.join(args)}: {code} {out} {err}")


def act_focus(w, app, profile):
    """The shell reports app in focus; the profile follows once the focus has settled."""
    act_dbus(w, "ReportFocus", f"'{app}.desktop'", f"'{app}'")
    check(wait_until(lambda: w.prop("ActiveApplication") == app and w.prop("ActiveProfile") == profile, 10),
          f"{app} in focus did not bring profile {profile}: {w.prop('ActiveProfile')}")


def act_mouse_dpi(w, stage):
    """The mouse's own DPI button: the notice it sends, and the page showing it."""
    check(w.control(f"dpi 0 {stage}") == "ok", "the emulated mouse refused dpi")
    check(wait_until(lambda: f"quillon.ui: setCurrentDPI {stage}" in w.stderr(), 10), "the notice was not shown")


def act_click_key(w, button, category, choice):
    """A real click on a button of the mouse picture opens its dialog; a choice, closed."""
    e2e_profile.click_node(w, w.node(f"Button {button}", "push button"))
    dialogs = wait_until(w.dialogs, 5, 0.02)
    check(dialogs, f"a click on button {button} opened no dialog")
    d = dialogs[0]
    w.press(w.node(category, "radio button", root=d))
    w.press(w.node(choice, "radio button", root=d))
    walk.close_dialog(w, d)


def act_click_rate(w, row):
    """The report rate chosen with real clicks: the field, then the row in the list below it."""
    combo = w.node("Report Rate", "combo box")
    ext = combo.queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS)
    w.click(ext.x + ext.width // 2, ext.y + ext.height // 2)
    time.sleep(0.5)
    w.click(ext.x + ext.width // 2, ext.y + ext.height + row * 24 + 12)
    check(wait_until(lambda: combo.description == walk.RATES[row], 5), "the clicked rate is not shown")


ACTIONS = dict(walk.ACTIONS, system=act_system, auto_dialog=act_auto_dialog,
               light_slider=act_light_slider, dbus=act_dbus, verb=act_verb, focus=act_focus,
               mouse_dpi=act_mouse_dpi, click_key=act_click_key, click_rate=act_click_rate)


def script(family):
    """The fixed script of one family: every panel and dialog, the profile and macro operations,
    Save, the gun editor's close, a factory reset, D-Bus, the command line, an automatic switch."""
    return [
        ("rate", [1]),
        ("key", [2, "Media Function", "Mute", "close"]),
        ("key", [3, "Fire Function", "a", "close"]),
        ("key", [5, "Group Function", "ctrl+c", "close"]),
        ("dpi_count", [6]),
        ("dpi_value", [2, 40]),
        ("light", [5]),
        ("light_slider", ["Speed", 1]),
        ("color", [2, "R", 200]),
        ("save", []),
        ("keys_reset", []),
        ("save", []),
        ("macro", ["new", 0, ""]),
        ("macro", ["record", 0, "a b"]),
        ("macro", ["new", 0, ""]),
        ("macro", ["record", 1, "c d"]),
        ("key", [4, "Macro Function", 0, "close"]),
        ("save", []),
        ("macro", ["rename", 0, "mx"]),
        ("macro_in_key_dialog", [6, "record", 1, "b", "choose"]),
        ("save", []),
        ("gun", [2, 20, 1]),
        ("gun", [4, None, 2]),
        ("system", [120]),
        ("profile_new", []),
        ("profile_rename", [1, "Game"]),
        ("profile", [1]),
        ("key", [7, "DPI Function", "DPI LOOP", "close"]),
        ("save", []),
        ("profile", [0]),
        ("dbus", ["SetDpiStage", 3]),
        ("verb", ["rate", "500"]),
        ("verb", ["auto", "add", "org.example.Game", "Game"]),
        ("verb", ["auto", "on"]),
        ("focus", ["org.example.Game", 1]),
        ("auto_dialog", []),
        ("mouse_dpi", [2]),
        ("profile_new", []),
        ("profile_new", []),
        ("profile_new", []),
        ("profile_new", []),
        # Six rows: the import goes over the picked row, the current profile, which is sent.
        ("profile_import", [0, 1]),
        ("profile_delete", [2]),
        # Back on the profile whose button 4 carries the macro that is deleted next.
        ("profile", [0]),
        ("macro", ["delete", 0, ""]),
        ("save", []),
        ("click_key", [2, "Mouse Function", "Forward Key"]),
        ("save", []),
        ("click_rate", [0]),
        ("factory_reset", []),
        ("profile", [1]),
    ]


def run(build, family, keep=None):
    """Runs the script in a fresh session; returns the recordings (and keeps the raw files in
    keep, when given)."""
    w = Recorder(build, family)
    try:
        w.start_display()
        w.mark(("start", []))
        w.launch()
        w.settle()
        steps = script(family)
        started = time.monotonic()
        for i, (kind, args) in enumerate(steps):
            t0 = time.monotonic()
            w.mark((kind, args))
            try:
                ACTIONS[kind](w, *args)
                w.settle()
            except (walk.Broken, CaseFailed) as e:
                raise CaseFailed(f"step {i + 1} {kind} {args}: {e}")
            print(f"{i + 1:3d} {time.monotonic() - t0:5.2f}s {kind} {json.dumps(args)}", flush=True)
        w.mark((None, None))
        print(f"family {family}: {len(steps)} steps in {time.monotonic() - started:.0f} s", flush=True)
        if keep:
            os.makedirs(keep, exist_ok=True)
            for path, name in ((w.trace_path, "trace.raw.jsonl"), (w.emu_log, "emu.raw.jsonl"),
                               (w.stderr_path, "quillon.stderr")):
                shutil.copy2(path, os.path.join(keep, name))
        return w.recordings()
    finally:
        w.close()


NAMES = {"trace": "{}.trace.jsonl", "emu": "{}.emu.jsonl", "files": "{}.files.txt"}


def compare(family, got, keep):
    """Prints a diff per file that differs from its recording; True when none does."""
    same = True
    for kind, pattern in NAMES.items():
        name = pattern.format(family)
        try:
            with open(os.path.join(FIXTURES, name), encoding="utf-8") as f:
                want = f.read()
        except FileNotFoundError:
            want = ""
        if got[kind] == want:
            continue
        same = False
        before = want.splitlines()
        diff = list(difflib.unified_diff(before, got[kind].splitlines(),
                                         f"recordings/{name}", f"this run's {name}", lineterm="", n=4))
        # Each hunk names the step of its first changed line.
        header, old = None, 0
        for i, line in enumerate(diff[2:], 2):
            m = re.match(r"^@@ -(\d+)", line)
            if m:
                header, old = i, int(m.group(1)) - 1
            elif header is not None and line[:1] in "-+":
                steps = [x for x in before[:old] if x.startswith('{"step":')]
                diff[header] += "  in " + (steps[-1] if steps else "the first step")
                header = None
            elif line[:1] == " ":
                old += 1
        print(f"--- {name} differs from its recording ({len(diff)} diff lines):")
        print("\n".join(diff[:400]))
        if len(diff) > 400:
            print(f"... {len(diff) - 400} more diff lines")
    if not same:
        os.makedirs(keep, exist_ok=True)
        for kind, pattern in NAMES.items():
            with open(os.path.join(keep, pattern.format(family)), "w", encoding="utf-8") as f:
                f.write(got[kind])
        print(f"this run's recordings and raw files are in {keep}; after a change meant to change "
              f"the wire: {os.path.relpath(__file__)} --build BUILD --record")
    return same


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--family", choices=["553", "560"])
    parser.add_argument("--record", action="store_true", help="write the recordings anew")
    parser.add_argument("--keep", help="a folder for the raw trace, call log and stderr")
    args = parser.parse_args()
    if not args.family:
        check(args.record, "--family is needed to compare")
        # One process per family: the accessibility library binds to its process's first bus.
        for family in ("553", "560"):
            r = subprocess.run([sys.executable, os.path.abspath(__file__), "--build", args.build,
                                "--family", family, "--record"] + (["--keep", os.path.join(args.keep, family)]
                                                                    if args.keep else []))
            if r.returncode != 0:
                return r.returncode
        return 0
    faulthandler.dump_traceback_later(560, exit=True)
    keep = args.keep or tempfile.mkdtemp(prefix=f"quillon-recording-{args.family}-")
    try:
        got = run(args.build, args.family, keep)
    except CaseFailed as e:
        print(f"FAILED recording {args.family}: {e}")
        return 1
    if args.record:
        os.makedirs(FIXTURES, exist_ok=True)
        for kind, pattern in NAMES.items():
            with open(os.path.join(FIXTURES, pattern.format(args.family)), "w", encoding="utf-8") as f:
                f.write(got[kind])
        print(f"recorded family {args.family} into {FIXTURES}")
        return 0
    if not compare(args.family, got, keep):
        return 1
    if not args.keep:
        shutil.rmtree(keep, ignore_errors=True)
    print(f"passed recording {args.family}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
