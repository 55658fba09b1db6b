#!/usr/bin/env python3
"""End-to-end cases of the device link's recovery: the real quillon binary against the emulated
mouse (whose plug and unplug reach the program's device monitor through the emulated udev), on
the harness of e2e.py.

Usage: e2e_link.py --build BUILD_DIR CASE
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from e2e import check, wait_until  # noqa: E402


def count(s, line):
    return [l.strip() for l in s.stderr().splitlines()].count(line)


def wait_count(s, line, n, timeout):
    check(wait_until(lambda: count(s, line) >= n, timeout),
          f"expected {line!r} {n} times; got {count(s, line)}:\n{s.stderr()}")


def handshakes(s):
    return [raw for raw in s.command_blocks() if raw[1] == 0x00]


def case_replug(s):
    """Unplug: removal, then no mouse and the window hidden; plug: connected again, no restart."""
    s.emulate({"family": "553"})
    s.start()
    e2e.connected(s)
    check(s.control("unplug 0") == "ok", "control socket refused unplug")
    s.wait_log("Device removed")
    wait_count(s, "Device DisConnect", 1, 10)
    check(wait_until(lambda: not s.main_windows(), 5), "window still mapped without a mouse")
    check(s.control("plug 0") == "ok", "control socket refused plug")
    wait_count(s, "Device Connect", 2, 15)
    check(wait_until(s.main_windows, 10), "no window after the mouse came back")
    time.sleep(1.0)  # the notification loop is reading again
    check(s.control("dpi 0 5") == "ok", "control socket refused dpi")
    s.wait_log("quillon.ui: setCurrentDPI 5")
    check(s.program.poll() is None, "the program ended")


def case_silent_handshake(s):
    """A mouse that fails its handshake once is asked again, without a device notification."""
    s.emulate({"family": "553", "plugged": "false"})
    s.start()
    wait_count(s, "Device DisConnect", 1, 10)
    check(s.control("fail 0 get_feature 1") == "ok", "control socket refused fail")
    check(s.control("plug 0") == "ok", "control socket refused plug")
    wait_count(s, "Device DisConnect", 2, 10)
    wait_count(s, "Device Connect", 1, 15)
    check(len(handshakes(s)) == 2, f"{len(handshakes(s))} handshakes")
    check(wait_until(s.main_windows, 10), "no window after the retried handshake")


def case_notification_reopen_fails(s):
    """One failed reopen of the notification interface: removed, checked again, connected."""
    s.emulate({"family": "553"})
    s.start()
    e2e.connected(s)
    check(s.control("fail 0 open 1") == "ok", "control socket refused fail")
    check(s.control("fail 0 read 1") == "ok", "control socket refused fail")
    s.wait_log("Device removed")
    s.wait_log("quillon.shell: view disabled")
    wait_count(s, "Device Connect", 2, 15)
    check(count(s, "Device DisConnect") == 0, "the mouse was taken for gone")
    time.sleep(1.0)  # the notification loop is reading again
    check(s.control("dpi 0 6") == "ok", "control socket refused dpi")
    s.wait_log("quillon.ui: setCurrentDPI 6")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES))
