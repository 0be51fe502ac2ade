#!/usr/bin/env python3
"""What one rename costs on this file system, against creating and deleting a file: the floor
under the import's switch, which renames each entry once.

Usage: rename_cost.py [--data DIR] [--files N] [--bytes B] [--rounds R]

Makes N files of B bytes in one folder under DIR (outside the repository; removed afterwards),
writes them back (sync), then times, per entry and as medians of R rounds: a rename into a second
folder with both folders held open (renameat on their descriptors), the same with full paths, a
rename that replaces a file of the same name (which frees the one replaced), and a delete.
"""

import argparse
import os
import shutil
import statistics
import time


def per_entry(action, names):
    start = time.perf_counter()
    for name in names:
        action(name)
    return (time.perf_counter() - start) / len(names) * 1e6


def fill(folder, names, blob):
    for name in names:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(blob)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", default="/work/bench-data/rename-cost")
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--bytes", type=int, default=53687)  # 1 GiB over 20,000 files, as the transfer benchmark
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    if os.path.exists(args.data):
        raise SystemExit("%s exists; remove it or choose another --data" % args.data)
    names = ["item-%05d.bin" % index for index in range(args.files)]
    blob = os.urandom(args.bytes)
    results = {"create and write": [], "rename, held folders": [], "rename, full paths": [],
               "rename replacing a file": [], "delete": []}
    try:
        for _ in range(args.rounds):
            a, b = os.path.join(args.data, "a"), os.path.join(args.data, "b")
            os.makedirs(a)
            os.makedirs(b)
            held_a = os.open(a, os.O_RDONLY | os.O_DIRECTORY)
            held_b = os.open(b, os.O_RDONLY | os.O_DIRECTORY)
            start = time.perf_counter()
            fill(a, names, blob)
            results["create and write"].append((time.perf_counter() - start) / len(names) * 1e6)
            os.sync()
            results["rename, held folders"].append(
                per_entry(lambda name: os.rename(name, name, src_dir_fd=held_a, dst_dir_fd=held_b), names))
            results["rename, full paths"].append(
                per_entry(lambda name: os.rename(os.path.join(b, name), os.path.join(a, name)), names))
            fill(b, names, blob)
            os.sync()
            results["rename replacing a file"].append(
                per_entry(lambda name: os.rename(name, name, src_dir_fd=held_b, dst_dir_fd=held_a), names))
            os.sync()
            results["delete"].append(per_entry(lambda name: os.unlink(name, dir_fd=held_a), names))
            os.sync()
            os.close(held_a)
            os.close(held_b)
            shutil.rmtree(args.data)
    finally:
        shutil.rmtree(args.data, ignore_errors=True)
    print("%d files of %d bytes in one folder, %d rounds; microseconds an entry, median [range]"
          % (args.files, args.bytes, args.rounds))
    for name, values in results.items():
        print("%-26s %7.1f [%.1f-%.1f]" % (name, statistics.median(values), min(values), max(values)))


if __name__ == "__main__":
    main()
