import atexit
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# This run's own registry and named objects, set before the library is loaded
# and inherited by the peer processes.
REGISTRY = tempfile.mkdtemp(prefix="pipefile-registry-")
atexit.register(shutil.rmtree, REGISTRY, True)
os.environ["TAVIK_REGISTRY"] = REGISTRY
os.environ["TAVIK_OBJECT_PREFIX"] = f"pipefiletest{os.getpid()}_"
