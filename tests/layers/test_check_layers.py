"""The layer check on small trees: it passes what the table allows and names
each edge it does not."""

import os
import subprocess

import pytest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers")

TABLE = """# Changing

## Layers

| folder | may use |
|---|---|
| `cmake` | |
| `image` | `cmake` |
| `pc/link` | `image` |
| `sim` | `cmake` |
| `tests/support` | `sim` |

## Style
"""

ALLOWED = {
    "image/ImageRules.h": '#include "cmake/SystemFacts.h"\n',
    "cmake/SystemFacts.h.in": "",
    "pc/link/DeviceLink.cpp": '#include "image/ImageRules.h"\n#include "pc/link/DeviceLink.h"\n#include <windows.h>\n',
    "pc/link/DeviceLink.h": "",
    "sim/bridge.py": "from cmake import facts\nimport os\n",
    "tests/support/simulator.py": "from sim.bridge import PORT\n",
    "CMakeLists.txt": "include_directories(${PROJECT_SOURCE_DIR})\n",
}


def tree(tmp_path, files):
    for path, text in files.items():
        os.makedirs(tmp_path / os.path.dirname(path), exist_ok=True)
        (tmp_path / path).write_text(text)
    subprocess.run(["git", "init", "-q", str(tmp_path)], check=True)
    return subprocess.run([CHECK, str(tmp_path)], capture_output=True, text=True)


def test_a_tree_that_keeps_to_the_table_passes(tmp_path):
    result = tree(tmp_path, {"HACKING.md": TABLE, **ALLOWED})
    assert result.returncode == 0, result.stdout


@pytest.mark.parametrize("path, text, fault", [
    ("image/ImageWriter.cpp", '#include "pc/link/DeviceLink.h"\n', 'image may not use pc/link ("pc/link/DeviceLink.h")'),
    ("sim/ftp_server.py", "from tests.support.simulator import X\n", "sim may not use tests/support (tests.support.simulator)"),
    ("sim/handheld.py", "import tests.support.simulator\n", "sim may not use tests/support"),
    ("image/ImageRules.cpp", '#include "ImageRules.h"\n', '"ImageRules.h" names no file from the source root'),
    ("demo/run.py", "", "demo/run.py: its folder is in no row of the layer table"),
    ("image/CMakeLists.txt", "target_include_directories(x PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n",
     "include directory ${CMAKE_CURRENT_SOURCE_DIR}"),
])
def test_an_edge_the_table_does_not_allow_fails_and_is_named(tmp_path, path, text, fault):
    result = tree(tmp_path, {"HACKING.md": TABLE, **ALLOWED, path: text})
    assert result.returncode == 1
    assert fault in result.stdout
