#!/usr/bin/python3
"""End-to-end cases of the gun editor: the real program against the emulated mouse, driven through
the accessibility interface (and a real pointer click), read back from the gun data file, the
global configuration and the emulated mouse.

Usage: e2e_gun.py --build BUILD_DIR CASE
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import e2e_page  # noqa: E402
from e2e import check, wait_until  # noqa: E402
from e2e_page import PageSession, hex_at, no_qml_errors, start_connected  # noqa: E402

CASES = {}


def case(fn):
    CASES[fn.__name__[5:]] = fn
    return fn


def gun_file(s):
    return os.path.join(s.app, "modules", "gun", "gunData.bin")


def gun_record(s, row):
    return e2e.ini_value(gun_file(s), "gunData", str(row))


def write_gun_file(s, text):
    with open(gun_file(s), "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode())


def editor(s):
    """The gun editor's dialog node, once it is on screen."""
    found = wait_until(lambda: [n for n in s.nodes() if n.getRoleName() == "dialog"
                                and n.name == "Gun editor" and s.showing(n)], 5)
    check(found, "the gun editor is not on screen")
    return found[0]


def open_editor(s):
    s.press_name("Gun Editor", "push button")
    return editor(s)


def close_editor(s, dialog):
    s.press(s.find("Close", "push button", root=dialog))
    check(wait_until(lambda: not any(n.getRoleName() == "dialog" and n.name == "Gun editor"
                                     and s.showing(n) for n in s.nodes()), 5),
          "the gun editor did not close")


def codes_since(s, start):
    return [b[1] for b in s.command_blocks()[start:]]


# A button with the three-gun function, so the key list carries fire modes 2 ... 4.
THREE_GUNS = {"mouseKeyMatrix/5": "8, 0, 3, 0"}


def edit_and_close(s, family):
    s.set_profile(THREE_GUNS)
    s.set_global({"mouse/icType": family})
    start_connected(s, family)
    matrix_code = 0x0D if family == "560" else 0x12

    # Opening and closing without an edit sends nothing.
    start = len(s.command_blocks())
    close_editor(s, open_editor(s))
    time.sleep(0.5)
    check(codes_since(s, start) == [], f"closing without an edit sent {codes_since(s, start)}")

    dialog = open_editor(s)
    check(s.find("M416", "list item", root=dialog).getState().contains(e2e_page.pyatspi.STATE_SELECTED),
          "slot 1's gun is not the one on show")
    s.set_value(s.find("Y compensation", "slider", root=dialog), 40)
    rate = s.find("Rate", "combo box", root=dialog)
    s.press(rate)
    # The open panel lives at the top of the page, outside the dialog.
    s.set_value(s.find("Rate", "slider"), 41)
    check(wait_until(lambda: rate.description == "42MS", 3), f"rate shows {rate.description!r}")
    check(wait_until(lambda: gun_record(s, 0) == "M416, L-Click, 42, 0, 40, 0", 5),
          f"record 0 is {gun_record(s, 0)!r}")
    start = len(s.command_blocks())
    close_editor(s, dialog)

    def sent():
        codes = codes_since(s, start)
        return codes if codes.count(matrix_code) >= 4 else None
    codes = wait_until(sent, 10)
    check(codes, f"close sent {codes_since(s, start)}")
    st = s.state()
    if family == "553":
        transfers = [c for c in codes if c in (0x04, matrix_code)]
        check(transfers[:3] == [0x04] * 3, f"gun data not sent before the key list: {codes}")
        check(st["gunData"] == ["000028", "00000a", "00000a"], f"gun data {st['gunData']}")
        # Fire mode 1 (matrix 2): the left button fires every 42 ms.
        check(hex_at(st["keyMatrices"][1], 0, 4) == "0b002a00",
              f"matrix 2 left button {hex_at(st['keyMatrices'][1], 0, 4)}")
    else:
        record = st["profiles"][2]     # fire mode 1 lives in record 2
        check(hex_at(record, 78, 4) == "f0000028", f"record 2 gun bytes {hex_at(record, 78, 4)}")
        check(hex_at(st["keyMatrices"][1], 0, 4) == "0b002a00",
              f"matrix 2 left button {hex_at(st['keyMatrices'][1], 0, 4)}")
    no_qml_errors(s)


@case
def case_edit_553(s):
    edit_and_close(s, "553")


@case
def case_edit_560(s):
    edit_and_close(s, "560")


@case
def case_slot_choice_by_pointer(s):
    start_connected(s)
    dialog = open_editor(s)
    s.choose("Select gun", "Gun2")
    row = s.find("UNP9", "list item", root=dialog)
    ext = row.queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS)
    s.click(ext.x + ext.width // 2, ext.y + ext.height // 2)
    check(wait_until(lambda: e2e.ini_value(s.config, "mouse", "selectGun") == "0, 4, 2", 5),
          f"mouse/selectGun is {e2e.ini_value(s.config, 'mouse', 'selectGun')!r}")
    check(row.getState().contains(e2e_page.pyatspi.STATE_SELECTED), "the chosen gun is not on show")
    start = len(s.command_blocks())
    close_editor(s, dialog)
    check(wait_until(lambda: codes_since(s, start).count(0x04) == 3, 5),
          f"close sent {codes_since(s, start)}")
    no_qml_errors(s)


@case
def case_factory_reset(s):
    write_gun_file(s, "[gunData]\n"
                      "0=M416, L-Click, 30, 0, 20, 4\n1=AKM, L-Click, 30, 0, 20, 0\n"
                      "2=M16A4, L-Click, 30, 0, 20, 0\n3=SCAR-L, L-Click, 30, 0, 20, 0\n"
                      "4=UNP9, L-Click, 50, 0, 40, 9\n5=Thomson, L-Click, 10, 0, 10, 0\n")
    s.set_global({"mouse/selectGun": "4, 3, 5"})
    start_connected(s)
    # The page's own "Reset" sits in the bottom bar, below the key list's.
    resets = s.find_all("Reset", "push button", showing=True)
    s.press(max(resets, key=lambda n: n.queryComponent().getExtents(e2e_page.pyatspi.DESKTOP_COORDS).y))
    s.press_name("OK", "push button")
    check(wait_until(lambda: s.state()["gunData"] == ["040005", "000007", "000008"], 10),
          f"gun data on the mouse {s.state()['gunData']}")
    check(e2e.ini_value(s.config, "mouse", "selectGun") == "0, 1, 2", "slots not reset")
    check(gun_record(s, 0) == "M416, L-Click, 9, 0, 5, 4", f"record 0 {gun_record(s, 0)!r}")
    check(gun_record(s, 2) == "M16A4, L-Click, 9, 0, 8, 0", f"record 2 {gun_record(s, 2)!r}")
    check(gun_record(s, 4) == "UNP9, L-Click, 50, 0, 40, 9", f"record 4 {gun_record(s, 4)!r}")
    dialog = open_editor(s)
    check(s.find("Y axis", root=dialog).description == "5", "the editor does not show Y 5")
    no_qml_errors(s)


@case
def case_bad_gun_data(s):
    write_gun_file(s, b"[gunData]\n0=\xff\xfe\x00junk\n1=AKM\n2=M16A4, L-Click, 999999, x, -7, 99999\n"
                      + b"3=" + b"A" * 100000 + b"\n[other\n")
    s.set_global({"mouse/selectGun": "banana"})
    start_connected(s)
    dialog = open_editor(s)
    no_qml_errors(s)
    check(s.find("AKM", "list item", root=dialog), "row 1 missing")
    check(s.find("Y axis", root=dialog).description == "10", "slot 1's gun does not show Y 10")
    s.press(s.find("M16A4", "list item", root=dialog))
    check(s.find("Y axis", root=dialog).description == "0", "a negative Y is not shown as 0")
    check(s.find("Rate", "combo box", root=dialog).description == "90MS", "period not clamped")
    check(s.find("Times", root=dialog).description == "255", "shots not clamped")
    check(wait_until(lambda: e2e.ini_value(s.config, "mouse", "selectGun") == "2, 1, 2", 5),
          f"mouse/selectGun is {e2e.ini_value(s.config, 'mouse', 'selectGun')!r}")
    close_editor(s, dialog)
    check(wait_until(lambda: s.state()["gunData"][0] == "ff0000", 5),
          f"gun data {s.state()['gunData']}")
    no_qml_errors(s)


@case
def case_screenshot(s):
    s.set_profile(THREE_GUNS)
    start_connected(s)
    open_editor(s)
    time.sleep(0.5)
    no_qml_errors(s)


if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, PageSession))
