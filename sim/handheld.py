#!/usr/bin/python3
"""The simulated handheld: its FTP server, command bridge, package installer,
application launcher and flash writer in one process, on one loopback address,
rooted at one device-root folder.

    handheld.py --addr 127.1.1.1|auto --root DIR [--control-port 4250|0] [--set KEY=VALUE ...]

It prints "ready ADDRESS CONTROL-PORT" on standard output once every service
listens, logs one line an event on standard error, and runs until it is sent
SIGTERM or SIGINT.
"""

import argparse
import importlib
import logging
import os
import signal
import sys
import threading

# The repository, not this folder, is where imports start.
sys.path[0] = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

from sim.bridge import PORT as BRIDGE_PORT  # noqa: E402
from sim.commands import CommandTable  # noqa: E402
from sim.control import ControlServer  # noqa: E402
from sim.device_root import DeviceRoot  # noqa: E402
from sim.event_log import MASK, is_secret, shown_setting  # noqa: E402
from sim.ftp_server import PORT as FTP_PORT  # noqa: E402
from sim.loopback import AUTO, FIRST_AUTO, auto_candidates, loopback_address  # noqa: E402
from sim.switchboard import LINE_COST, RECORDING_LIMIT, SettingRefused, Switchboard  # noqa: E402
from sim.tcp_listener import AddressTaken  # noqa: E402

# Each module provides Service(board, commands, root, host) with start() and stop().
SERVICE_MODULES = ["sim.bridge", "sim.ftp_server", "sim.package_installer", "sim.launcher", "sim.flash_writer"]
DEFAULT_CONTROL_PORT = 4250
USAGE_ERROR = 2

log = logging.getLogger("handheld")


def make_services(board, root, host):
    commands = CommandTable()
    return [importlib.import_module(name).Service(board, commands, root, host)
            for name in SERVICE_MODULES]


def settings_help():
    """The settings table as --help shows it, from the services' own declarations."""
    board = Switchboard()
    make_services(board, None, "127.0.0.1")
    lines = ["settings (--set KEY=VALUE at start, or 'set KEY VALUE' on the control port):"]
    for s in board.settings():
        lines.append(f"  {s.name} = {(MASK if is_secret(s.name) else s.default)!r}")
        lines.append(f"      {s.meaning}; takes {s.kind.accepts}")
    lines.append(f"A password is never given out: the control port, the log and the recordings show {MASK}.")
    lines.append(f"recordings ('get KEY' on the control port; each keeps its newest lines in {RECORDING_LIMIT >> 20} "
                 f"MiB of memory, a line costing {LINE_COST} bytes beside its own, and 'get KEY.dropped' counts the "
                 "lines it dropped): " + ", ".join(board.recordings()))
    return "\n".join(lines)


def address_argument(text):
    if text == AUTO:
        return text
    try:
        return loopback_address(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def port_argument(text):
    try:
        port = int(text, 10)
    except ValueError:
        port = -1
    if not 0 <= port <= 65535:
        raise argparse.ArgumentTypeError(f"{text!r} is not a port number (0 to 65535; 0: any free port)")
    return port


def root_argument(text):
    if os.path.exists(text) and not os.path.isdir(text):
        raise argparse.ArgumentTypeError(f"{text!r} is not a folder")
    return text


def setting_argument(text):
    key, equals, value = text.partition("=")
    if not equals:
        raise argparse.ArgumentTypeError(f"{text!r} is not KEY=VALUE")
    return key, value


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog=settings_help())
    parser.add_argument("--addr", type=address_argument, default="127.0.0.1",
                        help=f"IPv4 loopback address to listen on, or '{AUTO}' for the first free one "
                             f"from {FIRST_AUTO} on (default 127.0.0.1)")
    parser.add_argument("--root", type=root_argument, required=True,
                        help="device-root folder (made if missing)")
    parser.add_argument("--control-port", type=port_argument, default=DEFAULT_CONTROL_PORT,
                        help=f"port of the test control channel; 0 for any free one (default {DEFAULT_CONTROL_PORT})")
    parser.add_argument("--set", type=setting_argument, action="append", default=[], metavar="KEY=VALUE",
                        help="start with this setting or fault switch (repeatable; see below)")
    args = parser.parse_args(argv)
    # Settings are checked before anything listens, so a mistake costs no port.
    board = Switchboard()
    make_services(board, None, "127.0.0.1")
    for key, value in args.set:
        try:
            board.set(key, value)
        except KeyError:
            parser.error(f"--set: no setting named {key!r} (--help lists them)")
        except SettingRefused as e:
            parser.error(f"--set: {e}")
    return args


class Handheld:
    """Every service and the control port on one address, started together."""

    def __init__(self, addr, root, settings, control_port):
        self.addr = addr
        self.board = Switchboard()
        self._services = make_services(self.board, root, addr)
        for key, value in settings:
            self.board.set(key, value)
        self._control = ControlServer(self.board, addr, control_port)

    @property
    def control_port(self):
        return self._control.port

    def start(self):
        started = []
        try:
            for part in self._services + [self._control]:
                part.start()
                started.append(part)
        except AddressTaken:
            for part in reversed(started):
                part.stop()
            raise
        return self

    def stop(self):
        self._control.stop()
        for service in reversed(self._services):
            service.stop()


def start_handheld(args, root):
    """The started handheld; with --addr auto, on the first address whose ports are free."""
    if args.addr != AUTO:
        return Handheld(args.addr, root, args.set, args.control_port).start()
    taken = None
    for addr in auto_candidates():
        try:
            return Handheld(addr, root, args.set, args.control_port).start()
        except AddressTaken as e:
            taken = e
    raise AddressTaken(taken.host, taken.port, "and so was every address tried before it")


def main(argv=None):
    args = parse_arguments(argv)
    logging.basicConfig(stream=sys.stderr, level=logging.INFO,
                        format="%(asctime)s.%(msecs)03d %(name)s %(message)s", datefmt="%H:%M:%S")
    root = DeviceRoot(args.root)
    try:
        root.lay_out()
    except OSError as e:
        print(f"handheld.py: cannot lay out the device root {args.root}: {e.strerror or e}", file=sys.stderr)
        return USAGE_ERROR
    try:
        handheld = start_handheld(args, root)
    except AddressTaken as e:
        print(f"handheld.py: {e}", file=sys.stderr)
        return USAGE_ERROR

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    log.info("listening on %s (FTP %d, bridge %d, control %d), root %s",
             handheld.addr, FTP_PORT, BRIDGE_PORT, handheld.control_port, root.path)
    for key, value in args.set:
        log.info("set at start: %s %s", key, shown_setting(key, value))
    print(f"ready {handheld.addr} {handheld.control_port}", flush=True)
    stop.wait()

    handheld.stop()
    log.info("stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
