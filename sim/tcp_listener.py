"""A threaded TCP listener for the simulator's line services (bridge, control)."""

import socketserver
import threading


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
    """

    def __init__(self, host, port, serve):
        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                serve(self.rfile, self.wfile, self.connection)

        class Server(socketserver.ThreadingTCPServer):
            allow_reuse_address = True
            daemon_threads = True

        self._address = (host, port)
        self._make = lambda: Server(self._address, Handler)
        self._server = None
        self._thread = None

    @property
    def port(self):
        return self._server.server_address[1] if self._server else self._address[1]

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
