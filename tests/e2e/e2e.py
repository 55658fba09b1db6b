#!/usr/bin/env python3
"""End-to-end cases: the real quillon binary on a virtual X display with a tray host, talking to
the emulated mouse (the drop-in hidapi library found through LD_LIBRARY_PATH).

Usage: e2e.py --build BUILD_DIR CASE

Each case runs in a temporary folder holding a copy of the program and of the build's modules/,
on its own Xvfb display, and starts the program from another working directory. What the program
shows is read from the X server (xdotool, xwininfo), what it logs on stderr (its own messages and
the quillon.* trace categories, switched on through QT_LOGGING_RULES), and what reached the mouse
from the emulator's call log and control socket.
"""
import argparse
import faulthandler
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

TITLE = "ORVANE QUILLON MOUSE Q88"
MOUSE_GROUP = "1"   # the mouse row of the shipped device table


class CaseFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailed(message)


def vanished(error):
    """Whether an accessibility call failed because its object went away meanwhile (a dialog
    closing while its nodes are read): the tree is read again, as a person would look again."""
    # GLib's error class is named Error (GLib.GError is the same class).
    return type(error).__name__ == "Error" and "No such object path" in str(error)


def wait_until(predicate, timeout, step=0.05):
    end = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception as e:
            if not vanished(e) or time.monotonic() > end:
                raise
            value = None
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


# ---- scrambling of command blocks, as the mouse undoes it ----

KEY = b"KaPwoDiv"


def _swap(x):
    return ((x << 4) | (x >> 4)) & 0xFF


def decipher(block, code):
    b = list(block)
    s = [0] + [ord(c) for c in code] + [0]
    b = [(b[i] - _swap(KEY[i])) & 0xFF for i in range(8)]
    last = b[7]
    r = [0] * 8
    for i in range(7, 0, -1):
        r[i] = (b[i] >> 3) | ((b[i - 1] & 7) << 5)
    r[0] = (b[0] >> 3) | ((last & 7) << 5)
    for i in range(1, 7):
        r[i] ^= s[i]
    r[0], r[5] = r[5], r[0]
    r[1], r[4] = r[4], r[1]
    r[2], r[7] = r[7], r[2]
    r[3], r[6] = r[6], r[3]
    return r


def checksum_ok(block):
    return block[7] == (0xFF - (sum(block[:7]) & 0xFF))


# ---- INI editing of the copied configuration (plain text, keeps everything else) ----

def set_ini_keys(path, group, values):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    out, current, pending = [], None, dict(values)
    for line in lines:
        m = re.match(r"^\[(.*)\]\s*$", line)
        if m:
            if current == group:
                out.extend(f"{k}={v}" for k, v in pending.items())
                pending.clear()
            current = m.group(1)
        elif current == group and "=" in line:
            key = line.split("=", 1)[0].strip()
            if key in pending:
                line = f"{key}={pending.pop(key)}"
        out.append(line)
    if pending:
        if current != group:
            out.append(f"[{group}]")
        out.extend(f"{k}={v}" for k, v in pending.items())
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def ini_value(path, group, key):
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^\[(.*)\]\s*$", line)
            if m:
                current = m.group(1)
            elif current == group and line.split("=", 1)[0].strip() == key:
                return line.split("=", 1)[1].strip().strip('"')
    return None


# ---- files replaced on disk, seen by the kernel (inotify) ----

class FileWrites:
    """Counts, per file name, the writes that reach a final name in the watched folders: a
    rename onto it (a whole-file replacement) or a write closed on it. Temporary files of a
    replacement are hidden files of other names and do not count."""
    IN_CLOSE_WRITE, IN_MOVED_TO = 0x8, 0x80

    def __init__(self, *folders):
        import ctypes
        import ctypes.util
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        check(self.fd >= 0, "inotify_init1 failed")
        self.folders = {}
        for folder in folders:
            wd = self.libc.inotify_add_watch(self.fd, os.fsencode(folder),
                                             self.IN_CLOSE_WRITE | self.IN_MOVED_TO)
            check(wd >= 0, f"cannot watch {folder}")
            self.folders[wd] = folder
        self.writes = {}

    def read(self):
        """Takes in what happened so far; returns {path: number of writes} since the start."""
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return dict(self.writes)
            at = 0
            while at + 16 <= len(data):
                wd, _mask, _cookie, size = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + size].rstrip(b"\0").decode()
                path = os.path.join(self.folders.get(wd, "?"), name)
                if not name.startswith("."):
                    self.writes[path] = self.writes.get(path, 0) + 1
                at += 16 + size

    def close(self):
        os.close(self.fd)


# ---- the display, the tray host and the program ----

class Session:
    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.tmp = tempfile.mkdtemp(prefix="quillon-e2e-")
        self.app = os.path.join(self.tmp, "app")
        self.elsewhere = os.path.join(self.tmp, "elsewhere")
        os.makedirs(self.app)
        os.makedirs(self.elsewhere)
        # The program and the library holding its window (it is loaded from the program's
        # folder); a program built before that split, benchmarked for comparison, has none.
        for name in ("quillon", "libquillon-window.so"):
            if name == "quillon" or os.path.exists(os.path.join(self.build, name)):
                shutil.copy2(os.path.join(self.build, name), self.app)
        shutil.copytree(os.path.join(self.build, "modules"), os.path.join(self.app, "modules"))
        self.config = os.path.join(self.app, "modules", "setting", "apConfig.bin")
        self.xdg = os.path.join(self.tmp, "xdg")
        os.makedirs(self.xdg, mode=0o700)
        self.emu_ini = os.path.join(self.tmp, "emu.ini")
        self.emu_log = os.path.join(self.tmp, "emu.log")
        self.emu_control = os.path.join(self.tmp, "emu.sock")
        self.procs = []
        self.xvfb = None
        self.display = None
        self.program = None
        self.stderr_path = os.path.join(self.tmp, "quillon.stderr")

    # display
    def start_display(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-noreset", "-nolisten", "tcp",
             "-screen", "0", "1280x800x24"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        with os.fdopen(r, "rb") as f:
            number = f.readline().strip()
        check(number, "Xvfb did not report a display")
        self.display = ":" + number.decode()
        tray = subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
             "--height", "24"],
            env=self.x_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(tray)
        check(wait_until(lambda: self.tray_panel() is not None, 10), "trayer did not start")

    def x_env(self):
        # Nothing of the developer's own desktop session reaches the program: its pointer
        # settings would be changed for real.
        session = ("XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP",
                   "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DESKTOP_SESSION")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("QT_") and k not in session}
        env["DISPLAY"] = self.display
        env["XDG_RUNTIME_DIR"] = self.xdg
        return env

    def emulate(self, *devices):
        """devices: dicts of emulator keys, one per device."""
        with open(self.emu_ini, "w") as f:
            for n, keys in enumerate(devices):
                f.write(f"[device{n}]\n")
                for k, v in keys.items():
                    f.write(f"{k}={v}\n")

    def program_env(self):
        env = self.x_env()
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LOGGING_RULES": "default.debug=true;quillon.*.debug=true",
            "LD_LIBRARY_PATH": os.path.join(self.build, "emulator"),
            "QUILLON_EMU_CONFIG": self.emu_ini,
            "QUILLON_EMU_LOG": self.emu_log,
            "QUILLON_EMU_CONTROL": self.emu_control,
        })
        return env

    def start(self, cwd=None):
        self._stderr = open(self.stderr_path, "wb")
        self.program = subprocess.Popen([os.path.join(self.app, "quillon")],
                                        cwd=cwd or self.elsewhere, env=self.program_env(),
                                        stdout=subprocess.DEVNULL, stderr=self._stderr)
        self.procs.append(self.program)
        return self.program

    def start_second(self):
        return subprocess.run([os.path.join(self.app, "quillon")], cwd=self.elsewhere,
                              env=self.program_env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=30)

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_log(self, text, timeout=10):
        found = wait_until(lambda: text in self.stderr(), timeout)
        check(found, f"expected {text!r} on stderr; got:\n{self.stderr()}")

    # windows
    def x(self, *args, check_rc=False):
        r = subprocess.run(list(args), env=self.x_env(), capture_output=True, text=True, timeout=20)
        if check_rc and r.returncode != 0:
            raise CaseFailed(f"{args} failed: {r.stderr}")
        return r.stdout

    def main_windows(self):
        """Viewable windows named like the program's window."""
        ids = self.x("xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$").split()
        return [int(i) for i in ids]

    def geometry(self, wid):
        out = self.x("xwininfo", "-id", str(wid))
        w = int(re.search(r"Width:\s+(\d+)", out).group(1))
        h = int(re.search(r"Height:\s+(\d+)", out).group(1))
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
        return x, y, w, h

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       check=True, timeout=30)

    def tree(self):
        return self.x("xwininfo", "-root", "-tree")

    def tray_panel(self):
        m = re.search(r'\("panel" "trayer"\)\s+(\d+)x(\d+)\+\S+\s+\+(-?\d+)\+(-?\d+)', self.tree())
        if not m:
            return None
        w, h, x, y = map(int, m.groups())
        return x, y, w, h

    def program_toplevels(self):
        """(id, x, y, w, h) of the program's viewable top-level windows."""
        result = []
        for line in self.tree().splitlines():
            m = re.match(r'^\s{5}(0x[0-9a-f]+) "[^"]*": \("quillon" "quillon"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
            if m:
                wid = int(m.group(1), 16)
                if "IsViewable" in self.x("xwininfo", "-id", str(wid)):
                    w, h, x, y = map(int, m.groups()[1:])
                    result.append((wid, x, y, w, h))
        return result

    def click(self, x, y, button=1):
        self.x("xdotool", "mousemove", str(x), str(y), "click", str(button), check_rc=True)

    def click_in_window(self, wid, dx, dy):
        x, y, _, _ = self.geometry(wid)
        self.click(x + dx, y + dy)

    # emulator
    def control(self, line):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(5)
        s.connect(self.emu_control)
        s.sendall((line + "\n").encode())
        reply = b""
        while not reply.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            reply += chunk
        s.close()
        return reply.decode().strip()

    def emu_calls(self):
        if not os.path.exists(self.emu_log):
            return []
        with open(self.emu_log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def command_blocks(self):
        """Feature reports sent to the command interface, as on the wire."""
        return [bytes.fromhex(c["data"]) for c in self.emu_calls()
                if c.get("op") == "send_feature" and c.get("iface") == 0 and "data" in c]

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


# ---- steps shared by the cases ----

def connected(s, timeout=15):
    s.wait_log("Device Connect", timeout)
    check(wait_until(s.main_windows, 10), "no window mapped after Device Connect")
    # The page locks itself for a second after start; input counts only after that.
    time.sleep(1.5)


def connect_logged(s):
    return re.search(r"^Device Connect$", s.stderr(), re.M) is not None


def close_button_point():
    # Title-bar close button of the page: the third 24 px slot of the row at x 920, y 16.
    return 920 + 2 * 32 + 12, 16 + 12


def open_tray_menu(s):
    """Opens the tray icon's menu with the pointer (it is not on the accessibility bus) and
    returns its window's x, y, width and height."""
    px, py, pw, ph = s.tray_panel()
    before = {w[0] for w in s.program_toplevels()}
    s.click(px + pw // 2, py + ph // 2, button=3)
    menu = wait_until(lambda: [w for w in s.program_toplevels() if w[0] not in before], 5)
    check(menu, "the tray menu did not open")
    return menu[0][1:]


def quit_through_tray(s):
    x, y, w, h = open_tray_menu(s)
    started = time.monotonic()
    # Quit is the menu's last entry (22 px high, above the menu's 1 px border).
    s.click(x + w // 2, y + h - 12)
    try:
        code = s.program.wait(10)
    except subprocess.TimeoutExpired:
        raise CaseFailed("the program did not end after Quit")
    print(f"quit took {time.monotonic() - started:.2f} s")
    check(code == 0, f"exit status {code} after Quit")


# ---- the cases ----

def case_no_device(s):
    s.emulate({"plugged": "false"})
    s.start()
    s.wait_log("Device DisConnect")
    time.sleep(1.0)
    check(not s.main_windows(), "a window is mapped without a mouse")
    check(s.program.poll() is None, "the program ended without a mouse")
    check(not connect_logged(s), "connected to nothing")
    quit_through_tray(s)


def case_encoded_553(s):
    code = "q8x2k5"
    s.emulate({"family": "553", "isEncode": "true", "sCode": code})
    set_ini_keys(s.config, MOUSE_GROUP, {"isEncode": "true", "sCode": code})
    s.start()
    connected(s)
    (wid,) = s.main_windows()
    _, _, w, h = s.geometry(wid)
    check((w, h) == (1024, 640), f"window is {w}x{h}")
    s.wait_log("quillon.ui: root visible true")

    plain = []
    for raw in s.command_blocks():
        check(len(raw) == 9 and raw[0] == 0, f"feature report {raw.hex()}")
        block = decipher(raw[1:], code)
        check(checksum_ok(block), f"block {raw.hex()} does not unscramble with the code")
        check(bytes(block) != raw[1:], "block sent in the clear")
        plain.append(block)
    codes = [b[0] for b in plain]
    check(codes[:3] == [0x00, 0x83, 0x03], f"first commands {[hex(c) for c in codes]}")
    check(plain[2][4] & 0x40, "03H does not switch the DPI notices on")
    check(0x8C not in codes, "family 553 read profile records at connect")


def case_wrong_secrecy_code(s):
    s.emulate({"family": "553", "isEncode": "true", "sCode": "q8x2k5"})
    set_ini_keys(s.config, MOUSE_GROUP, {"isEncode": "true", "sCode": "zz9yy8"})
    s.start()
    s.wait_log("Device DisConnect")
    time.sleep(1.0)
    check(not connect_logged(s), "connected with a wrong code")
    check(not s.main_windows(), "window mapped with a wrong code")
    check(len(s.command_blocks()) == 1, "more than the handshake was sent")


def records_read(s):
    """Profile numbers of the 8CH reads (family 560 sends its blocks in the clear)."""
    return [raw[2] for raw in s.command_blocks() if raw[1] == 0x8C]


def case_family_560(s):
    s.emulate({"family": "560"})
    set_ini_keys(s.config, "mouse", {"icType": "560", "isGun": "false"})
    s.start()
    connected(s)
    check(records_read(s) == [0, 1], f"records read {records_read(s)}")


def case_family_560_gun(s):
    s.emulate({"family": "560"})
    set_ini_keys(s.config, "mouse", {"icType": "560", "isGun": "true"})
    s.start()
    connected(s)
    check(records_read(s) == [0, 1, 2, 3, 4], f"records read {records_read(s)}")


def case_second_start_connected(s):
    s.emulate({"family": "553"})
    s.start()
    connected(s)
    (wid,) = s.main_windows()
    s.click_in_window(wid, *close_button_point())
    check(wait_until(lambda: not s.main_windows(), 5), "close button did not hide the window")
    second = s.start_second()
    check(second.returncode == 1, f"second start exited with {second.returncode}")
    check(wait_until(s.main_windows, 5), "hidden window did not come back")
    check(s.program.poll() is None, "first instance ended")


def case_second_start_no_device(s):
    s.emulate({"plugged": "false"})
    s.start()
    s.wait_log("Device DisConnect")
    second = s.start_second()
    check(second.returncode == 1, f"second start exited with {second.returncode}")
    time.sleep(1.0)
    check(not s.main_windows(), "window came back without a mouse")
    check(s.program.poll() is None, "first instance ended")


def case_dpi_notification(s):
    s.emulate({"family": "553"})
    s.start()
    connected(s)
    check(s.control("dpi 0 3") == "ok", "control socket refused dpi")
    s.wait_log("quillon.ui: setCurrentDPI 3")
    notice = ini_value(os.path.join(s.app, "modules", "i18n", "English.ini"), "other", "2")
    check(notice, "no third DPI notice in the language file")
    s.wait_log(f"quillon.shell: balloon: {notice} \n")


def case_unplug(s):
    s.emulate({"family": "553"})
    s.start()
    connected(s)
    check(s.control("unplug 0") == "ok", "control socket refused unplug")
    s.wait_log("Device removed")
    s.wait_log("quillon.shell: view disabled")
    # A disabled view takes no clicks: the close button no longer hides the window.
    (wid,) = s.main_windows()
    s.click_in_window(wid, *close_button_point())
    time.sleep(1.0)
    check(s.main_windows() == [wid], "the disabled view still reacted to a click")


def case_other_working_directory(s):
    s.emulate({"family": "553"})
    s.start(cwd="/")
    connected(s)
    check(len(s.main_windows()) == 1, "window not found by its title from apConfig.bin")


def copy_data_endpoint(s):
    """The program's copy-data socket: named after its executable and the user."""
    exe = os.path.realpath(os.path.join(s.app, "quillon"))
    key = exe.encode() + b"\0" + str(os.getuid()).encode()
    return os.path.join(s.xdg, "quillon-" + hashlib.sha256(key).hexdigest()[:24] + "-copydata")


def send_copy_data(s, tag, data):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(copy_data_endpoint(s))
    sock.sendall(struct.pack("<QI", tag, len(data)) + data)
    return sock


def boxes(s):
    """Viewable windows titled like the program other than the 1024x640 main window."""
    return [w for w in s.main_windows() if s.geometry(w)[2:] != (1024, 640)]


def case_copy_data_box(s):
    s.emulate({"plugged": "false"})
    s.start()
    s.wait_log("Device DisConnect")
    check(wait_until(lambda: os.path.exists(copy_data_endpoint(s)), 5), "no copy-data socket")

    # A terminator counted in the length: consumed, but no box.
    text = "Überhitzung erkannt".encode()
    sock = send_copy_data(s, 0x250F, text + b"\0")
    sock.settimeout(5)
    check(sock.recv(1) == b"1", "the refused message was not answered as consumed")
    sock.close()
    time.sleep(0.5)
    check(not boxes(s), "a box for a message with its terminator counted")

    sock = send_copy_data(s, 0x250F, text)
    box = wait_until(lambda: boxes(s), 10)
    check(box, "no warning box titled like the program")
    # The sender is answered only once the box is closed.
    sock.settimeout(0.5)
    try:
        early = sock.recv(1)
    except socket.timeout:
        early = None
    check(early is None, f"answered {early!r} while the box is open")
    s.x("xdotool", "windowfocus", "--sync", str(box[0]), "key", "Escape", check_rc=True)
    check(wait_until(lambda: not boxes(s), 5), "the box did not close")
    sock.settimeout(5)
    check(sock.recv(1) == b"1", "no answer after the box closed")
    sock.close()
    check(s.program.poll() is None, "the program ended")


def case_tray_quit(s):
    s.emulate({"family": "553"})
    s.start()
    connected(s)
    quit_through_tray(s)


def case_compiled_pages(s):
    # The pages are compiled into the program: a start compiles no QML, so it caches none.
    cache = os.path.join(s.tmp, "cache")
    os.makedirs(cache)
    plain_env = s.program_env
    s.program_env = lambda: dict(plain_env(), XDG_CACHE_HOME=cache)
    s.emulate({"family": "553"})
    s.start()
    connected(s)
    s.wait_log("quillon.ui: root visible true")
    # The page is up: whatever its loading compiled is cached by now.
    written = [os.path.join(d, f) for d, _, files in os.walk(cache) for f in files
               if f.endswith((".qmlc", ".jsc"))]
    check(not written, f"the start compiled and cached QML: {written}")
    quit_through_tray(s)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def run_cases(cases, session_class=None, start_display=True):
    """The command line of every case script: --build BUILD_DIR [--screenshot PATH] CASE.
    Runs the case in a fresh session; exit status 0 when it passed."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--screenshot", help="save a screenshot of the screen at the end")
    parser.add_argument("case", choices=sorted(cases))
    args = parser.parse_args()
    for attempt in (1, 2):
        # A case stuck in a blocking call shows where, instead of ending silently at CTest's limit.
        faulthandler.dump_traceback_later(100, exit=True)
        status, stderr = _run_case(cases[args.case], args, session_class, start_display)
        if status == 0 or attempt == 2 or not sanitizer_tracer_crashed(stderr):
            return status
        # LeakSanitizer's own tracer can crash in the leak check after the program has ended
        # cleanly: the check did not run, nothing was found. Said loudly, and the case once more.
        print("*** e2e: LeakSanitizer's tracer crashed in the program's exit leak check (a fault"
              " of the sanitizer, not a leak report); the case runs once more")
    return status


def sanitizer_tracer_crashed(stderr):
    return ("Tracer caught signal" in stderr
            and "LeakSanitizer has encountered a fatal error" in stderr)


def _run_case(case, args, session_class, start_display):
    """One run of a case in a fresh session: (exit status, the program's standard error)."""
    s = (session_class or Session)(args.build)
    try:
        if start_display:
            s.start_display()
        case(s)
        if args.screenshot:
            s.screenshot(args.screenshot)
    except CaseFailed as e:
        print(f"FAILED {args.case}: {e}")
        stderr = s.stderr() if os.path.exists(s.stderr_path) else ""
        if stderr:
            print("--- program stderr ---\n" + stderr)
        return 1, stderr
    finally:
        s.close()
    print(f"passed {args.case}")
    return 0, ""


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
