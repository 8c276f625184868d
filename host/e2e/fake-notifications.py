#!/usr/bin/python3
"""A desktop notification service for the tests, on the session bus.

Owns org.freedesktop.Notifications, records every Notify call as one JSON line on stdout
({"op": "notify", "id", "replaces_id", "app_name", "summary", "body", "actions", "hints"}) and,
for each line "click ID" read on stdin, emits ActionInvoked(ID, "default"). It prints
{"op": "ready"} once it owns the name. Launcher badges (com.canonical.Unity.LauncherEntry Update
signals) are recorded too: {"op": "badge", "app_uri", "properties"}.
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""
PATH = "/org/freedesktop/Notifications"
IFACE = "org.freedesktop.Notifications"
state = {"next": 1, "bus": None}


def say(record):
    print(json.dumps(record, ensure_ascii=False), flush=True)


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "Notify":
        app_name, replaces_id, _icon, summary, body, actions, hints, _timeout = params.unpack()
        nid = replaces_id or state["next"]
        if not replaces_id:
            state["next"] += 1
        say({"op": "notify", "id": nid, "replaces_id": replaces_id, "app_name": app_name,
             "summary": summary, "body": body, "actions": actions,
             "hints": {k: str(v) for k, v in hints.items()}})
        invocation.return_value(GLib.Variant("(u)", (nid,)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "tovu-tests", "1", "1.2")))
    else:
        invocation.return_value(None)


def on_stdin(channel, _condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    parts = line.split()
    if len(parts) == 2 and parts[0] == "click":
        state["bus"].emit_signal(None, PATH, IFACE, "ActionInvoked",
                                 GLib.Variant("(us)", (int(parts[1]), "default")))
        state["bus"].flush_sync(None)
        say({"op": "clicked", "id": int(parts[1])})
    return True


def on_badge(_conn, _sender, _path, _iface, _signal, params):
    app_uri, properties = params.unpack()
    say({"op": "badge", "app_uri": app_uri, "properties": properties})


def on_bus(conn, _name):
    state["bus"] = conn
    conn.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                          Gio.DBusSignalFlags.NONE, on_badge)
    info = Gio.DBusNodeInfo.new_for_xml(XML)
    conn.register_object(PATH, info.interfaces[0], on_call, None, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, IFACE, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus,
                 lambda *_: say({"op": "ready"}), lambda *_: (say({"op": "lost"}), loop.quit()))
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_stdin)
loop.run()
