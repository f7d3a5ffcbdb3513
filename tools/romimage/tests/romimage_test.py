"""The romimage tool as a release tool: verify judges as both updaters do, build
replaces its output in one step or not at all, and bad input gets one clear
usage error, never a crash.

Run by ctest (romimage_round_trip), which names the tool in ROMWRIGHT_ROMIMAGE."""
import json
import os
import random
import re
import stat
import subprocess
import tempfile

import pytest

from cmake import facts
from tests.support.cases import case

ROMIMAGE = os.environ.get("ROMWRIGHT_ROMIMAGE", "")
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
pytestmark = pytest.mark.skipif(not ROMIMAGE, reason="run through ctest romimage_round_trip")

FULL = facts.FULL_IMAGE_SIZE
DAMAGED = "Image file for updating are \ndamaged."
NOT_QV7300 = "Image file for updating are \nnot for QV-7300."
NO_RECORD = "Unable to read new ROM image."


def run(*args):
    result = subprocess.run([ROMIMAGE, *args], capture_output=True, text=True, timeout=60)
    assert result.returncode >= 0, f"romimage died of signal {-result.returncode}: {args}"
    return result


def word(data, offset):
    return data[offset] | data[offset + 1] << 8


def region_sum(data):
    return sum(word(data, i) for i in range(0, facts.CHECKSUM_REGION_SIZE, 2)) & 0xFFFF


def set_byte(offset, value):
    return lambda d: d.__setitem__(offset, value)


def cut_to(length):
    return lambda d: d.__delitem__(slice(length, None))


def both(*changes):
    def change(d):
        for c in changes:
            c(d)
    return change


class TestRomimage:
    def setup_method(self):
        self.dir = tempfile.TemporaryDirectory()
        self.image = os.path.join(self.dir.name, "ospack.vrom")

    def teardown_method(self):
        self.dir.cleanup()

    def build(self, *args, output=None):
        result = run("build", "-o", output or self.image, *args)
        assert result.returncode == 0, result.stderr
        with open(output or self.image, "rb") as f:
            return bytearray(f.read()), result.stdout

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_verify_table(self):
        built, _ = self.build("--rom-version", "2.0")
        older, _ = self.build("--rom-version", "2.0", "--record-at", "0xFA1000",
                              output=os.path.join(self.dir.name, "older"))
        off_by_one = (built[0xFF4014] + 1) & 0xFF
        # name, image, change, PC rule, device rule, exit status (None: accepted)
        cases = [
            ("built", built, None, None, None, 0),
            ("tag byte broken", built, set_byte(0xFF4003, ord("x")), "record", None, 1),
            ("record only at 0xFA1000", older, None, None, None, 0),
            # 0xFA1000 lies inside the checksum region, so the device sees the change too.
            ("both places broken", older, set_byte(0xFA1000, ord("v")), "record", "checksum", 1),
            ("record cut off by the end", built, cut_to(0xFF4000 + 20), "record", "size", 1),
            ("longer than 16 MiB", built, lambda d: d.extend(b"\xAA" * 5), None, None, 0),
            ("one byte short", built, cut_to(FULL - 1), None, "size", 1),
            ("0xF40000 bytes", built, cut_to(0xF40000), "record", "model", 1),
            ("model 3", built, set_byte(0xFF4016, 3), None, "model", 1),
            ("model 3, checksum off", built, both(set_byte(0xFF4016, 3), set_byte(0xFF4014, off_by_one)),
             None, "model", 1),
            ("checksum one off", built, set_byte(0xFF4014, off_by_one), None, "checksum", 1),
            ("region byte changed", built, set_byte(0x100, built[0x100] ^ 1), None, "checksum", 1),
            ("empty", bytearray(), None, "record", "size", 1),
        ]
        messages = {None: None, "record": NO_RECORD, "size": DAMAGED, "model": NOT_QV7300, "checksum": DAMAGED}
        for name, image, change, pc_rule, device_rule, status in cases:
            with case(name):
                data = bytearray(image)
                if change:
                    change(data)
                path = self.write(name.replace(" ", "-"), data)

                verify = run("verify", path)
                assert verify.returncode == status, verify.stdout + verify.stderr
                lines = verify.stdout.splitlines()
                assert len(lines) == 2, verify.stdout
                assert all(line.startswith(path + ": ") for line in lines), lines
                assert "\\n" not in verify.stdout
                for line, who, rule in ((lines[0], "PC updater", pc_rule), (lines[1], "device updater", device_rule)):
                    assert line.startswith(f"{path}: {who}: "), line
                    if rule is None:
                        assert f"{who}: accepted" in line
                    else:
                        one_line = messages[rule].replace(" \n", " ")
                        assert f"{who}: rejected by the {rule} rule (" in line
                        assert line.endswith(f'"{one_line}"'), line

                report = json.loads(run("verify", "--json", path).stdout)
                assert report["file"] == path
                assert report["size"] == len(data)
                assert report["accepted"] == (status == 0)
                for who, rule in (("pc", pc_rule), ("device", device_rule)):
                    assert report[who] == {"verdict": "rejected" if rule else "accepted", "rule": rule,
                                           "message": messages[rule]}

        result = run("verify", self.dir.name)
        assert (result.returncode, result.stdout) == (2, "")
        assert self.dir.name + ": is a directory" in result.stderr

    def test_round_trip(self):
        content = random.Random(3).randbytes(0x123457)
        payload = self.write("payload", content)
        # options, version text, version code, record offset, model code, verify's status
        cases = [
            (["-o", self.image, "--rom-version", "1.30", "--model", "2", "--payload", payload, "--allow-short-payload"],
             "1.30", 0x0130,
             0xFF4000, 2, 0),
            (["--output", self.image, "--rom-version=1.5", "--record-at=0xFA1000"], "1.5", 0x0105, 0xFA1000, 2, 0),
            (["--output=" + self.image, "--rom-version", "a.0", "--model=0x3"], "a.0", 0x0A00, 0xFF4000, 3, 1),
        ]
        for args, version, code, offset, model, status in cases:
            with case(args=args):
                result = run("build", *args)
                assert result.returncode == 0, result.stderr
                with open(self.image, "rb") as f:
                    data = f.read()
                checksum = region_sum(data)
                assert len(data) == FULL
                assert data[offset:offset + len(facts.RECORD_TAG)] == facts.RECORD_TAG
                assert (word(data, offset + 0x12), word(data, 0xFF4016), word(data, 0xFF4014)) == \
                    (code, model, checksum)
                if "--payload" in args:
                    assert data[:len(content)] == content
                assert result.stdout == (f"{self.image}: wrote {FULL} bytes, version {version}, "
                                         f"record at 0x{offset:X}, model code {model}, checksum 0x{checksum:04X}\n")

                info = run("info", "--json", self.image)
                assert info.returncode == 0, info.stderr
                report = json.loads(info.stdout)
                for key, value in (("record_offset", offset), ("version", version), ("version_code", code),
                                   ("model_code", model), ("stored_checksum", checksum),
                                   ("computed_checksum", checksum)):
                    assert report[key] == value, key
                assert run("verify", self.image).returncode == status

        lines = run("info", self.image).stdout.splitlines()
        assert f"{self.image}: version: a.0 (0x0A00)" in lines
        assert f"{self.image}: model code: 3" in lines

    def test_payloads_that_would_hurt_an_owner_are_refused(self):
        firmware = bytearray(random.Random(5).randbytes(facts.RECORD_OFFSET)) + bytes(FULL - facts.RECORD_OFFSET)
        # Room for a record at the older place too.
        older = facts.FALLBACK_RECORD_OFFSET
        firmware[older:older + facts.RECORD_SIZE] = bytes(facts.RECORD_SIZE)
        short = firmware[:facts.RECORD_OFFSET // 4]

        def changed(offset):
            data = bytearray(firmware)
            data[offset] = 0x5A
            return data

        def packed(magic, at=0):
            data = bytearray(firmware)
            data[at:at + len(magic)] = magic
            return data

        # As flash images usually are: erased flash (0xFF) after the firmware.
        erased_after = firmware[:facts.RECORD_OFFSET] + b"\xff" * (FULL - facts.RECORD_OFFSET)
        an_image, _ = self.build("--rom-version", "1.30", "--payload", self.write("firmware", firmware))
        os.remove(self.image)

        # payload, extra options, refused with (None: built)
        cases = [
            ("empty", b"", [], "it is empty; an image of it would hold no firmware"),
            ("zeros", bytes(FULL), [], f"its {FULL} bytes are all zero (0x0 to 0xFFFFFF)"),
            ("record place taken", changed(0xFF4003), [], "holds data at 0xFF4003, where the version record goes "
                                                          "(0xFF4000 to 0xFF4017); the image would overwrite it"),
            ("record place taken at the older place", changed(0xFA1017), ["--record-at", "0xFA1000"],
             "holds data at 0xFA1017, where the version record goes (0xFA1000 to 0xFA1017)"),
            ("the handheld's fields taken, record at the older place", changed(0xFF4016), ["--record-at", "0xFA1000"],
             "holds data at 0xFF4016, where the checksum and model code the handheld reads goes"),
            ("short", short, [], f"it is {len(short)} bytes (0x{len(short):X}), less than half the flash "
                                 "(0x800000) and short for a firmware; give --allow-short-payload if it is one"),
            ("short, allowed", short, ["--allow-short-payload"], None),
            ("erased flash", b"\xff" * FULL, [], f"its {FULL} bytes are all 0xFF, as erased flash reads"),
            ("gzip", packed(b"\x1f\x8b\x08\x08"), [], "it begins as a gzip file, not as raw firmware"),
            ("zip", packed(b"PK\x03\x04"), [], "it begins as a zip archive"),
            ("bzip2", packed(b"BZh9"), [], "it begins as a bzip2 file"),
            ("xz", packed(b"\xfd7zXZ\x00"), [], "it begins as an xz file"),
            ("7z", packed(b"7z\xbc\xaf\x27\x1c"), [], "it begins as a 7z archive"),
            ("tar", packed(b"ustar\x0000", at=257), [], "it begins as a tar archive"),
            ("an image already", an_image, [], "it already holds a version record at 0xFF4000 (version 1.30): "
                                               "it is an update image, which is released as it is (--image)"),
            ("an image already, its record at the older place", packed(facts.RECORD_TAG, at=older), [],
             "it already holds a version record at 0xFA1000"),
            ("erased flash after the firmware", erased_after, [], None),
            ("data up to the record", firmware, [], None),
            ("data after the record", firmware[:0xFF4018] + b"\x01" * (FULL - 0xFF4018), [], None),
        ]
        for name, content, options, refusal in cases:
            with case(name):
                path = self.write("payload", content)
                result = run("build", "-o", self.image, "--rom-version", "1.30", "--payload", path, *options)
                if refusal is None:
                    assert result.returncode == 0, result.stderr
                    assert run("verify", self.image).returncode == 0
                    os.remove(self.image)
                    continue
                assert (result.returncode, result.stdout) == (2, "")
                assert len(result.stderr.splitlines()) == 1, result.stderr
                assert result.stderr.startswith(f"romimage: build: payload {path} refused: "), result.stderr
                assert refusal in result.stderr
                assert not os.path.exists(self.image)
        result = run("build", "-o", self.image, "--rom-version", "1.30", "--allow-short-payload")
        assert result.returncode == 2
        assert "--allow-short-payload goes with --payload FILE" in result.stderr

    def test_build_onto_a_full_filesystem_leaves_the_image_as_it_was(self):
        good, _ = self.build("--rom-version", "1.30")
        original = self.write("original", good)
        mount_point = os.path.join(self.dir.name, "small")
        os.mkdir(mount_point)
        # Room for the existing image but not for a second one beside it.
        script = """
            mount -t tmpfs -o size=24m tmpfs "$1" || exit 99
            cp "$2" "$1/ospack.vrom"
            "$3" build -o "$1/ospack.vrom" --rom-version 9.9 --model 5
            echo "status $?"
            cmp -s "$2" "$1/ospack.vrom" && echo unchanged
            ls -A "$1"
        """
        namespace = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]
        result = subprocess.run([*namespace, "sh", "-c", script, "sh", mount_point, original, ROMIMAGE],
                                capture_output=True, text=True, timeout=120)
        if result.returncode == 99 or (result.returncode != 0 and "unshare" in result.stderr):
            pytest.skip("no mount namespace with a tmpfs here: " + result.stderr.strip())
        assert result.stdout.split() == ["status", "2", "unchanged", "ospack.vrom"], result.stderr
        assert "No space left on device" in result.stderr
        assert "ospack.vrom is left as it was" in result.stderr

    def test_output_that_is_not_a_regular_file_is_refused_and_untouched(self):
        folder = os.path.join(self.dir.name, "folder")
        os.mkdir(folder)
        self.write("folder/inside", b"kept")
        fifo = os.path.join(self.dir.name, "fifo")
        os.mkfifo(fifo)
        node = os.path.join(self.dir.name, "node")
        try:
            # The null device's numbers: harmless even if something wrote to it.
            os.mknod(node, stat.S_IFCHR | 0o600, os.makedev(1, 3))
        except PermissionError:
            node = None

        # Without root there is no device node to try; the other kinds still are.
        for path, kind in ((folder, "a directory"), (fifo, "a FIFO"), (node, "a device node")):
            if path is None:
                continue
            with case(kind):
                before = os.lstat(path)
                result = run("build", "-o", path, "--rom-version", "1.30")
                assert result.returncode == 2
                assert result.stderr == (f"romimage: build: {path}: is {kind}, not a regular file; "
                                         f"it is left alone\n")
                after = os.lstat(path)
                assert (after.st_mode, after.st_rdev, after.st_ino) == (before.st_mode, before.st_rdev,
                                                                        before.st_ino)
        assert os.listdir(folder) == ["inside"]
        assert sorted(os.listdir(self.dir.name)) == sorted(n for n in ("folder", "fifo", "node")
                                                            if os.path.lexists(os.path.join(self.dir.name, n)))

    def test_replacing_through_a_link_keeps_the_link_the_mode_and_the_owner(self):
        self.build("--rom-version", "1.0")
        os.chmod(self.image, 0o640)
        owner = (4321, 4322) if os.geteuid() == 0 else (os.getuid(), os.getgid())
        os.chown(self.image, *owner)
        link = os.path.join(self.dir.name, "current.vrom")
        os.symlink("ospack.vrom", link)
        self.build("--rom-version", "2.0", output=link)
        assert os.path.islink(link)
        info = os.stat(self.image)
        assert (stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid) == (0o640, *owner)
        with open(self.image, "rb") as f:
            assert word(f.read(), 0xFF4012) == 0x0200
        assert sorted(os.listdir(self.dir.name)) == ["current.vrom", "ospack.vrom"]

    def test_bad_input_is_one_clear_error(self):
        missing = os.path.join(self.dir.name, "missing")
        image = self.image
        # arguments, a piece of the one error line
        cases = [
            (("build", "-o", image, "--rom-version", "1.300"), "bad version '1.300'"),
            (("build", "-o", image, "--rom-version", "130"), "bad version"),
            (("build", "-o", image, "--rom-version", "1.3g"), "bad version"),
            (("build", "-o", image), "--rom-version X.Y is required"),
            (("build", "--rom-version", "1.30"), "-o FILE is required"),
            (("build", "-o", image, "--version", "1.30"), "the image's version is --rom-version"),
            (("build", "-o", "-", "--rom-version", "1.30"), "not written to standard output"),
            (("build", "-o", "", "--rom-version", "1.30"), "-o needs a file name"),
            (("build", "-o", image, "--rom-version", "1.30", "--model", "65536"), "bad model code"),
            (("build", "-o", image, "--rom-version", "1.30", "--model", "-1"), "bad model code"),
            # The whole text is the number: no second prefix, no leading space.
            (("build", "-o", image, "--rom-version", "1.30", "--model=0x0x2"), "bad model code"),
            (("build", "-o", image, "--rom-version", "1.30", "--model=\t2"), "bad model code"),
            (("build", "-o", image, "--rom-version", "1.30", "--record-at=0x0xFF4000"), "bad record place"),
            (("build", "-o", image, "--rom-version", "1.30", "--model", "2", "--model=2"), "--model given more"),
            (("build", "-o", image, "-o", image, "--rom-version", "1.30"), "--output given more than once"),
            (("build", "-o", image, "--rom-version", "1.30", "stray"), "unexpected argument 'stray'"),
            (("build", "-o", image, "--rom-version", "1.30", "--record-at", "0x100"), "bad record place"),
            (("build", "-o", image, "--rom-version", "1.30", "--payload", missing), missing),
            (("build", "-o", image, "--rom-version", "1.30", "--payload", self.dir.name), "is a directory"),
            (("build", "-o", image, "--rom-version"), "--rom-version needs a value"),
            (("build", "-o", image, "--rom-version", "1.30", "--frobnicate", "1"), "unknown option '--frobnicate'"),
            (("build", "-o", os.path.join(missing, "x.vrom"), "--rom-version", "1.30"), missing),
            (("info", missing), missing),
            (("info", self.dir.name), "is a directory"),
            (("info", "--json=yes", missing), "--json takes no value"),
            (("verify",), "expected an image file"),
            (("verify", missing, missing), "got also"),
            (("verify", "--json", "--json", missing), "--json given more than once"),
            (("--version", "build"), "takes no arguments"),
            (("explode",), "unknown command 'explode'"),
        ]
        for args, piece in cases:
            with case(args=args):
                result = run(*args)
                assert result.returncode == 2
                assert result.stdout == ""
                assert len(result.stderr.splitlines()) == 1, result.stderr
                assert result.stderr.startswith("romimage: "), result.stderr
                assert piece in result.stderr
        assert os.listdir(self.dir.name) == []

        too_long = self.write("big", b"")
        os.truncate(too_long, FULL + 1)
        result = run("build", "-o", image, "--rom-version", "1.30", "--payload", too_long)
        assert result.returncode == 2
        assert "longer than" in result.stderr
        assert run().returncode == 2

    def test_help_version_and_readme(self):
        help_text = run("--help")
        assert help_text.returncode == 0
        for piece in ("build", "info", "verify", "-o, --output", "--rom-version", "--model", "--payload",
                      "--record-at", "--json", "--help", "--version", "Exit status:", "  0 ", "  1 ", "  2 "):
            assert piece in help_text.stdout
        assert run("build", "--help").stdout == help_text.stdout

        with open(os.path.join(REPO, "CMakeLists.txt")) as f:
            version = re.search(r"project\(romwright VERSION ([0-9.]+)", f.read()).group(1)
        assert (run("--version").stdout, run("--version").returncode) == (f"romimage {version}\n", 0)

        # The README's romimage section carries the help text as it stands.
        with open(os.path.join(REPO, "README.md")) as f:
            readme = f.read()
        section = readme.split("### romimage\n", 1)[1].split("\n### ", 1)[0]
        indented = "\n".join("    " + line if line else "" for line in help_text.stdout.splitlines())
        assert indented in section

