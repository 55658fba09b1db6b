#!/usr/bin/env python3
"""A plain X11 top-level window with the WM_CLASS and title given, and _NET_WM_PID set, for
the automatic-profile tests: xwindow.py INSTANCE CLASS TITLE. Runs until killed."""
import ctypes
import ctypes.util
import os
import sys

x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                  ctypes.c_ulong]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]

instance, cls, title = sys.argv[1:4]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("xwindow: no display")
window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0xffffff)
XA_STRING, XA_CARDINAL = 31, 6
wm_class = instance.encode() + b"\0" + cls.encode() + b"\0"
x.XChangeProperty(display, window, x.XInternAtom(display, b"WM_CLASS", 0), XA_STRING, 8, 0,
                  ctypes.c_char_p(wm_class), len(wm_class))
pid = ctypes.c_long(os.getpid())
x.XChangeProperty(display, window, x.XInternAtom(display, b"_NET_WM_PID", 0), XA_CARDINAL, 32, 0,
                  ctypes.byref(pid), 1)
x.XStoreName(display, window, title.encode())
x.XMapWindow(display, window)
x.XFlush(display)
event = ctypes.create_string_buffer(192)
while True:
    x.XNextEvent(display, event)
