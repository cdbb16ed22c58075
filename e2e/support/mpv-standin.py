#!/usr/bin/env python3
"""A stand-in for mpv in the journeys: records its arguments and speaks mpv's JSON IPC protocol.

It writes its arguments as a JSON list to $SORVANI_MPV_RECORD (one line per start), serves the
socket named by --input-ipc-server, answers the observation of time-pos and duration with
property-change events (duration 1440 s, position 754 s, that is 00:12:34), then either ends the
file by itself after a moment, or, when $SORVANI_MPV_MODE_FILE holds "stay", keeps playing until
it is asked to quit, reporting one second later than where it started.
"""
import json
import os
import socket
import sys
import time


def main():
    arguments = sys.argv[1:]
    with open(os.environ["SORVANI_MPV_RECORD"], "a", encoding="utf-8") as record:
        record.write(json.dumps(arguments) + "\n")
    mode_file = os.environ.get("SORVANI_MPV_MODE_FILE", "")
    stay = os.path.exists(mode_file) and open(mode_file, encoding="utf-8").read().strip() == "stay"
    options = dict(a[2:].split("=", 1) for a in arguments if a.startswith("--") and "=" in a)
    start = float(options.get("start", "0"))
    position = start + 1 if stay else 754.0

    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(options["input-ipc-server"])
    server.listen(1)
    server.settimeout(30)
    client, _ = server.accept()

    def say(message):
        client.sendall((json.dumps(message) + "\n").encode())

    def change(name, value):
        say({"event": "property-change", "id": 1, "name": name, "data": value})

    received = b""
    while received.count(b"\n") < 2:
        received += client.recv(4096)
    change("duration", 1440.0)
    change("time-pos", position)
    if stay:
        client.settimeout(60)
        while b'"quit"' not in received:
            chunk = client.recv(4096)
            if not chunk:
                break
            received += chunk
    else:
        time.sleep(1.5)
    say({"event": "end-file", "reason": "quit" if stay else "eof"})
    client.close()
    server.close()


main()
