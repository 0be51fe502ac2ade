#!/usr/bin/env python3
"""CSV splitting and replacement as whole processes: build/bin/text-timing against Python's csv
module (this very /usr/bin/python3) and sed, on the same files, taking turns.

Usage: text_bench.py BUILD_DIR [--data DIR] [--runs R] [--sizes 10,100]

Makes, under DIR (outside the repository; deleted at the end), for every size S in megabytes:
- csv-S: CSV records of eight fields, two of them quoted with a comma inside, one empty, one in
  Japanese, about 75 bytes a line; ours splits every line with csvStringSeparate (the file read
  whole), Python's csv.reader reads the file and counts the fields the same way;
- csv-line-S: one line of S megabytes, every third field quoted with a comma inside;
- text-S: prose-like ASCII with "ab" six times in every 47 characters; ours replaces "ab" by
  "a-b" in the whole text and writes the result to standard output, sed 's/ab/a-b/g' the same.
Both sides' output goes to /dev/null, after a check that they agree (the counts, or the bytes).
Wall times are medians of R rounds; peak memory is the maximum resident set size (/usr/bin/time).
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import time

PYTHON_CSV = ("import csv, sys\n"
              "lines = fields = 0\n"
              "for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
              "    lines += 1\n"
              "    fields += len(row)\n"
              "print('%d lines, %d fields' % (lines, fields))\n")


def make_records(path, megabytes):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        index = 0
        written = 0
        while written < megabytes * 1000 * 1000:
            line = ('%d,"Tanaka, Hiroshi %d",2013/04/05 06:07:%02d,"%d,%03d",\u6771\u4eac,,note %d,42\n'
                    % (index, index % 1000, index % 60, index % 97, index % 1000, index))
            out.write(line)
            written += len(line.encode())
            index += 1


def make_long_line(path, megabytes):
    with open(path, "w") as out:
        written = 0
        index = 0
        while written < megabytes * 1000 * 1000:
            field = '"1,234",' if index % 3 == 0 else "field,"
            out.write(field)
            written += len(field)
            index += 1
        out.write("last")


def make_prose(path, megabytes):
    unit = "the abbot absorbed a crab, grabbing cabbage ab."  # 47 characters, "ab" six times
    assert len(unit) == 47 and unit.count("ab") == 6
    with open(path, "w") as out:
        out.write(unit * (megabytes * 1000 * 1000 // 47))


def run(command, output=subprocess.DEVNULL):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=output)
    return time.perf_counter() - start


def peak_kib(command):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, check=True, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    return int(result.stderr.decode().split()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--data", default="/work/bench-data/text")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="10,100")
    args = parser.parse_args()
    timing = os.path.abspath(os.path.join(args.build, "bin", "text-timing"))
    if not os.access(timing, os.X_OK):
        raise SystemExit("no %s: build the project first" % timing)
    if not os.path.exists("/usr/bin/time"):
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-o", "DPkg::Lock::Timeout=600",
                               "install", "-y", "--no-install-recommends", "time"], check=True)
    if os.path.exists(args.data):
        raise SystemExit("%s exists; remove it or choose another --data" % args.data)
    os.makedirs(args.data)
    try:
        rows = []
        for size in (int(part) for part in args.sizes.split(",")):
            records = os.path.join(args.data, "csv-%d" % size)
            long_line = os.path.join(args.data, "csv-line-%d" % size)
            prose = os.path.join(args.data, "text-%d" % size)
            make_records(records, size)
            make_long_line(long_line, size)
            make_prose(prose, size)
            python_csv = ["/usr/bin/python3", "-c", PYTHON_CSV]
            cases = [
                ("csv, %d MB of records" % size, [timing, "csv", records], python_csv + [records], "Python csv"),
                ("csv, one line of %d MB" % size, [timing, "csv-line", long_line], python_csv + [long_line],
                 "Python csv"),
                ("replace ab by a-b, %d MB" % size, [timing, "replace", prose, "ab", "a-b"],
                 ["sed", "s/ab/a-b/g", prose], "sed"),
            ]
            for name, ours, peer, peer_name in cases:
                if name.startswith("replace"):
                    ours_out = subprocess.run(ours, check=True, stdout=subprocess.PIPE).stdout
                    peer_out = subprocess.run(peer, check=True, stdout=subprocess.PIPE).stdout
                    same = ours_out == peer_out
                    del ours_out, peer_out
                else:
                    # The counts of lines and fields.
                    same = (re.findall(rb"\d+", subprocess.run(ours, check=True, stdout=subprocess.PIPE).stdout) ==
                            re.findall(rb"\d+", subprocess.run(peer, check=True, stdout=subprocess.PIPE).stdout))
                if not same:
                    raise SystemExit("%s: the two disagree" % name)
                times = {"ours": [], "peer": []}
                for round_index in range(args.runs):
                    order = ["ours", "peer"] if round_index % 2 == 0 else ["peer", "ours"]
                    for side in order:
                        times[side].append(run(ours if side == "ours" else peer))
                mine, theirs = statistics.median(times["ours"]), statistics.median(times["peer"])
                rows.append("| %s | %.3f (%.3f-%.3f) | %s | %.3f (%.3f-%.3f) | %.2f | %d | %d | %d |" % (
                    name, mine, min(times["ours"]), max(times["ours"]), peer_name, theirs, min(times["peer"]),
                    max(times["peer"]), mine / theirs, os.path.getsize(ours[2]) // 1024, peak_kib(ours),
                    peak_kib(peer)))
        print("| work | ours (s) | peer | peer (s) | ratio | input KiB | ours peak KiB | peer peak KiB |")
        print("| --- | ---: | --- | ---: | ---: | ---: | ---: | ---: |")
        for row in rows:
            print(row)
    finally:
        shutil.rmtree(args.data, ignore_errors=True)


if __name__ == "__main__":
    main()
