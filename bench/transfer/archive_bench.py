#!/usr/bin/env python3
"""Times the export into a ZIP archive against zip -qr, and the import of one against bsdtar
unpacking it followed by a folder import.

Usage: archive_bench.py PATH-TO-ql-mask-preset [--data DIR] [--files N] [--megabytes M] [--runs R]
                        [--flat]

Installs Debian's zip when it is missing (apt-get; bsdtar comes with libarchive-tools, installed
the same way). Generates a host tree (20,000 files, 1 GiB by default, as transfer_bench.py makes
it) under DIR, outside the repository, and deletes everything afterwards. Then, R times each with
the order turning every run and the page cache written back before every command:

- "export DEST --archive" against "zip -qr -6 -y" of Mattes and Presets from the folder that holds
  them (Deflate at the same level, links stored as links);
- "import ARCHIVE --delete-first" against "bsdtar -xf ARCHIVE" into a fresh folder followed by
  "import FOLDER --delete-first" of what it unpacked.

Medians are compared as ratios.
"""

import os
import shutil
import statistics
import subprocess
import time

from generated_host import GeneratedHost, arguments


def ensure_installed(program, package):
    if shutil.which(program):
        return
    subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "--no-install-recommends", package],
                   check=True)


def timed(command, env, cwd=None):
    os.sync()
    start = time.perf_counter()
    subprocess.run(command, env=env, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    args = arguments(__doc__, "/work/bench-data/archive", 3)
    ensure_installed("zip", "zip")
    ensure_installed("bsdtar", "libarchive-tools")
    with GeneratedHost(args) as host:
        program, env, data = host.program, host.env, host.data
        target = os.path.join(data, "archive-target")
        ours_archive = os.path.join(target, "QLMaskPresetData.zip")
        peer_archive = os.path.join(target, "peer.zip")
        exports = {
            "ours": ([program, "export", target, "--archive"], None),
            "zip": (["zip", "-qr", "-6", "-y", peer_archive, "Mattes", "Presets"], host.host_app),
        }
        export_times = {name: [] for name in exports}
        sizes = {}
        for run in range(args.runs):
            order = list(exports)[run % 2:] + list(exports)[:run % 2]
            for name in order:
                os.makedirs(target)
                command, cwd = exports[name]
                export_times[name].append(timed(command, env, cwd))
                sizes[name] = os.path.getsize(ours_archive if name == "ours" else peer_archive)
                shutil.rmtree(target)

        # One archive both imports read: the program's own.
        carried = os.path.join(data, "carried")
        os.makedirs(carried)
        subprocess.run([program, "export", carried, "--archive"], env=env, check=True, stdout=subprocess.DEVNULL)
        archive = os.path.join(carried, "QLMaskPresetData.zip")
        unpacked = os.path.join(data, "unpacked")
        peer_line = 'bsdtar -xf "$1" -C "$2" && "$3" import "$2"/QLMaskPresetData --delete-first'
        imports = {
            "ours": [program, "import", archive, "--delete-first"],
            "bsdtar + import": ["sh", "-c", peer_line, "sh", archive, unpacked, program],
        }
        import_times = {name: [] for name in imports}
        for run in range(args.runs):
            order = list(imports)[run % 2:] + list(imports)[:run % 2]
            for name in order:
                os.makedirs(unpacked)
                import_times[name].append(timed(imports[name], env))
                shutil.rmtree(unpacked)

        print("tree: %d files%s, %d MiB, %d runs, medians"
              % (args.files, " flat" if args.flat else "", args.megabytes, args.runs))
        ours, peer = (statistics.median(export_times[name]) for name in exports)
        print("export --archive %7.3f s (%d bytes) | zip -qr -6 %7.3f s (%d bytes), ratio %.3f"
              % (ours, sizes["ours"], peer, sizes["zip"], ours / peer))
        ours, peer = (statistics.median(import_times[name]) for name in imports)
        print("import ARCHIVE --delete-first %7.3f s | bsdtar -xf + import --delete-first %7.3f s, ratio %.3f"
              % (ours, peer, ours / peer))


if __name__ == "__main__":
    main()
