"""The simulated handheld's FTP server on port 4242: pyftpdlib, login "root"
with an empty password, home = the device root, so "/home/root/Documents" is
the device root's folder of that name. Clients write only below it and never
reach the firmware's files (ftp_access says what is allowed where).

"""

import logging
import os
import socket
import struct
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS, FilesystemError
from pyftpdlib.handlers import ActiveDTP, FTPHandler, ThrottledDTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

from cmake import facts
from sim.event_log import MASK, rate, shown
from sim.ftp_access import READING, may, reachable
from sim.switchboard import COUNT, FLAG, SECONDS, TEXT, choice, declare_all, described
from sim.tcp_listener import bind_error

PORT = facts.FTP_PORT
USER = "root"

# Read when the server acts, so tests flip them between requests.
SETTINGS = [
    ("ftp.listen", "1", FLAG, "start-up only: 0 leaves the FTP port closed"),
    ("ftp.drop_in", "", TEXT, "fault: drop the data connection after the first block of the file of this name"),
    ("ftp.short_listing", "", TEXT, "fault: listings and SIZE report the file of this name one byte short"),
    ("ftp.refuse_cwd", "0", FLAG, "fault: refuse every directory change (550)"),
    ("ftp.disk_full", "0", TEXT, "fault: refuse every store (1), or every store of the file of this name, as a "
     "full disk would (552)"),
    ("ftp.rate", "0", COUNT, "the link rate of each data connection in bytes a second, as a docked handheld's USB "
     "network link has (0: unlimited)"),
    ("ftp.stall_after", "0", COUNT, "fault: a store's data connection stops being read after this many bytes "
     "(0: never)"),
    ("ftp.stall_for", "0", SECONDS, "fault: with ftp.stall_after, the data connection is read again after this "
     "long (0: never)"),
    ("ftp.no_data", "", choice("", "150", "425"), "fault: PORT is taken but the data connection never opened; a "
     'store gets 150, and with 425 then "Can\'t open data connection"'),
    ("ftp.endless_greeting", "0", FLAG, "fault: the greeting is a multi-line reply that never ends"),
    ("ftp.sessions_per_address", "0", COUNT, "at most this many sessions at once from one client address, as small "
     "servers allow (0: any number)"),
    ("ftp.documents_files", "0", COUNT, "start-up only: Documents holds this many small files of the owner's beside "
     "what is uploaded, as a handheld in use does"),
    ("ftp.listing_form", "", choice("", "blank_line", "recursive", "dos", "spaced_decoy"),
     'listings as other servers send them: blank_line ("total N", the entries, an empty line), recursive '
     '("ls -R": a folder\'s section after them, holding files of our names 9 bytes long), dos, or spaced_decoy '
     '(before each of our files, a 9-byte one whose name is ours, a space and "old")'),
    ("ftp.listing_rate", "0", COUNT, "fault: listings trickle out a byte at a time, this many bytes a second "
     "(0: at once)"),
    ("ftp.silent_after", "", TEXT, "fault: once a store of the file of this name has all its data, the session "
     "answers nothing and does nothing more"),
    ("ftp.named_listing", "", choice("", "refused", "empty", "folder"),
     "how LIST of a file's name is answered: as the library does (its one entry, in ftp.listing_form), refused "
     "(550), empty (nothing, then 226), or folder (the whole folder, as if no name was given)"),
    ("ftp.data_from", "", TEXT, "the address active data connections come from, as servers that open them unbound "
     "do (empty: the server's own)"),
    ("ftp.greeting_code", "220", COUNT, "the code of the greeting"),
    ("ftp.greeting_unended", "0", FLAG, "fault: the greeting is one line that never ends, sent as fast as it goes"),
    ("ftp.preliminary_to", "", choice("", "CWD", "STOR", "STOR_DATA"), "fault: this command is answered with a 150 "
     "line every ftp.preliminary_every seconds and nothing else; STOR_DATA: a store goes as usual, with one more "
     "150 line once ftp.preliminary_every has passed, as its data flows"),
    ("ftp.preliminary_every", "0.3", SECONDS, "with ftp.preliminary_to, the time between its 150 lines "
     "(0: as fast as they go)"),
    ("ftp.dele", "", choice("", "refused", "silent"), "fault: every deletion is refused (550), or not answered, "
     "the session then answering nothing more"),
    ("ftp.idle_timeout", "0", SECONDS, "a session that sends no command for this long is told 421 and closed, as "
     "servers' idle time-outs do (0: 300 s)"),
]
RECORDINGS = [
    ("ftp.commands", "each command line received, PASS argument masked"),
    ("ftp.transfers", "each transfer's end: command, path, bytes, and \"completed\" or \"cut short\""),
]
__doc__ = (__doc__ or "") + described(SETTINGS, RECORDINGS)

# Keep pyftpdlib quiet on the simulator's standard error; with a handler of
# its own it does not install its default console logging either.
_log = logging.getLogger("pyftpdlib")
_log.addHandler(logging.NullHandler())
_log.setLevel(logging.WARNING)
_log.propagate = False
_events = logging.getLogger("ftp")

# The receive buffer of a data connection with a link rate: a slow link carries
# no more than its rate, so the server must not take a whole file into its own
# buffer at once and then be slow only towards itself.
PACED_RECEIVE_BUFFER = 16384

PERMISSION_NAMES = {"e": "cd", "l": "list", "r": "read", "a": "append", "d": "delete", "f": "rename",
                    "m": "mkdir", "w": "write", "M": "chmod", "T": "set time"}


class _SizeProxy:
    """A stat result whose size is one byte short."""

    def __init__(self, st):
        self._st = st
        self.st_size = max(st.st_size - 1, 0)

    def __getattr__(self, name):
        return getattr(self._st, name)


class DeviceAuthorizer(DummyAuthorizer):
    """The login's permissions narrowed to what ftp_access allows where."""

    def __init__(self, home):
        super().__init__()
        self._home = home

    def has_perm(self, username, perm, path=None):
        if not super().has_perm(username, perm, path):
            return False
        if path is None:
            return perm in READING
        allowed = may(self._home, perm, path)
        if not allowed:
            _events.info("refused %s (%s) on %s", PERMISSION_NAMES.get(perm, perm),
                         perm, shown("/" + os.path.relpath(path, self._home)))
        return allowed


BANNER = "Tavrin FTP server ready."


class _Endless:
    """A producer that never ends: the same bytes, many at a time, so the
    client gets them as fast as the connection takes them."""

    def __init__(self, piece):
        self._block = piece * (65536 // len(piece))

    def more(self):
        return self._block


def _named(board, key, path):
    name = board.value(key)
    return bool(name) and os.path.basename(path) == name


def _disk_full(board, path):
    full = board.value("ftp.disk_full")
    return full == "1" or (full not in ("", "0") and os.path.basename(path) == full)


class DeviceFS(AbstractedFS):
    """What a session sees: only what it may reach, and the ftp.short_listing file one byte short."""

    def stat(self, path):
        st = super().stat(path)
        return _SizeProxy(st) if _named(self.cmd_channel.board, "ftp.short_listing", path) else st

    def lstat(self, path):
        st = super().lstat(path)
        return _SizeProxy(st) if _named(self.cmd_channel.board, "ftp.short_listing", path) else st

    def getsize(self, path):
        size = super().getsize(path)
        return max(size - 1, 0) if _named(self.cmd_channel.board, "ftp.short_listing", path) else size

    def listdir(self, path):
        return [name for name in super().listdir(path) if reachable(self.cmd_channel.home, os.path.join(path, name))]


class DeviceDTP(ThrottledDTPHandler):
    """A data connection at the link rate, with the data connection's faults."""

    def __init__(self, sock, cmd_channel):
        # Read when the connection opens, so a test can change the rate between transfers.
        self.read_limit = self.write_limit = int(cmd_channel.board.value("ftp.rate"))
        if self.read_limit:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, PACED_RECEIVE_BUFFER)
        super().__init__(sock, cmd_channel)
        self._paced_since = None
        self._paced_bytes = 0
        self._stalled = False
        self._resume = None
        self.trickle = 0

    def _throttle_bandwidth(self, len_chunk, max_speed):
        # The base class lets a whole second's worth through before it
        # waits, so a file below twice the rate would never wait. Each chunk
        # waits instead until the rate allows it, timed from the first one,
        # so a late wake-up is made up by the chunks after it.
        now = time.monotonic()
        if self._paced_since is None:
            self._paced_since = now
        self._paced_bytes += len_chunk
        wait = self._paced_since + self._paced_bytes / max_speed - now
        if wait <= 0:
            return

        def wake():
            self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)

        self.del_channel()
        self._cancel_throttler()
        self._throttler = self.ioloop.call_later(wait, wake, _errback=self.handle_error)

    def handle_read(self):
        super().handle_read()
        if (self.receive and not self._closed and self.file_obj is not None
                and self.tot_bytes_received > 0
                and _named(self.cmd_channel.board, "ftp.drop_in", self.file_obj.name)):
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

    def send(self, data):
        return super().send(data[:1] if self.trickle else data)

    def recv(self, buffer_size):
        chunk = super().recv(buffer_size)
        stall = int(self.cmd_channel.board.value("ftp.stall_after"))
        if stall and not self._stalled and self.tot_bytes_received + len(chunk) >= stall:
            # Out of the loop: not read again, not closed, as a hung peer,
            # until it comes back to life, if it does.
            self._stalled = True
            self.del_channel()
            resume = float(self.cmd_channel.board.value("ftp.stall_for"))
            if resume:
                self._resume = self.ioloop.call_later(resume, self._read_again, _errback=self.handle_error)
        return chunk

    def _read_again(self):
        self._resume = None
        if not self._closed:
            _events.info("%s data connection read again", self.cmd_channel.peer())
            self.add_channel(events=self.ioloop.READ)

    def close(self):
        if self._resume is not None:
            self._resume.cancel()
            self._resume = None
        if (self.receive and self.transfer_finished and self.file_obj is not None
                and _named(self.cmd_channel.board, "ftp.silent_after", self.file_obj.name)):
            _events.info("%s silent from now on", self.cmd_channel.peer())
            self.cmd_channel.silent = True
        super().close()


class DeviceActiveDTP(ActiveDTP):
    """An active data connection from ftp.data_from when it names an address."""

    def connect_af_unspecified(self, addr, source_address=None):
        source = self.cmd_channel.board.value("ftp.data_from")
        return super().connect_af_unspecified(addr, (source, 0) if source else source_address)


class DeviceFTPHandler(FTPHandler):
    """A session of the handheld's FTP server; handler_for() binds it to one
    server's board (settings, recordings) and home (the device root)."""

    board = None
    home = None
    abstracted_fs = DeviceFS
    dtp_handler = DeviceDTP
    active_dtp = DeviceActiveDTP
    banner = BANNER

    def __init__(self, conn, server, ioloop=None):
        # Read for each connection, before the server counts its address.
        server.max_cons_per_ip = int(self.board.value("ftp.sessions_per_address"))
        self.timeout = float(self.board.value("ftp.idle_timeout")) or FTPHandler.timeout
        self.silent = False
        super().__init__(conn, server, ioloop)

    def pre_process_command(self, line, cmd, arg):
        masked = f"PASS {MASK}" if cmd == "PASS" else line
        self.board.record("ftp.commands", (masked + "\n").encode("utf-8", "replace"))
        _events.info("%s %s%s", self.peer(), shown(masked), " (not answered)" if self.silent else "")
        if self.silent:
            return None
        return super().pre_process_command(line, cmd, arg)

    def respond(self, resp, logfun=_log.debug):
        if not self.silent:
            super().respond(resp, logfun)

    def ftp_LIST(self, path):
        rate = int(self.board.value("ftp.listing_rate"))
        if rate and self.data_channel is not None:
            self.data_channel.trickle = self.data_channel.write_limit = rate
        named = not self.fs.isdir(path)
        answer = self.board.value("ftp.named_listing") if named else ""
        if answer == "refused":
            self.respond("550 No such file or directory.")
            return None
        if answer == "empty":
            self.push_dtp_data(b"", cmd="LIST")
            return path
        if answer == "folder":
            path, named = os.path.dirname(path), False
        form = self.board.value("ftp.listing_form")
        if not form:
            return super().ftp_LIST(path)
        try:
            if named:
                self.fs.lstat(path)
                listing = _entries_in_form(self.fs, os.path.dirname(path), [os.path.basename(path)], form)
            else:
                listing = _listing_in_form(self.fs, path, sorted(self.fs.listdir(path)), form)
        except (OSError, FilesystemError) as err:
            self.respond(f"550 {err}.")
            return None
        self.push_dtp_data(listing, cmd="LIST")
        return path

    def peer(self):
        return f"{self.remote_ip}:{self.remote_port}"

    def on_connect(self):
        _events.info("%s connected", self.peer())

    def on_disconnect(self):
        _events.info("%s disconnected", self.peer())

    def on_login(self, username):
        _events.info("%s logged in as %s", self.peer(), shown(username))

    def on_login_failed(self, username, password):
        _events.info("%s login refused for %s", self.peer(), shown(username))

    def log_transfer(self, cmd, filename, receive, completed, elapsed, bytes):
        name = "/" + os.path.relpath(filename, self.home)
        _events.info("%s %s %s: %d bytes in %.2f s, %s%s", self.peer(), cmd,
                     shown(name), bytes, elapsed, rate(bytes, elapsed),
                     "" if completed else ", cut short")
        self.board.record("ftp.transfers", f"{cmd} {name} {bytes} {'completed' if completed else 'cut short'}\n"
                     .encode("utf-8", "replace"))

    def handle(self):
        if self.board.flag("ftp.endless_greeting"):
            self.push_with_producer(_Endless(b"220-" + BANNER.encode() + b"\r\n"))
            return
        if self.board.flag("ftp.greeting_unended"):
            self.push_with_producer(_Endless(b"220 " + BANNER.encode() + b" "))
            return
        code = self.board.value("ftp.greeting_code")
        if code != "220":
            self.respond(f"{code} {BANNER}")
            return
        super().handle()

    def _preliminary_for_ever(self, command):
        """Answers command with 150 lines and nothing else, as long as the session lives."""
        every = float(self.board.value("ftp.preliminary_every"))
        if not every:
            self.push_with_producer(_Endless(f"150 {command} in progress.\r\n".encode()))
            return

        def again():
            if self.connected:
                self.respond(f"150 {command} in progress.")
                self._preliminary = self.ioloop.call_later(every, again, _errback=self.handle_error)
        again()

    def ftp_PORT(self, line):
        if self.board.value("ftp.no_data"):
            self.respond("200 Active data connection established.")
            return
        super().ftp_PORT(line)

    def ftp_CWD(self, path):
        if self.board.value("ftp.preliminary_to") == "CWD":
            return self._preliminary_for_ever("CWD")
        if self.board.flag("ftp.refuse_cwd"):
            self.respond("550 No such directory.")
            return None
        return super().ftp_CWD(path)

    def ftp_STOR(self, file, mode="w"):
        if self.board.value("ftp.preliminary_to") == "STOR":
            return self._preliminary_for_ever("STOR")
        no_data = self.board.value("ftp.no_data")
        if no_data:
            self.respond("150 File status okay. About to open data connection.")
            if no_data == "425":
                self.respond("425 Can't open data connection.")
            return None
        if _disk_full(self.board, file):
            self.respond("552 Requested file action aborted: no space left on device.")
            return None
        if self.board.value("ftp.preliminary_to") == "STOR_DATA":
            def still_receiving():
                if self.connected:
                    self.respond("150 Still receiving.")
            self.ioloop.call_later(float(self.board.value("ftp.preliminary_every")), still_receiving,
                                   _errback=self.handle_error)
        return super().ftp_STOR(file, mode)

    def ftp_DELE(self, path):
        fault = self.board.value("ftp.dele")
        if fault == "refused":
            self.respond("550 Permission denied.")
            return None
        if fault == "silent":
            _events.info("%s silent from now on", self.peer())
            self.silent = True
            return None
        return super().ftp_DELE(path)

    def ftp_STOU(self, line):
        # The library makes the file before it asks; ask first.
        folder = self.fs.ftp2fs(os.path.dirname(line) if line else self.fs.cwd)
        if not self.authorizer.has_perm(self.username, "w", os.path.join(folder, "new")):
            self.respond("550 Not enough privileges.")
            return None
        if _disk_full(self.board, os.path.join(folder, "new")):
            self.respond("552 Requested file action aborted: no space left on device.")
            return None
        return super().ftp_STOU(line)


def handler_for(board, home):
    """The handler class of one server: the session class bound to its board,
    its device root and a login whose permissions keep to ftp_access."""
    authorizer = DeviceAuthorizer(home)
    authorizer.add_user(USER, "", homedir=home, perm="elradfmwT")
    return type("BoundDeviceFTPHandler", (DeviceFTPHandler,), {"board": board, "home": home, "authorizer": authorizer})


OUR_NAMES = (facts.PACKAGE_FILE_NAME, facts.IMAGE_FILE_NAME)
DECOY_SIZE = 9


def _unix_line(kind, size, name):
    return f"{kind}rw-r--r--   1 root     root     {size:>8} Jan 01 10:00 {name}\r\n".encode()


def _entries_in_form(fs, path, names, form):
    """The lines of the entries names in path, in the form's manner of line."""
    if form != "dos":
        return b"".join(fs.format_list(path, names))
    lines = []
    for name in names:
        full = os.path.join(path, name)
        when = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(fs.stat(full).st_mtime))
        if fs.isdir(full):
            lines.append(f"{when}       <DIR>          {name}\r\n")
        else:
            lines.append(f"{when} {fs.getsize(full):>20} {name}\r\n")
    return "".join(lines).encode()


def _listing_in_form(fs, path, names, form):
    """The listing of the folder path as a server of another make sends it."""
    entries = _entries_in_form(fs, path, names, form)
    if form == "dos":
        return entries
    if form == "blank_line":
        return f"total {len(names)}\r\n".encode() + entries + b"\r\n"
    if form == "recursive":
        section = b"".join(_unix_line("-", DECOY_SIZE, name) for name in OUR_NAMES)
        return (f"total {len(names) + 1}\r\n".encode() + _unix_line("d", 4096, "old") + entries
                + b"\r\n./old:\r\ntotal 2\r\n" + section)
    if form == "spaced_decoy":
        decoys = b"".join(_unix_line("-", DECOY_SIZE, name + " old") for name in OUR_NAMES)
        return decoys + entries
    raise FilesystemError(f"no listing form {form}")


def fill_documents(folder, count):
    """Makes count small files in folder, named as notes are, keeping any there."""
    for number in range(1, count + 1):
        path = os.path.join(folder, f"note-{number:05d}.txt")
        if not os.path.exists(path):
            with open(path, "w") as f:
                f.write(f"Note {number}\n")


class Service:
    def __init__(self, board, commands, root, host):
        self._board = board
        self._root = root
        self._host = host
        self._server = None
        self._thread = None
        self._stopping = threading.Event()
        declare_all(board, SETTINGS, RECORDINGS)

    def start(self):
        fill_documents(self._root.resolve(facts.REMOTE_FOLDER), int(self._board.value("ftp.documents_files")))
        if not self._board.flag("ftp.listen"):
            return
        handler = handler_for(self._board, self._root.path)
        try:
            self._server = FTPServer((self._host, PORT), handler, ioloop=IOLoop())
        except OSError as e:
            raise bind_error(self._host, PORT, e) from None
        self._thread = threading.Thread(target=self._serve, name="ftp", daemon=True)
        self._thread.start()

    def _serve(self):
        # The loop and every socket in it belong to this thread, so it also
        # closes them when asked to stop.
        loop = self._server.ioloop
        timeout = 0.05
        while not self._stopping.is_set():
            # Wake for the next timed call too, so a paced transfer keeps its rate.
            soonest = loop.loop(timeout=timeout, blocking=False)
            timeout = 0.05 if soonest is None else min(0.05, soonest)
        self._server.close_all()

    def stop(self):
        if self._thread is None:
            return
        self._stopping.set()
        self._thread.join(timeout=5)
