"""Real FTP servers of other makes, from Debian, set up as the handheld's is:
port 4242, login "root" with an empty password, a home of the test's own in
which "/home/root/Documents" is the folder of that name. scripts/setup-real-ftp
puts them into build/real-ftp/.

    with RealFtpServer("vsftpd", home) as server:
        ... server.addr ...

Servers that log in through PAM (vsftpd, pure-ftpd) run in a mount namespace
of their own, in which a passwd, shadow and PAM folder of the server's own
folder lie over /etc's: root, with no password, has the test's home there.
The machine's /etc is left alone."""

import ipaddress
import os
import shutil
import signal
import socket
import subprocess
import tempfile

from cmake import facts
from tests.support.build import REPO
from tests.support.waiting import UpdateFailed, wait_for

SERVERS = os.path.join(REPO, "build", "real-ftp")
# Beside the simulators' addresses (from 127.20.1.1).
FIRST = ipaddress.ip_address("127.21.1.1")
TRIES = 200
START_LIMIT_S = 10
STOP_LIMIT_S = 5
PAM_SERVICE = "romwright-test-ftp"

PROFTPD_CONFIG = """ServerType standalone
DefaultServer on
Port {port}
DefaultAddress {addr}
SocketBindTight on
UseIPv6 off
PidFile {folder}/proftpd.pid
ScoreboardFile {folder}/proftpd.scoreboard
DelayTable none
WtmpLog off
UseReverseDNS off
AuthOrder mod_auth_file.c
AuthUserFile {folder}/passwd
AuthGroupFile {folder}/group
RequireValidShell off
RootLogin on
DefaultRoot ~
AllowOverwrite on
TimeoutIdle {idle_s}
"""

VSFTPD_CONFIG = """listen=YES
listen_address={addr}
listen_port={port}
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
pam_service_name={pam_service}
chroot_local_user=YES
allow_writeable_chroot=YES
secure_chroot_dir={folder}/empty
seccomp_sandbox=NO
idle_session_timeout={idle_s}
vsftpd_log_file={folder}/vsftpd.log
dual_log_enable=YES
"""

# Root with no password; pam_unix takes the empty one with nullok.
PAM_CONFIG = """auth required pam_unix.so nullok
account required pam_unix.so
session required pam_permit.so
"""

# Bind-mounts the server's own passwd, shadow and PAM folder over /etc's, then
# becomes the server. $1 is the server's folder, the rest its command.
OWN_ETC = ('set -e; for f in passwd shadow pam.d; do mount --bind "$1/etc/$f" "/etc/$f"; done; '
           'shift; exec "$@"')


def _program(*parts):
    return os.path.join(SERVERS, *parts)


def _write(path, text, mode=0o644):
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode), "w") as f:
        f.write(text)


def _own_etc(folder, home):
    """The files the PAM servers see as /etc's: root with home at home."""
    etc = os.path.join(folder, "etc")
    os.makedirs(os.path.join(etc, "pam.d"))
    _write(os.path.join(etc, "passwd"), f"root:x:0:0:root:{home}:/bin/sh\n")
    _write(os.path.join(etc, "shadow"), "root::19000:0:99999:7:::\n", 0o600)
    for service in (PAM_SERVICE, "pure-ftpd"):
        _write(os.path.join(etc, "pam.d", service), PAM_CONFIG)


def _in_own_etc(folder, command):
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", OWN_ETC, "sh", folder, *command]


def _proftpd(list_options):
    def command(folder, home, addr, idle_s):
        config = PROFTPD_CONFIG.format(port=facts.FTP_PORT, addr=addr, folder=folder, idle_s=idle_s)
        if list_options:
            config += f'ListOptions "{list_options}"\n'
        _write(os.path.join(folder, "proftpd.conf"), config)
        # The server refuses password files that others may read.
        _write(os.path.join(folder, "passwd"), f"root::0:0::{home}:/bin/sh\n", 0o600)
        _write(os.path.join(folder, "group"), "root::0:\n", 0o600)
        return [_program("proftpd-core", "usr", "sbin", "proftpd"), "-n", "-q", "-c",
                os.path.join(folder, "proftpd.conf")], None
    return command


def _busybox(folder, home, addr, idle_s):
    # tcpsvd starts one ftpd a connection, on its standard input and output.
    # This ftpd asks for no password: any login is taken.
    busybox = _program("busybox", "busybox")
    return [busybox, "tcpsvd", "-v", "-E", addr, str(facts.FTP_PORT),
            busybox, "ftpd", "-vv", "-w", "-t", str(idle_s), home], None


def _vsftpd(folder, home, addr, idle_s):
    os.makedirs(os.path.join(folder, "empty"))
    _own_etc(folder, home)
    _write(os.path.join(folder, "vsftpd.conf"),
           VSFTPD_CONFIG.format(addr=addr, port=facts.FTP_PORT, folder=folder, idle_s=idle_s,
                                pam_service=PAM_SERVICE))
    libraries = _program("vsftpd", "usr", "lib", "x86_64-linux-gnu")
    return (_in_own_etc(folder, [_program("vsftpd", "usr", "sbin", "vsftpd"), os.path.join(folder, "vsftpd.conf")]),
            {"LD_LIBRARY_PATH": libraries})


def _pure_ftpd(folder, home, addr, idle_s):
    # "/./" in the home is where pure-ftpd shuts a user in, root too (-A
    # leaves root free). Its idle time is in minutes.
    _own_etc(folder, home.rstrip("/") + "/./")
    minutes = max(1, (idle_s + 59) // 60)
    return _in_own_etc(folder, [_program("pure-ftpd", "usr", "sbin", "pure-ftpd"), "-S", f"{addr},{facts.FTP_PORT}",
                                "-l", "pam", "-E", "-A", "-H", "-u", "0", "-U", "022:022",
                                "-I", str(minutes), "-d"]), None


# Each kind: the program that must be there, and how to start it.
KINDS = {
    "proftpd": (_program("proftpd-core", "usr", "sbin", "proftpd"), _proftpd(None)),
    # Listings as "ls -R" gives them: the folder's entries, an empty line, then
    # a section for each folder in it.
    "proftpd-ls-R": (_program("proftpd-core", "usr", "sbin", "proftpd"), _proftpd("-R")),
    "busybox": (_program("busybox", "busybox"), _busybox),
    "vsftpd": (_program("vsftpd", "usr", "sbin", "vsftpd"), _vsftpd),
    "pure-ftpd": (_program("pure-ftpd", "usr", "sbin", "pure-ftpd"), _pure_ftpd),
}
# A server's own idle time-out, unless a test asks for another.
DEFAULT_IDLE_S = 300


def free(addr, port):
    """Nothing listens there (a closed connection's time-wait, as the servers bind, is no matter)."""
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind((addr, port))
            return True
        except OSError:
            return False


def free_addresses(ports, count=1, first=FIRST):
    """count loopback addresses, from first on, on which every port is free."""
    found = []
    for n in range(TRIES):
        addr = str(first + n)
        if all(free(addr, port) for port in ports):
            found.append(addr)
            if len(found) == count:
                return found
    raise UpdateFailed(f"no free loopback address from {first} on")


def greets(addr, port):
    try:
        with socket.create_connection((addr, port), timeout=1) as s:
            return s.recv(1) == b"2"
    except OSError:
        return False


class RealFtpServer:
    """One real FTP server of the given kind on addr (the first free one from
    127.21.1.1 on when None) and port 4242, with home as its user's home; a
    context manager. idle_s is its idle time-out."""

    def __init__(self, kind, home, addr=None, idle_s=DEFAULT_IDLE_S):
        if kind not in KINDS:
            raise ValueError(f"no FTP server of kind {kind!r}: one of {', '.join(KINDS)}")
        self.kind = kind
        self.home = os.path.abspath(home)
        self.addr = addr
        self.idle_s = idle_s
        self._folder = None
        self._process = None

    def log(self):
        """What the server said on its standard output and error, and in a log of its own."""
        said = []
        for top, _, names in os.walk(self._folder or "/nonexistent"):
            for name in sorted(names):
                if name.endswith(".log"):
                    with open(os.path.join(top, name), errors="replace") as f:
                        said.append(f.read())
        return "".join(said)

    def start(self):
        program, command = KINDS[self.kind]
        if not os.access(program, os.X_OK):
            raise UpdateFailed(f"{program} is missing: run scripts/setup-real-ftp")
        self._folder = tempfile.mkdtemp(prefix=f"romwright-{self.kind}-")
        try:
            return self._start(command)
        except BaseException:
            self.stop()
            raise

    def _start(self, command):
        addresses = [self.addr] if self.addr else None
        for n in range(TRIES):
            addr = addresses[0] if addresses else free_addresses([facts.FTP_PORT], 1, FIRST + n)[0]
            run = os.path.join(self._folder, str(n))
            os.makedirs(run)
            argv, env = command(run, self.home, addr, self.idle_s)
            # A group of its own: the sessions it forks end with it.
            with open(os.path.join(run, "server.log"), "wb") as log:
                self._process = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                                 cwd=run, env=dict(os.environ, **(env or {})), start_new_session=True)
            try:
                # An exited server is done with too: the next address is tried.
                wait_for(lambda: self._process.poll() is not None or greets(addr, facts.FTP_PORT),
                         f"the {self.kind} FTP server", START_LIMIT_S, 0.05)
            except UpdateFailed:
                pass
            if self._process.poll() is None and greets(addr, facts.FTP_PORT):
                self.addr = addr
                return self
            self._end_process()
            if addresses:
                break
        said = self.log().strip()
        raise UpdateFailed(f"the {self.kind} FTP server did not start: {said}")

    def _end_process(self):
        if self._process is None:
            return
        group = self._process.pid
        for ending in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(group, ending)
            except ProcessLookupError:
                break
            # Then what is left of the group: the server if it did not end, and its sessions.
            try:
                self._process.wait(timeout=STOP_LIMIT_S)
            except subprocess.TimeoutExpired:
                pass
        self._process.wait()
        self._process = None

    def stop(self):
        self._end_process()
        if self._folder:
            shutil.rmtree(self._folder, ignore_errors=True)
            self._folder = None

    def __enter__(self):
        return self if self._process else self.start()

    def __exit__(self, *exc):
        self.stop()
