#!/usr/bin/python3
"""qmllint over the window's QML; any finding fails, except where a file reads a context property.

Usage: qml_lint.py QMLLINT [qmllint options ...] -- FILE ...

Qt 6.4's qmllint cannot be told about the objects the program sets on the root context, so it
reports every use of them as an unqualified access. Those names are allowed here and nothing
else: any other unqualified access, and every other warning, fails the run.
"""
import json
import os
import subprocess
import sys
import tempfile

# Set on the root context by the program (shell/Ui_Controler.cpp, shell/AutoProfiles.cpp).
CONTEXT_PROPERTIES = {"ui_View", "hid", "ui_Ctl", "autoProfiles", "session"}


def main(argv):
    split = argv.index("--")
    qmllint, options, files = argv[1], argv[2:split], argv[split + 1:]
    with tempfile.TemporaryDirectory() as tmp:
        report = os.path.join(tmp, "lint.json")
        run = subprocess.run([qmllint, "--unqualified", "warning", "--json", report, *options, *files],
                             capture_output=True, text=True)
        if not os.path.exists(report):
            sys.stderr.write(run.stdout + run.stderr)
            print(f"qml_lint: qmllint wrote no report (exit {run.returncode})")
            return 1
        with open(report) as f:
            results = json.load(f)
    findings = 0
    for entry in results["files"]:
        path = entry["filename"]
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for w in entry["warnings"]:
            if w["type"] == "info":
                continue
            name = text[w["charOffset"]:w["charOffset"] + w["length"]] if "charOffset" in w else ""
            if w["message"] == "Unqualified access" and name in CONTEXT_PROPERTIES:
                continue
            findings += 1
            where = os.path.relpath(path)
            print(f"{where}:{w.get('line', 0)}:{w.get('column', 0)}: {w['type']}: {w['message']}"
                  + (f" ({name})" if name else ""))
    print(f"qml_lint: {len(results['files'])} files, {findings} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
