"""The owner's README.txt: the template beside this file, filled with the
release's versions and with the texts the two shipped programs show."""

import os
import re
import string
import textwrap

from tools.release import failure_messages

TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "README.txt.in")
INDENT = "    "
# Notepad before Windows 10 does not wrap lines unless told to.
WIDTH = 78


class ReadmeError(Exception):
    pass


def resource_ids(resource_header):
    """{name: number} of the IDS_ strings #defined in resource.h."""
    return {name: int(number) for name, number in re.findall(r"^#define\s+(IDS_\w+)\s+(\d+)", resource_header, re.M)}


def quoted(text):
    """A program's text as the owner sees it: its own line breaks, indented;
    a line too long for the read-me goes on, further indented, on the next,
    as a Windows message box wraps it too."""
    lines = []
    for line in text.split("\n"):
        lines.append(textwrap.fill(line, width=WIDTH, initial_indent=INDENT, subsequent_indent=INDENT + "  ",
                                   break_on_hyphens=False, break_long_words=False).rstrip() if line else "")
    return "\n".join(lines)


def message_list(messages):
    parts = []
    for text, meaning, next_step in messages:
        parts.append(f"{quoted(text)}\n\n{wrapped(meaning)}\n{wrapped('What to do: ' + next_step)}\n")
    return "\n".join(parts)


def wrapped(prose):
    return textwrap.fill(prose, width=WIDTH, initial_indent=INDENT, subsequent_indent=INDENT,
                         break_on_hyphens=False, break_long_words=False)


def _template_text():
    with open(TEMPLATE, encoding="ascii") as f:
        return f.read()


def room_for(name):
    """The most characters the setting $name can have with every line of the
    read-me that holds it within WIDTH."""
    lines = [line for line in _template_text().split("\n") if f"${name}" in line]
    if any("$" in line.replace(f"${name}", "") for line in lines):
        raise ReadmeError(f"a line of {TEMPLATE} holds ${name} beside another setting")
    return WIDTH - max(len(line) - len(name) - 1 for line in lines)


def needs_table(needs):
    """[(what, needed)] as indented lines, each need wrapped under its column."""
    column = INDENT + " " * (max(len(what) for what, _ in needs) + 3)
    return "\n".join(textwrap.fill(needed, width=WIDTH, initial_indent=(INDENT + what + ":").ljust(len(column)),
                                    subsequent_indent=column, break_on_hyphens=False, break_long_words=False)
                      for what, needed in needs)


def exit_status_list(statuses):
    """[(number, what --help says, what to do)] as the read-me lists them."""
    parts = []
    for number, said, next_step in statuses:
        parts.append(textwrap.fill(f"{number}  {said}", width=WIDTH, initial_indent=INDENT,
                                   subsequent_indent=INDENT + "   ", break_on_hyphens=False, break_long_words=False))
        parts.append(textwrap.fill(next_step, width=WIDTH, initial_indent=INDENT + "   ",
                                   subsequent_indent=INDENT + "   ", break_on_hyphens=False, break_long_words=False)
                     + "\n")
    return "\n".join(parts).rstrip("\n")


def link_address(device_address):
    """An address for the PC beside the handheld's, on its /24 network."""
    numbers = device_address.split(".")
    return ".".join(numbers[:3] + ["2" if numbers[3] == "1" else "1"])


# The section whose every --option must be one the program's --help names.
OPTIONS_SECTION = "Running romwright-pc"


def options_not_in_help(readme, help_text):
    """The options the read-me's section on running romwright-pc names that
    its --help does not."""
    section = readme.split(f"\n{OPTIONS_SECTION}\n", 1)[1].split("\n\n\n", 1)[0]
    named = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", section))
    return sorted(option for option in named if not re.search(rf"(?<![\w-]){option}(?![\w-])", help_text))


def compose(versions, strings, resource_header, device_program, left_on_handheld, facts, linux):
    """versions: firmware, package, pc, commit, kernel (release), support
    (address), needs (what the handheld's program needs, [(what, needed)]).
    strings: the exe's string table by number. left_on_handheld: the bytes
    both files take in Documents. linux: version, programs ([(name in the
    release, what it runs on)]), statuses (exit_statuses.statuses) and help
    (the text of romwright-pc --help). Returns the read-me with Windows line
    breaks, ASCII only, no line wider than WIDTH."""
    ids = resource_ids(resource_header)

    def text(name):
        value = strings.get(ids.get(name))
        if value is None:
            raise ReadmeError(f"romwright.exe has no string {name}")
        return value

    template = string.Template(_template_text())
    try:
        readme = template.substitute(
            firmware_version=versions["firmware"],
            package_name=facts.PACKAGE_NAME,
            package_version=versions["package"],
            package_file=facts.PACKAGE_FILE_NAME,
            image_file=facts.IMAGE_FILE_NAME,
            pc_version=versions["pc"],
            commit=versions["commit"],
            kernel_release=versions["kernel"],
            support_url=versions["support"],
            device_needs=needs_table(versions["needs"]),
            left_size=f"{left_on_handheld / 1e6:.1f}",
            remote_folder=facts.REMOTE_FOLDER,
            launcher_category=facts.LAUNCHER_CATEGORY,
            device_address=facts.DEFAULT_DEVICE_ADDRESS,
            pc_link_address=link_address(facts.DEFAULT_DEVICE_ADDRESS),
            linux_version=linux["version"],
            linux_programs=needs_table(linux["programs"]),
            exit_statuses=exit_status_list(linux["statuses"]),
            instructions=quoted(text("IDS_INSTRUCTIONS")),
            setup_done=text("IDS_SETUP_DONE"),
            finish_page_1=quoted(text("IDS_FINISH_INTRO") + text("IDS_LED_WARNING")),
            hard_reset=quoted(text("IDS_HARD_RESET")),
            install_failed=text("IDS_INSTALL_FAILED"),
            pc_messages=message_list(failure_messages.pc_messages(strings, ids)),
            device_messages=message_list(failure_messages.device_messages(device_program)),
        )
    except failure_messages.MissingMessage as missing:
        raise ReadmeError(str(missing)) from None
    try:
        readme.encode("ascii")
    except UnicodeEncodeError as bad:
        raise ReadmeError(f"the read-me would hold a character Notepad may not show: {bad}") from None
    unknown = options_not_in_help(readme, linux["help"])
    if unknown:
        raise ReadmeError(f"the read-me names {', '.join(unknown)}, which romwright-pc --help does not")
    wide = [line for line in readme.split("\n") if len(line) > WIDTH]
    if wide:
        raise ReadmeError(f"the read-me would hold a line of {len(wide[0])} columns: {wide[0]!r}")
    # Notepad before Windows 10 shows a file of bare line feeds as one line.
    return readme.replace("\n", "\r\n")
