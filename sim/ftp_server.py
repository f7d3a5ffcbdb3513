"""The simulated handheld's FTP server on port 4242: pyftpdlib, login "root"
with an empty password, home = the device root, so "/home/root/Documents" is
the device root's folder of that name.

Switches (read when the server acts, so tests flip them between requests):
  ftp.drop_in=NAME        drop the data connection after the first block of NAME
  ftp.short_listing=NAME  listings and SIZE report NAME one byte shorter
  ftp.refuse_cwd=1        every directory change is refused (550)
  ftp.disk_full=1         every store is refused as a full disk would (552)
  ftp.listen=0            start-up only: the server does not listen at all
  ftp.rate=BYTES          the link rate of each data connection in bytes a second,
                          as a docked handheld's USB network link has (0: unlimited)
  ftp.stall_after=BYTES   a store's data connection stops being read after BYTES
  ftp.no_data=150|425     PORT is taken but the data connection never opened; a
                          store gets 150, and with 425 "Can't open data connection"
  ftp.endless_greeting=1  the greeting is a multi-line reply that never ends
Recording:
  ftp.commands            each command line received, PASS argument masked
"""

import logging
import os
import socket
import struct
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

PORT = 4242
USER = "root"

# Keep pyftpdlib quiet on the simulator's standard error; with a handler of
# its own it does not install its default console logging either.
_log = logging.getLogger("pyftpdlib")
_log.addHandler(logging.NullHandler())
_log.setLevel(logging.WARNING)


class _SizeProxy:
    """A stat result whose size is one byte short."""

    def __init__(self, st):
        self._st = st
        self.st_size = max(st.st_size - 1, 0)

    def __getattr__(self, name):
        return getattr(self._st, name)


class _EndlessGreeting:
    """A producer of 220- continuation lines that never reaches the last one."""

    def more(self):
        return b"220-Tavrin FTP server ready.\r\n"


def _handler_class(board, home):
    def named(key, path):
        name = board.value(key)
        return bool(name) and os.path.basename(path) == name

    class DeviceFS(AbstractedFS):
        def stat(self, path):
            st = super().stat(path)
            return _SizeProxy(st) if named("ftp.short_listing", path) else st

        def lstat(self, path):
            st = super().lstat(path)
            return _SizeProxy(st) if named("ftp.short_listing", path) else st

        def getsize(self, path):
            size = super().getsize(path)
            return max(size - 1, 0) if named("ftp.short_listing", path) else size

    class DeviceDTP(ThrottledDTPHandler):
        def __init__(self, sock, cmd_channel):
            # Read when the connection opens, so a test can change the rate between transfers.
            self.read_limit = self.write_limit = int(board.value("ftp.rate"))
            super().__init__(sock, cmd_channel)

        def handle_read(self):
            super().handle_read()
            if (self.receive and not self._closed and self.file_obj is not None
                    and self.tot_bytes_received > 0
                    and named("ftp.drop_in", self.file_obj.name)):
                # Reset rather than close, so the sender's next write fails.
                try:
                    self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                           struct.pack("ii", 1, 0))
                except OSError:
                    pass
                self._resp = ("426 Connection closed; transfer aborted.", _log.debug)
                self.close()

        # The base class reads through this alias, not through handle_read.
        handle_read_event = handle_read

        def recv(self, buffer_size):
            chunk = super().recv(buffer_size)
            stall = int(board.value("ftp.stall_after"))
            if stall and self.tot_bytes_received + len(chunk) >= stall:
                # Out of the loop: never read again, never closed, as a hung peer.
                self.del_channel()
            return chunk

    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, "", homedir=home, perm="elradfmwMT")

    class DeviceFTPHandler(FTPHandler):
        abstracted_fs = DeviceFS
        dtp_handler = DeviceDTP
        banner = "Tavrin FTP server ready."

        def pre_process_command(self, line, cmd, arg):
            shown = "PASS ******" if cmd == "PASS" else line
            board.record("ftp.commands", (shown + "\n").encode("utf-8", "replace"))
            return super().pre_process_command(line, cmd, arg)

        def handle(self):
            if board.flag("ftp.endless_greeting"):
                self.push_with_producer(_EndlessGreeting())
                return
            super().handle()

        def ftp_PORT(self, line):
            if board.value("ftp.no_data"):
                self.respond("200 Active data connection established.")
                return
            super().ftp_PORT(line)

        def ftp_CWD(self, path):
            if board.flag("ftp.refuse_cwd"):
                self.respond("550 No such directory.")
                return None
            return super().ftp_CWD(path)

        def ftp_STOR(self, file, mode="w"):
            no_data = board.value("ftp.no_data")
            if no_data:
                self.respond("150 File status okay. About to open data connection.")
                if no_data == "425":
                    self.respond("425 Can't open data connection.")
                return None
            if board.flag("ftp.disk_full"):
                self.respond("552 Requested file action aborted: no space left on device.")
                return None
            return super().ftp_STOR(file, mode)

        def ftp_STOU(self, line):
            if board.flag("ftp.disk_full"):
                self.respond("552 Requested file action aborted: no space left on device.")
                return None
            return super().ftp_STOU(line)

    DeviceFTPHandler.authorizer = authorizer
    return DeviceFTPHandler


class Service:
    def __init__(self, board, commands, root, host):
        self._board = board
        self._root = root
        self._host = host
        self._server = None
        self._thread = None
        self._stopping = threading.Event()
        board.declare("ftp.listen", "1")
        board.declare("ftp.drop_in", "")
        board.declare("ftp.short_listing", "")
        board.declare("ftp.refuse_cwd", "0")
        board.declare("ftp.disk_full", "0")
        board.declare("ftp.rate", "0")
        board.declare("ftp.stall_after", "0")
        board.declare("ftp.no_data", "")
        board.declare("ftp.endless_greeting", "0")
        board.declare_record("ftp.commands")

    def start(self):
        if not self._board.flag("ftp.listen"):
            return
        handler = _handler_class(self._board, self._root.path)
        self._server = FTPServer((self._host, PORT), handler, ioloop=IOLoop())
        self._thread = threading.Thread(target=self._serve, name="ftp", daemon=True)
        self._thread.start()

    def _serve(self):
        # The loop and every socket in it belong to this thread, so it also
        # closes them when asked to stop.
        loop = self._server.ioloop
        while not self._stopping.is_set():
            loop.loop(timeout=0.05, blocking=False)
        self._server.close_all()

    def stop(self):
        if self._thread is None:
            return
        self._stopping.set()
        self._thread.join(timeout=5)
