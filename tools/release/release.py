"""Makes the release a firmware maintainer hands to owners: a folder and a zip
under build/release/, the same bytes from the same commit and firmware.

    release.py --payload FILE --rom-version X.YY --support-url URL
    release.py --image FILE [--rom-version X.YY] --support-url URL

The options and the image are checked before the shipped programs are built;
every refusal is one line, and nothing of a failed run is left under
build/release/. A summary of what goes out is printed before the release is
written."""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

# The repository, not this folder, is where imports start.
sys.path[0] = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from tools.release import (builds, device_needs, exit_statuses, firmware_version, licences,  # noqa: E402
                           linux_programs, owner_readme, package_contents, pe_resources, release_zip,
                           support_address)

REPO = builds.REPO
RELEASES = os.path.join(REPO, "build", "release")
RELEASE_NAME = "QV-7300-ROM-{version}"
RESOURCE_HEADER = os.path.join(REPO, "pc", "res", "resource.h")
SUMS = "SHA256SUMS"


class Refused(Exception):
    pass


class OneLineParser(argparse.ArgumentParser):
    def error(self, message):
        print(f"release: {message} (see scripts/release --help)", file=sys.stderr)
        sys.exit(2)


def parse(argv):
    parser = OneLineParser(prog="scripts/release", description=__doc__.split("\n\n")[0],
                           epilog="Prints the zip's path last. Exit status: 0 released, 1 refused, 2 bad usage.")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--payload", metavar="FILE", help="firmware content, as romimage build takes it")
    source.add_argument("--image", metavar="FILE", help="a finished update image (ospack.vrom)")
    parser.add_argument("--rom-version", metavar="X.YY",
                        help="the firmware version, decimal with two digits after the point (1.40, 2.05); "
                             "needed with --payload, checked against the image with --image")
    parser.add_argument("--support-url", metavar="URL", required=True,
                        help="the maker's support site, for the welcome text and the read-me: https:// or "
                             f"http://, at most {support_address.LONGEST} characters")
    parser.add_argument("--allow-short-payload", action="store_true",
                        help="with --payload: take one under 8 MiB, half the flash, all the same")
    parser.add_argument("--replace", action="store_true",
                        help="replace an earlier release of this version whose zip holds other content")
    args = parser.parse_args(argv)
    if args.payload is not None and args.rom_version is None:
        parser.error("--payload needs --rom-version")
    if args.allow_short_payload and args.payload is None:
        parser.error("--allow-short-payload goes with --payload")
    refused_address = support_address.refusal(args.support_url)
    if refused_address:
        parser.error(refused_address)
    refused_version = args.rom_version is not None and firmware_version.refusal(args.rom_version)
    if refused_version:
        parser.error(refused_version)
    given = args.payload if args.payload is not None else args.image
    what = "payload" if args.payload is not None else "image"
    if os.path.exists(given) and not os.path.isfile(given):
        parser.error(f"the {what} {given} is not a regular file: save it to a file and name that")
    if not os.path.isfile(given):
        parser.error(f"no {what} file at {given}")
    return args


def git(*args):
    return subprocess.run(["git", "-C", REPO, *args], check=True, capture_output=True, text=True).stdout.strip()


def release_commit():
    """(commit, its time): what the read-me names and every stamp takes."""
    if git("status", "--porcelain", "--untracked-files=no"):
        raise Refused("the working tree has changes that are not committed: a release names the commit it was built from")
    return git("rev-parse", "HEAD"), int(git("log", "-1", "--format=%ct"))


def make_image(args, romimage, path):
    if args.payload is not None:
        short = ["--allow-short-payload"] if args.allow_short_payload else []
        made = subprocess.run([romimage, "build", "-o", path, "--rom-version", args.rom_version,
                               "--payload", args.payload, *short], capture_output=True, text=True)
        if made.returncode != 0:
            raise Refused(made.stderr.strip().splitlines()[-1] if made.stderr.strip() else "romimage build failed")
    else:
        shutil.copyfile(args.image, path)


def verified_version(romimage, path, shown_as, wanted):
    """The image's version, two digits after the point, once romimage verify
    accepts the image and its version is the one asked for."""
    checked = subprocess.run([romimage, "verify", "--json", path], capture_output=True, text=True)
    if checked.returncode not in (0, 1):
        raise Refused(checked.stderr.strip() or "romimage verify failed")
    report = json.loads(checked.stdout)
    if not report["accepted"]:
        refusals = [f"the {who} would show \"{' '.join(report[side]['message'].split())}\" ({report[side]['rule']})"
                    for side, who in (("pc", "PC updater"), ("device", "handheld"))
                    if report[side]["verdict"] != "accepted"]
        raise Refused(f"{shown_as} refused: {'; '.join(refusals)}")
    stored = report["version_code"]
    if wanted is not None and firmware_version.code(wanted) != stored:
        raise Refused(f"{shown_as} holds firmware version {firmware_version.read_as(stored)}, not {wanted}")
    if not firmware_version.is_decimal(stored):
        raise Refused(f"{shown_as} holds version code 0x{stored:04X}, which reads as "
                      f"{firmware_version.read_as(stored)}: {firmware_version.RULE}")
    return firmware_version.read_as(stored)


def earlier_release(name):
    """The zip of an earlier release of this name, or None."""
    path = os.path.join(RELEASES, name + ".zip")
    return path if os.path.isfile(path) else None


def check_earlier_image(args, name, image, facts):
    """Refuses, before anything is built, to replace a release of the same
    version that ships another firmware."""
    earlier = earlier_release(name)
    if earlier is None or args.replace:
        return
    with open(image, "rb") as f:
        ours = hashlib.sha256(f.read()).hexdigest()
    if release_zip.member_sha256(earlier, f"{name}/{facts.IMAGE_FILE_NAME}") != ours:
        raise Refused(f"{os.path.relpath(earlier, REPO)} holds another firmware of version {name.split('-')[-1]}: "
                      "give --replace to replace it, or release under another version")


def sha256_sums(folder, names):
    lines = []
    for name in sorted(names):
        with open(os.path.join(folder, name), "rb") as f:
            lines.append(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")
    # Bare line feeds: Perl's shasum -c (macOS, Debian) takes a carriage
    # return for part of the name. Windows owners check with the read-me's
    # commands, which read these lines as they are.
    return "".join(lines).encode("ascii")


def linux_updaters(builder):
    """[{name, path, runs_on, packages}] of the PC updater for Linux, one a
    processor, built and checked as it ships."""
    found = []
    for preset, name, machine, machine_named in linux_programs.BUILDS:
        program = builder.build(builds.LINUX_UPDATER, preset=preset)
        kernel = linux_programs.oldest_kernel(program, name, machine)
        with open(program + ".map", encoding="utf-8", errors="replace") as f:
            linked = linux_programs.linked_files(f.read())
        found.append({"name": name, "path": program, "packages": linux_programs.packages(linked, name),
                      "runs_on": f"{machine_named}, where uname -m prints {name.rsplit('-', 1)[1]}; "
                                 f"Linux {kernel} or later"})
    return found


def linux_readme_facts(linux):
    """What the read-me says of romwright-pc, from the one of them this
    machine runs (the first: x86-64)."""
    program = linux[0]["path"]
    shown = subprocess.run([program, "--version"], capture_output=True, text=True, timeout=30)
    said = shown.stdout.split()
    if shown.returncode != 0 or len(said) != 2:
        raise Refused(f"{program} --version says {shown.stdout.strip()!r}, not its name and version")
    helped = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
    return {"version": said[1], "programs": [(updater["name"], updater["runs_on"]) for updater in linux],
            "statuses": exit_statuses.statuses(program), "help": helped.stdout}


def owners_readme(exe, package, image, version, settings, facts, linux):
    with open(exe, "rb") as f:
        program = f.read()
    with open(RESOURCE_HEADER, encoding="ascii") as f:
        resource_header = f.read()
    control = package_contents.control_fields(package)
    device_program = package_contents.installed_file(package, f"{facts.PROGRAM_FOLDER}/{facts.PROGRAM_NAME}")
    versions = {"firmware": version, "package": control["Version"], "pc": pe_resources.file_version(program),
                "needs": device_needs.needs(device_program, control.get("Depends", "")), **settings}
    left_on_handheld = os.path.getsize(package) + os.path.getsize(image)
    return owner_readme.compose(versions, pe_resources.string_table(program), resource_header, device_program,
                                left_on_handheld, facts, linux_readme_facts(linux))


def summary(args, image, version, settings, facts):
    """What goes out, for the maintainer to read before it does."""
    with open(image, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    if args.payload is not None:
        size = os.path.getsize(args.payload)
        source = (f"payload {args.payload}: {size} bytes, {100 * size / facts.FULL_IMAGE_SIZE:.1f}% of the "
                  f"{facts.FULL_IMAGE_SIZE >> 20} MiB flash")
    else:
        source = f"image {args.image}"
    return [f"release: firmware version {version}, from {source}",
            f"release: {facts.IMAGE_FILE_NAME} SHA-256 {digest}",
            f"release: built with kernel release {settings['kernel']}, support address {settings['support']}, "
            f"from commit {settings['commit']}"]


def fill_folder(folder, exe, package, image, readme, facts, linux):
    """Puts every file of the release into folder; returns {path: mode}."""
    os.makedirs(os.path.join(folder, "licenses"))
    shipped = {"romwright.exe": 0o755, facts.PACKAGE_FILE_NAME: 0o644, facts.IMAGE_FILE_NAME: 0o644}
    shutil.copyfile(exe, os.path.join(folder, "romwright.exe"))
    for updater in linux:
        shutil.copyfile(updater["path"], os.path.join(folder, updater["name"]))
        shipped[updater["name"]] = 0o755
    shutil.copyfile(package, os.path.join(folder, facts.PACKAGE_FILE_NAME))
    os.rename(image, os.path.join(folder, facts.IMAGE_FILE_NAME))

    def write(relative, data):
        with open(os.path.join(folder, relative), "xb") as f:
            f.write(data)
        shipped[relative] = 0o644

    write("README.txt", readme.encode("ascii"))
    for relative, text in licences.licence_files([(u["name"], u["packages"]) for u in linux]).items():
        # Windows line breaks, as the read-me: owners open these in Notepad.
        write(relative, text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8"))
    write(SUMS, sha256_sums(folder, shipped))
    # Modes set here, whatever the umask made of them.
    for relative, mode in shipped.items():
        os.chmod(os.path.join(folder, relative), mode)
    os.chmod(folder, 0o755)
    os.chmod(os.path.join(folder, "licenses"), 0o755)
    return shipped


def assemble(args, staging):
    """Builds, checks and writes the release's folder and zip into staging;
    returns the release's name."""
    commit, epoch = release_commit()
    ignored = builds.left_out(os.environ)
    if ignored:
        print(f"release: the builds do not see {', '.join(ignored)} of the environment: a release is made from "
              "the tree and its options alone", file=sys.stderr)
    # The PC updaters name the commit in their logs' headers.
    settings = {"windows": {"ROMWRIGHT_SUPPORT_URL": args.support_url, "ROMWRIGHT_RELEASE_COMMIT": commit}}
    for preset, *_ in linux_programs.BUILDS:
        settings[preset] = {"ROMWRIGHT_RELEASE_COMMIT": commit}
    builder = builds.Builder(epoch, settings=settings)
    builder.setup()
    romimage = builder.build(builds.IMAGE_TOOL)
    # Generated by configuring the first build.
    from cmake import facts

    image = os.path.join(staging, facts.IMAGE_FILE_NAME)
    make_image(args, romimage, image)
    shown_as = args.image if args.image is not None else facts.IMAGE_FILE_NAME
    version = verified_version(romimage, image, shown_as, args.rom_version)
    name = RELEASE_NAME.format(version=version)
    check_earlier_image(args, name, image, facts)

    builder.sysroot()
    package = builder.build(builds.PACKAGE, package_file=facts.PACKAGE_FILE_NAME)
    exe = builder.build(builds.SHIPPED_EXE)
    with open(exe, "rb") as f:
        if pe_resources.time_stamp(f.read()) != epoch:
            raise Refused(f"{exe} does not carry the commit's time: remove build/windows and run again")
    linux = linux_updaters(builder)

    settings = {"commit": commit, "support": args.support_url,
                "kernel": builds.cache_value("handheld", "ROMWRIGHT_KERNEL_RELEASE")}
    if settings["kernel"] is None:
        raise Refused("build/handheld/CMakeCache.txt names no ROMWRIGHT_KERNEL_RELEASE: remove build/handheld "
                      "and run again")
    for line in summary(args, image, version, settings, facts):
        print(line, file=sys.stderr)
    readme = owners_readme(exe, package, image, version, settings, facts, linux)
    folder = os.path.join(staging, name)
    shipped = fill_folder(folder, exe, package, image, readme, facts, linux)
    zip_path = os.path.join(staging, name + ".zip")
    release_zip.write_zip(zip_path, folder, name, shipped, epoch)
    os.chmod(zip_path, 0o644)
    return name


def publish(args, staging, name):
    """Moves the finished folder and zip into build/release/, each replacing
    an earlier one of the same name in one rename; an earlier zip of other
    bytes only with --replace."""
    earlier = earlier_release(name)
    if earlier is not None and not args.replace:
        with open(earlier, "rb") as old, open(os.path.join(staging, name + ".zip"), "rb") as new:
            if old.read() != new.read():
                raise Refused(f"{os.path.relpath(earlier, REPO)} holds the same firmware but other files (another "
                              "commit or support address): give --replace to replace it")
    os.makedirs(RELEASES, exist_ok=True)
    folder = os.path.join(RELEASES, name)
    if os.path.lexists(folder):
        os.rename(folder, os.path.join(staging, "replaced"))
    os.rename(os.path.join(staging, name), folder)
    zip_path = os.path.join(RELEASES, name + ".zip")
    os.replace(os.path.join(staging, name + ".zip"), zip_path)
    return zip_path


def main(argv):
    args = parse(argv)
    os.makedirs(os.path.join(REPO, "build"), exist_ok=True)
    # Beside build/release/, on the same file system: the finished folder and
    # zip move in with a rename, and a failure leaves nothing there.
    staging = tempfile.mkdtemp(prefix="release-staging-", dir=os.path.join(REPO, "build"))
    try:
        name = assemble(args, staging)
        zip_path = publish(args, staging, name)
    except (Refused, builds.BuildFailed, owner_readme.ReadmeError, licences.MissingLicence,
            pe_resources.NotAProgram, device_needs.NeedsUnknown, linux_programs.NotShippable,
            exit_statuses.StatusesDisagree) as refusal:
        print(f"release: {refusal}; no release made", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(staging, ignore_errors=True)
    print(zip_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
