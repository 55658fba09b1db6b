#!/usr/bin/env python3
"""A Wayland window whose application id is APP_ID (GTK takes it from the program name), open
until it is killed: gtkwindow.py APP_ID"""
import sys

import gi
from gi.repository import GLib

GLib.set_prgname(sys.argv[1])
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402  (the program name is set before GTK starts)

window = Gtk.Window(title=f"window {sys.argv[1]}")
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
