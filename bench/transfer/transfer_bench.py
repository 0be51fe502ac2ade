#!/usr/bin/env python3
"""Times ql-mask-preset's export and import of a generated host tree against cp -a of the same tree.

Usage: transfer_bench.py PATH-TO-ql-mask-preset [--data DIR] [--files N] [--megabytes M] [--runs R]
                         [--flat] [--imports-only] [--baseline PATH-TO-AN-EARLIER-ql-mask-preset]

The tree (about 20,000 files and 1 GB by default) is generated under DIR, outside the repository,
and deleted afterwards. Each measurement is repeated R times, the program and its peers taking turns,
each starting with the page cache written back, and the medians are compared. --flat puts every
file directly into Mattes and Presets, so that the import's switch moves one entry per file.
Both imports are timed: with --delete-first against rm and cp -a, and the merge (without it)
against cp -a of the source folders' content over the host folders. --imports-only leaves the
exports out; --baseline times an earlier build of the program in the same runs, as one more peer.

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
    def more(parser):
        parser.add_argument("--imports-only", action="store_true")
        parser.add_argument("--baseline")

    args = arguments(__doc__, "/work/bench-data/transfer", 5, more)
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
        merge_line = 'cp {0} "$3"/Mattes/. "$1"/ && cp {0} "$3"/Presets/. "$2"/'
        imports = {
            # Deletes the host entries (kept aside, then deleted) and copies the source in.
            "ours": [program, "import", source, "--delete-first"],
            # The same work with rm and cp.
            "cp -a": ["sh", "-c", line.format("-a"), "sh", mattes, presets, source],
            "cp -r -f": ["sh", "-c", line.format("-r -f"), "sh", mattes, presets, source],
        }
        merges = {
            # Copies the source in beside the host entries, replacing the same-named files.
            "ours": [program, "import", source],
            "cp -a": ["sh", "-c", merge_line.format("-a"), "sh", mattes, presets, source],
            "cp -r -f": ["sh", "-c", merge_line.format("-r -f"), "sh", mattes, presets, source],
        }
        names = list(exports)
        if args.baseline:
            baseline = os.path.abspath(args.baseline)
            exports["earlier"] = [baseline] + exports["ours"][1:]
            imports["earlier"] = [baseline] + imports["ours"][1:]
            merges["earlier"] = [baseline] + merges["ours"][1:]
            names.append("earlier")
        export_times = {name: [] for name in exports}
        import_times = {name: [] for name in imports}
        merge_times = {name: [] for name in merges}
        for run in range(args.runs):
            # The order turns each run, so that no command always follows the same one.
            order = names[run % len(names):] + names[:run % len(names)]
            if not args.imports_only:
                for name in order:
                    os.makedirs(target)
                    export_times[name].append(timed(exports[name], env))
                    shutil.rmtree(target)
            for name in order:
                import_times[name].append(timed(imports[name], env))
            for name in order:
                merge_times[name].append(timed(merges[name], env))

        def report(name, times):
            medians = {peer: statistics.median(runs) for peer, runs in times.items()}
            ours = medians["ours"]
            text = "%-22s %7.3f s [%.3f-%.3f]" % (name, ours, min(times["ours"]), max(times["ours"]))
            for peer in names[1:]:
                text += " | %s %7.3f s [%.3f-%.3f], ratio %.3f" % (
                    peer, medians[peer], min(times[peer]), max(times[peer]), ours / medians[peer])
            print(text)

        phase_times = [phases(imports["ours"], env) for _ in range(args.runs)]
        copy, switch, cleanup = (statistics.median(times) for times in zip(*phase_times))

        print("tree: %d files%s, %d MiB, %d runs, medians"
              % (args.files, " flat" if args.flat else "", args.megabytes, args.runs))
        if not args.imports_only:
            report("export", export_times)
        report("import --delete-first", import_times)
        report("import (merge)", merge_times)
        print("import phases: copies %.3f s, switch %.3f s (%.1f%% of the copies), deleting what was aside %.3f s"
              % (copy, switch, 100 * switch / copy, cleanup))


if __name__ == "__main__":
    main()
