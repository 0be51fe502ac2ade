#!/usr/bin/python3
"""Start-up of two builds side by side: `ql-mask-preset --version` and `trash-timing` with no
argument (the library loaded, nothing moved), each a whole process, the two builds and a peer
taking turns run after run, so that all see the same machine: for `--version` the peer of
`verify`, `xxhsum --version`, and for `trash-timing` the peer of the Trash's program, `gio version`
(each started the same way). Prints the medians, the interquartile ranges, the ratio of the second
build to the first and of the second build to the peer, as a Markdown table.

    /usr/bin/python3 bench/startup/startup_bench.py [--runs 200] BEFORE_BUILD_DIR AFTER_BUILD_DIR
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

# Each program of the builds, and its peer.
PROGRAMS = (("ql-mask-preset --version", ("bin/ql-mask-preset", "--version"), ("xxhsum", "--version")),
            ("trash-timing", ("bin/trash-timing",), ("gio", "version")))
PEER = "peer"


def quartiles(values):
    q1, median, q3 = statistics.quantiles(values, n=4)
    return q1, median, q3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("before")
    parser.add_argument("after")
    options = parser.parse_args()
    builds = (options.before, options.after)
    with tempfile.TemporaryDirectory() as home:
        # No display, and a home folder of its own: the command line never opens the window.
        environment = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment["HOME"] = home
        runners = builds + (PEER,)

        def start(command, peer, runner):
            argv = tuple(peer) if runner == PEER else (os.path.join(runner, command[0]),) + command[1:]
            subprocess.run(argv, env=environment, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        times = {(name, runner): [] for name, _, _ in PROGRAMS for runner in runners}
        for name, command, peer in PROGRAMS:
            for runner in runners:
                start(command, peer, runner)
        for run in range(options.runs):
            # The order turns every run, so that none always comes first.
            order = runners[run % 3:] + runners[:run % 3]
            for name, command, peer in PROGRAMS:
                for runner in order:
                    began = time.perf_counter()
                    start(command, peer, runner)
                    times[(name, runner)].append((time.perf_counter() - began) * 1000)
    print(f"load average {os.getloadavg()[0]:.1f}, {options.runs} runs of each")
    print("| program | before (ms) | after (ms) | after / before | peer | peer (ms) | after / peer |")
    print("| --- | ---: | ---: | ---: | --- | ---: | ---: |")
    for name, _, peer in PROGRAMS:
        cells = {}
        medians = {}
        for runner in runners:
            q1, median, q3 = quartiles(times[(name, runner)])
            medians[runner] = median
            cells[runner] = f"{median:.2f} (IQR {q1:.2f}-{q3:.2f})"
        before, after = builds
        print(f"| {name} | {cells[before]} | {cells[after]} | {medians[after] / medians[before]:.2f} "
              f"| `{' '.join(peer)}` | {cells[PEER]} | {medians[after] / medians[PEER]:.2f} |")


if __name__ == "__main__":
    main()
