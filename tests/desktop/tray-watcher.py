#!/usr/bin/python3
# A stand-in tray host: owns org.kde.StatusNotifierWatcher on the test's private
# session bus and prints every item that registers as a JSON line. It also
# takes requests on stdin, one JSON object a line, and answers each with a
# JSON line carrying the same "id":
#   {"id", "item": bus name, "do": "props"}              the item's properties
#   {"id", "item", "do": "layout"}                       the menu: [{id, type, label}]
#   {"id", "item", "do": "click", "label": "..."}         choose a menu entry
#   {"id", "item", "do": "activate"|"secondary"|"context"}  a click on the icon
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = 'org.kde.StatusNotifierWatcher'
ITEM = 'org.kde.StatusNotifierItem'
MENU = 'com.canonical.dbusmenu'


def plain(value):
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Int16, dbus.UInt16)):
        return int(value)
    if isinstance(value, dbus.Byte):
        return int(value)
    if isinstance(value, dbus.Array):
        if value.signature == 'y':
            return len(value)  # byte arrays: their length is enough
        return [plain(v) for v in value]
    if isinstance(value, dbus.Struct):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    return value


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, '/StatusNotifierWatcher')
        self.items = []

    @dbus.service.method(WATCHER, in_signature='s', out_signature='', sender_keyword='sender')
    def RegisterStatusNotifierItem(self, service, sender=None):
        self.items.append(str(service))
        print(json.dumps({'registered': str(service), 'sender': str(sender)}), flush=True)

    @dbus.service.method(WATCHER, in_signature='s', out_signature='')
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v')
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}')
    def GetAll(self, interface):
        return {'RegisteredStatusNotifierItems': dbus.Array(self.items, signature='s'),
                'IsStatusNotifierHostRegistered': True, 'ProtocolVersion': dbus.Int32(0)}


def layout(menu):
    revision, root = menu.GetLayout(0, -1, dbus.Array([], signature='s'), dbus_interface=MENU)
    entries = []
    for child in root[2]:
        item_id, props, _ = child
        props = plain(props)
        entries.append({'id': int(item_id), 'type': props.get('type', 'standard'),
                        'label': props.get('label', ''), 'visible': props.get('visible', True)})
    return entries


def answer(bus, request):
    obj = bus.get_object(request['item'], '/StatusNotifierItem')
    what = request['do']
    if what == 'props':
        return plain(obj.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE))
    menu_path = obj.Get(ITEM, 'Menu', dbus_interface=dbus.PROPERTIES_IFACE)
    menu = bus.get_object(request['item'], menu_path)
    if what == 'layout':
        return layout(menu)
    if what == 'click':
        # Chosen by its label, as a user picks it from the menu the host draws.
        entry = next(e for e in layout(menu) if e['label'] == request['label'])
        menu.Event(dbus.Int32(entry['id']), 'clicked', dbus.Int32(0, variant_level=1),
                   dbus.UInt32(0), dbus_interface=MENU)
        return entry
    method = {'activate': 'Activate', 'secondary': 'SecondaryActivate', 'context': 'ContextMenu'}[what]
    getattr(obj, method)(dbus.Int32(10), dbus.Int32(10), dbus_interface=ITEM)
    return True


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    watcher = Watcher(bus)

    pending = b''

    # Reads the descriptor itself: a buffered readline would keep later lines
    # where the main loop cannot see them.
    def on_input(fd, condition):
        nonlocal pending
        chunk = os.read(fd, 65536) if condition & GLib.IO_IN else b''
        if not chunk:
            loop.quit()
            return False
        pending += chunk
        while b'\n' in pending:
            line, pending = pending.split(b'\n', 1)
            if line.strip():
                handle(json.loads(line))
        return True

    def handle(request):
        try:
            reply = {'id': request['id'], 'ok': True, 'value': answer(bus, request)}
        except Exception as err:  # the test reads the reason
            reply = {'id': request['id'], 'ok': False, 'error': str(err)}
        print(json.dumps(reply, ensure_ascii=False), flush=True)

    print('ready', flush=True)
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, on_input)
    loop.run()
    del name, watcher


if __name__ == '__main__':
    main()
