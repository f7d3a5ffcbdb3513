"""The system's facts for the Python side, from the module that configuring a
build generates from system_facts.py.in beside this file (see SystemFacts.cmake)."""

import os
import runpy
import sys

# The build tree beside the sources, where the simulator also finds the programs it runs.
BUILD = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
GENERATED = os.path.join(BUILD, "facts", "system_facts.py")

if not os.path.isfile(GENERATED):
    sys.exit(f"romwright: {GENERATED} is missing: run scripts/build first")
globals().update((name, value) for name, value in runpy.run_path(GENERATED).items() if name.isupper())
