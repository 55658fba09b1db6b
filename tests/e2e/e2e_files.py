#!/usr/bin/env python3
"""End-to-end cases for the settings files: the real program, the emulated mouse, Xvfb.

Run as e2e.py is: e2e_files.py --build <build folder> <case>.
"""
import os
import resource
import signal
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from e2e import check, connected, quit_through_tray  # noqa: E402


def snapshot(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


def start_limited(s, limit):
    """The program with a file-size limit: every write past `limit` bytes fails with EFBIG."""
    def limit_writes():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    env = s.program_env()
    env["QUILLON_EMU_LOG"] = os.devnull  # the emulated mouse's log lives in the same process
    # The limit holds for every regular file the process writes, so its stderr goes through a
    # pipe into the file the harness reads.
    s.program = subprocess.Popen([os.path.join(s.app, "quillon")], cwd=s.elsewhere,
                                 env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, preexec_fn=limit_writes)
    s.procs.append(s.program)

    def copy_stderr(pipe, path):
        with open(path, "ab", buffering=0) as out:
            for chunk in iter(lambda: pipe.read1(4096), b""):
                out.write(chunk)
    open(s.stderr_path, "wb").close()
    threading.Thread(target=copy_stderr, args=(s.program.stderr, s.stderr_path), daemon=True).start()


def case_file_size_limit(s):
    # A 560 mouse with the recoil feature: at connect the program reads its records and the
    # pages initialise from every file; then it quits, all under the limit. Nothing may be cut
    # short or left behind, and the program must not stop on a failed write.
    s.emulate({"family": "560"})
    e2e.set_ini_keys(s.config, "mouse", {"icType": "560", "isGun": "true"})
    modules = os.path.join(s.app, "modules")
    before = snapshot(modules)
    start_limited(s, 0)
    connected(s)
    quit_through_tray(s)
    after = snapshot(modules)
    check(sorted(after) == sorted(before), f"files added or gone: {sorted(set(after) ^ set(before))}")
    for name, data in before.items():
        check(after[name] == data, f"{name} changed")


def case_damaged_profile(s):
    # A stray quote in the current profile: the program keeps the file's bytes aside once,
    # says so once, and runs.
    s.emulate({"family": "553"})
    p1 = os.path.join(s.app, "modules", "setting", "p1.bin")
    with open(p1, "rb") as f:
        text = f.read()
    damaged = text.replace(b"reportRate=", b"reportRate=\"", 1)
    check(damaged != text, "p1.bin has no reportRate key")
    with open(p1, "wb") as f:
        f.write(damaged)
    s.start()
    connected(s)
    quit_through_tray(s)
    aside = p1 + ".damaged"
    check(os.path.exists(aside), "no copy of the damaged file was kept")
    with open(aside, "rb") as f:
        check(f.read() == damaged, "the kept copy is not the damaged file")
    lines = [l for l in s.stderr().splitlines() if "p1.bin cannot be read completely" in l]
    check(len(lines) == 1, f"expected one line about p1.bin, got {lines}")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, e2e.Session))
