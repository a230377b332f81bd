import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.environ["TAVIK_SOURCE_DIR"], "platform", "gpib", "tests"))

# This run's own named objects and bus; set before anything is started.
os.environ["TAVIK_OBJECT_PREFIX"] = f"scpihost{os.getpid()}_"
