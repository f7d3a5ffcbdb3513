"""A threaded TCP listener for the simulator's line services (bridge, control)."""

import socketserver
import threading


class TcpListener:
    """Serves each connection on its own thread with serve(rfile, wfile, connection)."""

    def __init__(self, host, port, serve):
        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                serve(self.rfile, self.wfile, self.connection)

        class Server(socketserver.ThreadingTCPServer):
            allow_reuse_address = True
            daemon_threads = True

        self._server = Server((host, port), Handler)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def start(self):
        self._thread.start()

    def stop(self):
        self._server.shutdown()
        self._server.server_close()
