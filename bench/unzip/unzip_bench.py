#!/usr/bin/python3
"""The unpacking benchmark: Tool::unzipAndDeleteWithPath (through unzip-timing) against
`unzip -q -o` and `bsdtar -xf` of the same archive, each a whole process, in turn, in the same run.

    /usr/bin/python3 bench/unzip/unzip_bench.py BUILD_DIR [DATA_DIR] [ROUNDS]

Makes once, under DATA_DIR (default /tmp/unzip-bench), an archive of 10,000 deflated files and
about 1 GB, outside the checkout, and removes everything it unpacked at the end (the archive is
kept for the next run; delete DATA_DIR to drop it). Installs the peers (Debian's unzip and
libarchive-tools) when they are missing. Prints medians of wall time and of peak memory
(maximum resident set size, from /usr/bin/time), and the ratios ours / peer.
"""
import base64
import os
import shutil
import statistics
import subprocess
import sys
import zipfile

FILES = 10_000
FILE_BYTES = 130 * 1024  # base64 text deflates to about three quarters: about 1 GB of archive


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


def make_archive(path):
    if os.path.exists(path):
        return
    print(f"making {path} ({FILES} files) ...", flush=True)
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for index in range(FILES):
            folder = f"set-{index // 100:03d}"
            body = base64.b64encode(os.urandom(FILE_BYTES * 3 // 4))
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


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    timing = os.path.join(sys.argv[1], "bin", "unzip-timing")
    data = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "/tmp/unzip-bench")
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    if not os.access(timing, os.X_OK):
        sys.exit(f"no {timing}: build the project first")
    install_peers()
    os.makedirs(data, exist_ok=True)
    archive = os.path.join(data, "bench.zip")
    make_archive(archive)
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
        for name, run in order:
            shutil.rmtree(out, ignore_errors=True)
            subprocess.run(["sync"], check=True)
            measured = run()
            if round_index > 0:
                results[name].append(measured)
            shutil.rmtree(out, ignore_errors=True)

    size = os.path.getsize(archive)
    print(f"archive: {FILES} files, {size / 1e9:.2f} GB; medians of {rounds} rounds")
    ours_seconds = statistics.median(s for s, _ in results["unzipAndDeleteWithPath"])
    print(f"{'command':<24} {'seconds':>8} {'peak KiB':>9} {'ours/peer':>9}")
    for name, measured in results.items():
        seconds = statistics.median(s for s, _ in measured)
        kib = int(statistics.median(k for _, k in measured))
        print(f"{name:<24} {seconds:8.2f} {kib:9d} {ours_seconds / seconds:9.2f}")


if __name__ == "__main__":
    main()
