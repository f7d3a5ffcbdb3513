"""An owner's handheld in use for a while: thousands of files already in
Documents, which Wine's FTP client lists a byte at a time. The attempt through
romwright.exe's screens still ends with "Setup completed."."""

import os

import pytest

from cmake import facts
from tests.support.build import PACKAGE, Build
from tests.support.pc_side import IMAGE, prepare_pc_folder, run_pc_side
from tests.support.simulator import SimulatedHandheld

pytestmark = pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")

OWNER_FILES = 3000


def test_an_attempt_with_thousands_of_files_in_documents_completes(tmp_path):
    built = Build()
    built.check()
    folder = str(tmp_path / "PC Updater")
    prepare_pc_folder(built, folder, "1.30")
    root = str(tmp_path / "handheld")
    with SimulatedHandheld(None, root, [f"ftp.documents_files={OWNER_FILES}"]) as handheld:
        lines = run_pc_side(built, folder, handheld.addr, str(tmp_path), lambda _: None)

    assert [line for line in lines if line.startswith("step: ")][-1] == "step: Setup completed."
    documents = os.path.join(root, facts.REMOTE_FOLDER.lstrip("/"))
    for name in (PACKAGE, IMAGE):
        with open(os.path.join(folder, name), "rb") as sent, open(os.path.join(documents, name), "rb") as arrived:
            assert sent.read() == arrived.read(), f"{name} arrived whole"
    assert len(os.listdir(documents)) >= OWNER_FILES + 2, "the owner's files are still there"
