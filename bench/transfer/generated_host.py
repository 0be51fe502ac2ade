"""The host tree the transfer benchmarks work on: generated under a data folder outside the
repository, exported once (which also warms the page cache and leaves the folder the imports
read), and removed afterwards."""

import argparse
import os
import shutil
import subprocess
import sys

APP = ("Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/"
       "Application Data/Halvoran/App")


def generate(host_app, files, total_bytes, flat):
    """Mattes gets four fifths of the files, Presets the rest, 200 files a sub-folder (or none)."""
    size = total_bytes // files
    blob = os.urandom(size + 4096)
    counts = {"Mattes": files * 4 // 5, "Presets": files - files * 4 // 5}
    for folder, count in counts.items():
        for index in range(count):
            sub = os.path.join(host_app, folder) if flat else os.path.join(host_app, folder, "set-%03d" % (index // 200))
            if index % 200 == 0:
                os.makedirs(sub, exist_ok=True)
            offset = index % 4096
            with open(os.path.join(sub, "item-%05d.bin" % index), "wb") as out:
                out.write(blob[offset:offset + size])
        with open(os.path.join(host_app, folder, ".hidden"), "wb") as out:
            out.write(b"hidden\n")


def arguments(description, default_data, default_runs, more=None):
    """The options every transfer benchmark takes: the program, where the tree goes, its size;
    more(parser) adds a benchmark's own."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--data", default=default_data)
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--megabytes", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=default_runs)
    parser.add_argument("--flat", action="store_true")
    if more is not None:
        more(parser)
    return parser.parse_args()


class GeneratedHost:
    """A home folder with the generated host folders and one export of them, for a with block."""

    def __init__(self, args):
        self.program = os.path.abspath(args.program)
        self.data = os.path.abspath(args.data)
        self.home = os.path.join(self.data, "home")
        self.host_app = os.path.join(self.home, APP)
        self.mattes = os.path.join(self.host_app, "Mattes")
        self.presets = os.path.join(self.host_app, "Presets")
        self.out = os.path.join(self.data, "out")
        self.source = os.path.join(self.out, "QLMaskPresetData")
        self.env = dict(os.environ, HOME=self.home)
        self.args = args

    def __enter__(self):
        if os.path.exists(self.data):
            sys.exit("%s exists; remove it or choose another --data" % self.data)
        try:
            generate(self.host_app, self.args.files, self.args.megabytes * 1024 * 1024, self.args.flat)
            os.makedirs(self.out)
            subprocess.run([self.program, "export", self.out], env=self.env, check=True, stdout=subprocess.DEVNULL)
        except BaseException:
            shutil.rmtree(self.data, ignore_errors=True)
            raise
        return self

    def __exit__(self, *exception):
        shutil.rmtree(self.data, ignore_errors=True)
        return False
