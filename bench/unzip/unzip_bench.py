#!/usr/bin/python3
"""The unpacking benchmark: Tool::unzipAndDeleteWithPath (through unzip-timing) against
`unzip -q -o` and `bsdtar -xf` of the same archive, each a whole process, in turn, in the same run.

    /usr/bin/python3 bench/unzip/unzip_bench.py BUILD_DIR [DATA_DIR] [ROUNDS] [SET ...]

SET is one of the archives below (all three when none is given): "small", 10,000 deflated files
of 4 KiB; "large", 4 deflated files of 256 MiB; "mixed", 10,000 deflated files of 130 KiB, about
1 GB. Makes each archive once, under DATA_DIR (default /tmp/unzip-bench), outside the checkout,
and removes everything it unpacked at the end (the archives are kept for the next run; delete
DATA_DIR to drop them). Installs the peers (Debian's unzip and libarchive-tools) when they are
missing. Prints, for each archive, medians of wall time and of peak memory (maximum resident set
size, from /usr/bin/time), the ratio of the medians ours / peer, and the lowest and highest of
the ratios of the single rounds.
"""
import base64
import os
import shutil
import statistics
import subprocess
import sys
import zipfile

# name: (files, bytes a file, files a folder); base64 text deflates to about three quarters.
SETS = {
    "small": (10_000, 4 * 1024, 100),
    "large": (4, 256 * 1024 * 1024, 100),
    "mixed": (10_000, 130 * 1024, 100),
}


def install_peers():
    # /usr/bin/time, which measures all three, is Debian's time package, absent from a fresh system.
    peers = (("unzip", "unzip"), ("bsdtar", "libarchive-tools"), ("time", "time"))
    missing = [package for program, package in peers if shutil.which(program) is None]
    if missing:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends"] + missing, check=True)
    for program in ("/usr/bin/time", "/usr/bin/unzip", "/usr/bin/bsdtar"):
        if not os.path.exists(program):
            sys.exit(f"missing {program}")


def make_archive(path, files, file_bytes, per_folder):
    if os.path.exists(path):
        return
    print(f"making {path} ({files} files of {file_bytes} bytes) ...", flush=True)
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for index in range(files):
            folder = f"set-{index // per_folder:03d}"
            body = base64.b64encode(os.urandom(file_bytes * 3 // 4))
            archive.writestr(f"{folder}/file-{index:05d}.txt", body)
    os.rename(partial, path)


def timed(command):
    """Wall seconds and peak KiB of one whole process."""
    result = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"{command[0]} failed: {result.stderr}")
    seconds, kib = result.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kib)


def bench(timing, data, name, rounds):
    files, file_bytes, per_folder = SETS[name]
    archive = os.path.join(data, f"{name}.zip")
    make_archive(archive, files, file_bytes, per_folder)
    out = os.path.join(data, "out")

    def ours():
        # The operation unpacks beside the archive and deletes it: a second name for the same
        # file is what it gets, so the archive itself stays for the next round.
        os.makedirs(out)
        os.link(archive, os.path.join(out, "bench.zip"))
        return timed([timing, os.path.join(out, "bench.zip")])

    def unzip():
        os.makedirs(out)
        return timed(["/usr/bin/unzip", "-q", "-o", archive, "-d", out])

    def bsdtar():
        os.makedirs(out)
        return timed(["/usr/bin/bsdtar", "-xf", archive, "-C", out])

    runners = {"unzipAndDeleteWithPath": ours, "unzip -q -o": unzip, "bsdtar -xf": bsdtar}
    results = {name: [] for name in runners}
    for round_index in range(rounds + 1):  # the first round warms the cache and is dropped
        order = list(runners.items())
        order = order[round_index % len(order):] + order[:round_index % len(order)]
        for runner, run in order:
            shutil.rmtree(out, ignore_errors=True)
            subprocess.run(["sync"], check=True)
            measured = run()
            if round_index > 0:
                results[runner].append(measured)
            shutil.rmtree(out, ignore_errors=True)

    size = os.path.getsize(archive)
    print(f"{name}: {files} files of {file_bytes} bytes, archive {size / 1e6:.0f} MB; medians of {rounds} rounds")
    ours_times = [s for s, _ in results["unzipAndDeleteWithPath"]]
    ours_seconds = statistics.median(ours_times)
    print(f"{'command':<24} {'seconds':>8} {'peak KiB':>9} {'ours/peer':>9} {'rounds':>11}")
    for runner, measured in results.items():
        seconds = statistics.median(s for s, _ in measured)
        kib = int(statistics.median(k for _, k in measured))
        per_round = [mine / theirs for mine, (theirs, _) in zip(ours_times, measured)]
        print(f"{runner:<24} {seconds:8.2f} {kib:9d} {ours_seconds / seconds:9.2f} "
              f"{min(per_round):5.2f}-{max(per_round):4.2f}")
    print(flush=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    timing = os.path.join(sys.argv[1], "bin", "unzip-timing")
    data = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "/tmp/unzip-bench")
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    sets = sys.argv[4:] or list(SETS)
    if any(name not in SETS for name in sets):
        sys.exit(f"sets are {', '.join(SETS)}")
    if not os.access(timing, os.X_OK):
        sys.exit(f"no {timing}: build the project first")
    install_peers()
    os.makedirs(data, exist_ok=True)
    for name in sets:
        bench(timing, data, name, rounds)


if __name__ == "__main__":
    main()
