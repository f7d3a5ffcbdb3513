"""What stops a release before it ships a Linux updater that an owner's PC
could not run, whose contents' licences it cannot name, or whose read-me
would say other than the program: the checks alone, without a release."""

import re
import shutil
import subprocess

import pytest

from tools.release import exit_statuses, licences, linux_programs, owner_readme

X86_64 = "Advanced Micro Devices X86-64"

MAP = """Archive member included to satisfy reference by file (symbol)

pc/cli/libromwright_cli.a(CommandLine.cpp.o)
                              pc/cli/CMakeFiles/romwright-pc.dir/main.cpp.o (readCommandLine)
/usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/libc.a(printf.o)
                              pc/cli/libromwright_cli.a(CommandLine.cpp.o) (printf)
/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a(ios_init.o) main.cpp.o (std::ios_base::Init)

Discarded input sections

 .text          0x0000000000000000        0x0 /usr/lib/x86_64-linux-gnu/libm-2.36.a(e_exp.o)

Memory Configuration

LOAD /usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/crt1.o
LOAD pc/cli/CMakeFiles/romwright-pc.dir/main.cpp.o
LOAD /usr/lib/x86_64-linux-gnu/libm-2.36.a
"""


@pytest.fixture(scope="module")
def static_program(tmp_path_factory):
    folder = tmp_path_factory.mktemp("program")
    (folder / "main.c").write_text("int main(void) { return 0; }\n")
    subprocess.run(["gcc", "-static", "-g", "-o", str(folder / "program"), str(folder / "main.c")], check=True)
    return folder / "program"


def test_only_a_stripped_static_program_for_its_machine_ships(static_program, tmp_path):
    program = str(static_program)
    stripped = str(tmp_path / "stripped")
    shutil.copy(program, stripped)
    subprocess.run(["strip", stripped], check=True)
    assert re.fullmatch(r"[0-9]+\.[0-9]+(\.[0-9]+)?", linux_programs.oldest_kernel(stripped, "p", X86_64))
    for path, machine, refused in [(shutil.which("true"), X86_64, "is linked dynamically (it needs libc.so.6"),
                                   (program, X86_64, "is not stripped"),
                                   (stripped, "AArch64", "is not a program for AArch64")]:
        with pytest.raises(linux_programs.NotShippable, match=re.escape(refused)):
            linux_programs.oldest_kernel(path, "p", machine)


def test_the_map_gives_the_archives_members_came_from_and_the_objects_loaded():
    # Not libm, loaded but with nothing taken; not the build's own files.
    assert linux_programs.linked_files(MAP) == ["/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a",
                                                "/usr/lib/x86_64-linux-gnu/crt1.o",
                                                "/usr/lib/x86_64-linux-gnu/libc.a"]


def test_what_no_known_package_holds_stops_the_release(tmp_path):
    stray = tmp_path / "libstray.a"
    stray.write_bytes(b"!<arch>\n")
    with pytest.raises(linux_programs.NotShippable, match="which no Debian package installed"):
        linux_programs.packages([str(stray)], "p")
    unknown = [("p", [("libfoo-dev", "1.0-1", "foo", "1.0-1", ["libfoo.a"])])]
    with pytest.raises(licences.MissingLicence, match="libfoo.a of Debian package libfoo-dev"):
        licences.licence_files(unknown)


def fake_program(tmp_path, statuses):
    program = tmp_path / "romwright-pc"
    listed = "".join(f"  {number}  status {number}\n" for number in statuses)
    program.write_text(f"#!/bin/sh\ncat <<'EOF'\nUsage: romwright-pc\n\nExit status:\n{listed}EOF\n")
    program.chmod(0o755)
    return str(program)


def test_the_exit_statuses_are_the_sources_each_with_its_help_line_and_a_next_step(tmp_path):
    with open(exit_statuses.EXIT_STATUS_HEADER) as f:
        defined = exit_statuses.source_statuses(f.read())
    numbers = [number for number, _name in defined]
    listed = exit_statuses.statuses(fake_program(tmp_path, numbers))
    assert [(number, said) for number, said, _next in listed] == [(n, f"status {n}") for n in sorted(numbers)]
    assert all(next_step for _number, _said, next_step in listed)
    for wrong in (numbers[:-1], numbers + [99]):
        with pytest.raises(exit_statuses.StatusesDisagree, match="--help lists exit statuses"):
            exit_statuses.statuses(fake_program(tmp_path, wrong))


def test_the_readme_names_no_option_the_program_lacks():
    readme = (f"Intro --zone=trusted\n\n\n{owner_readme.OPTIONS_SECTION}\n---\n\n    --yes, -y  begin\n"
              "    --frobnicate  never\n\n\nNext\n----\n\n--elsewhere\n")
    assert owner_readme.options_not_in_help(readme, "  -y, --yes  go on\n") == ["--frobnicate"]
