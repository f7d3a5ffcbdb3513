"""Round trips through the romimage tool: what build writes, info and verify
judge as the two updaters would; bad input gets an error, never a crash."""
import os
import random
import subprocess
import sys
import tempfile
import unittest

ROMIMAGE = None
FULL = 0x1000000
DAMAGED = '"Image file for updating are \\ndamaged."'
NOT_QV7300 = '"Image file for updating are \\nnot for QV-7300."'


def run(*args):
    result = subprocess.run([ROMIMAGE, *args], capture_output=True, text=True, timeout=60)
    assert result.returncode >= 0, f"romimage died of signal {-result.returncode}: {args}"
    return result


def word(data, offset):
    return data[offset] | data[offset + 1] << 8


class RomimageTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.image = os.path.join(self.dir.name, "ospack.vrom")

    def tearDown(self):
        self.dir.cleanup()

    def build(self, *args):
        result = run("build", "-o", self.image, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.image, "rb") as f:
            return bytearray(f.read())

    def rewrite(self, data):
        with open(self.image, "wb") as f:
            f.write(data)

    def test_built_image_is_accepted_and_described(self):
        payload = os.path.join(self.dir.name, "payload")
        content = random.Random(3).randbytes(0x123457)
        with open(payload, "wb") as f:
            f.write(content)
        data = self.build("--version", "1.30", "--model", "2", "--payload", payload)

        self.assertEqual(len(data), FULL)
        self.assertEqual(bytes(data[:len(content)]), content)
        self.assertEqual(bytes(data[0xFF4000:0xFF4010]), b"VELTA QV-series ")
        self.assertEqual(word(data, 0xFF4012), 0x0130)
        self.assertEqual(word(data, 0xFF4016), 2)
        self.assertEqual(word(data, 0xFF4014), sum(word(data, i) for i in range(0, 0xFE0000, 2)) & 0xFFFF)

        info = run("info", self.image)
        self.assertEqual(info.returncode, 0, info.stderr)
        lines = info.stdout.splitlines()
        self.assertIn("record: at 0xFF4000", lines)
        self.assertIn("version: 1.30 (0x0130)", lines)
        self.assertIn("model code: 2", lines)
        self.assertIn("device updater: accepted", lines)
        self.assertEqual(run("verify", self.image).returncode, 0)

    def test_record_at_older_place(self):
        data = self.build("--version", "1.5", "--record-at", "0xFA1000")
        self.assertNotEqual(bytes(data[0xFF4000:0xFF4010]), b"VELTA QV-series ")
        info = run("info", self.image).stdout.splitlines()
        self.assertIn("record: at 0xFA1000", info)
        self.assertIn("version: 1.5 (0x0105)", info)
        self.assertEqual(run("verify", self.image).returncode, 0)

    def test_device_verdicts(self):
        data = self.build("--version", "2.0")
        cases = [
            ("checksum one off", lambda d: d.__setitem__(0xFF4014, (d[0xFF4014] + 1) & 0xFF), "checksum rule", DAMAGED),
            ("region byte changed", lambda d: d.__setitem__(0x100, d[0x100] ^ 1), "checksum rule", DAMAGED),
            ("model 3", lambda d: d.__setitem__(0xFF4016, 3), "model rule", NOT_QV7300),
            ("0xF40000 bytes", lambda d: d.__delitem__(slice(0xF40000, None)), "model rule", NOT_QV7300),
            ("one byte short", lambda d: d.__delitem__(slice(FULL - 1, None)), "size rule", DAMAGED),
            ("empty", lambda d: d.clear(), "size rule", DAMAGED),
        ]
        for name, change, rule, message in cases:
            with self.subTest(name):
                changed = bytearray(data)
                change(changed)
                self.rewrite(changed)
                verify = run("verify", self.image)
                self.assertEqual(verify.returncode, 1)
                self.assertEqual(verify.stdout.strip(), f"device updater: rejected by the {rule}: {message}")
        # Bytes outside the region, the tag included, are not the device's concern.
        changed = bytearray(data)
        changed[0xFF4000] = ord("X")
        self.rewrite(changed)
        self.assertEqual(run("verify", self.image).returncode, 0)
        self.assertIn("record: not found", run("info", self.image).stdout)

    def test_bad_input_is_a_clear_error(self):
        missing = os.path.join(self.dir.name, "missing")
        cases = [
            ("build", "-o", self.image, "--version", "1.300"),
            ("build", "-o", self.image, "--version", "130"),
            ("build", "-o", self.image, "--version", "1.3g"),
            ("build", "-o", self.image),
            ("build", "--version", "1.30"),
            ("build", "-o", self.image, "--version", "1.30", "--model", "65536"),
            ("build", "-o", self.image, "--version", "1.30", "--model", "-1"),
            ("build", "-o", self.image, "--version", "1.30", "--record-at", "0x100"),
            ("build", "-o", self.image, "--version", "1.30", "--payload", missing),
            ("build", "-o", self.image, "--version", "1.30", "--payload", self.dir.name),
            ("build", "-o", self.image, "--version"),
            ("build", "-o", self.image, "--version", "1.30", "--frobnicate", "1"),
            ("build", "-o", os.path.join(missing, "x.vrom"), "--version", "1.30"),
            ("info", missing),
            ("info", self.dir.name),
            ("verify",),
            ("verify", missing, missing),
            ("explode",),
            (),
        ]
        for args in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.strip())
        self.assertFalse(os.path.exists(self.image))

        too_long = os.path.join(self.dir.name, "big")
        with open(too_long, "wb") as f:
            f.truncate(FULL + 1)
        result = run("build", "-o", self.image, "--version", "1.30", "--payload", too_long)
        self.assertEqual(result.returncode, 2)
        self.assertIn("longer than", result.stderr)

    def test_help_names_every_option(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        for word_ in ("build", "info", "verify", "-o", "--version", "--model", "--payload", "--record-at"):
            self.assertIn(word_, result.stdout)


if __name__ == "__main__":
    ROMIMAGE = sys.argv.pop(1)
    unittest.main()
