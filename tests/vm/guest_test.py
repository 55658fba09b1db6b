#!/usr/bin/env python3
"""Runs inside the test guest (as root, from the guest's init): the real quillon with the real
hidapi, as an unprivileged user on Xvfb, against quillon-virtual-mouse on /dev/uhid, with udevd
and the project's udev rule. Prints one line per case and then the summary line
"QUILLON-VM-SUMMARY pass|fail ..." that the host reads from the serial console.

Usage: guest_test.py WORK   (WORK holds quillon, modules/, quillon-virtual-mouse, the rules)
"""
import glob
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

WORK = sys.argv[1]
USER_ID, SEAT_GROUP = 1000, 990
TITLE = "ORVANE QUILLON MOUSE Q88"
KERNELS = re.compile(r"^0003:04D9:A1EE\.", re.I)
# Under full emulation everything is slow; the bounds only stop a hung run.
CONNECT_TIMEOUT = 240
STEP_TIMEOUT = 60


class CaseFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailed(message)


def wait_until(predicate, timeout, step=0.1):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def run(*args, timeout=30):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=timeout)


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


# ---- the kernel's view of the virtual mouse ----

def mouse_nodes():
    """hidraw nodes whose HID device is the mouse's (real or virtual), with udev's properties."""
    nodes = []
    for sys_node in sorted(glob.glob("/sys/class/hidraw/hidraw*")):
        hid = os.path.basename(os.path.realpath(os.path.join(sys_node, "device")))
        if KERNELS.match(hid):
            nodes.append("/dev/" + os.path.basename(sys_node))
    return nodes


def udev_properties(node):
    out = run("udevadm", "info", "--query=property", "--name=" + node).stdout
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


def settle():
    run("udevadm", "settle", "--timeout=30", timeout=40)


class VirtualMouse:
    def __init__(self, tmp, devices):
        self.config = os.path.join(tmp, "mouse.ini")
        self.log = os.path.join(tmp, "mouse.log")
        self.socket = os.path.join(tmp, "mouse.sock")
        with open(self.config, "w") as f:
            for n, keys in enumerate(devices):
                f.write(f"[device{n}]\n" + "".join(f"{k}={v}\n" for k, v in keys.items()))
        self.stderr = open(os.path.join(tmp, "mouse.stderr"), "wb")
        self.proc = subprocess.Popen(
            [os.path.join(WORK, "quillon-virtual-mouse"), "--config", self.config, "--log", self.log,
             "--control", self.socket], stdout=subprocess.DEVNULL, stderr=self.stderr)
        check(wait_until(lambda: os.path.exists(self.socket) or self.proc.poll() is not None, STEP_TIMEOUT),
              "the virtual mouse did not start")
        check(self.proc.poll() is None, f"the virtual mouse ended with {self.proc.returncode}")

    def control(self, line):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(10)
        s.connect(self.socket)
        s.sendall((line + "\n").encode())
        reply = b""
        while not reply.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            reply += chunk
        s.close()
        return reply.decode().strip()

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode


# ---- the display and the program, as the unprivileged user ----

def as_user(seat=True):
    """The test user; at the seat (in the group the nodes are handed to) or not."""
    return {"user": USER_ID, "group": USER_ID, "extra_groups": [SEAT_GROUP] if seat else []}


class Display:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x800x24"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **as_user())
        os.close(w)
        with os.fdopen(r, "rb") as f:
            number = f.readline().strip()
        check(number, "Xvfb did not report a display")
        self.name = ":" + number.decode()

    def toplevel_titles(self):
        if self.proc.poll() is not None:
            return []
        out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=30,
                             env={"PATH": "/usr/bin:/bin", "DISPLAY": self.name}, **as_user()).stdout
        return re.findall(r'^\s+0x[0-9a-f]+ "([^"]*)"', out, re.M)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(STEP_TIMEOUT)


class Program:
    def __init__(self, tmp, display, ini_changes, seat=True):
        self.app = os.path.join(tmp, "app")
        os.makedirs(self.app)
        for name in ("quillon", "libquillon-window.so"):
            shutil.copy2(os.path.join(WORK, name), self.app)
        shutil.copytree(os.path.join(WORK, "modules"), os.path.join(self.app, "modules"))
        config = os.path.join(self.app, "modules", "setting", "apConfig.bin")
        for group, values in ini_changes.items():
            set_ini_keys(config, group, values)
        xdg = os.path.join(tmp, "xdg")
        os.makedirs(xdg, mode=0o700)
        for root, dirs, files in os.walk(tmp):
            for name in dirs + files + ["."]:
                os.chown(os.path.join(root, name), USER_ID, USER_ID)
        env = {"PATH": "/usr/bin:/bin", "HOME": "/home/user", "DISPLAY": display.name,
               "XDG_RUNTIME_DIR": xdg, "QT_QPA_PLATFORM": "xcb", "QT_QUICK_BACKEND": "software",
               "QT_LOGGING_RULES": "default.debug=true;quillon.*.debug=true",
               "QUILLON_TRACE": os.path.join(tmp, "quillon.trace")}  # when each node opened, on failure
        self.stderr_path = os.path.join(tmp, "quillon.stderr")
        self._stderr = open(self.stderr_path, "wb")
        self.env, self.seat = env, seat
        self.proc = subprocess.Popen([os.path.join(self.app, "quillon")], cwd="/", env=env,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr, **as_user(seat))

    def diagnose(self, seat):
        r = subprocess.run([os.path.join(self.app, "quillon"), "--diagnose"], cwd="/", env=self.env,
                           capture_output=True, text=True, timeout=STEP_TIMEOUT, **as_user(seat))
        return r.returncode, r.stdout

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def count(self, line):
        return len(re.findall("^" + re.escape(line) + "$", self.stderr(), re.M))

    def wait_log(self, text, timeout=STEP_TIMEOUT, count=1):
        found = wait_until(lambda: self.stderr().count(text) >= count or self.proc.poll() is not None, timeout)
        check(self.stderr().count(text) >= count,
              f"expected {text!r} (x{count}) from the program; its output ends:\n{self.stderr()[-1500:]}")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


# ---- the cases ----

results = []


def case(name):
    def wrap(fn):
        def run_case(*args):
            started = time.monotonic()
            try:
                fn(*args)
            except Exception as e:  # a case's failure is reported, the next case still runs
                results.append((name, False))
                print(f"guest: case {name} FAILED after {time.monotonic() - started:.1f} s: {e}", flush=True)
                return False
            results.append((name, True))
            print(f"guest: case {name} passed ({time.monotonic() - started:.1f} s)", flush=True)
            return True
        return run_case
    return wrap


@case("udev-rule")
def case_udev_rule(mouse):
    check(wait_until(lambda: len(mouse_nodes()) == 2, STEP_TIMEOUT), f"hidraw nodes of the mouse: {mouse_nodes()}")
    settle()
    for node in mouse_nodes():
        props = udev_properties(node)
        check(":uaccess:" in props.get("TAGS", ""), f"{node} not tagged uaccess by the rule: {props}")
        st = os.stat(node)
        check(st.st_gid == SEAT_GROUP and st.st_mode & 0o060 == 0o060,
              f"{node}: group {st.st_gid}, mode {oct(st.st_mode)}")


@case("connect-553-scrambled")
def case_connect_553(program, display, mouse, code):
    program.wait_log("Device Connect", CONNECT_TIMEOUT)
    program.wait_log("quillon.ui: root visible true")
    check(wait_until(lambda: TITLE in display.toplevel_titles(), STEP_TIMEOUT), "no window with the title")
    blocks = [bytes.fromhex(c["data"]) for c in mouse.calls()[mouse.mark:]
              if c["op"] == "send_feature" and c["iface"] == 0]
    check(blocks, "no command reached the virtual mouse")
    plain = []
    for raw in blocks:
        check(len(raw) == 9 and raw[0] == 0, f"feature report {raw.hex()}")
        block = decipher(raw[1:], code)
        check(checksum_ok(block), f"block {raw.hex()} does not unscramble with the code")
        plain.append(block)
    codes = [b[0] for b in plain]
    check(codes[:3] == [0x00, 0x83, 0x03], f"first commands {[hex(c) for c in codes]}")
    check(plain[2][4] & 0x40, "03H does not switch the DPI notices on")
    state = json.loads(mouse.control("state 0"))
    check(state["violations"] == 0, f"violations: {state['lastViolation']}")


@case("dpi-switch")
def case_dpi(program, mouse):
    check(mouse.control("dpi 0 3") == "ok", "control refused dpi")
    program.wait_log("quillon.shell: setCurrentDPI 3")


@case("unplug-plug")
def case_replug(program, mouse):
    check(mouse.control("unplug 0") == "ok", "control refused unplug")
    program.wait_log("Device removed")
    check(wait_until(lambda: not mouse_nodes(), STEP_TIMEOUT), "hidraw nodes stayed after unplug")
    check(mouse.control("plug 0") == "ok", "control refused plug")
    # The udev monitor hears the nodes come back and checks again after its debounce.
    program.wait_log("Device Connect", CONNECT_TIMEOUT, count=2)
    check(program.proc.poll() is None, "the program ended")


@case("sigterm-removes-devices")
def case_sigterm(mouse):
    status = mouse.stop()
    check(status == 0, f"exit status {status} on SIGTERM")
    check(wait_until(lambda: not mouse_nodes(), STEP_TIMEOUT), f"nodes left behind: {mouse_nodes()}")


@case("connect-560-records-and-notification")
def case_560(program, display, mouse, watcher):
    program.wait_log("Device Connect", CONNECT_TIMEOUT)
    check(wait_until(lambda: TITLE in display.toplevel_titles(), STEP_TIMEOUT), "no window with the title")
    watcher.join(STEP_TIMEOUT)
    check(watcher.sent, "no record chunk was seen to push the DPI switch against")
    # The switch went out on the notification interface while a record was being read on the
    # command interface: both files keep their own reports.
    program.wait_log("quillon.shell: setCurrentDPI 4")
    calls = mouse.calls()
    reads = [bytes.fromhex(c["data"])[2] for c in calls
             if c["op"] == "send_feature" and c["iface"] == 0 and bytes.fromhex(c["data"])[1] == 0x8C]
    check(reads == [0, 1], f"records read {reads}")
    check("could not be read" not in program.stderr(), program.stderr()[-800:])
    chunks = [c for c in calls if c["op"] == "input" and c["iface"] == 0]
    check(len(chunks) == 8, f"{len(chunks)} record reports went out, 8 expected")
    # Every record report was fetched: the program opened the node again for the next one and
    # moved on to the next command only after the fourth.
    state = json.loads(mouse.control("state 0"))
    check(state["violations"] == 0, f"violations: {state['lastViolation']}")


@case("link-through-the-kernel")
def case_link(tmp, keys, rounds, seed):
    """The link's transfers against the virtual mouse's firmware timing, as the seat user."""
    mouse = VirtualMouse(tmp, [keys])
    try:
        check(wait_until(lambda: len(mouse_nodes()) == 2, STEP_TIMEOUT), f"hidraw nodes: {mouse_nodes()}")
        settle()
        r = subprocess.run([os.path.join(WORK, "quillon-link-check"), keys["family"], keys.get("sCode", "725194"),
                            keys.get("isEncode", "false"), str(rounds), str(seed)],
                           capture_output=True, text=True, timeout=CONNECT_TIMEOUT, env={"PATH": "/usr/bin:/bin"},
                           **as_user())
        print(f"guest: {keys['timing']}: {r.stdout.strip()}", flush=True)
        check(r.returncode == 0, f"{keys}: {r.returncode} {r.stdout!r} {r.stderr[-500:]!r}")
        state = json.loads(mouse.control("state 0"))
        check(state["violations"] == 0, f"violations: {state['lastViolation']}")
    finally:
        mouse.stop()


@case("no-permission")
def case_no_permission(display, mouse):
    """The mouse is there, but this user may not open its nodes: the tray says why, once, and
    --diagnose shows the nodes; at the seat the same program reaches the mouse."""
    os.makedirs("/tmp/s3")
    program = Program("/tmp/s3", display, {"1": {"isEncode": "true", "sCode": mouse.code}}, seat=False)
    try:
        program.wait_log("Device DisConnect", CONNECT_TIMEOUT)
        program.wait_log("balloon: The mouse is connected, but this user may not open it.")
        check("no permission to open /dev/hidraw" in program.stderr(), program.stderr()[-800:])
        time.sleep(5)  # the retries that follow say nothing more
        check(program.stderr().count("balloon:") == 1, program.stderr()[-800:])
        status, out = program.diagnose(seat=False)
        for line in out.splitlines():
            print("guest: diagnose (no access)| " + line, flush=True)
        check(status == 1, f"--diagnose without access: status {status}")
        check(re.search(r"^  /dev/hidraw\d+ \(0003:04D9:A1EE\.\w+\): owner root:quillonseat, mode 0660, .*"
                        r"this user may not open it \(Permission denied\)$", out, re.M), out)
        check(re.search(r"^handshake with entry 1: cannot open /dev/hidraw\d+ \(Permission denied\)$", out, re.M), out)
        check("udev rule: /run/udev/rules.d/70-quillon.rules" in out, out)
        status, out = program.diagnose(seat=True)
        for line in out.splitlines():
            print("guest: diagnose| " + line, flush=True)
        check(status == 0 and "handshake with entry 1: answered" in out, f"--diagnose at the seat: {status}\n{out}")
    finally:
        program.stop()


@case("virtual-mouse-refusals")
def case_refusals():
    tool = os.path.join(WORK, "quillon-virtual-mouse")
    bad = "/tmp/bad.ini"
    for text, why in (("[device0]\nvid=12345\n", "vid"), ("[device0]\nreportLength=0\n", "reportLength")):
        with open(bad, "w") as f:
            f.write(text)
        r = subprocess.run([tool, "--config", bad], capture_output=True, text=True, timeout=STEP_TIMEOUT)
        lines = r.stderr.strip().splitlines()
        check(r.returncode == 2 and len(lines) == 1 and why in lines[0], f"{text!r}: {r.returncode} {r.stderr!r}")
    check(not mouse_nodes(), "a refused configuration left nodes")
    r = subprocess.run([tool], capture_output=True, text=True, timeout=STEP_TIMEOUT, **as_user())
    check(r.returncode == 1 and "no permission" in r.stderr, f"as a user: {r.returncode} {r.stderr!r}")


class ChunkWatcher(threading.Thread):
    """Pushes a DPI switch the moment the first record report goes out."""

    def __init__(self, mouse):
        super().__init__(daemon=True)
        self.mouse, self.sent = mouse, False

    def run(self):
        end = time.monotonic() + CONNECT_TIMEOUT
        while time.monotonic() < end:
            if any(c["op"] == "input" and c["iface"] == 0 for c in self.mouse.calls()):
                self.sent = self.mouse.control("dpi 0 4") == "ok"
                return
            time.sleep(0.005)


def main():
    started = time.monotonic()
    print(f"guest: kernel {os.uname().release}", flush=True)
    check(os.path.exists("/dev/uhid"), "no /dev/uhid in the guest")
    display = Display()

    case_refusals()
    os.makedirs("/tmp/s1")
    code = "q8x2k5"
    mouse = VirtualMouse("/tmp/s1", [{"family": "553", "isEncode": "true", "sCode": code}])
    mouse.code, mouse.mark = code, 0
    if case_udev_rule(mouse):
        case_no_permission(display, mouse)
        mouse.mark = len(mouse.calls())  # what this program sends comes after --diagnose's handshake
        program = Program("/tmp/s1", display, {"1": {"isEncode": "true", "sCode": code}})
        if case_connect_553(program, display, mouse, code):
            case_dpi(program, mouse)
            case_replug(program, mouse)
        program.stop()
    case_sigterm(mouse)

    # The harshest firmware: a record streamed back to back at 1 ms whether anyone reads or not.
    os.makedirs("/tmp/s2")
    mouse = VirtualMouse("/tmp/s2", [{"family": "560", "timing": "eager poll=1"}])
    watcher = ChunkWatcher(mouse)
    watcher.start()
    program = Program("/tmp/s2", display, {"mouse": {"icType": "560", "isGun": "false"}})
    case_560(program, display, mouse, watcher)
    program.stop()
    mouse.stop()

    for n, keys in enumerate(({"family": "560", "timing": "eager poll=1"},
                              {"family": "560", "timing": "poll=1 latency=0-6 seed=5"},
                              {"family": "553", "isEncode": "true", "sCode": "Lk7#x2", "timing": "eager poll=1"})):
        os.makedirs(f"/tmp/l{n}")
        case_link(f"/tmp/l{n}", keys, 2, 40 + n)
    display.stop()

    failed = [n for n, ok in results if not ok]
    took = time.monotonic() - started
    if failed:
        print(f"QUILLON-VM-SUMMARY fail {len(failed)} of {len(results)} cases: {' '.join(failed)} ({took:.0f} s)", flush=True)
        for tmp in ("/tmp/s1", "/tmp/s2", "/tmp/s3"):
            for name in ("quillon.stderr", "mouse.stderr", "quillon.trace"):
                p = os.path.join(tmp, name)
                if os.path.exists(p):
                    shutil.copy2(p, os.path.join(WORK, "out-" + os.path.basename(tmp) + "-" + name))
        return 1
    print(f"QUILLON-VM-SUMMARY pass {len(results)} cases: {' '.join(n for n, _ in results)} ({took:.0f} s)", flush=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as e:
        print(f"QUILLON-VM-SUMMARY fail: {e}", flush=True)
        sys.exit(1)
