"""What the end-to-end runs of the program share: an environment with seeded
drives on the simulated card, offscreen."""

import os
import subprocess

import pytest

SEED_DRIVES = os.path.join(os.environ["TAVIK_SOURCE_DIR"], "tools", "seed-drives.sh")


@pytest.fixture(scope="session")
def program_env():
    """A function of (folder, name, **settings) that seeds drive roots in
    folder and gives the program's environment: offscreen, the simulated
    card, those drives, objects named after name and the process, no
    display, and the settings on top."""
    def make(folder, name, **settings):
        drives = folder / "drives"
        subprocess.run([SEED_DRIVES, str(drives)], check=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TAVIK_PCI_BACKEND="simulated", TAVIK_DRIVES=str(drives),
                   TAVIK_OBJECT_PREFIX="%s_%d_" % (name, os.getpid()), **settings)
        env.pop("DISPLAY", None)
        return env
    return make
