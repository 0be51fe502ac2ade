#!/usr/bin/env python3
"""Times ql-mask-preset's export and import of a generated host tree against cp -a of the same tree.

Usage: transfer_bench.py PATH-TO-ql-mask-preset [--data DIR] [--files N] [--megabytes M] [--runs R]
                         [--flat]

The tree (about 20,000 files and 1 GB by default) is generated under DIR, outside the repository,
and deleted afterwards. Each measurement is repeated R times, the program and its peers taking turns,
each starting with the page cache written back, and the medians are compared. --flat puts every
file directly into Mattes and Presets, so that the import's switch moves one entry per file.

The import's phases are timed apart in R further runs of the program alone: it stops itself after
the copies and after the switch (its test hook, QL_MASK_PRESET_STOP_AT), and the time between the
stops is the switch (moving the host entries aside, the journal, moving the staged entries in).
"""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

from generated_host import GeneratedHost, arguments


def timed(command, env):
    # Written-back pages before each run, so that no command pays for the one before it.
    os.sync()
    start = time.perf_counter()
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def phases(command, env):
    """The seconds from start to the stop after the copies, from there to the stop after the
    switch, and from there to the end."""
    os.sync()
    marks = [time.perf_counter()]
    process = subprocess.Popen(command, env=dict(env, QL_MASK_PRESET_STOP_AT="import-copied,import-switched"),
                               stdout=subprocess.DEVNULL)
    while True:
        _, status = os.waitpid(process.pid, os.WUNTRACED)
        marks.append(time.perf_counter())
        if os.WIFSTOPPED(status):
            os.kill(process.pid, signal.SIGCONT)
            continue
        process.returncode = os.waitstatus_to_exitcode(status)
        break
    if process.returncode != 0 or len(marks) != 4:
        sys.exit("the timed import failed")
    return [later - earlier for earlier, later in zip(marks, marks[1:])]


def main():
    args = arguments(__doc__, "/work/bench-data/transfer", 5)
    with GeneratedHost(args) as host:
        program, env, data, source, mattes, presets = host.program, host.env, host.data, host.source, host.mattes, host.presets

        target = os.path.join(data, "export-target")
        # find and "/." rather than "*", which a flat folder of 16,000 entries takes past the
        # argument limit; "/." also copies the source's one hidden file a folder, which the program
        # leaves out.
        line = ('find "$1" "$2" -mindepth 1 -maxdepth 1 ! -name ".*" -exec rm -rf {{}} + && '
                'cp {0} "$3"/Mattes/. "$1"/ && cp {0} "$3"/Presets/. "$2"/')
        # Each export writes into a fresh folder that is removed untimed; each import replaces the
        # host entries with the source's, the same tree, so every import starts from the same state.
        exports = {
            "ours": [program, "export", target],
            "cp -a": ["cp", "-a", mattes, presets, target + "/"],
            # The copy itself, as the program's command lines run it, without the program around it.
            "cp -r -f": ["cp", "-r", "-f", mattes, presets, target + "/"],
        }
        imports = {
            # Deletes the host entries (kept aside, then deleted) and copies the source in.
            "ours": [program, "import", source, "--delete-first"],
            # The same work with rm and cp.
            "cp -a": ["sh", "-c", line.format("-a"), "sh", mattes, presets, source],
            "cp -r -f": ["sh", "-c", line.format("-r -f"), "sh", mattes, presets, source],
        }
        export_times = {name: [] for name in exports}
        import_times = {name: [] for name in imports}
        names = list(exports)
        for run in range(args.runs):
            # The order turns each run, so that no command always follows the same one.
            order = names[run % len(names):] + names[:run % len(names)]
            for name in order:
                os.makedirs(target)
                export_times[name].append(timed(exports[name], env))
                shutil.rmtree(target)
            for name in order:
                import_times[name].append(timed(imports[name], env))

        def report(name, ours, cp_a, cp_rf):
            a, b, c = (statistics.median(times) for times in (ours, cp_a, cp_rf))
            print("%-22s %7.3f s | cp -a %7.3f s, ratio %.3f | cp -r -f %7.3f s, ratio %.3f"
                  % (name, a, b, a / b, c, a / c))

        phase_times = [phases(imports["ours"], env) for _ in range(args.runs)]
        copy, switch, cleanup = (statistics.median(times) for times in zip(*phase_times))

        print("tree: %d files%s, %d MiB, %d runs, medians"
              % (args.files, " flat" if args.flat else "", args.megabytes, args.runs))
        report("export", *(export_times[name] for name in names))
        report("import --delete-first", *(import_times[name] for name in names))
        print("import phases: copies %.3f s, switch %.3f s (%.1f%% of the copies), deleting what was aside %.3f s"
              % (copy, switch, 100 * switch / copy, cleanup))


if __name__ == "__main__":
    main()
