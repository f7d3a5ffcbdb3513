"""A slow link in front of an FTP server: a TCP proxy on the handheld's
address that passes the control connection on to the server and every data
connection back, the server's bytes to the client at a fixed rate (the
client's go at full speed). No traffic shaping is to be had here, so the
proxy does it.

    with SlowLink(handheld_addr, server_addr, rate=5000) as link:
        ... the client connects to handheld_addr:4242 ...

Each PORT the client sends is rewritten to name a listener of the proxy's
on handheld_addr; the server's data connection there is joined with one the
proxy opens to the client's own listener, from handheld_addr, so the client
sees the whole session come from the handheld's address. The proxy reads
what the server sends at once and pays it out at the rate, as a link with a
deep queue does: the server is done long before the client has it all."""

import collections
import socket
import threading
import time

from cmake import facts

CHUNK = 65536
# The most the paced side sends at once: small, so the rate holds within a second.
PACED_CHUNK = 512
ACCEPT_LIMIT_S = 60


class Pacer:
    """Spaces out the bytes of every paced stream of one link: rate bytes a second in all."""

    def __init__(self, rate):
        if rate <= 0:
            raise ValueError(f"a link's rate is bytes a second, more than 0: {rate}")
        self._rate = rate
        self._lock = threading.Lock()
        self._next = time.monotonic()

    def wait(self, count):
        with self._lock:
            now = time.monotonic()
            start = max(now, self._next)
            self._next = start + count / self._rate
        time.sleep(max(0.0, start - now))


def close_quietly(sock):
    try:
        sock.close()
    except OSError:
        pass


class Stream:
    """One direction of one connection: reads src as fast as it comes, writes
    to dst (paced when pacer is given); ends dst's sending when src ends."""

    def __init__(self, src, dst, pacer=None, rewrite=None, ended=None):
        self._src, self._dst, self._pacer, self._rewrite, self._ended = src, dst, pacer, rewrite, ended
        self._queue = collections.deque()
        self._ready = threading.Condition()
        self._done = False
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._write, daemon=True).start()

    def _read(self):
        pending = b""
        try:
            while True:
                data = self._src.recv(CHUNK)
                if not data:
                    break
                if self._rewrite:
                    # Whole lines only, so that a command cut across reads is seen whole.
                    pending += data
                    lines = pending.split(b"\n")
                    pending = lines.pop()
                    data = b"".join(self._rewrite(line + b"\n") for line in lines)
                with self._ready:
                    self._queue.append(data)
                    self._ready.notify()
        except OSError:
            pass
        with self._ready:
            if pending:
                self._queue.append(pending)
            self._done = True
            self._ready.notify()

    def _write(self):
        try:
            while True:
                with self._ready:
                    while not self._queue and not self._done:
                        self._ready.wait()
                    if not self._queue:
                        break
                    data = self._queue.popleft()
                step = PACED_CHUNK if self._pacer else len(data)
                for at in range(0, len(data), step):
                    if self._pacer:
                        self._pacer.wait(len(data[at:at + step]))
                    self._dst.sendall(data[at:at + step])
            self._dst.shutdown(socket.SHUT_WR)
        except OSError:
            # Either end gone: the whole connection goes.
            close_quietly(self._src)
            close_quietly(self._dst)
        if self._ended:
            self._ended()


class Connection:
    """Two sockets joined: client_side to the client, server_side to the server."""

    def __init__(self, client_side, server_side, pacer, rewrite=None):
        self._left = 2
        self._lock = threading.Lock()
        self._sockets = (client_side, server_side)
        Stream(client_side, server_side, None, rewrite, self._one_ended)
        Stream(server_side, client_side, pacer, None, self._one_ended)

    def _one_ended(self):
        with self._lock:
            self._left -= 1
            if self._left:
                return
        for sock in self._sockets:
            close_quietly(sock)


def port_argument(addr, port):
    return ",".join(addr.split(".") + [str(port >> 8), str(port & 255)])


def parse_port(argument):
    fields = [int(n) for n in argument.strip().split(b",")]
    if len(fields) != 6 or any(not 0 <= n <= 255 for n in fields):
        raise ValueError(argument)
    return ".".join(map(str, fields[:4])), fields[4] * 256 + fields[5]


class SlowLink:
    """The proxy; a context manager. rate: the server's bytes to the client a second."""

    def __init__(self, addr, server_addr, rate, port=facts.FTP_PORT):
        self.addr, self._server_addr, self._port = addr, server_addr, port
        self._pacer = Pacer(rate)
        self._listener = None
        self._stopping = threading.Event()

    def start(self):
        self._listener = socket.create_server((self.addr, self._port))
        threading.Thread(target=self._accept, daemon=True).start()
        return self

    def stop(self):
        self._stopping.set()
        close_quietly(self._listener)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def _accept(self):
        while not self._stopping.is_set():
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            try:
                server = socket.create_connection((self._server_addr, self._port), source_address=(self.addr, 0))
            except OSError:
                close_quietly(client)
                continue
            Connection(client, server, self._pacer, self._rewrite_port)

    def _rewrite_port(self, line):
        verb, _, argument = line.partition(b" ")
        if verb.upper() != b"PORT":
            return line
        try:
            client = parse_port(argument)
        except ValueError:
            return line
        listener = socket.create_server((self.addr, 0))
        listener.settimeout(ACCEPT_LIMIT_S)
        threading.Thread(target=self._join_data, args=(listener, client), daemon=True).start()
        return b"PORT " + port_argument(self.addr, listener.getsockname()[1]).encode() + b"\r\n"

    def _join_data(self, listener, client):
        """The server's one data connection, joined with one to the client's listener."""
        try:
            server, _ = listener.accept()
        except OSError:
            return
        finally:
            close_quietly(listener)
        try:
            to_client = socket.create_connection(client, timeout=ACCEPT_LIMIT_S, source_address=(self.addr, 0))
            to_client.settimeout(None)
        except OSError:
            close_quietly(server)
            return
        Connection(to_client, server, self._pacer)
