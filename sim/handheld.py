#!/usr/bin/python3
"""The simulated handheld: its FTP server, command bridge, package installer,
application launcher and flash writer in one process, on one loopback address,
rooted at one device-root folder.

    handheld.py --addr 127.0.0.1 --root DIR [--control-port 4250]

It prints "ready" on standard output once every service listens, and runs
until it is sent SIGTERM or SIGINT.
"""

import argparse
import importlib
import ipaddress
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from commands import CommandTable  # noqa: E402
from control import ControlServer  # noqa: E402
from device_root import DeviceRoot  # noqa: E402
from switchboard import Switchboard  # noqa: E402

# Each module provides Service(board, commands, root, host) with start() and stop().
SERVICE_MODULES = ["bridge", "ftp_server", "package_installer", "launcher", "flash_writer"]


def loopback_only(text):
    addr = ipaddress.ip_address(text)
    if not addr.is_loopback:
        raise argparse.ArgumentTypeError(f"{text} is not a loopback address")
    return text


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--addr", type=loopback_only, default="127.0.0.1",
                        help="loopback address to listen on (default 127.0.0.1)")
    parser.add_argument("--root", required=True, help="device-root folder")
    parser.add_argument("--control-port", type=int, default=4250,
                        help="port of the test control channel (default 4250)")
    parser.add_argument("--set", action="append", default=[], metavar="KEY=VALUE",
                        help="start with this setting or fault switch (repeatable)")
    args = parser.parse_args(argv)

    board = Switchboard()
    commands = CommandTable()
    root = DeviceRoot(args.root)
    root.lay_out()

    services = [importlib.import_module(name).Service(board, commands, root, args.addr)
                for name in SERVICE_MODULES]

    for item in args.set:
        key, _, value = item.partition("=")
        board.set(key, value)

    control = ControlServer(board, args.addr, args.control_port)
    for service in services:
        service.start()
    control.start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    print("ready", flush=True)
    stop.wait()

    control.stop()
    for service in reversed(services):
        service.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
