"""The simulator's control port: one request line, one reply.

Requests:  ping | reset | keys | set KEY VALUE | get KEY
Replies:   "OK <length>\\n" followed by exactly <length> bytes, or "ERR <text>\\n".
Only tests and the demo use it; the handheld itself has no such port. Anyone
on the machine can reach it, so a password setting is given out masked, a
connection that sends no request within READ_TIMEOUT_S is closed, and one past
MOST_CONNECTIONS at once is refused.
"""

import logging

from sim.event_log import MASK, is_secret, shown, shown_setting
from sim.switchboard import SettingRefused
from sim.tcp_listener import TcpListener

REQUEST_LIMIT = 4096
# A request is one line sent at once; a client that sends none keeps no thread long.
READ_TIMEOUT_S = 10
# Tests and the demo hold one connection at a time, a few when run side by side.
MOST_CONNECTIONS = 16
TOO_MANY = b"ERR too many connections\n"

log = logging.getLogger("control")


def handle_request(board, line):
    """Returns the reply bytes for one request line (without its line feed)."""
    verb, _, rest = line.partition(" ")
    try:
        if verb == "ping":
            payload = b"pong"
        elif verb == "reset":
            board.reset()
            log.info("reset: every setting back to its start-up value, recordings cleared")
            payload = b""
        elif verb == "keys":
            payload = "\n".join(board.keys()).encode()
        elif verb == "set":
            key, _, value = rest.partition(" ")
            board.set(key, value)
            log.info("set %s %s", shown(key), shown_setting(key, value))
            payload = b""
        elif verb == "get":
            payload = board.get(rest)
            if is_secret(rest):
                payload = MASK.encode()
        else:
            return b"ERR unknown request\n"
    except KeyError as e:
        return f"ERR unknown key {e.args[0]}\n".encode()
    except SettingRefused as e:
        return f"ERR {e}\n".encode()
    return b"OK %d\n" % len(payload) + payload


class ControlServer(TcpListener):
    def __init__(self, board, host, port, read_timeout=READ_TIMEOUT_S, most_connections=MOST_CONNECTIONS):
        def serve(rfile, wfile, connection):
            connection.settimeout(read_timeout)
            try:
                line = rfile.readline(REQUEST_LIMIT).decode("utf-8", "replace").rstrip("\r\n")
            except TimeoutError:
                log.info("%s:%d closed after %g s without a request", *connection.getpeername()[:2], read_timeout)
                return
            wfile.write(handle_request(board, line))

        def refused(client):
            log.info("%s:%d refused: too many connections", *client[:2])

        super().__init__(host, port, serve, lambda: most_connections, TOO_MANY, refused)
