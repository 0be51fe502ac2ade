#!/usr/bin/env python3
"""Times the image tool sips against vipsthumbnail and ImageMagick's convert on a 24-megapixel JPEG.

Usage: image_bench.py PATH-TO-sips [--data DIR] [--runs R]

The source (6000 by 4000, photo-like: a fractal landscape of smooth areas and edges with a fine
grain over it) is made once under DIR, outside the repository, and kept for later runs. The peers
come from Debian's libvips-tools and imagemagick packages, which this script installs when missing
(with sudo when not root). Every command runs as a whole process, the three taking turns, after
one warm-up each; the table gives medians of R rounds. Peak memory is the child's maximum
resident set size from wait4. PSNR is measured against a floating-point Lanczos-3 reference of
the same source (ImageMagick's -filter Lanczos -resize, saved as PNG).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

PACKAGES = {"vipsthumbnail": "libvips-tools", "vipsheader": "libvips-tools", "convert": "imagemagick",
            "compare": "imagemagick"}
SIZE = 1000
QUALITY = 75


def install_peers():
    missing = sorted({package for program, package in PACKAGES.items() if shutil.which(program) is None})
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends"] + missing, check=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def make_source(path):
    if os.path.exists(path):
        return
    print("making %s" % path, flush=True)
    subprocess.run(["convert", "-seed", "7", "-size", "1500x1000", "plasma:fractal", "-blur", "0x1",
                    "-resize", "6000x4000!", "-seed", "7", "-attenuate", "0.25", "+noise", "Gaussian",
                    "-quality", "92", path], check=True)


def run_once(command):
    """Wall time in seconds and peak resident memory in KiB of one whole process."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: %s" % " ".join(command))
    return elapsed, usage.ru_maxrss


def psnr(image, reference):
    result = subprocess.run(["compare", "-metric", "PSNR", image, reference, "null:"], capture_output=True, text=True)
    return float(result.stderr.split()[0])


def measure(commands, runs):
    for command in commands.values():
        run_once(command)
    samples = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            samples[name].append(run_once(command))
    return {name: (statistics.median(t for t, _ in values), statistics.median(m for _, m in values))
            for name, values in samples.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sips")
    parser.add_argument("--data", default="/work/bench-data/image")
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()

    install_peers()
    sips = os.path.abspath(args.sips)
    os.makedirs(args.data, exist_ok=True)
    data = os.path.abspath(args.data)
    source = os.path.join(data, "source-6000x4000.jpg")
    make_source(source)
    reference = os.path.join(data, "reference.png")
    if not os.path.exists(reference):
        subprocess.run(["convert", source, "-filter", "Lanczos", "-resize", "%dx%d" % (SIZE, SIZE), reference], check=True)

    out = {name: os.path.join(data, name + ".jpg") for name in ("sips", "vipsthumbnail", "convert")}
    resize = {
        "sips": [sips, "-s", "formatOptions", str(QUALITY), "-Z", str(SIZE), source, "--out", out["sips"]],
        "vipsthumbnail": ["vipsthumbnail", source, "-s", str(SIZE), "-o", "%s[Q=%d]" % (out["vipsthumbnail"], QUALITY)],
        "convert": ["convert", source, "-resize", "%dx%d" % (SIZE, SIZE), "-quality", str(QUALITY), out["convert"]],
    }
    header = {
        "sips -g allxml": [sips, "-g", "allxml", source],
        "vipsheader -a": ["vipsheader", "-a", source],
    }
    resized = measure(resize, args.runs)
    headers = measure(header, args.runs)

    float_at_quality = os.path.join(data, "float-q%d.jpg" % QUALITY)
    subprocess.run(["convert", reference, "-quality", str(QUALITY), float_at_quality], check=True)

    print("resize 6000x4000 to %d at quality %d, medians of %d runs" % (SIZE, QUALITY, args.runs))
    ours_time = resized["sips"][0]
    print("| command | wall | ratio to vipsthumbnail | peak memory | PSNR |")
    print("| --- | ---: | ---: | ---: | ---: |")
    for name, (elapsed, peak) in resized.items():
        print("| %s | %.1f ms | %.2f | %.1f MiB | %.3f dB |" % (
            name, elapsed * 1000, elapsed / resized["vipsthumbnail"][0], peak / 1024, psnr(out[name], reference)))
    print("| (reference saved at quality %d) | | | | %.3f dB |" % (QUALITY, psnr(float_at_quality, reference)))
    print("sips over vipsthumbnail: %.2f; over convert: %.2f" % (ours_time / resized["vipsthumbnail"][0],
                                                               ours_time / resized["convert"][0]))
    # At quality 75 the quantisation dominates; at 100 the filters' own accuracy shows.
    best = {"sips": os.path.join(data, "sips-q100.jpg"), "vipsthumbnail": os.path.join(data, "vipsthumbnail-q100.jpg")}
    subprocess.run([sips, "-s", "formatOptions", "100", "-Z", str(SIZE), source, "--out", best["sips"]], check=True)
    subprocess.run(["vipsthumbnail", source, "-s", str(SIZE), "-o", "%s[Q=100]" % best["vipsthumbnail"]], check=True)
    print("PSNR at quality 100: sips %.3f dB, vipsthumbnail %.3f dB" % (psnr(best["sips"], reference),
                                                                     psnr(best["vipsthumbnail"], reference)))
    print()
    print("| command | wall | peak memory |")
    print("| --- | ---: | ---: |")
    for name, (elapsed, peak) in headers.items():
        print("| %s | %.1f ms | %.1f MiB |" % (name, elapsed * 1000, peak / 1024))
    print("sips -g over vipsheader -a: %.2f" % (headers["sips -g allxml"][0] / headers["vipsheader -a"][0]))


if __name__ == "__main__":
    main()
