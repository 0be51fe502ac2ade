#!/usr/bin/env python3
"""Times the cost of the command line's progress line, and verify against diff -r.

Usage: progress_verify_bench.py PATH-TO-ql-mask-preset [--data DIR] [--files N] [--megabytes M] [--runs R]

Generates a host tree (20,000 files, 1 GiB by default, as transfer_bench.py makes it) under DIR,
outside the repository, exports it once, and deletes everything afterwards. Then, R times each with
the order turning every run:

- "import SRC" on a pseudo-terminal (script -q -e -c), so the progress line is drawn, against the
  same with --quiet, on the same pseudo-terminal; the page cache is written back before each;
- "verify EXPORT" against "diff -r" of each host folder with its copy in the export, with a warm
  page cache (both read every byte of both trees; diff -r exits 0 on equal trees, as verify does).

Medians are compared as ratios.
"""

import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import time

from transfer_bench import APP, generate


def timed(command, env, sync):
    if sync:
        os.sync()
    start = time.perf_counter()
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def on_terminal(command):
    return ["script", "-q", "-e", "-c", " ".join(shlex.quote(part) for part in command), "/dev/null"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--data", default="/work/bench-data/progress-verify")
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--megabytes", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    program = os.path.abspath(args.program)
    data = os.path.abspath(args.data)
    if os.path.exists(data):
        sys.exit("%s exists; remove it or choose another --data" % data)
    home = os.path.join(data, "home")
    host_app = os.path.join(home, APP)
    env = dict(os.environ, HOME=home)
    try:
        generate(host_app, args.files, args.megabytes * 1024 * 1024)
        out = os.path.join(data, "out")
        os.makedirs(out)
        subprocess.run([program, "export", out], env=env, check=True, stdout=subprocess.DEVNULL)
        source = os.path.join(out, "QLMaskPresetData")

        # Each import replaces every host file with its namesake from the export, the same bytes,
        # so every run starts from the same state.
        imports = {
            "progress": on_terminal([program, "import", source]),
            "quiet": on_terminal([program, "import", source, "--quiet"]),
        }
        diff = ["sh", "-c", 'diff -r "$1"/Mattes "$3"/Mattes && diff -r "$1"/Presets "$3"/Presets',
                "sh", host_app, "unused", source]
        verifies = {"verify": [program, "verify", source], "diff -r": diff}

        times = {name: [] for name in list(imports) + list(verifies)}
        for name, command in verifies.items():
            timed(command, env, sync=False)  # the warm cache both are measured with
        for run in range(args.runs):
            for group, sync in ((imports, True), (verifies, False)):
                names = list(group)
                order = names[run % len(names):] + names[:run % len(names)]
                for name in order:
                    times[name].append(timed(group[name], env, sync))

        median = {name: statistics.median(values) for name, values in times.items()}
        print("tree: %d files, %d MiB, %d runs, medians" % (args.files, args.megabytes, args.runs))
        print("import with progress %7.3f s | --quiet %7.3f s | ratio %.3f"
              % (median["progress"], median["quiet"], median["progress"] / median["quiet"]))
        print("verify               %7.3f s | diff -r %7.3f s | ratio %.3f"
              % (median["verify"], median["diff -r"], median["verify"] / median["diff -r"]))
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
