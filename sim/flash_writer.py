"""The firmware's flash writer, as the device updater's host platform reaches it.

The updater's firmware command ("ioctl /dev/apm_bios ... request=0x4132" in
the device root's platform.log) makes it read the hand-off block from the
window file: the magic, the length 0x01000000 and 16 MiB of data, which then
become the new flash content. A bad block leaves the flash untouched.
"""

import logging
import os
import re
import threading

from cmake import facts
from sim.device_root import FLASH_SIZE, PLATFORM_LOG, WINDOW_SIZE
from sim.switchboard import declare_all, described

MAGIC = facts.HAND_OFF_MAGIC
POLL_SECONDS = 0.02

# The platform log's ioctl line with its four fields as groups.
_CONVERSIONS = {"%s": r"(\S+)", "%x": r"([0-9a-f]+)", "%lx": r"([0-9a-f]+)", "%lu": r"([0-9]+)"}
IOCTL_PATTERN = re.compile(re.sub("|".join(sorted(map(re.escape, _CONVERSIONS), key=len, reverse=True)),
                                  lambda m: _CONVERSIONS[m.group(0)], re.escape(facts.IOCTL_LINE)))

log = logging.getLogger("flash")


def is_firmware_command(line):
    call = IOCTL_PATTERN.fullmatch(line)
    return bool(call) and call.group(1) == facts.APM_DEVICE and int(call.group(3), 16) == facts.APM_START_FLASH_WRITER


def judge_block(window):
    """(flash data, None) for a good hand-off block, or (None, reason)."""
    if len(window) < WINDOW_SIZE:
        return None, "window too short"
    if window[:len(MAGIC)] != MAGIC:
        return None, "bad magic"
    length = int.from_bytes(window[facts.HAND_OFF_LENGTH_OFFSET:facts.HAND_OFF_LENGTH_OFFSET + 4], "little")
    if length != FLASH_SIZE:
        return None, f"length 0x{length:08x}"
    return window[facts.HAND_OFF_HEADER_SIZE:facts.HAND_OFF_HEADER_SIZE + FLASH_SIZE], None


SETTINGS = []
RECORDINGS = [
    ("flash.result", 'one line per firmware command: "written" or "refused: <why>"'),
]
__doc__ = (__doc__ or "") + described(SETTINGS, RECORDINGS)


class Service:
    def __init__(self, board, commands, root, host):
        self._board = board
        self._root = root
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        declare_all(board, SETTINGS, RECORDINGS)

    def start(self):
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join(timeout=5)

    def _watch(self):
        log = os.path.join(self._root.path, PLATFORM_LOG)
        offset = 0
        pending = b""
        while not self._stop.wait(POLL_SECONDS):
            try:
                with open(log, "rb") as f:
                    f.seek(0, os.SEEK_END)
                    if f.tell() < offset:  # the log was cleared
                        offset, pending = 0, b""
                    f.seek(offset)
                    chunk = f.read()
            except FileNotFoundError:
                offset, pending = 0, b""
                continue
            offset += len(chunk)
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                if is_firmware_command(line.decode("utf-8", "replace")):
                    self.rewrite()

    def rewrite(self):
        data, reason = judge_block(self._root.read_window())
        if data is None:
            log.info("firmware command: hand-off block refused (%s), flash untouched", reason)
            self._board.record("flash.result", f"refused: {reason}\n".encode())
            return
        self._root.write_flash(data)
        log.info("firmware command: flash rewritten from the hand-off block (%d bytes)", len(data))
        self._board.record("flash.result", b"written\n")
