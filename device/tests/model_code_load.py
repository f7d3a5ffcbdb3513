"""The handheld build reads the installed firmware's model code with one
16-bit load: the record lies in a firmware window, where the width of an
access can matter.

    model_code_load.py OBJDUMP PROGRAM
"""

import re
import subprocess
import sys

FUNCTION = "_Z15deviceModelCodev"  # deviceModelCode()


def instructions(objdump, program):
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", f"--disassemble={FUNCTION}", program],
                             check=True, capture_output=True, text=True).stdout
    body = listing.split(f"<{FUNCTION}>:", 1)[1].split("\n\n", 1)[0]
    return [line.split("\t", 1)[1].strip() for line in body.splitlines() if "\t" in line]


def main():
    objdump, program = sys.argv[1:3]
    code = instructions(objdump, program)
    print("\n".join(code))
    loads = [i for i in code if re.match(r"ldr", i)]
    if len(loads) != 1 or not re.match(r"ldrh(eq|ne|cs|cc|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?\s", loads[0]):
        sys.exit(f"deviceModelCode() must read the field with one ldrh, not: {loads}")


if __name__ == "__main__":
    main()
