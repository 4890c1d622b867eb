#!/usr/bin/env python3
"""Waits for a program's window and closes it as a window manager's close button does.

    close-window.py NAME PID SECONDS [PICTURE.png]

Waits up to SECONDS for a viewable top-level window named NAME on $DISPLAY that shows more than
one colour (the program is drawing, so it is past its start-up and handles the close), saves its
picture when asked, prints what it found, and sends it WM_DELETE_WINDOW once. Exits 0 when it sent
the close, 2 when no such window came in time, 3 when PID ended first.
"""
import os
import struct
import sys
import time
import zlib

from Xlib import X, display, error, protocol


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    # A child that has ended but not been waited for is still listed, as a zombie.
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def named(d, window, name):
    """The first viewable window under window (itself included) whose name is name."""
    try:
        if window.get_wm_name() == name and window.get_attributes().map_state == X.IsViewable:
            return window
        for kid in window.query_tree().children:
            found = named(d, kid, name)
            if found:
                return found
    except error.XError:
        pass  # a window that went away while we looked
    return None


def picture(window, geometry):
    """The window's pixels as rows of (r, g, b), or None when they cannot be read."""
    try:
        img = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    except error.XError:
        return None
    data = img.data
    if len(data) < geometry.width * geometry.height * 4:
        return None  # not the 24-bit, 4-bytes-a-pixel visual this is written for
    stride = len(data) // geometry.height
    return [[(data[y * stride + 4 * x + 2], data[y * stride + 4 * x + 1], data[y * stride + 4 * x])
             for x in range(geometry.width)] for y in range(geometry.height)]


def save_png(path, rows):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    name, pid, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    d = display.Display()
    root = d.screen().root
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not alive(pid):
            print(f"close-window: process {pid} ended before a window named {name} showed")
            return 3
        window = named(d, root, name)
        if window:
            geometry = window.get_geometry()
            rows = picture(window, geometry)
            colours = len({px for row in rows for px in row}) if rows else 0
            if colours > 1:
                if len(sys.argv) == 5:
                    save_png(sys.argv[4], rows)
                print(f"window: 0x{window.id:x} \"{name}\", {geometry.width}x{geometry.height}, "
                      f"{colours} colours showing")
                event = protocol.event.ClientMessage(
                    window=window, client_type=d.intern_atom("WM_PROTOCOLS"),
                    data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
                window.send_event(event, event_mask=X.NoEventMask)
                d.flush()
                print("sent WM_DELETE_WINDOW")
                return 0
        time.sleep(0.2)
    print(f"close-window: no window named {name} drawing within {seconds:g} s")
    return 2


if __name__ == "__main__":
    sys.exit(main())
