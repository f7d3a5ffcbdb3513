import ftplib
import io
import os
import socket
import time

import pytest

from cmake import facts
from sim.control import handle_request
from sim.device_root import DOCUMENTS, FLASH, FLASH_SIZE, PLATFORM_LOG, DeviceRoot
from sim.ftp_server import PORT, Service
from sim.loopback import auto_candidates
from sim.switchboard import Switchboard
from sim.tests.free_address import start_on_free_address


DATA = bytes(range(256)) * 1024  # 256 KiB, several receive blocks
IMAGE = facts.IMAGE_FILE_NAME


@pytest.fixture
def device(tmp_path):
    board = Switchboard()
    root = DeviceRoot(str(tmp_path))
    root.lay_out()
    addr, service = start_on_free_address(lambda addr: Service(board, None, root, addr))
    yield board, root, addr
    service.stop()


def documents(root):
    return root.resolve("/" + DOCUMENTS)


def login(device, passive=False):
    ftp = ftplib.FTP()
    ftp.connect(device[2], PORT, timeout=10)
    ftp.login("root", "")
    ftp.set_pasv(passive)
    return ftp


@pytest.mark.parametrize("passive", [False, True])
def test_upload_list_delete_in_documents(device, passive):
    board, root, _ = device
    ftp = login(device, passive)
    ftp.cwd("/" + DOCUMENTS)
    ftp.storbinary(f"STOR {IMAGE}", io.BytesIO(DATA))
    with open(os.path.join(documents(root), IMAGE), "rb") as f:
        assert f.read() == DATA
    lines = []
    ftp.retrlines(f"LIST {IMAGE}", lines.append)
    assert len(lines) == 1 and lines[0].split()[4] == str(len(DATA))
    ftp.delete(IMAGE)
    ftp.quit()
    assert os.listdir(documents(root)) == []
    commands = board.get("ftp.commands").decode()
    assert "PASS ******\n" in commands
    assert ("PASV" in commands) == passive


def test_wrong_password_is_refused(device):
    ftp = ftplib.FTP()
    ftp.connect(device[2], PORT, timeout=10)
    with pytest.raises(ftplib.error_perm):
        ftp.login("root", "secret")
    ftp.close()


def test_short_listing_reports_one_byte_less(device):
    board, root, _ = device
    ftp = login(device)
    ftp.cwd("/" + DOCUMENTS)
    ftp.storbinary(f"STOR {IMAGE}", io.BytesIO(DATA))
    board.set("ftp.short_listing", IMAGE)
    lines = []
    ftp.retrlines(f"LIST {IMAGE}", lines.append)
    assert lines[0].split()[4] == str(len(DATA) - 1)
    ftp.voidcmd("TYPE I")
    assert ftp.size(IMAGE) == len(DATA) - 1
    assert os.path.getsize(os.path.join(documents(root), IMAGE)) == len(DATA)
    ftp.quit()


def test_drop_in_cuts_only_the_named_file(device):
    board, root, _ = device
    board.set("ftp.drop_in", IMAGE)
    ftp = login(device)
    ftp.cwd("/" + DOCUMENTS)
    ftp.storbinary("STOR other.bin", io.BytesIO(DATA))
    with pytest.raises((ftplib.error_temp, ftplib.error_perm, OSError)):
        ftp.storbinary(f"STOR {IMAGE}", io.BytesIO(DATA * 8))
    ftp.close()
    folder = documents(root)
    assert os.path.getsize(os.path.join(folder, "other.bin")) == len(DATA)
    assert os.path.getsize(os.path.join(folder, IMAGE)) < len(DATA) * 8


@pytest.mark.parametrize("key, attempt, code", [
    ("ftp.refuse_cwd", lambda ftp: ftp.cwd("/" + DOCUMENTS), "550"),
    ("ftp.disk_full", lambda ftp: ftp.storbinary(f"STOR /{DOCUMENTS}/a.bin", io.BytesIO(DATA)), "552"),
])
def test_refusals_and_reset(device, key, attempt, code):
    board, root, _ = device
    board.set(key, "1")
    ftp = login(device)
    with pytest.raises(ftplib.error_perm, match=code):
        attempt(ftp)
    handle_request(board, "reset")
    attempt(ftp)
    ftp.quit()
    assert board.value("ftp.drop_in") == "" and board.value("ftp.short_listing") == ""


def held_port():
    """A socket bound, not listening, to the FTP port of a free address: a
    connection there is refused and no other simulator can take it meanwhile."""
    for addr in auto_candidates():
        held = socket.socket()
        try:
            held.bind((addr, PORT))
            return addr, held
        except OSError:
            held.close()
    raise AssertionError("no free loopback address")


def test_listen_off_at_start_up_leaves_the_port_closed(tmp_path):
    board = Switchboard()
    root = DeviceRoot(str(tmp_path))
    addr, held = held_port()
    service = Service(board, None, root, addr)
    board.set("ftp.listen", "0")
    try:
        service.start()
        with pytest.raises(ConnectionRefusedError):
            socket.create_connection((addr, PORT), timeout=5).close()
    finally:
        service.stop()
        held.close()


@pytest.mark.parametrize("command", [
    "RETR /firmware/rom.bin", "STOR /firmware/rom.bin", "DELE /firmware/handoff-window.bin",
    "LIST /firmware", "CWD /firmware", "SIZE /firmware/rom.bin",
    "RETR /platform.log", "STOR /platform.log", "DELE /platform.log",
    "STOR /proc/apm", "STOR /home/root/new", "MKD /home/root/new", "RMD /home/root/Documents",
    "STOR /home/root/Documents/../new", "STOU /opt", "SITE CHMOD 644 /home/root/Documents/kept",
])
def test_only_documents_is_writable_and_the_firmware_unreachable(device, command):
    board, root, _ = device
    open(root.file(PLATFORM_LOG), "w").close()
    open(os.path.join(documents(root), "kept"), "w").close()
    ftp = login(device)
    ftp.voidcmd("TYPE I")
    verb = command.split()[0]
    with pytest.raises(ftplib.error_perm, match="^550"):
        if verb in ("RETR", "LIST"):
            ftp.retrbinary(command, lambda _: None)
        elif verb in ("STOR", "STOU"):
            ftp.storbinary(command, io.BytesIO(b"x"))
        else:
            ftp.sendcmd(command)
    names = []
    ftp.retrlines("NLST /", names.append)
    ftp.quit()
    assert sorted(names) == ["home", "proc"]  # no firmware/, no platform.log
    assert sorted(os.listdir(documents(root))) == ["kept"]
    assert not os.path.exists(root.resolve("/home/root/new"))
    assert os.path.getsize(root.file(FLASH)) == FLASH_SIZE


def test_sessions_per_address_refuses_one_more_until_one_ends(device):
    board, _, _ = device
    board.set("ftp.sessions_per_address", "1")
    first = login(device)
    with pytest.raises(ftplib.error_temp, match="^421"):
        login(device)
    first.quit()
    login(device).quit()


def test_documents_files_are_made_at_start_up_beside_what_is_there(tmp_path):
    board = Switchboard()
    root = DeviceRoot(str(tmp_path))
    root.lay_out()
    with open(os.path.join(documents(root), "note-00002.txt"), "w") as f:
        f.write("the owner's own")

    def made(addr):
        made = Service(board, None, root, addr)
        board.set("ftp.documents_files", "3")
        return made
    addr, service = start_on_free_address(made)
    try:
        ftp = login((board, root, addr))
        names = ftp.nlst("/" + DOCUMENTS)
        ftp.quit()
    finally:
        service.stop()
    assert sorted(os.path.basename(n) for n in names) == ["note-00001.txt", "note-00002.txt", "note-00003.txt"]
    with open(os.path.join(documents(root), "note-00002.txt")) as f:
        assert f.read() == "the owner's own"


def transfers(board):
    return board.get("ftp.transfers").decode().splitlines()


@pytest.mark.parametrize("resume, completed", [("0.5", True), ("0", False)])
def test_a_stalled_store_resumes_only_when_told(device, resume, completed):
    board, root, _ = device
    board.set("ftp.stall_after", str(len(DATA)))
    board.set("ftp.stall_for", resume)
    ftp = login(device)
    ftp.cwd("/" + DOCUMENTS)
    ftp.sock.settimeout(3)
    try:
        ftp.storbinary(f"STOR {IMAGE}", io.BytesIO(DATA * 4))
    except (socket.timeout, ftplib.Error, OSError):
        assert not completed
    ftp.close()
    # The server ends a session whose client has gone; what it had is recorded.
    for _ in range(50):
        if transfers(board):
            break
        time.sleep(0.1)
    ending = "completed" if completed else "cut short"
    assert transfers(board)[-1].startswith(f"STOR /{DOCUMENTS}/{IMAGE} ")
    assert transfers(board)[-1].endswith(ending)
    assert (os.path.getsize(os.path.join(documents(root), IMAGE)) == len(DATA) * 4) == completed
