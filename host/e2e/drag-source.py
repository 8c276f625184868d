#!/usr/bin/python3
"""A window that offers one file for drag and drop, as a file manager does; for tests.

    drag-source.py FILE X Y   (the window's top-left corner on the screen, 200 x 200)
Prints "ready" once the window is on screen.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gio, Gtk  # noqa: E402

path, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
uri = Gio.File.new_for_path(path).get_uri()

window = Gtk.Window(title="drag-source")
window.set_default_size(200, 200)
window.move(x, y)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()
def on_data_get(_widget, _context, data, _info, _time):
    data.set_uris([uri])


box.connect("drag-data-get", on_data_get)
window.connect("destroy", Gtk.main_quit)


def announce():
    print("ready", flush=True)
    return False


# Announced once the window is on screen and has drawn, so that the pointer finds it there.
window.connect("map-event", lambda *_: GLib.timeout_add(200, announce) and False)
window.show_all()
Gtk.main()
