#!/usr/bin/env python3
"""Times the cost of the command line's progress line, and verify against diff -r.

Usage: progress_verify_bench.py PATH-TO-ql-mask-preset [--data DIR] [--files N] [--megabytes M] [--runs R]
                                [--flat]

Generates a host tree (20,000 files, 1 GiB by default, as transfer_bench.py makes it) under DIR,
outside the repository, exports it once, and deletes everything afterwards. Then, R times each with
the order turning every run:

- "import SRC" on a pseudo-terminal (script -q -e -c), so the progress line is drawn, against the
  same with --quiet, on the same pseudo-terminal; the page cache is written back before each;
- "verify EXPORT" against "diff -r" of each host folder with its copy in the export, with a warm
  page cache (both read every byte of both trees; diff -r exits 0 on equal trees, as verify does).

Medians are compared as ratios.
"""

import os
import shlex
import statistics
import subprocess
import time

from generated_host import GeneratedHost, arguments


def timed(command, env, sync):
    if sync:
        os.sync()
    start = time.perf_counter()
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def on_terminal(command):
    return ["script", "-q", "-e", "-c", " ".join(shlex.quote(part) for part in command), "/dev/null"]


def main():
    args = arguments(__doc__, "/work/bench-data/progress-verify", 7)
    with GeneratedHost(args) as host:
        program, env, source = host.program, host.env, host.source

        # Each import replaces every host file with its namesake from the export, the same bytes,
        # so every run starts from the same state.
        imports = {
            "progress": on_terminal([program, "import", source]),
            "quiet": on_terminal([program, "import", source, "--quiet"]),
        }
        diff = ["sh", "-c", 'diff -r "$1"/Mattes "$3"/Mattes && diff -r "$1"/Presets "$3"/Presets',
                "sh", host.host_app, "unused", source]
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


if __name__ == "__main__":
    main()
