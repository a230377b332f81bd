"""Cold-build cost of the tree; run through tools/build-cost.sh."""
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HEADER_SUFFIXES = (".h", ".hpp", ".hxx", ".inl")


def count_lines(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)


def compiled_lines(root, build):
    """Lines of the C++ sources the build compiled plus the tree's headers."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    sources = {os.path.realpath(e["file"]) for e in entries}
    sources = {s for s in sources
               if s.startswith(root + os.sep) and not s.startswith(build + os.sep)}
    headers = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs
                   if not d.startswith(".") and not d.startswith("build")
                   and os.path.join(folder, d) != build]
        headers.update(os.path.join(folder, f) for f in files if f.endswith(HEADER_SUFFIXES))
    return sum(count_lines(p) for p in sources | headers), len(sources)


def run(command, env):
    """Runs a step quietly; on failure shows the end of what it printed."""
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stdout[-20000:])
        sys.exit(f"{' '.join(command[:2])} failed")


def fresh_clone_ci_seconds(root):
    """Wall time of .ci/run in a fresh clone of the committed tree, at two
    jobs and with the compiler cache off, as on a small CI machine."""
    clone = tempfile.mkdtemp(prefix="tavik-ci-cost-")
    try:
        run(["git", "clone", "-q", root, clone], os.environ)
        env = dict(os.environ, CI="true", TAVIK_JOBS="2", CCACHE_DISABLE="1")
        start = time.monotonic()
        run(["bash", os.path.join(clone, ".ci", "run")], env)
        return time.monotonic() - start
    finally:
        shutil.rmtree(clone, ignore_errors=True)


def main():
    args = sys.argv[1:]
    with_ci = "--no-ci" not in args
    args = [a for a in args if a != "--no-ci"]
    root = os.path.realpath(args[0])
    given = len(args) > 1
    build = os.path.realpath(args[1]) if given else tempfile.mkdtemp(prefix="tavik-build-cost-")
    if given and os.path.exists(build):
        sys.exit(f"{build} exists; give a folder that does not, or none")
    jobs = os.environ.get("TAVIK_JOBS", str(os.cpu_count()))
    env = dict(os.environ, CCACHE_DISABLE="1")
    try:
        start = time.monotonic()
        run(["cmake", "-S", root, "-B", build, "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=Release", "-DPython3_EXECUTABLE=/usr/bin/python3"], env)
        run(["cmake", "--build", build, "-j", jobs], env)
        wall = time.monotonic() - start
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = usage.ru_utime + usage.ru_stime
        lines, units = compiled_lines(root, build)
    finally:
        if not given:
            shutil.rmtree(build, ignore_errors=True)
    print(f"CPU seconds:          {cpu:.0f}")
    print(f"wall seconds:         {wall:.0f} ({jobs} jobs)")
    print(f"lines of C++:         {lines} ({units} translation units and the headers)")
    print(f"CPU s per 1,000 lines: {1000 * cpu / lines:.2f}")
    if with_ci:
        sys.stdout.flush()
        ci = fresh_clone_ci_seconds(root)
        print(f"fresh-clone .ci/run:  {ci:.0f} wall seconds (2 jobs, no compiler cache)")


if __name__ == "__main__":
    main()
