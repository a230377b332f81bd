import atexit
import os
import shutil
import sys
import tempfile

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.environ["TAVIK_SOURCE_DIR"], "platform", "gpib", "tests"))

# This run's own named objects and bus; set before anything is started.
os.environ["TAVIK_OBJECT_PREFIX"] = f"scpihost{os.getpid()}_"
# The virtual link's channels publish themselves in this run's own registry.
os.environ["TAVIK_REGISTRY"] = tempfile.mkdtemp(prefix="scpihost-registry-")
atexit.register(shutil.rmtree, os.environ["TAVIK_REGISTRY"], ignore_errors=True)


@pytest.fixture
def server_factory():
    from scpihost_process import Server
    servers = []

    def start(*args):
        server = Server(*args)
        servers.append(server)
        return server

    yield start
    for server in servers:
        server.stop()


@pytest.fixture
def scripts_peer():
    from scpihost_process import ScriptsPeer
    peer = ScriptsPeer()
    yield peer
    peer.stop()
