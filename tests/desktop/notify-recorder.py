#!/usr/bin/python3
# A stand-in org.freedesktop.Notifications server on the test's private session
# bus. Every notification it receives is printed as one JSON line on stdout;
# "ready" is printed once the name is owned.
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = 'org.freedesktop.Notifications'


class Recorder(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, '/org/freedesktop/Notifications')
        self.next_id = 0

    @dbus.service.method(NAME, in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.next_id += 1
        print(json.dumps({'app': str(app_name), 'summary': str(summary), 'body': str(body),
                          'id': self.next_id}, ensure_ascii=False), flush=True)
        return self.next_id

    @dbus.service.method(NAME, in_signature='', out_signature='as')
    def GetCapabilities(self):
        return ['body']

    @dbus.service.method(NAME, in_signature='', out_signature='ssss')
    def GetServerInformation(self):
        return ('zl-notify-recorder', 'zellamo-tests', '1.0', '1.2')

    @dbus.service.method(NAME, in_signature='u', out_signature='')
    def CloseNotification(self, notification_id):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    recorder = Recorder(bus)
    print('ready', flush=True)
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_HUP | GLib.IO_ERR, lambda *a: loop.quit())
    loop.run()
    del name, recorder


if __name__ == '__main__':
    main()
