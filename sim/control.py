"""The simulator's control port: one request line, one reply.

Requests:  ping | reset | keys | set KEY VALUE | get KEY
Replies:   "OK <length>\\n" followed by exactly <length> bytes, or "ERR <text>\\n".
Only tests and the demo use it; the handheld itself has no such port. Anyone
on the machine can reach it, so a password setting is given out masked.
"""

import logging

from sim.event_log import MASK, is_secret, shown, shown_setting
from sim.switchboard import SettingRefused
from sim.tcp_listener import TcpListener

REQUEST_LIMIT = 4096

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
    def __init__(self, board, host, port):
        def serve(rfile, wfile, _connection):
            line = rfile.readline(REQUEST_LIMIT).decode("utf-8", "replace").rstrip("\r\n")
            wfile.write(handle_request(board, line))

        super().__init__(host, port, serve)
