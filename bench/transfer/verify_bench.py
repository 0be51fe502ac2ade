#!/usr/bin/env python3
"""Times "verify EXPORT" against xxhsum -H3 hashing the same files in as many processes as verify
uses threads, and measures both's peak memory.

Usage: verify_bench.py PATH-TO-ql-mask-preset [--data DIR] [--files N] [--megabytes M] [--runs R]
                       [--processes P] [--flat] [--other PATH-TO-ANOTHER-BUILD]

Generates a host tree (as transfer_bench.py makes it: N files, M MiB in all) under DIR, outside the
repository, exports it once, and deletes everything afterwards. The peer gets the list of every
file of both trees made beforehand (untimed), split into P equal parts, and runs P chains of
"xargs -0 -a PART xxhsum -H3" side by side (xxhsum comes from Debian's xxhash, installed here
when missing). verify walks, compares and hashes both trees itself, with up to 8 threads
(P defaults to that: min(8, processors)). Both run with a warm page cache, R times each with
the order turning every run; medians are compared as ratios. Peak memory is the maximum
resident set size of the one process (/usr/bin/time -f %M; for the peer, its largest xxhsum).
With --other, a second build of the program (another branch's, say) runs "verify" in the same
turns, and both builds' start-up ("--version", 10 times a run each, taking turns) is timed too.
"""

import os
import shutil
import statistics
import subprocess
import tempfile
import time

from generated_host import GeneratedHost, arguments


def ensure_peer():
    if shutil.which("xxhsum") and os.path.exists("/usr/bin/time"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-o", "DPkg::Lock::Timeout=600",
                           "install", "-y", "--no-install-recommends", "xxhash", "time"], check=True)


def timed(command, env, cwd=None):
    start = time.perf_counter()
    result = subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        raise SystemExit("%s failed: %s" % (command[0], result.stderr.decode(errors="replace")))
    return elapsed


def peak_kib(command, env, cwd=None, reports=()):
    """The largest maximum resident set size that /usr/bin/time reports, on standard error or in
    the report files (one for each xargs chain, whose xxhsum processes run under their own)."""
    result = subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    texts = [result.stderr.decode()] + [open(report).read() for report in reports]
    return max(int(word) for text in texts for word in text.split() if word.isdigit())


def main():
    args = arguments(__doc__, "/work/bench-data/verify", 7,
                     lambda parser: parser.add_argument("--other", help="another build of ql-mask-preset"))
    ensure_peer()
    processes = min(8, os.cpu_count() or 1)
    with GeneratedHost(args) as host:
        program, env, source = host.program, host.env, host.source
        top = os.path.dirname(host.home)  # holds home/ and out/: the peer's paths are relative to it
        lists = tempfile.mkdtemp(dir=host.data)
        files = []
        for tree in (host.mattes, host.presets, os.path.join(source, "Mattes"), os.path.join(source, "Presets")):
            for folder, _, names in os.walk(tree):
                files.extend(os.path.relpath(os.path.join(folder, name), top).encode() for name in names)
        parts = []
        for index in range(processes):
            part = os.path.join(lists, "part-%d" % index)
            with open(part, "wb") as out:
                out.write(b"".join(name + b"\0" for name in files[index::processes]))
            parts.append(part)

        def peer(measure=False):
            # Measured, each chain's xxhsum appends its peak to a file of its own.
            chain = ("/usr/bin/time -a -o '%s.kib' -f %%M xxhsum -H3" if measure else "xxhsum -H3")
            script = " ".join(("xargs -0 -a '%s' " + chain + " > /dev/null &") % ((part, part) if measure else (part,))
                              for part in parts) + " wait"
            return ["sh", "-c", script]

        verify = [program, "verify", source]
        commands = {"verify": (verify, None), "xxhsum": (peer(), top)}
        if args.other:
            other = os.path.abspath(args.other)
            commands["other verify"] = ([other, "verify", source], None)
            commands["--version"] = ([program, "--version"], None)
            commands["other --version"] = ([other, "--version"], None)
        for command, cwd in commands.values():
            timed(command, env, cwd)  # warms the page cache and the programs
        times = {name: [] for name in commands}
        for run in range(args.runs):
            names = [name for name in commands if not name.endswith("--version")]
            for name in names[run % len(names):] + names[:run % len(names)]:
                times[name].append(timed(commands[name][0], env, commands[name][1]))
            if args.other:
                for turn in range(10):
                    pair = ["--version", "other --version"]
                    for name in pair[(run + turn) % 2:] + pair[:(run + turn) % 2]:
                        times[name].append(timed(commands[name][0], env))

        ours_kib = peak_kib(["/usr/bin/time", "-f", "%M"] + verify, env)
        peer_kib = peak_kib(peer(measure=True), env, top, [part + ".kib" for part in parts])
        median = {name: statistics.median(values) for name, values in times.items()}
        spread = {name: "%.3f-%.3f" % (min(values), max(values)) for name, values in times.items()}
        print("tree: %d files (%d read), %d MiB, %d runs, %d xxhsum processes, medians"
              % (args.files, len(files), args.megabytes, args.runs, processes))
        print("| files | verify (s) | xxhsum -H3 x%d (s) | ratio | verify peak KiB | xxhsum peak KiB |" % processes)
        print("| ---: | ---: | ---: | ---: | ---: | ---: |")
        print("| %d | %.3f (%s) | %.3f (%s) | %.2f | %d | %d |"
              % (args.files, median["verify"], spread["verify"], median["xxhsum"], spread["xxhsum"],
                 median["verify"] / median["xxhsum"], ours_kib, peer_kib))
        if args.other:
            other_kib = peak_kib(["/usr/bin/time", "-f", "%M"] + commands["other verify"][0], env)
            print("other build: verify %.3f (%s), ratio to the peer %.2f, peak %d KiB; this build / other: %.2f"
                  % (median["other verify"], spread["other verify"], median["other verify"] / median["xxhsum"],
                     other_kib, median["verify"] / median["other verify"]))
            ms = {name: "%.1f ms (%.1f-%.1f)" % (median[name] * 1e3, min(times[name]) * 1e3, max(times[name]) * 1e3)
                  for name in ("--version", "other --version")}
            print("--version: this build %s, other %s, this / other: %.2f"
                  % (ms["--version"], ms["other --version"], median["--version"] / median["other --version"]))


if __name__ == "__main__":
    main()
