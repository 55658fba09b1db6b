#!/usr/bin/python3
"""End-to-end cases of the main page: the real program against the emulated mouse, driven the way
a screen reader drives it (AT-SPI on a private D-Bus session bus) plus a few real pointer clicks.

Usage: e2e_page.py --build BUILD_DIR CASE

Needs the system Python (python3-pyatspi). What the page did is read from the emulated mouse
(its state and call log), from the profile files on disk, and from the screen (pixels).
"""
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from e2e import CaseFailed, check, vanished, wait_until  # noqa: E402

pyatspi = None  # imported once the private bus exists: it connects at import time


class PageSession(e2e.Session):
    """A session whose program exports its accessibility tree on a private bus."""

    def __init__(self, build):
        super().__init__(build)
        self.bus = None
        self.bus_address = None
        self.profile_dir = os.path.join(self.app, "modules", "setting")

    def start_display(self):
        global pyatspi
        super().start_display()
        # The accessibility bus launcher is started by activation on this bus; it and the
        # registry end with the bus's process group.
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, env=self.x_env(), start_new_session=True)
        self.bus_address = self.bus.stdout.readline().decode().strip()
        check(self.bus_address, "dbus-daemon did not report an address")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        os.environ["DISPLAY"] = self.display
        # The accessibility bus is asked for once, with a bound: left to activation, a slow
        # start could hold the first call (the program's or ours) for the bus's two minutes.
        env = dict(self.x_env(), DBUS_SESSION_BUS_ADDRESS=self.bus_address)
        ask = ["dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
               "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"]
        answered = wait_until(lambda: subprocess.run(ask, env=env, capture_output=True,
                                                     timeout=10).returncode == 0, 30, 0.5)
        check(answered, "the accessibility bus did not start")
        if pyatspi is None:
            import pyatspi as module
            pyatspi = module

    def program_env(self):
        env = super().program_env()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return env

    def close(self):
        super().close()
        if self.bus is not None:
            try:
                os.killpg(self.bus.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.bus.wait()

    # ---- files ----

    def profile_file(self, n=0):
        return os.path.join(self.profile_dir, f"p{n + 1}.bin")

    def profile_value(self, key, n=0):
        group, name = key.split("/", 1)
        return e2e.ini_value(self.profile_file(n), group, name)

    def set_profile(self, values, n=0):
        """values: {"group/key": text} written into the copied profile before start."""
        by_group = {}
        for key, value in values.items():
            group, name = key.split("/", 1)
            by_group.setdefault(group, {})[name] = value
        for group, keys in by_group.items():
            e2e.set_ini_keys(self.profile_file(n), group, keys)

    def set_global(self, values):
        by_group = {}
        for key, value in values.items():
            group, name = key.split("/", 1)
            by_group.setdefault(group, {})[name] = value
        for group, keys in by_group.items():
            e2e.set_ini_keys(self.config, group, keys)

    # ---- the mouse ----

    def state(self, dev=0):
        import json
        reply = self.control(f"state {dev}")
        check(reply.startswith("{"), f"state: {reply}")
        return json.loads(reply)

    def command_codes(self):
        """Command codes of the blocks sent so far (the emulated mouse is not scrambling)."""
        return [b[1] for b in self.command_blocks()]

    # ---- the accessibility tree ----

    def app_node(self, timeout=20):
        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.name == "quillon":
                    return a
            return None
        a = wait_until(find, timeout, 0.2)
        check(a is not None, "the program is not on the accessibility bus")
        return a

    def nodes(self, root=None):
        stack = [root or self.app_node()]
        while stack:
            n = stack.pop()
            if n is None:
                continue
            try:
                n.getRoleName()
            except Exception as e:
                # A child the tree still lists whose object is gone (a dialog closed meanwhile,
                # its children announced late or not at all): it is not on screen any more.
                if vanished(e):
                    continue
                raise
            yield n
            try:
                stack.extend(reversed([n.getChildAtIndex(i) for i in range(n.childCount)]))
            except Exception:
                pass

    def find_all(self, name, role=None, root=None, showing=None):
        out = []
        for n in self.nodes(root):
            if n.name != name:
                continue
            if role is not None and n.getRoleName() != role:
                continue
            if showing is not None and self.showing(n) != showing:
                continue
            out.append(n)
        return out

    def find(self, name, role=None, root=None, timeout=5, showing=True):
        """The first node called name (and of role), by default one that is on screen."""
        found = wait_until(lambda: self.find_all(name, role, root, showing), timeout, 0.1)
        if not found:
            names = sorted({f"{n.getRoleName()}:{n.name}" for n in self.nodes(root) if n.name})
            raise CaseFailed(f"no accessible {role or 'node'} {name!r}; there are: {names}")
        return found[0]

    @staticmethod
    def showing(node):
        return node.getState().contains(pyatspi.STATE_SHOWING)

    @staticmethod
    def press(node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check("Press" in names, f"{node.name!r} has no press action ({names})")
        action.doAction(names.index("Press"))
        time.sleep(0.15)

    def press_name(self, name, role=None, root=None):
        self.press(self.find(name, role, root))

    def choose(self, combo_name, item_name):
        """Opens a drop-down and chooses an item through their press actions."""
        combo = self.find(combo_name, "combo box")
        self.press(combo)
        item = self.find(item_name, "list item", root=combo)
        self.press(item)
        # The choice takes effect when the list has closed.
        time.sleep(0.5)

    @staticmethod
    def set_value(node, value):
        node.queryValue().currentValue = value
        time.sleep(0.2)

    @staticmethod
    def value(node):
        return node.queryValue().currentValue

    @staticmethod
    def set_text(node, text):
        node.queryEditableText().setTextContents(text)
        time.sleep(0.1)

    # ---- the screen ----

    def pixel(self, x, y):
        """Colour "#rrggbb" of the screen at (x, y)."""
        out = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                              f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                             capture_output=True, text=True, timeout=20).stdout
        m = re.search(r"#([0-9A-Fa-f]{6})", out)
        check(m, f"no pixel read at {x},{y}: {out}")
        return "#" + m.group(1).lower()

    def qml_errors(self):
        """QML warnings the program wrote (a broken page reports its errors this way)."""
        return [line for line in self.stderr().splitlines()
                if "qrc:/modules/qml" in line or "ReferenceError" in line or "TypeError" in line]


# ---- shared steps ----

def start_connected(s, family="553", **emu):
    # The program picks its command set from the configuration, not from the mouse.
    s.set_global({"mouse/icType": family})
    keys = {"family": family}
    keys.update(emu)
    s.emulate(keys)
    s.start()
    e2e.connected(s)
    s.app_node()


def window_origin(s):
    wins = s.main_windows()
    check(wins, "no window")
    x, y, _, _ = s.geometry(wins[0])
    return x, y


def no_qml_errors(s):
    errors = s.qml_errors()
    check(not errors, "QML errors:\n" + "\n".join(errors))


SAVE_UNSAVED = "#ff3030"


def save_button_colour(s):
    ox, oy = window_origin(s)
    save = s.find("Save", "push button")
    ext = save.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # A point inside the button but off its centred text.
    return s.pixel(ext.x + 3, ext.y + ext.height // 2)


# ---- the cases ----

CASES = {}


def case(fn):
    CASES[fn.__name__[5:]] = fn
    return fn


def hex_at(hexstr, index, size=1):
    return hexstr[2 * index:2 * (index + size)]


def page_button(s, name):
    """The button of that name lowest on the screen: the bottom bar's, where panels have one
    of the same name."""
    buttons = s.find_all(name, "push button", showing=True)
    check(buttons, f"no button {name!r}")
    return max(buttons, key=lambda n: n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)


def dialog_open(s):
    """Whether a dialog of the page is on screen (found by its accessible dialog role)."""
    return any(s.showing(n) for n in s.nodes() if n.getRoleName() == "dialog")


@case
def case_report_rate(s):
    s.set_profile({"mouse/reportRate": "0"})
    start_connected(s)
    combo = s.find("Report Rate", "combo box")
    check(combo.description == "125Hz", f"report rate shows {combo.description!r}")
    s.choose("Report Rate", "1000Hz")
    check(wait_until(lambda: s.profile_value("mouse/reportRate") == "3", 5),
          f"mouse/reportRate is {s.profile_value('mouse/reportRate')!r}, not 3")
    check(wait_until(lambda: s.state()["reportRate"] == 1, 5),
          f"the mouse runs at {s.state()['reportRate']} ms")
    s.choose("Report Rate", "125Hz")
    check(wait_until(lambda: s.profile_value("mouse/reportRate") == "0", 5), "125Hz not stored")
    check(wait_until(lambda: s.state()["reportRate"] == 8, 5), "125Hz not sent as 8 ms")
    no_qml_errors(s)


def assign_dpi_loop_to_button_4(s):
    s.press_name("Button 4", "push button")
    check(wait_until(lambda: dialog_open(s), 5), "the key-assignment dialog did not open")
    dialog = [n for n in s.nodes() if n.getRoleName() == "dialog" and s.showing(n)][0]
    s.press(s.find("DPI Function", root=dialog))
    s.press(s.find("DPI LOOP", root=dialog))
    s.press(s.find("Close", root=dialog))
    check(wait_until(lambda: not dialog_open(s), 5), "the dialog did not close")


def key_assignment(s, family):
    start_connected(s, family)
    check(save_button_colour(s) != SAVE_UNSAVED, "Save is red before any change")
    # Opening a dialog and closing it without a change leaves nothing unsaved.
    s.press_name("Button 5", "push button")
    check(wait_until(lambda: dialog_open(s), 5), "the key-assignment dialog did not open")
    dialog = [n for n in s.nodes() if n.getRoleName() == "dialog" and s.showing(n)][0]
    s.press(s.find("Close", root=dialog))
    check(wait_until(lambda: not dialog_open(s), 5), "the dialog did not close")
    check(s.find("Save", "push button").description == "", "Save marked unsaved after no change")
    check(save_button_colour(s) != SAVE_UNSAVED, "Save turned red after closing without a change")

    before = s.state()["keyMatrices"][0]
    assign_dpi_loop_to_button_4(s)
    row = s.find("Key 4")
    check(row.description == "DPI LOOP", f"key 4 shows {row.description!r}")
    check(wait_until(lambda: save_button_colour(s) == SAVE_UNSAVED, 3), "Save did not turn red")
    check(s.state()["keyMatrices"][0] == before, "the mouse was written before Save")
    s.press_name("Save", "push button")
    check(wait_until(lambda: s.profile_value("mouseKeyMatrix/3") == "5, 0, 3, 0", 5),
          f"mouseKeyMatrix/3 is {s.profile_value('mouseKeyMatrix/3')!r}")
    matrix = s.state()["keyMatrices"][0]
    # Entries 3 and 4 change places on the way to the mouse; DPI functions are type 7 there.
    check(hex_at(matrix, 16, 4) == "07000300", f"button 4 on the mouse: {hex_at(matrix, 16, 4)}")
    check(hex_at(matrix, 12, 4) == hex_at(before, 12, 4), "another button changed on the mouse")
    check(wait_until(lambda: save_button_colour(s) != SAVE_UNSAVED, 3), "Save stayed red")
    no_qml_errors(s)


@case
def case_key_assignment_553(s):
    key_assignment(s, "553")


@case
def case_key_assignment_560(s):
    key_assignment(s, "560")


@case
def case_left_button_guard(s):
    start_connected(s)
    s.press_name("Button 1", "push button")
    time.sleep(0.5)
    check(not dialog_open(s), "the dialog opened for the only left button")
    s.press_name("Key 1")
    time.sleep(0.5)
    check(not dialog_open(s), "the key list opened the dialog for the only left button")
    s.press_name("Button 2", "push button")
    check(wait_until(lambda: dialog_open(s), 5), "the dialog did not open for button 2")
    no_qml_errors(s)


def dpi_stages(s, family):
    start_connected(s, family)
    s.choose("DPI stages", "3")
    for i in (4, 5, 6, 7, 8):
        check(not s.find_all(f"DPI {i}", "slider", showing=True), f"slider DPI {i} still shown")
    slider = s.find("DPI 2", "slider")
    # The slider's value is the knob position 3 ... 161; the panel shows DPI for it
    # (shipped range 200 ... 12000 in steps of 50): position 30 is 2200 DPI.
    s.set_value(slider, 30)
    check(wait_until(lambda: slider.description == "2200", 3),
          f"DPI 2 shows {slider.description!r}")
    s.press_name("Save", "push button")
    stored = wait_until(lambda: s.profile_value("mouse/dpiValueArray") if s.profile_value(
        "mouse/currentDpiCount") == "3" else None, 5)
    check(stored, f"currentDpiCount is {s.profile_value('mouse/currentDpiCount')!r}")
    values = [int(v) for v in stored.split(",")]
    check(values[1] == 2200, f"stored DPI values {values}")
    # Sensor 3360: register = DPI / 100 - 1.
    registers = [v // 100 - 1 for v in values]
    st = s.state()
    if family == "553":
        expected = registers[:3] + [0x80] * 5
        check(st["dpiCount"] == 3, f"dpiCount on the mouse: {st['dpiCount']}")
        check(st["dpiTable"] == bytes(expected).hex(), f"dpiTable {st['dpiTable']} != {bytes(expected).hex()}")
    else:
        record = st["profiles"][1]
        check(hex_at(record, 84, 8) == bytes(registers).hex(),
              f"record 1 stages {hex_at(record, 84, 8)} != {bytes(registers).hex()}")
        check(hex_at(record, 100) == "07", f"stage mask {hex_at(record, 100)}")
    no_qml_errors(s)


@case
def case_dpi_stages_553(s):
    dpi_stages(s, "553")


@case
def case_dpi_stages_560(s):
    dpi_stages(s, "560")


@case
def case_dpi_switch_highlight(s):
    start_connected(s)
    s.control("dpi 0 3")
    slider = s.find("DPI 3", "slider")
    check(wait_until(lambda: slider.getState().contains(pyatspi.STATE_SELECTED), 5),
          "stage 3 is not highlighted after the mouse switched to it")
    other = s.find("DPI 2", "slider")
    check(not other.getState().contains(pyatspi.STATE_SELECTED), "stage 2 is still highlighted")


def lighting(s, is55328):
    if is55328:
        s.set_global({"mouse/is55328": "true"})
    start_connected(s)
    s.choose("Light", "Wave")
    s.press_name("Color 1")
    # Qt Quick offers no editable-text interface: each input has a number twin of its name.
    for name, value in (("R", 10), ("G", 20), ("B", 30)):
        s.set_value(s.find(name, "spin button"), value)
    s.press_name("Save", "push button")
    check(wait_until(lambda: (s.profile_value("mouse/lightValue") or "") == "5, 0, 4", 5),
          f"lightValue {s.profile_value('mouse/lightValue')!r}")
    colours = [int(v) for v in s.profile_value("mouse/colorValue").split(",")]
    check(colours[:3] == [10, 20, 30], f"colour 1 stored as {colours[:3]}")
    st = s.state()
    # Wave at speed 0 and full brightness: mode 5, level FF, speed byte 10.
    check(st["rgbEffect"] == "05ff0a", f"effect on the mouse {st['rgbEffect']}")
    if is55328:
        # Without the eighth colour this model takes the first colour as its fixed colour.
        check(colours[21:24] == [0, 0, 0], f"block 8 stored as {colours[21:24]}")
        check(st["fixColor"] == "0a141e", f"fixed colour on the mouse {st['fixColor']}")
    else:
        leds = st["ledColors"]["0"]     # the shipped mouse is full-colour: type 0
        check(hex_at(leds, 0, 3) == "0a141e", f"first colour on the mouse {hex_at(leds, 0, 3)}")
    no_qml_errors(s)


@case
def case_lighting(s):
    lighting(s, False)


@case
def case_lighting_55328(s):
    lighting(s, True)


@case
def case_factory_reset(s):
    s.set_profile({"mouse/reportRate": "0", "mouseKeyMatrix/5": "6, 0, 148, 1"})
    start_connected(s)
    calls_before = len(s.command_blocks())
    s.press(page_button(s, "Reset"))
    check(wait_until(lambda: dialog_open(s), 5), "no confirmation")
    s.press_name("OK", "push button")
    check(wait_until(lambda: not dialog_open(s), 5), "the confirmation stayed open")
    check(wait_until(lambda: s.profile_value("mouse/reportRate") == "3", 5), "report rate not reset")
    check(s.profile_value("mouseKeyMatrix/5") == "5, 0, 1, 0", "key 6 not reset")
    codes = [b[1] for b in s.command_blocks()[calls_before:]]
    # key matrix, report rate, DPI, lighting effect and colours, fire-mode matrices, stage 2
    order = [0x12, 0x01, 0x11, 0x0D, 0x10, 0x02, 0x0B]
    pos = 0
    for code in codes:
        if pos < len(order) and code == order[pos]:
            pos += 1
    check(pos == len(order), f"reset sent {[hex(c) for c in codes]}")
    check(wait_until(lambda: s.state()["currentDpiStage"] == 2, 5), "stage 2 not selected")
    check(s.find("DPI 2", "slider").getState().contains(pyatspi.STATE_SELECTED), "stage 2 not shown")
    no_qml_errors(s)


def wait_writes_done(s, writes, quiet=1.0):
    """What the watched folders saw once the page is idle and nothing has been written for a while
    (the files are written after the operation's last command)."""
    seen, since = None, time.monotonic()
    while time.monotonic() - since < quiet:
        now = writes.read()
        log = s.stderr()
        if now != seen or log.count("quillon.ui: busy: on") != log.count("quillon.ui: busy: off"):
            seen, since = now, time.monotonic()
        time.sleep(0.1)
    return seen


@case
def case_writes_per_operation(s):
    """One press of Save writes the profile file once, whatever the panels it saves; a factory
    reset writes each of its files once."""
    # A press is answered once its handler (Save, the reset) has written the mouse: seconds.
    pyatspi.setTimeout(60000, 60000)
    start_connected(s)
    setting = s.profile_dir
    gun = os.path.join(s.app, "modules", "gun")
    assign_dpi_loop_to_button_4(s)
    s.set_value(s.find("DPI 2", "slider"), 30)
    s.choose("Light", "Wave")
    check(s.find("Save", "push button").description == "unsaved changes", "nothing unsaved")
    writes = e2e.FileWrites(setting, gun)
    n = len(s.command_blocks())
    s.press(page_button(s, "Save"))
    saved = wait_writes_done(s, writes)
    sent = {b[1] for b in s.command_blocks()[n:]}
    check({0x12, 0x11, 0x0D} <= sent, f"Save sent {sorted(hex(c) for c in sent)}")
    check(saved == {os.path.join(setting, "p1.bin"): 1}, f"Save wrote {saved}")
    check(s.profile_value("mouseKeyMatrix/3") == "5, 0, 3, 0", "the key was not saved")
    writes.close()

    # The shipped gun records differ from the reset's: the three rows are written, in one go.
    writes = e2e.FileWrites(setting, gun)
    s.press(page_button(s, "Reset"))
    check(wait_until(lambda: dialog_open(s), 5), "no confirmation")
    s.press_name("OK", "push button")
    reset = wait_writes_done(s, writes)
    check(reset.get(os.path.join(gun, "gunData.bin"), 0) == 1
          and reset.get(os.path.join(setting, "p1.bin"), 0) == 1
          and all(v == 1 for v in reset.values()), f"the reset wrote {reset}")
    check(s.profile_value("mouseKeyMatrix/3") != "5, 0, 3, 0", "the key was not reset")
    writes.close()
    no_qml_errors(s)


@case
def case_pointer_clicks(s):
    s.set_profile({"mouse/reportRate": "0"})
    start_connected(s)
    ox, oy = window_origin(s)
    # Hotspot 2's label sits right of its image at (562, 132).
    node = s.find("Button 2", "push button")
    ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    s.click(ext.x + ext.width // 2, ext.y + ext.height // 2)
    check(wait_until(lambda: dialog_open(s), 5), "a click on hotspot 2 opened nothing")
    dialog = [n for n in s.nodes() if n.getRoleName() == "dialog" and s.showing(n)][0]
    s.press(s.find("Close", root=dialog))
    check(wait_until(lambda: not dialog_open(s), 5), "the dialog did not close")
    combo = s.find("Report Rate", "combo box")
    ext = combo.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    s.click(ext.x + ext.width // 2, ext.y + ext.height // 2)
    time.sleep(0.5)
    # The list opens below the field: rows of 24 px, "500Hz" is the third.
    s.click(ext.x + ext.width // 2, ext.y + ext.height + 2 * 24 + 12)
    check(wait_until(lambda: s.profile_value("mouse/reportRate") == "2", 5),
          f"reportRate {s.profile_value('mouse/reportRate')!r} after clicking 500Hz")
    check(wait_until(lambda: s.state()["reportRate"] == 2, 5), "500Hz not sent")


@case
def case_bad_profile(s):
    s.set_profile({
        "mouse/reportRate": "fast",
        "mouse/dpiValueArray": "abc, -5, 999999",
        "mouse/currentDpiCount": "12",
        "mouse/lightValue": "99, x",
        "mouse/colorValue": "300, -1",
        "mouseKeyMatrix/2": "banana",
        "mouseKeyMatrix/3": "1, 2",
    })
    start_connected(s)
    no_qml_errors(s)
    check(s.find("Report Rate", "combo box").description == "1000Hz", "report rate not defaulted")
    for i in range(1, 5):
        d = s.find(f"DPI {i}", "slider").description
        check(d.isdigit() and 200 <= int(d) <= 12000, f"DPI {i} shows {d!r}")
    check(s.find("Key 3").description != "", "key 3 shows no function")
    check(s.find("Light", "combo box").description != "", "no effect shown")


@case
def case_settings_under_file_size_limit(s):
    """Every write of the program fails (file-size limit 0): settings changed in the window reach
    the mouse, and no file under modules/ changes or appears."""
    import e2e_files
    s.set_profile({"mouse/reportRate": "0"})
    s.emulate({"family": "553"})
    modules = os.path.join(s.app, "modules")
    before = e2e_files.snapshot(modules)
    e2e_files.start_limited(s, 0)
    e2e.connected(s)
    s.app_node()
    s.choose("Report Rate", "1000Hz")
    check(wait_until(lambda: s.state()["reportRate"] == 1, 5), "1000Hz did not reach the mouse")
    s.set_value(s.find("DPI 2", "slider"), 30)
    s.press_name("Save", "push button")
    check(wait_until(lambda: s.state()["dpiTable"][2:4] == "15", 5),
          f"the DPI table on the mouse: {s.state()['dpiTable']}")
    after = e2e_files.snapshot(modules)
    check(sorted(after) == sorted(before), f"files added or gone: {sorted(set(after) ^ set(before))}")
    for name, data in before.items():
        check(after[name] == data, f"{name} changed")
    no_qml_errors(s)


@case
def case_screenshot(s):
    start_connected(s)
    time.sleep(1.0)
    no_qml_errors(s)




if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, PageSession))
