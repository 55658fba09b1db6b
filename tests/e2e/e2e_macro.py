#!/usr/bin/python3
"""End-to-end cases of the macro editor: the real program against the emulated mouse, driven
through AT-SPI, real key presses (xdotool on the test display, taken by the input capture) and a
few real pointer clicks.

Usage: e2e_macro.py --build BUILD_DIR CASE
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import e2e_page  # noqa: E402
from e2e import check, wait_until  # noqa: E402
from e2e_page import PageSession, start_connected, no_qml_errors  # noqa: E402

KEY_CODES = {"A": 0x04, "B": 0x05, "C": 0x06, "MS-L": 0xF0, "MS-R": 0xF1, "MS-M": 0xF2}


def encode(events, repeat):
    """The mouse's macro stream for event strings "<type>,<info>", as the editor builds it."""
    rows = [(int(e[0]), e[2:]) for e in events]
    out = [(repeat >> 8) & 0xFF, repeat & 0xFF]
    actions = [i for i, (t, _) in enumerate(rows) if t != 0]
    if not actions or actions[0] == len(rows) - 1:
        return out
    for n, i in enumerate(actions):
        t, info = rows[i]
        release = 0x80 if t in (2, 4) else 0
        code = KEY_CODES.get(info, 0)
        if n == len(actions) - 1:
            out += [release | 1, code]
            continue
        units = int(sum(int(rows[j][1]) for j in range(i + 1, actions[n + 1])) / 10 + 0.5)
        if units < 127:
            out += [release | (units or 1), code]
        else:
            unit, value = (1, units // 2) if units < 100000 else (2, units // 5) if units < 300000 \
                else (3, min(units // 10, 0xFFFF))
            out += [release, code, 0, unit, value >> 8, value & 0xFF]
    return out + [0, 0]


class MacroSession(PageSession):
    def macro_dir(self):
        return os.path.join(self.app, "modules", "macro")

    def macro_file(self, name):
        return os.path.join(self.macro_dir(), name + ".bin")

    def macro_events(self, name):
        path = self.macro_file(name)
        total = int(e2e.ini_value(path, "config", "total") or 0)
        events = [e2e.ini_value(path, "macro", str(i)) for i in range(total)]
        return events, int(e2e.ini_value(path, "config", "repeat") or 0)

    def write_macro(self, name, events, repeat=1):
        os.makedirs(self.macro_dir(), exist_ok=True)
        lines = ["[config]", "index=0", f"total={len(events)}", f"repeat={repeat}", "did=-1", "",
                 "[macro]"] + [f'{i}="{e}"' for i, e in enumerate(events)]
        with open(self.macro_file(name), "w") as f:
            f.write("\n".join(lines) + "\n")

    def set_macro_names(self, names):
        stored = names + ["loadervintor"] if len(names) == 1 else names
        e2e.set_ini_keys(os.path.join(self.profile_dir, "name.bin"), "macro",
                         {"macroName": ", ".join(stored)})

    def keys(self, *names):
        self.x("xdotool", "key", "--delay", "40", *names, check_rc=True)
        time.sleep(0.3)

    def editor(self):
        return self.find("Macro Editor", "dialog")

    def open_editor(self):
        self.press_name("Macro Editor", "push button")
        check(wait_until(lambda: self.find_all("Macro Editor", "dialog", showing=True), 5),
              "the macro editor did not open")
        return self.editor()

    def close_editor(self):
        self.press(self.find("Close", "push button", root=self.editor()))
        check(wait_until(lambda: not self.find_all("Macro Editor", "dialog", showing=True), 5),
              "the macro editor did not close")

    def row(self, name):
        return self.find(name, "list item", root=self.editor())

    def record(self, *keys, pause=None):
        ed = self.editor()
        self.press(self.find("Start Record", "push button", root=ed))
        for i, k in enumerate(keys):
            if i and pause:
                time.sleep(pause)
            self.keys(k)
        self.press(self.find("Stop Record", "push button", root=ed))

    def bind(self, button, macro):
        """Assigns the macro to "Button <n>" in the key-assignment dialog and closes it."""
        self.press_name(f"Button {button}", "push button")
        check(wait_until(lambda: e2e_page.dialog_open(self), 5), "the key-assignment dialog did not open")
        dialog = [n for n in self.nodes() if n.getRoleName() == "dialog" and self.showing(n)][0]
        self.press(self.find("Macro Function", "radio button", root=dialog))
        combo = self.find("Macro Function", "combo box", root=dialog)
        self.press(combo)
        self.press(self.find(macro, "list item", root=combo))
        time.sleep(0.5)
        self.press(self.find("Close", root=dialog))
        check(wait_until(lambda: not e2e_page.dialog_open(self), 5), "the dialog did not close")

    def device_macro(self, slot):
        return bytes.fromhex(self.state()["macros"][slot])


CASES = {}


def case(fn):
    CASES[fn.__name__[5:]] = fn
    return fn


@case
def case_record_and_play(s):
    start_connected(s)
    s.open_editor()
    s.press_name("New", "push button")
    s.row("Macro_0")
    # Without "Delay": the keys alone, played 10 ms apart.
    s.record("a", "b")
    events, repeat = s.macro_events("Macro_0")
    check(events == ["1,A", "2,A", "1,B", "2,B"], f"recorded {events}")
    check(repeat == 1, f"repeat {repeat}")

    # With "Delay": the pauses as delay rows.
    s.press_name("New", "push button")
    s.row("Macro_1")
    s.press(s.find("Delay", "check box", root=s.editor()))
    s.record("a", "c", pause=1.5)
    delayed, _ = s.macro_events("Macro_1")
    check([e for e in delayed if not e.startswith("0,")] == ["1,A", "2,A", "1,C", "2,C"],
          f"recorded {delayed}")
    pause = [int(e[2:]) for e in delayed[1:] if e.startswith("0,")]
    check(len(pause) == 3 and 1300 <= pause[1] <= 2500, f"delay rows {pause}")
    s.close_editor()

    s.bind(4, "Macro_0")
    s.bind(5, "Macro_1")
    s.press_name("Save", "push button")
    check(wait_until(lambda: s.profile_value("mouseKeyMatrix/3") == "4, 0, 3, 0", 5),
          f"mouseKeyMatrix/3 {s.profile_value('mouseKeyMatrix/3')!r}")
    check(s.profile_value("mouseMacroKey/3") == "Macro_0", "button 4 not bound by name")
    for slot, macro_events in ((3, events), (4, delayed)):
        expected = bytes(encode(macro_events, 1))
        got = wait_until(lambda: s.device_macro(slot)[:len(expected)] == expected and s.device_macro(slot), 5)
        check(got, f"slot {slot} on the mouse: {s.device_macro(slot)[:24].hex()} != {expected.hex()}")
        check(set(s.device_macro(slot)[len(expected):]) <= {0}, "bytes after the stream")
    # Device entries 3 and 4 change places; a macro plays as type 9 with the slot + 1.
    matrix = s.state()["keyMatrices"][0]
    check(e2e_page.hex_at(matrix, 16, 4) == "09000400", f"button 4 on the mouse {e2e_page.hex_at(matrix, 16, 4)}")
    no_qml_errors(s)


def bound_everywhere(s, macro):
    s.write_macro(macro, ["1,A", "0,50", "2,A"], 2)
    s.set_macro_names([macro, "Other"])
    s.write_macro("Other", ["1,B", "2,B"])
    for p in range(6):
        s.set_profile({"mouseKeyMatrix/3": "4, 0, 3, 0", "mouseMacroKey/3": macro}, p)


@case
def case_rename_and_delete(s):
    bound_everywhere(s, "Burst")
    start_connected(s)
    s.open_editor()
    # Rename in place with the pointer and the keyboard.
    row = s.row("Burst")
    ext = row.queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS)
    cx, cy = ext.x + ext.width // 2, ext.y + ext.height // 2
    s.x("xdotool", "mousemove", str(cx), str(cy), "click", "--repeat", "2", "--delay", "80", "1",
        check_rc=True)
    time.sleep(0.3)
    s.x("xdotool", "type", "--delay", "40", "Jump shot", check_rc=True)
    s.keys("Return")
    check(wait_until(lambda: os.path.exists(s.macro_file("Jump shot")), 5), "the file was not renamed")
    check(not os.path.exists(s.macro_file("Burst")), "the old file is still there")
    for p in range(6):
        check(s.profile_value("mouseMacroKey/3", p) == "Jump shot", f"profile {p} not rebound")
    check(s.find("Key 4").description == "Jump shot", f"key 4 shows {s.find('Key 4').description!r}")
    # The same name as another macro is refused.
    s.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1", check_rc=True)
    time.sleep(0.3)
    s.x("xdotool", "type", "--delay", "40", "Other", check_rc=True)
    s.keys("Return")
    check(os.path.exists(s.macro_file("Jump shot")), "renamed onto another macro")
    names = e2e.ini_value(os.path.join(s.profile_dir, "name.bin"), "macro", "macroName")
    check(names == "Jump shot, Other", f"name list {names!r}")

    # Delete: the button takes its factory function again, in every profile and on the mouse.
    s.press(s.row("Jump shot"))
    blocks = len(s.command_blocks())
    s.press_name("Delete", "push button", root=s.editor())
    check(wait_until(lambda: not os.path.exists(s.macro_file("Jump shot")), 5), "file not deleted")
    for p in range(6):
        check(s.profile_value("mouseKeyMatrix/3", p) == "0, 0, 244, 0",
              f"profile {p} button 4: {s.profile_value('mouseKeyMatrix/3', p)!r}")
    check(wait_until(lambda: 0x12 in [b[1] for b in s.command_blocks()[blocks:]], 5),
          "the key matrix was not sent")
    matrix = s.state()["keyMatrices"][0]
    # Mouse functions are type 1 on the mouse: forward is 01 00 F4 00.
    check(e2e_page.hex_at(matrix, 16, 4) == "0100f400", f"button 4 on the mouse {e2e_page.hex_at(matrix, 16, 4)}")
    no_qml_errors(s)


@case
def case_edit_by_pointer(s):
    """Context menu and inline delay editing with real clicks; every change goes to the mouse."""
    bound_everywhere(s, "Burst")
    start_connected(s)
    s.open_editor()
    s.press(s.row("Burst"))
    rows = [n for n in s.nodes(s.find("Action", "list", root=s.editor())) if n.getRoleName() == "list item"]
    check([r.name for r in rows] == ["A", "50 ms", "A"], f"rows {[r.name for r in rows]}")
    ext = rows[1].queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS)
    cx, cy = ext.x + 60, ext.y + ext.height // 2
    # Double-click the delay, type 1500, Enter.
    s.x("xdotool", "mousemove", str(cx), str(cy), "click", "--repeat", "2", "--delay", "80", "1",
        check_rc=True)
    time.sleep(0.3)
    s.x("xdotool", "key", "ctrl+a", "BackSpace", check_rc=True)
    s.x("xdotool", "type", "--delay", "40", "1500", check_rc=True)
    s.keys("Return")
    events, repeat = s.macro_events("Burst")
    check(events == ["1,A", "0,1500", "2,A"], f"stored {events}")
    expected = bytes(encode(events, repeat))
    check(wait_until(lambda: s.device_macro(3)[:len(expected)] == expected, 5),
          f"slot 3 {s.device_macro(3)[:16].hex()} != {expected.hex()}")
    # Right-click the first row, Insert Left Key: a button press and release after it.
    ext = rows[0].queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS)
    s.click(ext.x + 60, ext.y + ext.height // 2, button=3)
    item = s.find("Insert Left Key", "menu item", root=s.editor())
    iext = item.queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS)
    s.click(iext.x + iext.width // 2, iext.y + iext.height // 2)
    time.sleep(0.3)
    events, repeat = s.macro_events("Burst")
    check(events == ["1,A", "3,MS-L", "4,MS-L", "0,1500", "2,A"], f"stored {events}")
    expected = bytes(encode(events, repeat))
    check(wait_until(lambda: s.device_macro(3)[:len(expected)] == expected, 5),
          f"slot 3 {s.device_macro(3)[:16].hex()} != {expected.hex()}")
    no_qml_errors(s)


@case
def case_bad_files(s):
    """Hand-edited and foreign macro files: shown as far as readable, nothing else touched."""
    os.makedirs(s.macro_dir(), exist_ok=True)
    with open(s.macro_file("Binary"), "wb") as f:
        f.write(bytes(range(256)) * 64)
    with open(s.macro_file("Huge"), "w") as f:
        f.write("[config]\ntotal=2000000000\nrepeat=abc\n[macro]\n0=\"1,A\"\n1=\"9,zz\"\n2=\"0,-7\"\n")
    s.write_macro("Odd", ["1,Nope", "0,xyz", "2,Nope", "", "1"], 99999)
    with open(s.macro_file("Empty"), "w"):
        pass
    s.set_macro_names(["Binary", "Huge", "Odd", "Empty", "Missing", "../setting/p1"])
    p1 = open(s.profile_file(0), "rb").read()
    start_connected(s)
    s.open_editor()
    for name in ("Binary", "Huge", "Odd", "Empty", "Missing"):
        s.press(s.row(name))
        time.sleep(0.3)
    check(not s.find_all("../setting/p1", "list item"), "a name outside the macro folder is listed")
    rows = [n.name for n in s.nodes(s.find("Action", "list", root=s.editor())) if n.getRoleName() == "list item"]
    check(rows == [], f"Missing shows {rows}")
    s.press(s.row("Huge"))
    time.sleep(0.5)
    rows = [n.name for n in s.nodes(s.find("Action", "list", root=s.editor())) if n.getRoleName() == "list item"]
    check(rows[:2] == ["A", "0 ms"], f"Huge shows {rows[:4]}")
    # Import of a foreign file through the file dialog, typed as a path.
    foreign = os.path.join(s.tmp, "foreign.mc")
    with open(foreign, "wb") as f:
        f.write(b"\x00\xff garbage \n[macro]\n0=\"1,B\"\n")
    s.press(s.find("Import", "menu item", root=s.editor(), showing=None))
    time.sleep(1.5)
    s.x("xdotool", "type", "--delay", "20", foreign, check_rc=True)
    s.keys("Return")
    time.sleep(1.0)
    check(s.find_all("Macro_0", "list item"), "the import made no row")
    check(open(s.profile_file(0), "rb").read() == p1, "profile 1 changed")
    no_qml_errors(s)


if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, MacroSession))
