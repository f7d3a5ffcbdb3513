"""The system's facts for the Python side, from the module that configuring a
build generates beside the source tree (see cmake/SystemFacts.cmake)."""

import os
import sys

# The build tree beside the sources, where the simulator also finds the programs it runs.
BUILD = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
GENERATED = os.path.join(BUILD, "facts")

if not os.path.isfile(os.path.join(GENERATED, "system_facts.py")):
    sys.exit(f"romwright: {GENERATED}/system_facts.py is missing: run scripts/build first")
sys.path.insert(0, GENERATED)

from system_facts import *  # noqa: E402,F401,F403
