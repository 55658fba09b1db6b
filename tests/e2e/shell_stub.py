#!/usr/bin/env python3
"""A stand-in for the desktop shell's D-Bus side, on the test's private session bus, for the
automatic-profile cases of Plasma and GNOME where the real shells cannot run:
  shell_stub.py kwin LOG       org.kde.KWin with /Scripting (loadScript, unloadScript,
                               isScriptLoaded) and the loaded script's run()
  shell_stub.py gnome STATE LOG  org.gnome.Shell's GetExtensionInfo answering STATE for every
                               extension
Every call is appended to LOG as one line: METHOD ARG..."""
import sys

from gi.repository import Gio, GLib

KWIN = """<node>
  <interface name="org.kde.kwin.Scripting">
    <method name="loadScript"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="i" direction="out"/></method>
    <method name="unloadScript"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
    <method name="isScriptLoaded"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  </interface>
</node>"""
SCRIPT = """<node><interface name="org.kde.kwin.Script"><method name="run"/><method name="stop"/></interface></node>"""
GNOME = """<node>
  <interface name="org.gnome.Shell.Extensions">
    <method name="GetExtensionInfo"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
</node>"""

kind = sys.argv[1]
log_path = sys.argv[-1]
state = float(sys.argv[2]) if kind == "gnome" else 0
loaded = {}


def log(*words):
    with open(log_path, "a") as f:
        f.write(" ".join(str(w) for w in words) + "\n")


def call(connection, sender, path, interface, method, params, invocation):
    args = params.unpack()
    log(method, *args)
    if method == "loadScript":
        number = len(loaded)
        loaded[args[1]] = number
        # Plasma 6 places the script here.
        connection.register_object(f"/Scripting/Script{number}",
                                   Gio.DBusNodeInfo.new_for_xml(SCRIPT).interfaces[0], call, None, None)
        invocation.return_value(GLib.Variant("(i)", (number,)))
    elif method == "unloadScript":
        invocation.return_value(GLib.Variant("(b)", (loaded.pop(args[0], None) is not None,)))
    elif method == "isScriptLoaded":
        invocation.return_value(GLib.Variant("(b)", (args[0] in loaded,)))
    elif method == "GetExtensionInfo":
        invocation.return_value(GLib.Variant("(a{sv})", ({"uuid": GLib.Variant("s", args[0]),
                                                           "state": GLib.Variant("d", state)},)))
    else:
        invocation.return_value(None)


def acquired(connection, name):
    log("ready")


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
if kind == "kwin":
    bus.register_object("/Scripting", Gio.DBusNodeInfo.new_for_xml(KWIN).interfaces[0], call, None, None)
    name = "org.kde.KWin"
else:
    bus.register_object("/org/gnome/Shell", Gio.DBusNodeInfo.new_for_xml(GNOME).interfaces[0], call, None, None)
    name = "org.gnome.Shell"
Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, None)
GLib.MainLoop().run()
