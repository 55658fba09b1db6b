#!/usr/bin/python3
"""End-to-end cases of the profile and system setting dialogs: the real program against the
emulated mouse, driven through AT-SPI, real pointer clicks and typing, and the toolkit's own
file dialogs; read back from the name list, the profile files, the mouse and the program's log.

Usage: e2e_profile.py --build BUILD_DIR CASE
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import e2e_page  # noqa: E402
from e2e import check, wait_until  # noqa: E402
from e2e_page import PageSession, no_qml_errors, start_connected  # noqa: E402


class ProfileSession(PageSession):
    """The page session; the profile cases need nothing more of it."""


CASES = {}


def case(fn):
    CASES[fn.__name__[5:]] = fn
    return fn


def name_file(s):
    return os.path.join(s.profile_dir, "name.bin")


def stored_names(s):
    return e2e.ini_value(name_file(s), "profile", "profileName")


def set_names(s, text):
    e2e.set_ini_keys(name_file(s), "profile", {"profileName": text})


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def open_dialog(s, button, title):
    s.press_name(button, "push button")
    check(wait_until(lambda: s.find_all(title, "dialog", showing=True), 5), f"{title!r} did not open")
    return s.find(title, "dialog")


def rows(s, dialog):
    return [n.name for n in s.nodes(dialog) if n.getRoleName() == "list item"]


def centre(node):
    ext = node.queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS)
    return ext.x + ext.width // 2, ext.y + ext.height // 2


def click_node(s, node, button=1):
    x, y = centre(node)
    s.click(x, y, button)


def close_dialog(s, dialog):
    s.press(s.find("Close", "push button", root=dialog))
    check(wait_until(lambda: not s.showing(dialog), 5), "the dialog stayed open")


def file_dialog(s, title, path, accept):
    """Fills in the toolkit's file dialog called title and accepts it."""
    box = wait_until(lambda: [n for n in s.find_all(title, showing=True)
                              if n.getRoleName() in ("dialog", "file chooser")], 10)
    check(box, f"no file dialog {title!r}")
    box = box[0]
    fields = [n for n in s.nodes(box) if n.getRoleName() == "text"
              and n.getState().contains(e2e_page.pyatspi.STATE_EDITABLE) and s.showing(n)]
    named = [n for n in fields if n.name.lower().startswith("file name")]
    check(fields, "the file dialog has no file name field")
    s.set_text((named or fields)[0], path)
    s.press(s.find(accept, "push button", root=box))
    check(wait_until(lambda: not s.find_all(title, showing=True), 10), f"{title!r} stayed open")


@case
def case_profile_delete_middle_activate_last(s):
    set_names(s, "Standard0, A1, B2")
    s.set_profile({"mouse/reportRate": "3"}, 0)
    s.set_profile({"mouse/reportRate": "2"}, 1)
    s.set_profile({"mouse/reportRate": "0"}, 2)
    start_connected(s)
    dialog = open_dialog(s, "Config", "config")
    check(rows(s, dialog) == ["Standard", "A", "B"], f"rows {rows(s, dialog)}")
    s.press(s.find("A", "list item", root=dialog))
    # The context menu's entries act on the selected row.
    s.press(s.find("Delete", "menu item", root=dialog, showing=None))
    check(wait_until(lambda: stored_names(s) == "Standard0, B2", 5), f"names {stored_names(s)!r}")
    check(rows(s, dialog) == ["Standard", "B"], f"rows {rows(s, dialog)}")
    close_dialog(s, dialog)

    # "B" is the second row now but profile 2 (p3.bin) still.
    s.choose("Profile", "B")
    check(wait_until(lambda: e2e.ini_value(s.config, "mouse", "profileNo") == "2", 5),
          f"profileNo {e2e.ini_value(s.config, 'mouse', 'profileNo')!r}")
    check(wait_until(lambda: s.state()["reportRate"] == 8, 5),
          f"the mouse runs at {s.state()['reportRate']} ms, not p3's 125Hz")
    check(s.profile_value("mouse/reportRate", 1) == "2", "p2.bin changed")
    no_qml_errors(s)


@case
def case_profile_new_rename(s):
    s.set_profile({"mouse/reportRate": "0"}, 1)
    start_connected(s)
    dialog = open_dialog(s, "Config", "config")
    s.press(s.find("New", "push button", root=dialog))
    check(wait_until(lambda: stored_names(s) == "Standard0, profile_01", 5), f"names {stored_names(s)!r}")
    factory = read_bytes(os.path.join(s.profile_dir, "pD.bin"))
    check(wait_until(lambda: read_bytes(s.profile_file(1)) == factory, 5), "p2.bin is not the factory profile")

    # Rename in place by pointer and keyboard.
    row = s.find("profile_0", "list item", root=dialog)
    x, y = centre(row)
    s.x("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1",
        check_rc=True)
    time.sleep(0.3)
    s.x("xdotool", "type", "--delay", "40", "Team7", check_rc=True)
    s.x("xdotool", "key", "Return", check_rc=True)
    check(wait_until(lambda: stored_names(s) == "Standard0, Team71", 5), f"names {stored_names(s)!r}")
    close_dialog(s, dialog)

    s.choose("Profile", "Team7")
    check(wait_until(lambda: e2e.ini_value(s.config, "mouse", "profileNo") == "1", 5), "Team7 not active")
    check(wait_until(lambda: s.state()["reportRate"] == 1, 5), "the new profile's rate did not reach the mouse")
    no_qml_errors(s)


@case
def case_profile_export_import(s):
    s.set_profile({"mouse/scrollRate": "42", "mouse/reportRate": "1"}, 0)
    start_connected(s)
    exported = os.path.join(s.tmp, "exported.pf")
    dialog = open_dialog(s, "Config", "config")

    # Export through the context menu of a row (the active profile is exported).
    click_node(s, s.find("Standard", "list item", root=dialog), button=3)
    click_node(s, s.find("Export", "menu item", root=dialog))
    file_dialog(s, "Save File", exported, "Save")
    check(wait_until(lambda: os.path.exists(exported), 5), "nothing exported")
    check(b"scrollRate=42" in read_bytes(exported), "the export is not profile 1")

    # Import into a new row: its own profile file takes the exported bytes.
    click_node(s, s.find("Import", "push button", root=dialog))
    file_dialog(s, "Open File", exported, "Open")
    check(wait_until(lambda: stored_names(s) == "Standard0, profile_01", 5), f"names {stored_names(s)!r}")
    check(wait_until(lambda: read_bytes(s.profile_file(1)) == read_bytes(exported), 5),
          "p2.bin is not the imported file")
    check(rows(s, dialog) == ["Standard", "profile_0"], f"rows {rows(s, dialog)}")
    no_qml_errors(s)


@case
def case_profile_import_hostile(s):
    """A hostile profile file imported and made active: the window shows, the profile file keeps
    and the mouse gets values within their ranges, each replacement named in a warning line."""
    hostile = os.path.join(s.tmp, "hostile.pf")
    with open(hostile, "wb") as f:
        f.write(b"[mouse]\ndpiCount=1\ncurrentDpiCount=2\ndpiValueArray=99999, x\nreportRate=9\n"
                b"lightValue=77, 9, -2\n"
                b"[mouseKeyMatrix]\n3=4, 0, 99, 0\n5=7, 9999, 9999, 9999\n6=42, 1, 2, 3\n")
    start_connected(s)
    dialog = open_dialog(s, "Config", "config")
    click_node(s, s.find("Import", "push button", root=dialog))
    file_dialog(s, "Open File", hostile, "Open")
    check(wait_until(lambda: read_bytes(s.profile_file(1)) == read_bytes(hostile), 5), "not imported")
    close_dialog(s, dialog)
    s.choose("Profile", "profile_0")

    # The mouse: factory functions for the three buttons (stored 3 and 4 trade places on the
    # device), one stage at 12000 DPI (3360: 77H) and the mouse on it, 1000 Hz.
    def mouse_ok():
        st = s.state()
        m = bytes.fromhex(st["keyMatrices"][0])
        return (m[16:20] == bytes([1, 0, 0xF4, 0]) and m[20:24] == bytes([7, 0, 1, 0])
                and m[24:28] == bytes([7, 0, 2, 0]) and st["dpiCount"] == 1
                and st["dpiTable"][:2] == "77" and st["currentDpiStage"] == 1 and st["reportRate"] == 1)
    check(wait_until(mouse_ok, 10), f"the mouse: {s.state()}")
    # The profile file: what the window sent, within range.
    for key, value in [("mouseKeyMatrix/3", "0, 0, 244, 0"), ("mouseKeyMatrix/5", "5, 0, 1, 0"),
                       ("mouseKeyMatrix/6", "5, 0, 2, 0"), ("mouse/currentDpiCount", "1")]:
        check(wait_until(lambda: s.profile_value(key, 1) == value, 5),
              f"p2.bin {key} = {s.profile_value(key, 1)!r}, not {value!r}")
    # The window.
    check(s.find("Key 4").description == "Forward Key", f"Key 4 shows {s.find('Key 4').description!r}")
    check(s.find("Report Rate", "combo box").description == "1000Hz", "report rate not in range")
    check(s.find("DPI 1", "slider").description == "12000", f"DPI 1 shows {s.find('DPI 1', 'slider').description!r}")
    for key in ("mouseKeyMatrix/3", "mouseKeyMatrix/5", "mouseKeyMatrix/6", "mouse/currentDpiCount",
                "mouse/reportRate", "mouse/lightValue", "mouse/dpiValueArray"):
        check(f"p2.bin: {key} = " in s.stderr(), f"no warning for {key}:\n{s.stderr()}")
    no_qml_errors(s)


@case
def case_profile_bad_names(s):
    with open(name_file(s), "wb") as f:
        f.write(b"[profile]\nprofileName=\x01\xff\xfe, \"\", Standard0, 7, A1, Again1, Z9, "
                + b"B" * 5000 + b"3\n[macro]\nmacroName=Macro_0, loadervintor\n")
    start_connected(s)
    dialog = open_dialog(s, "Config", "config")
    shown = rows(s, dialog)
    check(shown == ["Standard", "A", "B" * 5000], f"rows {[r[:20] for r in shown]}")
    check(wait_until(lambda: stored_names(s) == "Standard0, A1, " + "B" * 5000 + "3", 5),
          "the usable rows were not written back")
    check(e2e.ini_value(name_file(s), "macro", "macroName") == "Macro_0, loadervintor",
          "the macro names were touched")
    close_dialog(s, dialog)
    no_qml_errors(s)


@case
def case_system_pointer_settings(s):
    s.set_profile({"mouse/mouseRate": "170", "mouse/doubleRate": "170", "mouse/scrollRate": "1000"})
    start_connected(s)
    dialog = open_dialog(s, "System setting", "System Setting")
    check(s.find("Scroll one Screen", "radio button", root=dialog).getState().contains(
        e2e_page.pyatspi.STATE_CHECKED), "one screen per notch is not shown")
    slider = s.find("Mouse Speed", "slider", root=dialog)
    s.set_value(slider, 240)
    check(wait_until(lambda: s.profile_value("mouse/mouseRate") == "240", 5),
          f"mouseRate {s.profile_value('mouse/mouseRate')!r}")
    check(wait_until(lambda: "mouseSetCursorSpeed 8" in s.stderr(), 5), "pointer speed index 8 not applied")
    check("mouseSetDoubleClickSpeed" not in s.stderr(), "the double-click speed was applied too")

    s.press(s.find("Number of Rows", "radio button", root=dialog))
    s.set_value(s.find("Number of Rows", "spin button", root=dialog), 12)
    check(wait_until(lambda: s.profile_value("mouse/scrollRate") == "12", 5),
          f"scrollRate {s.profile_value('mouse/scrollRate')!r}")
    check("mouseSetVerticalScrollLines 12" in s.stderr(), "12 lines not applied")

    # Reset: the factory values are shown, stored and applied.
    factory = e2e.ini_value(os.path.join(s.profile_dir, "pD.bin"), "mouse", "mouseRate")
    s.press(s.find("Reset", "push button", root=dialog))
    check(wait_until(lambda: s.profile_value("mouse/mouseRate") == factory, 5), "reset not stored")
    close_dialog(s, dialog)
    no_qml_errors(s)


if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, ProfileSession))
