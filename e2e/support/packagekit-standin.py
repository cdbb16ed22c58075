#!/usr/bin/python3
"""A stand-in of PackageKit's D-Bus interface for the journeys, on the bus that
DBUS_SYSTEM_BUS_ADDRESS names (a private one: the test run's own system bus).

InstallFiles unpacks each Debian package under ROOT as dpkg would, file by file renamed into
place, so a program running from there is replaced on disk and its next start runs the new one.
Each request is appended to LOG as a JSON line. While the file FAILURE exists, InstallFiles
answers as PackageKit does when a package cannot be installed: ErrorCode with the file's text,
then Finished with the exit code "failed". A transaction's Cancel is appended to LOG as
{"cancelled": <transaction path>} and ends it as PackageKit does: Finished with the exit code
"cancelled".

Usage: packagekit-standin.py ROOT LOG FAILURE
Prints "ready" once the name is owned; ends on SIGTERM.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.PackageKit"
TRANSACTION = "org.freedesktop.PackageKit.Transaction"
EXIT_SUCCESS = 1
EXIT_FAILED = 2
EXIT_CANCELLED = 3
ERROR_INVALID_PACKAGE_FILE = 38
ERROR_INTERNAL_ERROR = 6


def unpack(package, root):
    """Unpacks a .deb under root: each file written beside its target, then renamed over it."""
    with tempfile.TemporaryDirectory() as staging:
        subprocess.run(["dpkg-deb", "--extract", package, staging], check=True)
        for folder, _, files in os.walk(staging):
            relative = os.path.relpath(folder, staging)
            target_folder = os.path.normpath(os.path.join(root, relative))
            os.makedirs(target_folder, exist_ok=True)
            for name in files:
                target = os.path.join(target_folder, name)
                partial = target + ".dpkg-new"
                shutil.copy2(os.path.join(folder, name), partial)
                os.replace(partial, target)


class Transaction(dbus.service.Object):
    def __init__(self, bus, path, daemon):
        super().__init__(bus, path)
        self.path = path
        self.daemon = daemon
        self.hints = []

    @dbus.service.method(TRANSACTION, in_signature="as", out_signature="")
    def SetHints(self, hints):
        self.hints = [str(hint) for hint in hints]

    @dbus.service.method(TRANSACTION, in_signature="tas", out_signature="")
    def InstallFiles(self, flags, files):
        files = [str(name) for name in files]
        self.daemon.record({"flags": int(flags), "files": files, "hints": self.hints})
        GLib.idle_add(self.run, files)

    def run(self, files):
        if os.path.exists(self.daemon.failure):
            with open(self.daemon.failure, encoding="utf-8") as reason:
                self.ErrorCode(ERROR_INTERNAL_ERROR, reason.read().strip())
            self.Finished(EXIT_FAILED, 10)
            return False
        try:
            for package in files:
                unpack(package, self.daemon.root)
        except (OSError, subprocess.CalledProcessError) as error:
            self.ErrorCode(ERROR_INVALID_PACKAGE_FILE, str(error))
            self.Finished(EXIT_FAILED, 10)
            return False
        self.Finished(EXIT_SUCCESS, 10)
        self.Destroy()
        return False

    @dbus.service.method(TRANSACTION, in_signature="", out_signature="")
    def Cancel(self):
        self.daemon.record({"cancelled": self.path})
        self.Finished(EXIT_CANCELLED, 0)

    @dbus.service.signal(TRANSACTION, signature="us")
    def ErrorCode(self, code, details):
        pass

    @dbus.service.signal(TRANSACTION, signature="uu")
    def Finished(self, exit_code, runtime):
        pass

    @dbus.service.signal(TRANSACTION, signature="")
    def Destroy(self):
        pass


class PackageKit(dbus.service.Object):
    def __init__(self, bus, root, log, failure):
        super().__init__(bus, "/org/freedesktop/PackageKit")
        self.bus = bus
        self.root = root
        self.log = log
        self.failure = failure
        self.transactions = []

    def record(self, request):
        with open(self.log, "a", encoding="utf-8") as log:
            log.write(json.dumps(request) + "\n")

    @dbus.service.method("org.freedesktop.PackageKit", in_signature="", out_signature="o")
    def CreateTransaction(self):
        path = f"/{len(self.transactions) + 1}_standin"
        self.transactions.append(Transaction(self.bus, path, self))
        return dbus.ObjectPath(path)


def main():
    root, log, failure = sys.argv[1:4]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    daemon = PackageKit(bus, root, log, failure)
    name = dbus.service.BusName(NAME, bus)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    print("ready", flush=True)
    loop.run()
    del name, daemon


if __name__ == "__main__":
    main()
