#!/usr/bin/python3
"""Start-up of two builds side by side: `ql-mask-preset --version` and `trash-timing` with no
argument (the library loaded, nothing moved), each a whole process, the two builds taking turns
run after run, so that both see the same machine. Prints the medians, the interquartile ranges
and the ratio of the second build to the first, as a Markdown table.

    /usr/bin/python3 bench/startup/startup_bench.py [--runs 200] BEFORE_BUILD_DIR AFTER_BUILD_DIR
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

PROGRAMS = (("ql-mask-preset --version", ("bin/ql-mask-preset", "--version")),
            ("trash-timing", ("bin/trash-timing",)))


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
        times = {(name, build): [] for name, _ in PROGRAMS for build in builds}
        for name, command in PROGRAMS:
            for build in builds:
                subprocess.run((os.path.join(build, command[0]),) + command[1:], env=environment, check=True,
                               stdout=subprocess.DEVNULL)
        for run in range(options.runs):
            # The order turns every run, so that neither build always comes first.
            order = builds if run % 2 == 0 else builds[::-1]
            for name, command in PROGRAMS:
                for build in order:
                    argv = (os.path.join(build, command[0]),) + command[1:]
                    start = time.perf_counter()
                    subprocess.run(argv, env=environment, check=True, stdout=subprocess.DEVNULL)
                    times[(name, build)].append((time.perf_counter() - start) * 1000)
    print(f"load average {os.getloadavg()[0]:.1f}, {options.runs} runs of each")
    print("| program | before (ms) | after (ms) | after / before |")
    print("| --- | ---: | ---: | ---: |")
    for name, _ in PROGRAMS:
        cells = []
        medians = []
        for build in builds:
            q1, median, q3 = quartiles(times[(name, build)])
            medians.append(median)
            cells.append(f"{median:.2f} (IQR {q1:.2f}-{q3:.2f})")
        print(f"| {name} | {cells[0]} | {cells[1]} | {medians[1] / medians[0]:.2f} |")


if __name__ == "__main__":
    main()
