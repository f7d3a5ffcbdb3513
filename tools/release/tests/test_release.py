"""scripts/release from two fresh clones of the commit checked out here, in
folders of different names, with different umasks, temporary folders, time
zones and clocks: the same zip, byte for byte. Then what the release holds,
and what a refused run leaves behind.

Builds in each clone only what a release needs. Both take this tree's armel
sysroot, one as a folder of its own (hard links), the other through a link:
the compiler may name headers by either path. Uncommitted changes here are
not part of what is tested."""

import hashlib
import os
import shutil
import stat
import subprocess
import tempfile
import time
import zipfile

import pytest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

from cmake import facts  # noqa: E402
from demo.run import whole_update  # noqa: E402
from tools.release import pe_resources  # noqa: E402

ROM_VERSION = "1.30"
NAME = f"QV-7300-ROM-{ROM_VERSION}"
PAYLOAD_SIZE = 10 * 1000 * 1000
SYSROOT = os.path.join(REPO, "build", "sysroot-armel")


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


def release(tree, *args, umask=0o022, tmpdir=None, tz="UTC"):
    env = dict(os.environ, TZ=tz, TMPDIR=tmpdir or tempfile.gettempdir())
    return subprocess.run([os.path.join(tree, "scripts", "release"), *args], capture_output=True, text=True,
                          env=env, preexec_fn=lambda: os.umask(umask), timeout=1800)


def payload(path, size=PAYLOAD_SIZE):
    # Firmware-like: varied bytes, the same every run.
    block = hashlib.sha256(b"payload").digest() * 4096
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
    runs = []
    for tree, umask, tz in ((first, 0o022, "UTC"), (second, 0o077, "Asia/Tokyo")):
        scratch = os.path.join(top, f"tmp-{os.path.basename(tree)}")
        os.mkdir(scratch)
        started = time.time()
        made = release(tree, "--payload", firmware, "--rom-version", ROM_VERSION, umask=umask, tmpdir=scratch, tz=tz)
        assert made.returncode == 0, made.stderr
        runs.append((tree, made))
        # The second run starts on another second of the clock.
        time.sleep(max(0.0, 1.5 - (time.time() - started)))
    yield top, runs
    shutil.rmtree(top, ignore_errors=True)


def test_two_clones_give_the_same_zip(releases):
    _top, ((first, made_first), (second, made_second)) = releases
    zips = [made.stdout.splitlines()[-1] for made in (made_first, made_second)]
    assert zips == [os.path.join(tree, "build", "release", NAME + ".zip") for tree in (first, second)]
    assert sha256(zips[0]) == sha256(zips[1])


def test_the_folder_holds_what_owners_need_and_its_sums_check(releases):
    _top, ((tree, _made), _second) = releases
    folder = os.path.join(tree, "build", "release", NAME)
    names = sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, files in os.walk(folder) for f in files)
    assert names == sorted([
        "romwright.exe", facts.PACKAGE_FILE_NAME, facts.IMAGE_FILE_NAME, "README.txt", "LICENSE.txt", "SHA256SUMS",
        "licenses/README.txt", "licenses/mingw-w64-runtime.txt", "licenses/gcc-runtime.txt",
        "licenses/GPL-3.txt", "licenses/LGPL-3.txt"])
    subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"], cwd=folder, check=True)
    with open(os.path.join(folder, "SHA256SUMS")) as f:
        assert sorted(line.split("  ")[1].strip() for line in f) == sorted(set(names) - {"SHA256SUMS"})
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
        expected = 0o755 if member.is_dir() or member.filename.endswith(".exe") else 0o644
        assert stat.S_IMODE(mode) == expected, member.filename


def test_readme_names_the_versions_and_the_commit_for_notepad(releases):
    _top, ((tree, _made), _second) = releases
    with open(os.path.join(tree, "build", "release", NAME, "README.txt"), "rb") as f:
        readme = f.read()
    readme.decode("ascii")
    assert b"\n" not in readme.replace(b"\r\n", b"")
    text = readme.decode().replace("\r\n", "\n")
    assert f"Firmware version:   {ROM_VERSION}\n" in text
    assert f"Updater package:    {facts.PACKAGE_NAME} {facts.PACKAGE_VERSION}\n" in text
    assert f"Made from commit:   {git(tree, 'rev-parse', 'HEAD')}\n" in text
    # The PC's failure texts as its string table has them, line breaks included.
    assert "    Unable to copy files to the Tavrin.\n    Make sure you have at least 17MB" in text
    assert "    Use AC adapter, during operating\n    this application.\n" in text


def test_shipped_exe_is_stripped_and_stamped_with_the_commit_time(releases):
    _top, ((tree, _made), _second) = releases
    with open(os.path.join(tree, "build", "release", NAME, "romwright.exe"), "rb") as f:
        exe = f.read()
    assert pe_resources.time_stamp(exe) == int(git(tree, "log", "-1", "--format=%ct"))
    assert b".debug_info" not in exe


def test_package_is_the_handheld_build_and_the_image_accepted(releases):
    _top, ((tree, _made), _second) = releases
    folder = os.path.join(tree, "build", "release", NAME)
    built = os.path.join(tree, "build", "handheld", "device", "package", facts.PACKAGE_FILE_NAME)
    assert sha256(os.path.join(folder, facts.PACKAGE_FILE_NAME)) == sha256(built)
    romimage = os.path.join(tree, "build", "host", "tools", "romimage", "romimage")
    subprocess.run([romimage, "verify", os.path.join(folder, facts.IMAGE_FILE_NAME)], check=True,
                   capture_output=True)


def refusal_cases(top):
    image_of_release = os.path.join(top, "a", "build", "release", NAME, facts.IMAGE_FILE_NAME)
    short = os.path.join(top, "short.vrom")
    with open(short, "wb") as f:
        f.write(b"\0" * 1000)
    # As a shell's <(cat payload.bin) names one.
    pipe = os.path.join(top, "payload-pipe")
    if not os.path.exists(pipe):
        os.mkfifo(pipe)
    return [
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
    for args, status, says in refusal_cases(top):
        refused = release(tree, *args)
        assert refused.returncode == status, (args, refused.stderr)
        assert says in refused.stderr.splitlines()[-1], (args, refused.stderr)
        assert refused.stderr.splitlines()[-1].startswith("release: ")
        assert refused.stdout == ""
        assert sorted(os.listdir(os.path.join(tree, "build"))) == listing, args
        assert sorted(os.listdir(releases_folder)) == [NAME, NAME + ".zip"], args
        assert {name: sha256(os.path.join(releases_folder, name)) for name in before} == before


@pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")
def test_the_release_as_unpacked_updates_the_simulated_handheld(releases, tmp_path):
    # The PC updater, package and image of the zip; the driver and the
    # simulated handheld from this tree's builds (scripts/build). A link slow
    # enough that the screenshots see the bar part-way.
    _top, ((tree, made), _second) = releases
    result = whole_update(str(tmp_path), release_zip=made.stdout.splitlines()[-1], say=lambda line: None,
                          rate=4_000_000, call_delay=0.5)
    assert result["flash"] == "written"
