"""The simulated handheld's command bridge on TCP port 4243.

A line service: a greeting, then USER/PASS, then CALL lines of the form
"CALL <channel> <message> <argument> ", the argument's spaces written "&0x20;".
Each line gets one answer line; a CALL is answered with what its handler in
the CommandTable returns ("200 Command okay" on success).
"""

import logging
import socket
import time

from cmake import facts
from sim.event_log import MASK, shown
from sim.switchboard import COUNT, SECONDS, TEXT, choice, declare_all, described
from sim.tcp_listener import TcpListener

PORT = facts.BRIDGE_PORT
SHIPPED_PASSWORD = facts.SHIPPED_BRIDGE_PASSWORD
SPACE_ESCAPE = "&0x20;"

GREETING = "220 Command bridge ready"
USER_OKAY = "331 User name okay, need password"
LOGIN_OKAY = "230 User logged in"
LOGIN_REFUSED = "530 Login incorrect"
NOT_LOGGED_IN = "530 Not logged in"
SYNTAX_ERROR = "500 Syntax error"
LINE_TOO_LONG = "500 Line too long"
TOO_MANY = "421 Too many connections"
# Far above the longest line the PC sends; a longer one is read past, not kept.
LINE_LIMIT = 4096
# Past the PC's longest wait, its limit on an exchange, so a PC never finds
# its connection gone; an idle client is not kept for ever.
IDLE_TIMEOUT_S = facts.BRIDGE_EXCHANGE_LIMIT_MS // 1000 + 30
# The PC holds one connection at a time.
MOST_CONNECTIONS = 16

log = logging.getLogger("bridge")


def unescape_argument(text):
    return text.replace(SPACE_ESCAPE, " ")


def parse_call(rest):
    """(channel, message, argument) of what follows "CALL ", or None.

    The client ends the line with a space, so an empty argument leaves two.
    Escaped arguments hold no spaces, so trailing ones are never the argument's.
    """
    parts = rest.rstrip(" ").split(" ", 2)
    if len(parts) < 2 or not parts[0] or not parts[1]:
        return None
    argument = parts[2] if len(parts) == 3 else ""
    return parts[0], parts[1], unescape_argument(argument)


class Session:
    """The answers of one connection, apart from its socket."""

    def __init__(self, board, commands):
        self._board = board
        self._commands = commands
        self._user = None
        self._logged_in = False

    def answer(self, line):
        verb, _, rest = line.partition(" ")
        if verb == "USER":
            self._user = rest
            self._logged_in = False
            return USER_OKAY
        if verb == "PASS":
            good = self._user == "root" and rest == self._board.value("bridge.password")
            refuse = self._board.value("bridge.fault") == "refuse_login"
            self._logged_in = good or refuse
            # Never the password itself.
            log.info("login as %s %s%s", shown(self._user or ""), "accepted" if good else "refused",
                     " (refuse_login fault)" if refuse else "")
            return LOGIN_OKAY if good and not refuse else LOGIN_REFUSED
        if verb == "CALL":
            call = parse_call(rest)
            if call is None:
                return SYNTAX_ERROR
            if not self._logged_in:
                log.info("CALL %s refused: not logged in", shown(rest))
                return NOT_LOGGED_IN
            answer = self._call(*call)
            log.info("CALL %s %s %s: %s", *map(shown, call + (answer,)))
            return answer
        return SYNTAX_ERROR

    def _call(self, channel, message, argument):
        time.sleep(float(self._board.value("bridge.call_delay")))
        previous = self._board.recorded("bridge.calls")
        self._board.record("bridge.calls", f"{channel}\t{message}\t{argument}\n".encode())
        answers = self._board.value("bridge.answer")
        if answers:
            choices = answers.split("|")
            return choices[min(previous, len(choices) - 1)]
        return self._commands.dispatch(channel, message, argument)


SETTINGS = [
    ("bridge.password", SHIPPED_PASSWORD, TEXT, "the login password the bridge accepts; the handheld's shipped one"),
    ("bridge.fault", "", choice("", "close", "silent", "crlf", "refuse_login"),
     "fault: close accepts and closes at once, silent accepts and never speaks, crlf ends answers with CR LF, "
     "refuse_login refuses the login yet answers the commands"),
    ("bridge.answer", "", TEXT,
     "test-only: when not empty, the answers for successive CALL lines, split by |, the last one repeating; "
     "the handlers are then not asked"),
    ("bridge.call_delay", "0", SECONDS,
     "seconds each CALL takes before it is answered, as the handheld takes to unpack a package"),
    ("bridge.drip", "0", SECONDS, "fault: seconds between the bytes of every line the bridge sends (0: each line "
     "in one piece)"),
    ("bridge.idle_timeout", IDLE_TIMEOUT_S, SECONDS,
     "seconds a connection may stay without a line before it is closed; longer than the PC's longest wait "
     "(facts.BRIDGE_EXCHANGE_LIMIT_MS); 0 for ever"),
    ("bridge.most_connections", MOST_CONNECTIONS, COUNT,
     'connections served at once; one more is answered "421 Too many connections" and closed (0: no cap)'),
]
RECORDINGS = [
    ("bridge.received", "every line received, all connections in order, a PASS line's password masked"),
    ("bridge.calls", "one line per CALL: channel, message and the argument with its escapes undone, TAB-separated"),
    ("bridge.connections", 'one line "accepted" per connection'),
]
__doc__ = (__doc__ or "") + described(SETTINGS, RECORDINGS)


class Service:
    def __init__(self, board, commands, root, host):
        declare_all(board, SETTINGS, RECORDINGS)

        def serve(rfile, wfile, connection):
            try:
                serve_connection(board, commands, rfile, wfile, connection)
            except OSError:
                # A client that closes with our greeting unread resets the connection.
                pass

        def refused(client):
            log.info("%s:%d refused: %s", *client[:2], TOO_MANY)

        self._listener = TcpListener(host, PORT, serve, lambda: int(board.value("bridge.most_connections")),
                                     (TOO_MANY + "\n").encode(), refused)

    def start(self):
        self._listener.start()

    def stop(self):
        self._listener.stop()


def read_line(rfile):
    """The next line (b"" at the end), or None for one that runs past
    LINE_LIMIT bytes before its line feed; the rest of that line is skipped."""
    data = rfile.readline(LINE_LIMIT + 1)
    if len(data) <= LINE_LIMIT or data.endswith(b"\n"):
        return data
    while (rest := rfile.readline(LINE_LIMIT)) and not rest.endswith(b"\n"):
        pass
    return None


def recorded_line(data):
    """A received line as it is recorded: a password never."""
    if not data.startswith(b"PASS "):
        return data
    ending = data[len(data.rstrip(b"\r\n")):]
    return b"PASS " + MASK.encode() + ending


def serve_connection(board, commands, rfile, wfile, connection):
    board.record("bridge.connections", b"accepted\n")
    peer = "%s:%d" % connection.getpeername()[:2]
    log.info("%s connected", peer)
    idle = float(board.value("bridge.idle_timeout"))
    connection.settimeout(idle or None)
    fault = board.value("bridge.fault")
    if fault == "close":
        connection.shutdown(socket.SHUT_RDWR)
        return
    session = Session(board, commands)

    def say(text):
        ending = "\r\n" if board.value("bridge.fault") == "crlf" else "\n"
        data = (text + ending).encode("latin-1")
        drip = float(board.value("bridge.drip"))
        pieces = [data[i:i + 1] for i in range(len(data))] if drip else [data]
        for piece in pieces:
            wfile.write(piece)
            wfile.flush()
            time.sleep(drip)

    if fault != "silent":
        say(GREETING)
    while True:
        try:
            data = read_line(rfile)
        except TimeoutError:
            log.info("%s closed after %g s without a line", peer, idle)
            return
        if data is None:
            log.info("%s sent a line longer than %d bytes", peer, LINE_LIMIT)
            if board.value("bridge.fault") != "silent":
                say(LINE_TOO_LONG)
            continue
        if not data:
            log.info("%s closed", peer)
            return
        board.record("bridge.received", recorded_line(data))
        if board.value("bridge.fault") == "silent":
            continue
        line = data.decode("latin-1").rstrip("\n")
        say(session.answer(line))
