#!/usr/bin/env python3
"""Runs clang-tidy over the translation units of a built tree, skipping every unit whose clean
result is already known.

A unit's result is decided by its compile command, the content of every file it includes (as the
last build's dependency records list them: ninja -t deps), .clang-tidy and the clang-tidy version.
A key made of those (paths under the source root and the build folder written relative to them,
so a clone in another folder makes the same keys) names a marker in the result cache; a marker
exists only for a unit that was analysed without findings. Units with findings, and units without
dependency records, are analysed every time.

A compiled file of the source tree outside FOLDER_REGEX is an error: every file the build
compiles is checked.

Usage: tidy-cached.py BUILD_DIR SOURCE_ROOT FOLDER_REGEX LOG
  ZU_TIDY_CACHE   the result cache (default ~/.cache/zu-tidy); markers unused for 30 days go
Exit: 0 no findings, 1 findings or a failed analysis, 2 bad use.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

FINDING = re.compile(r"^[^ ]+:\d+:\d+: (warning|error):", re.M)
UNUSED_DAYS = 30


def ninja_deps(build):
    """Maps each object file (relative to the build folder) to the files it included."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True,
                         check=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" ") and ": #deps" in line:
            target, _, state = line.partition(": #deps")
            current = [] if "VALID" in state and "STALE" not in state else None
            if current is not None:
                deps[target] = current
        elif current is not None:
            current.append(line.strip())
    return deps


class KeyMaker:
    def __init__(self, build, root, common):
        self.build, self.root, self.common = build, root, common
        self.content = {}

    def relative(self, text):
        # The build folder may sit inside the source root: replace the longer path first.
        return text.replace(self.build, "<build>").replace(self.root, "<root>")

    def file_hash(self, path):
        if path not in self.content:
            try:
                with open(path, "rb") as f:
                    self.content[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.content[path] = "missing"
        return self.content[path]

    def key(self, entry, deps):
        h = hashlib.sha256(self.common)
        h.update(self.relative(entry["command"]).encode())
        h.update(self.relative(entry["file"]).encode())
        for dep in sorted(deps):
            path = os.path.normpath(os.path.join(self.build, dep))
            h.update(b"\0" + self.relative(path).encode() + b"=" + self.file_hash(path).encode())
        return h.hexdigest()


def object_of(entry):
    args = shlex.split(entry["command"])
    if "-o" not in args:
        return None
    obj = args[args.index("-o") + 1]
    return os.path.relpath(os.path.join(entry["directory"], obj), entry["build"])


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    build, root = (os.path.realpath(p) for p in sys.argv[1:3])
    folders, log_path = sys.argv[3], sys.argv[4]
    cache = os.environ.get("ZU_TIDY_CACHE") or os.path.expanduser("~/.cache/zu-tidy")
    tidy = os.environ.get("ZU_CLANG_TIDY", "clang-tidy")
    version = subprocess.run([tidy, "--version"], capture_output=True, text=True,
                             check=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        common = version.encode() + b"\0" + f.read() + b"\0"

    ours = re.compile(r"^" + re.escape(root) + r"/(" + folders + r")/")
    with open(os.path.join(build, "compile_commands.json")) as f:
        compiled = [e for e in json.load(f)
                    if e["file"].startswith(root + "/") and not e["file"].startswith(build + "/")
                    and "_autogen/" not in e["file"]]
    entries = [e for e in compiled if ours.match(e["file"])]
    unchecked = sorted({e["file"] for e in compiled} - {e["file"] for e in entries})
    if unchecked:
        print("clang-tidy: compiled but in no folder of cmake/layers.txt, so never checked:\n  "
              + "\n  ".join(os.path.relpath(f, root) for f in unchecked), file=sys.stderr)
        return 1
    deps = ninja_deps(build)
    keys = KeyMaker(build, root, common)
    todo, cached = [], 0
    for entry in entries:
        entry["build"] = build
        obj = object_of(entry)
        key = keys.key(entry, deps[obj]) if obj in deps else None
        marker = key and os.path.join(cache, key[:2], key)
        if marker and os.path.exists(marker):
            os.utime(marker)
            cached += 1
        else:
            todo.append((entry, marker))

    def analyse(item):
        entry, _ = item
        run = subprocess.run([tidy, "-p", build, "--quiet", entry["file"]],
                             capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    findings, failed = 0, 0
    jobs = int(os.environ.get("ZU_JOBS") or os.cpu_count() or 2)
    with open(log_path, "w") as log, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for (entry, marker), (code, output) in zip(todo, pool.map(analyse, todo)):
            text = re.sub(r"\x1b\[[0-9;]*m", "", output)
            log.write(f"clang-tidy {entry['file']}\n{text}")
            found = len(FINDING.findall(text))
            if found:
                findings += found
                print(text, end="")
            elif code != 0:
                failed += 1
                print(f"clang-tidy failed on {entry['file']} (exit {code}):\n{text[-3000:]}")
            elif marker:
                os.makedirs(os.path.dirname(marker), exist_ok=True)
                open(marker, "w").close()

    prune(cache)
    print(f"clang-tidy: {len(entries)} translation units, {len(todo)} analysed, "
          f"{cached} unchanged since a clean analysis (cache {cache})")
    if findings or failed:
        print(f"clang-tidy: {findings} finding(s), {failed} failed analysis(es); all output in "
              f"{log_path}", file=sys.stderr)
        return 1
    return 0


def prune(cache):
    limit = time.time() - UNUSED_DAYS * 86400
    for folder, _, files in os.walk(cache):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.getmtime(path) < limit:
                os.remove(path)


if __name__ == "__main__":
    sys.exit(main())
