"""scripts/release from two fresh clones of the commit checked out here, in
folders of different names, with different umasks, temporary folders, time
zones and clocks, the second with a build folder configured by hand with
another kernel release and with compiler and linker flags in its
environment: the same zip, byte for byte. Then what the release
holds, and what a refused run leaves behind.

Builds in each clone only what a release needs. Both take this tree's armel
sysroot, one as a folder of its own (hard links), the other through a link:
the compiler may name headers by either path. Uncommitted changes here are
not part of what is tested."""

import gzip
import hashlib
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time
import zipfile

import pytest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

from cmake import facts  # noqa: E402
from tests.support.update_run import whole_update  # noqa: E402
from sim import launcher  # noqa: E402
from tests.support.simulator import SimulatedHandheld  # noqa: E402
from tools.release import licences, linux_programs, package_contents, pe_resources, support_address  # noqa: E402

ROM_VERSION = "1.30"
# (name in the release, what file says of it, the build it is, how it runs here)
LINUX_UPDATERS = [
    ("romwright-pc-linux-x86_64", "ELF 64-bit LSB executable, x86-64", "linux", []),
    ("romwright-pc-linux-aarch64", "ELF 64-bit LSB executable, ARM aarch64", "linux-arm64", ["qemu-aarch64"]),
]
NAME = f"QV-7300-ROM-{ROM_VERSION}"
PAYLOAD_SIZE = 10 * 1000 * 1000
SYSROOT = os.path.join(REPO, "build", "sysroot-armel")
SUPPORT_URL = "https://help.example.org/qv7300-flash"
SHIPPED_KERNEL_RELEASE = "2.4.18-rmk3"
LEFTOVER_KERNEL_RELEASE = "9.9.9-test"
# A maintainer's shell, which must not reach what ships.
MAINTAINERS_FLAGS = {"CFLAGS": "-O0", "CXXFLAGS": "-O0 -fno-inline", "LDFLAGS": "-Wl,--build-id=none",
                     "CPPFLAGS": "-DROMWRIGHT_FROM_THE_SHELL=1"}


def git(folder, *args):
    return subprocess.run(["git", "-C", folder, *args], check=True, capture_output=True, text=True).stdout.strip()


def clone(into, sysroot_linked):
    git(REPO, "clone", "-q", "--no-hardlinks", REPO, into)
    git(into, "checkout", "-q", "--detach", git(REPO, "rev-parse", "HEAD"))
    os.makedirs(os.path.join(into, "build"))
    sysroot = os.path.join(into, "build", "sysroot-armel")
    if sysroot_linked:
        os.symlink(SYSROOT, sysroot)
    else:
        subprocess.run(["cp", "-al", SYSROOT, sysroot], check=True)


def release(tree, *args, umask=0o022, tmpdir=None, tz="UTC", flags=None):
    env = dict(os.environ, TZ=tz, TMPDIR=tmpdir or tempfile.gettempdir(), **(flags or {}))
    return subprocess.run([os.path.join(tree, "scripts", "release"), *args], capture_output=True, text=True,
                          env=env, preexec_fn=lambda: os.umask(umask), timeout=1800)


def payload(path, size=PAYLOAD_SIZE, seed=b"payload"):
    # Firmware-like: varied bytes, the same every run.
    block = hashlib.sha256(seed).digest() * 4096
    with open(path, "wb") as f:
        while size > 0:
            f.write(block[:size])
            size -= len(block)
    return path


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


@pytest.fixture(scope="module")
def releases():
    # Beside the sysroot, on its file system, for the hard links.
    top = tempfile.mkdtemp(prefix="release-test-", dir=os.path.join(REPO, "build"))
    first, second = os.path.join(top, "a"), os.path.join(top, "clone-with-a-longer-name")
    clone(first, sysroot_linked=False)
    clone(second, sysroot_linked=True)
    firmware = payload(os.path.join(top, "firmware.bin"))
    # A setting a developer gave by hand, left in the build folder.
    subprocess.run(["cmake", "--preset", "handheld", f"-DROMWRIGHT_KERNEL_RELEASE={LEFTOVER_KERNEL_RELEASE}"],
                   cwd=second, check=True, capture_output=True, env=dict(os.environ, **MAINTAINERS_FLAGS))
    runs = []
    for tree, umask, tz, flags in ((first, 0o022, "UTC", None), (second, 0o077, "Asia/Tokyo", MAINTAINERS_FLAGS)):
        scratch = os.path.join(top, f"tmp-{os.path.basename(tree)}")
        os.mkdir(scratch)
        started = time.time()
        made = release(tree, "--payload", firmware, "--rom-version", ROM_VERSION, "--support-url", SUPPORT_URL,
                       umask=umask, tmpdir=scratch, tz=tz, flags=flags)
        assert made.returncode == 0, made.stderr
        runs.append((tree, made))
        # The second run starts on another second of the clock.
        time.sleep(max(0.0, 1.5 - (time.time() - started)))
    yield top, runs
    shutil.rmtree(top, ignore_errors=True)


def test_two_clones_give_the_same_zip_whatever_a_build_folder_or_the_environment_held(releases):
    _top, ((first, made_first), (second, made_second)) = releases
    zips = [made.stdout.splitlines()[-1] for made in (made_first, made_second)]
    assert zips == [os.path.join(tree, "build", "release", NAME + ".zip") for tree in (first, second)]
    assert sha256(zips[0]) == sha256(zips[1])
    (told,) = [line for line in made_second.stderr.splitlines() if line.startswith("release: the builds do not see ")]
    assert set(MAINTAINERS_FLAGS) <= set(told.split(" of the environment")[0].split(" see ")[1].split(", "))
    program = package_contents.installed_file(os.path.join(second, "build", "release", NAME, facts.PACKAGE_FILE_NAME),
                                              f"{facts.PROGRAM_FOLDER}/{facts.PROGRAM_NAME}")
    # The module's path is joined at run time from the release name's own string.
    assert b"\0" + SHIPPED_KERNEL_RELEASE.encode() + b"\0" in program
    assert LEFTOVER_KERNEL_RELEASE.encode() not in program


def test_the_summary_comes_before_the_release_is_written(releases):
    _top, ((_tree, made), _second) = releases
    said = made.stderr.splitlines()
    summary = [line for line in said
               if line.startswith("release: ") and "building" not in line and "do not see" not in line]
    image_sha = sha256(os.path.join(_tree, "build", "release", NAME, facts.IMAGE_FILE_NAME))
    assert summary == [
        f"release: firmware version {ROM_VERSION}, from payload {made.args[2]}: {PAYLOAD_SIZE} bytes, "
        f"59.6% of the 16 MiB flash",
        f"release: {facts.IMAGE_FILE_NAME} SHA-256 {image_sha}",
        f"release: built with kernel release {SHIPPED_KERNEL_RELEASE}, support address {SUPPORT_URL}, "
        f"from commit {git(_tree, 'rev-parse', 'HEAD')}"]


def test_the_folder_holds_what_owners_need_and_its_sums_check(releases):
    _top, ((tree, _made), _second) = releases
    folder = os.path.join(tree, "build", "release", NAME)
    names = sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, files in os.walk(folder) for f in files)
    assert names == sorted([
        "romwright.exe", *(updater[0] for updater in LINUX_UPDATERS), facts.PACKAGE_FILE_NAME,
        facts.IMAGE_FILE_NAME, "README.txt", "LICENSE.txt", "SHA256SUMS", "licenses/README.txt",
        *(f"licenses/{entry[0]}" for entry in licences.THIRD_PARTY)])
    # As owners check them: GNU's sha256sum, and Perl's shasum of macOS and Debian.
    for checker in (["sha256sum", "-c"], ["shasum", "-a", "256", "-c"]):
        checked = subprocess.run([*checker, "SHA256SUMS"], cwd=folder, capture_output=True, text=True)
        assert checked.returncode == 0, (checker, checked.stdout, checked.stderr)
        assert sorted(checked.stdout.splitlines()) == sorted(f"{n}: OK" for n in set(names) - {"SHA256SUMS"})
    with open(os.path.join(folder, "README.txt")) as f:
        readme = f.read()
    for windows_check in ("certutil -hashfile ospack.vrom SHA256", "findstr /L ospack.vrom SHA256SUMS",
                          "(Get-FileHash $name -Algorithm SHA256).Hash -eq $sum"):
        assert windows_check in readme
    with zipfile.ZipFile(folder + ".zip") as archive:
        members = archive.infolist()
        for member in members:
            if not member.is_dir():
                with open(os.path.join(folder, member.filename[len(NAME) + 1:]), "rb") as f:
                    assert archive.read(member) == f.read(), member.filename
    assert [m.filename for m in members if not m.is_dir()] == [f"{NAME}/{n}" for n in sorted(names)]
    # A zip keeps time to two seconds.
    commit_time = time.gmtime(int(git(tree, "log", "-1", "--format=%ct")))
    assert {m.date_time for m in members} == {commit_time[:5] + (commit_time[5] // 2 * 2,)}
    for member in members:
        mode = member.external_attr >> 16
        runs = member.filename.endswith(".exe") or "/romwright-pc-linux-" in member.filename
        expected = 0o755 if member.is_dir() or runs else 0o644
        assert stat.S_IMODE(mode) == expected, member.filename


def test_readme_names_the_versions_and_settings_and_fits_notepad(releases):
    _top, ((tree, _made), _second) = releases
    folder = os.path.join(tree, "build", "release", NAME)
    for name in ("README.txt", "licenses/README.txt"):
        with open(os.path.join(folder, name), "rb") as f:
            readme = f.read()
        readme.decode("ascii")
        assert b"\n" not in readme.replace(b"\r\n", b""), name
        # Notepad before Windows 10 does not wrap lines unless told to.
        assert max(len(line) for line in readme.decode().split("\r\n")) <= 78, name
    with open(os.path.join(folder, "licenses", "README.txt")) as f:
        licence_notes = f.read()
    for _name, _source, named_as, _covers in licences.THIRD_PARTY:
        assert named_as.split(" of ")[0] in licence_notes
    # What each Linux updater contains, as its linker map showed it.
    notes = " ".join(licence_notes.split())
    for name, _kind, _preset, _emulator in LINUX_UPDATERS:
        for package in (r"libc6-dev", r"libstdc\+\+-[0-9]+-dev", r"libgcc-[0-9]+-dev"):
            assert re.search(rf"linked into {name}, from Debian package {package}(-arm64-cross)? \S+, built from the "
                             r"source package \S+ \S+\.", notes), (name, package)
    assert "Changing the GNU C Library in romwright-pc\n" in licence_notes
    with open(os.path.join(folder, "README.txt")) as f:
        text = f.read()
    assert f"Firmware version:   {ROM_VERSION}\n" in text
    assert f"Updater package:    {facts.PACKAGE_NAME} {facts.PACKAGE_VERSION}\n" in text
    assert f"Made from commit:   {git(tree, 'rev-parse', 'HEAD')}\n" in text
    assert f"Kernel release:     {SHIPPED_KERNEL_RELEASE} " in text
    assert f"Support address:    {SUPPORT_URL}\n" in text
    assert f"\n    {SUPPORT_URL}\n" in text
    # What the handheld's program needs, as readelf and the package's Depends show it.
    assert "    Processor:  ARMv5TE or later (ARM EABI version 5, soft-float ABI)\n" in text
    assert "    Kernel:     Linux 3.2.0 or later\n" in text
    depends = package_contents.control_fields(os.path.join(folder, facts.PACKAGE_FILE_NAME))["Depends"]
    assert f"the package depends on {depends}" in " ".join(text.split())
    assert "\n    Linux updater:      romwright-pc 1." in text
    assert "\n    sudo ip addr add 192.168.129.1/24 dev usb0\n" in text
    # Each exit status as the shipped program's --help says it, and no other.
    helped = subprocess.run([os.path.join(folder, LINUX_UPDATERS[0][0]), "--help"], capture_output=True,
                            text=True, check=True).stdout
    listed = [line.strip() for line in helped.split("\nExit status:\n")[1].strip().splitlines()]
    assert len(listed) >= 8
    assert re.findall(r"^    ([0-9]+  .*)$", text.split("\nRunning romwright-pc\n")[1], re.M) == listed
    # The PC's failure texts as its string table has them, line breaks included.
    assert "    Unable to copy files to the Tavrin.\n    Make sure you have at least 17MB" in text
    assert "    Use AC adapter, during operating\n    this application.\n" in text


def test_shipped_exe_is_stripped_and_stamped_with_the_commit_and_its_time(releases):
    _top, ((tree, _made), _second) = releases
    with open(os.path.join(tree, "build", "release", NAME, "romwright.exe"), "rb") as f:
        exe = f.read()
    assert pe_resources.time_stamp(exe) == int(git(tree, "log", "-1", "--format=%ct"))
    assert b".debug_info" not in exe
    # Its log's header names the release's commit.
    assert git(tree, "rev-parse", "HEAD").encode() in exe
    welcome = pe_resources.string_table(exe)[105]
    assert welcome.endswith(f"Please refer to\n{SUPPORT_URL} for back-up / restore instructions.")


def test_the_linux_updaters_need_no_library_and_run_from_the_unpacked_zip(releases, tmp_path):
    _top, ((tree, made), _second) = releases
    # As owners unpack it: unzip keeps the programs' permission to run.
    subprocess.run(["unzip", "-q", made.stdout.splitlines()[-1], "-d", str(tmp_path)], check=True)
    folder = tmp_path / NAME
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    for name, kind, preset, emulator in LINUX_UPDATERS:
        program = str(folder / name)
        assert sha256(program) == sha256(os.path.join(tree, "build", preset, "pc", "cli", "romwright-pc"))
        said = subprocess.run(["file", "-b", program], capture_output=True, text=True, check=True).stdout
        assert said.startswith(kind + ",") and ", statically linked," in said, said
        assert said.rstrip().endswith(", stripped"), said
        loader = subprocess.run(["ldd", program], capture_output=True, text=True)
        assert "not a dynamic executable" in loader.stdout + loader.stderr
        assert "There is no dynamic section" in subprocess.run(["readelf", "-d", program], capture_output=True,
                                                                text=True, check=True).stdout
        # The release's image found beside the program, whatever folder it is
        # run from; nothing listens at the address.
        log = tmp_path / f"{name}.log"
        shown = subprocess.run([*emulator, program, "--yes", "--address", "127.1.1.99", "--log", str(log)],
                               cwd=elsewhere, capture_output=True, text=True, timeout=120)
        assert shown.returncode == 4, shown.stdout + shown.stderr
        assert "Unable to connect to the Tavrin." in shown.stdout
        assert f"firmware version {ROM_VERSION} (0x0130)" in log.read_text()
        # Its log's header names the release's commit, as romwright.exe's does.
        assert f"release commit {git(tree, 'rev-parse', 'HEAD')};" in log.read_text().splitlines()[0]


def test_package_is_the_handheld_build_and_the_image_accepted(releases):
    _top, ((tree, _made), _second) = releases
    folder = os.path.join(tree, "build", "release", NAME)
    built = os.path.join(tree, "build", "handheld", "device", "package", facts.PACKAGE_FILE_NAME)
    assert sha256(os.path.join(folder, facts.PACKAGE_FILE_NAME)) == sha256(built)
    romimage = os.path.join(tree, "build", "host", "tools", "romimage", "romimage")
    subprocess.run([romimage, "verify", os.path.join(folder, facts.IMAGE_FILE_NAME)], check=True,
                   capture_output=True)


def test_the_shipped_package_in_the_eras_form_installs_through_the_bridge(releases, tmp_path):
    _top, ((tree, _made), _second) = releases
    package = os.path.join(tree, "build", "release", NAME, facts.PACKAGE_FILE_NAME)
    listing = subprocess.run(["tar", "tzf", package], check=True, capture_output=True, text=True).stdout
    assert listing.split() == ["./debian-binary", "./control.tar.gz", "./data.tar.gz"]
    root = str(tmp_path / "root")
    with SimulatedHandheld(None, root, arm_package=package) as handheld, open(package, "rb") as f:
        with handheld.ftp() as ftp:
            ftp.storbinary(f"STOR {facts.REMOTE_PACKAGE_PATH}", f)
        assert handheld.bridge(f"CALL QPE/Package installPackage(QString) {facts.REMOTE_PACKAGE_PATH} ") == \
            ["200 Command okay"]
        assert handheld.get("installer.installed") == f"{facts.PACKAGE_NAME}\t{facts.PACKAGE_VERSION}\n".encode()
    entry = os.path.join(root, f"{facts.LAUNCHER_ENTRIES}/{facts.LAUNCHER_CATEGORY}/{facts.PROGRAM_NAME}.desktop"[1:])
    assert launcher.entry_exec(entry) == facts.PROGRAM_NAME
    # The picture where the launcher looks for the one the entry names.
    with open(os.path.join(root, launcher.entry_icon(entry)[1:]), "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n"
    fields = package_contents.control_fields(package)
    installed = sum(os.path.getsize(os.path.join(folder, name))
                    for folder, _, names in os.walk(os.path.join(root, facts.PROGRAM_FOLDER.split("/")[1]))
                    for name in names)
    assert fields["Installed-Size"] == str(installed)


def refusal_cases(top):
    image_of_release = os.path.join(top, "a", "build", "release", NAME, facts.IMAGE_FILE_NAME)
    short = os.path.join(top, "short.vrom")
    with open(short, "wb") as f:
        f.write(b"\0" * 1000)
    # As a shell's <(cat payload.bin) names one.
    pipe = os.path.join(top, "payload-pipe")
    if not os.path.exists(pipe):
        os.mkfifo(pipe)
    def made(name, data):
        path = os.path.join(top, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    firmware = payload(os.path.join(top, "firmware.bin"))
    with open(firmware, "rb") as f:
        at_the_record = bytearray(f.read()) + bytes(facts.FULL_IMAGE_SIZE - PAYLOAD_SIZE)
    at_the_record[facts.RECORD_OFFSET + 2] = 0x7F
    previous_zip = os.path.join(top, "a", "build", "release", NAME + ".zip")
    with open(firmware, "rb") as f:
        gzipped = made("firmware.bin.gz", gzip.compress(f.read(), mtime=0))
    other_firmware = payload(os.path.join(top, "other-firmware.bin"), seed=b"other")
    one_too_long = "https://help.example.org/".ljust(support_address.LONGEST + 1, "a")
    # (arguments, exit status, the last line says); every run names a support address
    return [
        # What a tired maintainer gives instead of the firmware.
        (["--payload", previous_zip, "--rom-version", "1.33"], 1, "it begins as a zip archive, not as raw firmware"),
        (["--payload", gzipped, "--rom-version", "1.33"], 1, "it begins as a gzip file, not as raw firmware"),
        (["--payload", made("erased.bin", b"\xff" * PAYLOAD_SIZE), "--rom-version", "1.33"], 1,
         f"erased.bin refused: its {PAYLOAD_SIZE} bytes are all 0xFF"),
        (["--payload", image_of_release, "--rom-version", "1.33"], 1,
         "it already holds a version record at 0xFF4000 (version 1.30): it is an update image, which is released "
         "as it is (--image)"),
        (["--payload", other_firmware, "--rom-version", ROM_VERSION], 1,
         f"build/release/{NAME}.zip holds another firmware of version {ROM_VERSION}: give --replace"),
        # Versions that do not say what was meant.
        (["--payload", firmware, "--rom-version", "1.4"], 2,
         "bad version '1.4': it would be stored as 0x0104, which reads as 1.04; write 1.40 or 1.04"),
        (["--payload", firmware, "--rom-version", "FF.FF"], 2, "bad version 'FF.FF': it would be stored as 0xFFFF"),
        (["--payload", firmware, "--rom-version", "1.4A"], 2, "bad version '1.4A': it would be stored as 0x014A, "
                                                              "which reads as 1.4a"),
        (["--payload", firmware, "--rom-version", "1.300"], 2, "a firmware version is decimal, with two digits"),
        (["--payload", firmware, "--rom-version", "1.30", "--support-url", one_too_long], 2,
         f"it is {support_address.LONGEST + 1} characters, longer than the {support_address.LONGEST} that fit"),
        (["--payload", made("empty.bin", b""), "--rom-version", "1.33"], 1,
         "empty.bin refused: it is empty; an image of it would hold no firmware"),
        (["--payload", made("zeros.bin", bytes(PAYLOAD_SIZE)), "--rom-version", "1.33"], 1,
         f"zeros.bin refused: its {PAYLOAD_SIZE} bytes are all zero"),
        (["--payload", made("record-place.bin", at_the_record), "--rom-version", "1.33"], 1,
         "record-place.bin refused: it holds data at 0xFF4002, where the version record goes"),
        (["--payload", made("short.bin", b"\x55" * 1000), "--rom-version", "1.33"], 1,
         "short.bin refused: it is 1000 bytes (0x3E8), less than half the flash (0x800000) and short for a "
         "firmware; give --allow-short-payload if it is one"),
        (["--payload", firmware, "--rom-version", "1.30", "--support-url", "ftp://help.example.org/"], 2,
         "bad support address 'ftp://help.example.org/': it must begin with https:// or http://"),
        (["--payload", firmware, "--rom-version", "1.30", "--support-url", "https://help.example.org/100%"], 2,
         "'%' cannot stand in the welcome text"),
        (["--payload", firmware, "--rom-version", "1.30", "--support-url", "https://help example.org/"], 2,
         "holds a space or a control character"),
        (["--payload", os.path.join(top, "missing.bin"), "--rom-version", "1.30"], 2, "no payload file at"),
        (["--payload", pipe, "--rom-version", "1.30"], 2, f"the payload {pipe} is not a regular file"),
        (["--payload", payload(os.path.join(top, "firmware.bin"))], 2, "--payload needs --rom-version"),
        (["--payload", payload(os.path.join(top, "too-big.bin"), facts.FULL_IMAGE_SIZE + 1),
          "--rom-version", "1.30"], 1, "too-big.bin"),
        (["--image", short], 1, "the handheld would show \"Image file for updating are damaged.\" (size)"),
        (["--image", image_of_release, "--rom-version", "1.31"], 1, "holds firmware version 1.30, not 1.31"),
    ]


def test_a_refused_run_is_one_line_and_leaves_the_last_release_as_it_was(releases):
    top, ((tree, _made), _second) = releases
    releases_folder = os.path.join(tree, "build", "release")
    before = {name: sha256(os.path.join(releases_folder, name)) for name in [NAME + ".zip"]}
    listing = sorted(os.listdir(os.path.join(tree, "build")))
    # A refusal comes before the shipped programs are built.
    shipped = [os.path.join(tree, "build", "handheld", "device", "package", facts.PACKAGE_FILE_NAME),
               os.path.join(tree, "build", "windows", "pc", "app", "romwright.exe")]
    built = [os.stat(path).st_mtime_ns for path in shipped]
    no_address = release(tree, "--payload", os.path.join(top, "firmware.bin"), "--rom-version", "1.30")
    assert no_address.returncode == 2
    assert "the following arguments are required: --support-url" in no_address.stderr
    for args, status, says in refusal_cases(top):
        if "--support-url" not in args:
            args = [*args, "--support-url", SUPPORT_URL]
        refused = release(tree, *args)
        assert refused.returncode == status, (args, refused.stderr)
        assert says in refused.stderr.splitlines()[-1], (args, refused.stderr)
        assert refused.stderr.splitlines()[-1].startswith("release: ")
        assert refused.stdout == ""
        assert sorted(os.listdir(os.path.join(tree, "build"))) == listing, args
        assert sorted(os.listdir(releases_folder)) == [NAME, NAME + ".zip"], args
        assert {name: sha256(os.path.join(releases_folder, name)) for name in before} == before
        assert [os.stat(path).st_mtime_ns for path in shipped] == built, args


@pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")
def test_the_release_as_unpacked_updates_the_simulated_handheld(releases, tmp_path):
    # The PC updater, package and image of the zip; the driver and the
    # simulated handheld from this tree's builds (scripts/build). A link slow
    # enough that the screenshots see the bar part-way.
    _top, ((tree, made), _second) = releases
    result = whole_update(str(tmp_path), release_zip=made.stdout.splitlines()[-1], say=lambda line: None,
                          rate=4_000_000, call_delay=0.5)
    assert result["flash"] == "written"


def test_a_payload_padded_with_erased_flash_is_released(releases):
    # As flash images usually are: the firmware, then 0xFF to the flash's end.
    top, (_first, (tree, _made)) = releases
    firmware = payload(os.path.join(top, "firmware-1.40.bin"), seed=b"1.40")
    with open(firmware, "ab") as f:
        f.write(b"\xff" * (facts.FULL_IMAGE_SIZE - PAYLOAD_SIZE))
    made = release(tree, "--payload", firmware, "--rom-version", "1.40", "--support-url", SUPPORT_URL)
    assert made.returncode == 0, made.stderr
    image = os.path.join(tree, "build", "release", "QV-7300-ROM-1.40", facts.IMAGE_FILE_NAME)
    romimage = os.path.join(tree, "build", "host", "tools", "romimage", "romimage")
    subprocess.run([romimage, "verify", image], check=True, capture_output=True)
    with open(image, "rb") as shipped, open(firmware, "rb") as given:
        assert shipped.read(facts.RECORD_OFFSET) == given.read(facts.RECORD_OFFSET)
