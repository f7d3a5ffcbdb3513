"""A threaded TCP listener for the simulator's line services (bridge, control)."""

import socket
import socketserver
import threading

# Connections waiting to be accepted, as many as the FTP server lets wait.
BACKLOG = 100


class AddressTaken(Exception):
    """Another program already listens where a service must."""

    def __init__(self, host, port, why):
        super().__init__(f"{host} port {port} is not free ({why})")
        self.host = host
        self.port = port


def bind_error(host, port, error):
    return AddressTaken(host, port, error.strerror or str(error))


class TcpListener:
    """Serves each connection on its own thread with serve(rfile, wfile, connection).

    Binds at start(), so a listener can be made (and its settings read) before
    its address is known to be free; port 0 lets the system pick one (.port).
    With most_connections (a function giving the number, 0 for no cap), a
    connection past that many is sent refusal and closed on the accepting
    thread, so idle clients cannot take a thread each without end.
    """

    def __init__(self, host, port, serve, most_connections=None, refusal=b"", on_refusal=None):
        listener = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                serve(self.rfile, self.wfile, self.connection)

        class Server(socketserver.ThreadingTCPServer):
            allow_reuse_address = True
            daemon_threads = True
            request_queue_size = BACKLOG

            def process_request(self, request, client_address):
                if not listener._admit():
                    listener._refuse(request, client_address)
                    self.shutdown_request(request)
                    return
                super().process_request(request, client_address)

            def finish_request(self, request, client_address):
                # The place is given back before the connection is closed, so
                # a client that sees the close finds it free.
                try:
                    super().finish_request(request, client_address)
                finally:
                    listener._leave()

        self._address = (host, port)
        self._make = lambda: Server(self._address, Handler)
        self._server = None
        self._thread = None
        self._most = most_connections
        self._refusal = refusal
        self._on_refusal = on_refusal
        self._lock = threading.Lock()
        self._connections = 0

    @property
    def port(self):
        return self._server.server_address[1] if self._server else self._address[1]

    def _admit(self):
        most = self._most() if self._most else 0
        with self._lock:
            if most and self._connections >= most:
                return False
            self._connections += 1
            return True

    def _leave(self):
        with self._lock:
            self._connections -= 1

    def _refuse(self, request, client_address):
        if self._on_refusal:
            self._on_refusal(client_address)
        try:
            # A few bytes into a new connection's empty buffer: never waits long.
            request.settimeout(1)
            request.sendall(self._refusal)
            request.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def start(self):
        try:
            self._server = self._make()
        except OSError as e:
            raise bind_error(*self._address, e) from None
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def stop(self):
        if self._server is None:
            return
        self._server.shutdown()
        self._server.server_close()
        self._server = None
