#!/usr/bin/python3
"""Fails and kills the system calls of an export, an import and a start-up recovery, one
occurrence at a time, and checks what the run and the clean run after it leave behind.

Usage: fault_sweep.py PATH-TO-ql-mask-preset [--quick] [--jobs N] [--scenario NAME ...]
                      [--syscall NAME ...] [--fault EIO|ENOSPC|KILL ...] [--keep DIR]
                      [--results FILE] [--seed S]

For each scenario the program first runs once under strace with every call traced, on a small host
tree (tens of entries, with links, hidden entries, empty folders and same-named files) under a
temporary HOME; that run must do exactly what the model below says. Its calls are counted per
process, since strace counts when=N per process (each cp child counts its own). Then, for every
counted call and every N up to the largest count of one process, the program runs again on a fresh
tree with that occurrence failed with EIO, failed with ENOSPC, or killed with SIGKILL
(strace -f -e inject=CALL:...:when=N), and then once more without a fault. A close is only
killed (see KILL_ONLY). --quick takes a fixed sample of those occurrences: a few of each call that
touches the tree, the lock or the disk, in the program and in its cp children, and the pinned ones
of each scenario.

After each pair of runs:
  - the host folders hold the originals or the whole import (names, kinds, contents, link targets,
    hidden entries), and nothing else lies beside them (no work folder, journal or journal temp);
  - an export folder is whole or absent: no visible half-made entry in the destination;
  - a faulted run that exited 0 did all of its job; one that failed said so on standard error;
  - a kill landed (the run's strace log shows a process killed by SIGKILL), and no process of the
    run survives it;
  - the clean run exits 0 and exports the host folders as the model says they are.
An import with --delete-first that reported a failed delete ("ファイル削除失敗") and went on as a
merge counts as right when it ends as the merge.

Exit status: 0 when every check held, 1 when one failed (each failure is listed), 77 when strace is
missing or cannot trace here (the reason is printed), 2 for bad usage.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

APP = ("Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/"
       "Application Data/Halvoran/App")
DELETE_FAILED = "ファイル削除失敗"
SKIP = 77

# A tree is {relative path: item}; an item is ("dir",), ("file", bytes) or ("link", target).
DIR = ("dir",)


def file(text):
    return ("file", text.encode())


def link(target):
    return ("link", target)


def numbered(prefix, count, suffix, label):
    return {f"{prefix}{i:02d}{suffix}": file(f"{label} {prefix}{i:02d}\n") for i in range(1, count + 1)}


def host_tree():
    """The folder that holds Mattes and Presets, as every run finds it."""
    tree = {"settings.ini": file("[host]\n"), "Mattes": DIR, "Presets": DIR}
    mattes = {
        **numbered("m", 12, ".qlm", "host mask"),
        "shared.qlm": file("host's shared mask\n"),
        "Portrait": DIR, "Portrait/p1.qlm": file("portrait 1\n"), "Portrait/p2.qlm": file("portrait 2\n"),
        "Portrait/.note": file("hidden inside a folder\n"),
        "Shared": DIR, "Shared/host-only.qlm": file("only the host has it\n"),
        "Shared/both.qlm": file("host's version\n"),
        "Empty": DIR,
        "latest": link("m01.qlm"),
        ".hidden-host": file("never deleted or replaced by an import\n"),
    }
    presets = {
        **numbered("w", 6, ".qlp", "host preset"),
        "shared.qlp": file("host's shared preset\n"),
        "Set": DIR, "Set/s1.qlp": file("set 1\n"), "Set/s2.qlp": file("host set 2\n"),
        "Blank": DIR,
        "current": link("w01.qlp"),
        ".presets-hidden": file("hidden preset\n"),
    }
    tree.update({f"Mattes/{k}": v for k, v in mattes.items()})
    tree.update({f"Presets/{k}": v for k, v in presets.items()})
    return tree


def source_tree():
    """A folder an export could have made: what the imports bring in."""
    tree = {"Mattes": DIR, "Presets": DIR}
    mattes = {
        **numbered("n", 10, ".qlm", "source mask"),
        "shared.qlm": file("source's shared mask, longer than the host's\n"),
        "Shared": DIR, "Shared/both.qlm": file("source's version\n"), "Shared/src-only.qlm": file("new\n"),
        "Shared/Deep": DIR, "Shared/Deep/d1.qlm": file("deep\n"),
        "Landscape": DIR, "Landscape/l1.qlm": file("landscape 1\n"), "Landscape/.inner": file("hidden below the top\n"),
        "EmptySrc": DIR,
        "latest": link("n01.qlm"),
        "newest": link("n02.qlm"),
        ".hidden-src": file("never imported\n"),
    }
    presets = {
        **numbered("v", 5, ".qlp", "source preset"),
        "shared.qlp": file("source's shared preset\n"),
        "Set": DIR, "Set/s2.qlp": file("source set 2\n"), "Set/s3.qlp": file("set 3\n"),
        "EmptyP": DIR,
        "current": link("v01.qlp"),
        ".src-presets-hidden": file("not imported\n"),
    }
    tree.update({f"Mattes/{k}": v for k, v in mattes.items()})
    tree.update({f"Presets/{k}": v for k, v in presets.items()})
    return tree


def imported(host, source, delete_first):
    """The host tree after a whole import: the visible top entries of the source's Mattes and
    Presets come in, folders merge into folders, files and links replace files and links; with
    delete_first the host's visible entries go first. Hidden top entries never move."""
    def top_is_visible(path):
        parts = path.split("/")
        return len(parts) >= 2 and parts[0] in ("Mattes", "Presets") and not parts[1].startswith(".")
    result = {p: v for p, v in host.items() if not (delete_first and top_is_visible(p))}
    for path, item in source.items():
        if not top_is_visible(path):
            continue
        old = result.get(path)
        if old is not None and (old == DIR) != (item == DIR):
            raise ValueError(f"the fixture has a folder meeting a non-folder at {path}")
        result[path] = item
    return result


def exported(host):
    return {p: v for p, v in host.items() if p.split("/")[0] in ("Mattes", "Presets")}


def lay(base, tree):
    os.makedirs(base, exist_ok=True)
    for path in sorted(tree):
        item, where = tree[path], os.path.join(base, path)
        if item == DIR:
            os.makedirs(where, exist_ok=True)
        elif item[0] == "file":
            with open(where, "wb") as out:
                out.write(item[1])
        else:
            os.symlink(item[1], where)


def snapshot(base):
    """Every item below base, links not followed; None when base is missing."""
    if not os.path.lexists(base):
        return None
    tree = {}

    def walk(folder, prefix):
        try:
            entries = sorted(os.scandir(folder), key=lambda e: e.name)
        except OSError as error:
            tree[prefix or "."] = ("unreadable", str(error))
            return
        for entry in entries:
            path = prefix + entry.name
            if entry.is_symlink():
                tree[path] = link(os.readlink(entry.path))
            elif entry.is_dir():
                tree[path] = DIR
                walk(entry.path, path + "/")
            else:
                with open(entry.path, "rb") as content:
                    tree[path] = ("file", content.read())
    walk(base, "")
    return tree


def describe(item):
    if item == DIR:
        return "a folder"
    if item[0] == "file":
        return f"the file {item[1][:30]!r}"
    return f"the {item[0]} {item[1]!r:.60}"


def difference(actual, expected, limit=6):
    """A short text naming how two trees differ."""
    if actual is None:
        return "missing"
    lines = []
    for path in sorted(set(actual) | set(expected)):
        a, e = actual.get(path), expected.get(path)
        if a == e:
            continue
        if a is None:
            lines.append(f"lacks {path}")
        elif e is None:
            lines.append(f"has extra {path}")
        else:
            lines.append(f"{path} is {describe(a)}, not {describe(e)}")
    more = f" (+{len(lines) - limit} more)" if len(lines) > limit else ""
    return "; ".join(lines[:limit]) + more


HOST = host_tree()
SOURCE = source_tree()
KEEPING = imported(HOST, SOURCE, delete_first=False)
DELETING = imported(HOST, SOURCE, delete_first=True)


class Scenario:
    def __init__(self, name, command, outcomes, interrupted_at=None, pinned=()):
        self.name = name
        self.pinned = pinned            # patterns of occurrences that --quick always takes
        self.command = command          # the faulted run's arguments, from the run's folders
        self.outcomes = outcomes        # name -> host tree the pair of runs may end with
        self.interrupted_at = interrupted_at  # an import killed at this test-hook step first

    @property
    def exports(self):
        return self.command(RunFolders("/"))[0] == "export"


class RunFolders:
    def __init__(self, root):
        self.root = root
        self.home = os.path.join(root, "home")
        self.app = os.path.join(self.home, APP)
        self.source = os.path.join(root, "backup")
        self.dest = os.path.join(root, "dest")
        self.after = os.path.join(root, "after")


# Occurrences --quick always takes, as (calls, pattern, how many of the first matches of each
# call): cp's open of the folder it copies into (when that fails, cp copies the folder's contents
# into it instead), the looks at a host folder, at a staged copy and at a host folder that a staged
# folder merges into, the moves of kept entries, and the first thread the program starts.
LOOKS = {"statx", "newfstatat", "lstat"}
MOVES = {"rename", "renameat", "renameat2"}
INTO_FOLDER = ({"openat"}, r'(-import-|-partial-)\w{6}/"', 2)
HOST_FOLDER = (LOOKS, r'/App/(Mattes|Presets)"', 8)
STAGED_COPY = (LOOKS, r'-import-\w{6}/(Mattes|Presets)"', 2)
MERGED_HOST_FOLDER = (LOOKS | MOVES, r'/App/(Mattes|Presets)/(Shared|Set)"', 2)
KEPT = (MOVES, r'-import-\w{6}/kept/', 2)
THREAD = ({"clone", "clone3"}, r"", 1)
EVERYWHERE = [INTO_FOLDER, THREAD]

SCENARIOS = [
    Scenario("export", lambda f: ["export", f.dest], {"originals": HOST}, pinned=EVERYWHERE),
    Scenario("import", lambda f: ["import", f.source], {"originals": HOST, "import": KEEPING},
             pinned=EVERYWHERE + [STAGED_COPY, MERGED_HOST_FOLDER]),
    Scenario("import-delete-first", lambda f: ["import", f.source, "--delete-first"],
             {"originals": HOST, "import": DELETING, "merge after a failed delete": KEEPING},
             pinned=EVERYWHERE + [HOST_FOLDER, STAGED_COPY, KEPT]),
    # An import with --delete-first killed after its journal and its first move: every start must
    # finish it, and the export that follows must see it finished.
    Scenario("recovery-finish", lambda f: ["export", f.dest], {"import": DELETING},
             interrupted_at="import-switching", pinned=EVERYWHERE + [STAGED_COPY, KEPT]),
    # The same, with an import of the same source next: it must never take the place of the
    # unfinished one, whose journal names the originals' work folder.
    Scenario("recovery-then-import", lambda f: ["import", f.source, "--delete-first"], {"import": DELETING},
             interrupted_at="import-switching", pinned=EVERYWHERE + [STAGED_COPY, KEPT]),
    # Killed while it moved the host entries aside, before its journal: every start must undo it.
    Scenario("recovery-undo", lambda f: ["export", f.dest], {"originals": HOST},
             interrupted_at="import-kept-aside", pinned=EVERYWHERE + [KEPT]),
]

# Calls whose failure says nothing about the data: memory, signals, threads, ids, clocks.
NOT_SWEPT = {
    "mmap", "munmap", "mprotect", "brk", "madvise", "mremap", "rt_sigaction", "rt_sigprocmask",
    "rt_sigreturn", "rt_sigtimedwait", "sigaltstack", "arch_prctl", "set_tid_address",
    "set_robust_list", "rseq", "futex", "exit", "exit_group", "getpid", "gettid", "getppid", "getuid",
    "geteuid", "getgid", "getegid", "prlimit64", "sched_getaffinity", "sched_yield", "clock_gettime",
    "clock_nanosleep", "nanosleep", "getrandom", "uname", "sysinfo", "tgkill", "kill",
}
# What --quick samples: the calls through which a run reads, writes, moves and locks the data.
QUICK_CALLS = {
    "openat", "read", "write", "close", "rename", "renameat", "renameat2", "mkdir", "mkdirat",
    "unlink", "unlinkat", "rmdir", "fsync", "fdatasync", "flock", "getdents64", "symlinkat",
    "symlink", "readlink", "linkat", "fchmod", "copy_file_range", "newfstatat", "statx", "wait4",
    "vfork", "execve", "pipe2", "poll", "clone", "clone3",
}
QUICK_PER_CALL = 2  # occurrences of each call and fault in each scenario
# Calls that touch the data whatever their arguments name.
ALWAYS_TOUCHING = {"flock", "fsync", "fdatasync", "vfork", "wait4", "clone", "clone3"}

FAULTS = {"EIO": "error=EIO", "ENOSPC": "error=ENOSPC", "KILL": "signal=SIGKILL"}
# Calls that are only killed: an error injected by strace skips the call, yet a close that fails
# on Linux has freed the descriptor all the same, so a skipped one (a pipe's end left open, which
# the program then reads forever) is no fault a run can meet.
KILL_ONLY = {"close"}
TIMEOUT = 30  # seconds for one run; a clean one takes well under one
STOP = threading.Event()
LINE = re.compile(r"^(\d+) +([a-z0-9_]+)\((.*)$")


class Sweep:
    def __init__(self, program, keep):
        self.program = program
        self.base = tempfile.mkdtemp(prefix="ql-fault-sweep-")
        self.keep = keep
        self.serial = 0
        self.lock = threading.Lock()

    def new_root(self):
        with self.lock:
            self.serial += 1
            root = os.path.join(self.base, f"run-{self.serial}")
        os.makedirs(root)
        return RunFolders(root)

    def environment(self, folders):
        env = {k: v for k, v in os.environ.items() if not k.startswith("QL_")}
        env.update(HOME=folders.home, LC_ALL="C.UTF-8", QL_FAULT_SWEEP_RUN=folders.root)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def prepare(self, scenario):
        folders = self.new_root()
        lay(folders.app, HOST)
        lay(folders.source, SOURCE)
        os.makedirs(folders.dest)
        os.makedirs(folders.after)
        if scenario.interrupted_at:
            arguments = ["import", folders.source, "--delete-first"]
            env = dict(self.environment(folders), QL_MASK_PRESET_STOP_AT=scenario.interrupted_at)
            with open(os.devnull, "wb") as null:
                process = subprocess.Popen([self.program] + arguments, env=env, stdout=null, stderr=null)
            _, status = os.waitpid(process.pid, os.WUNTRACED)
            if not os.WIFSTOPPED(status):
                raise RuntimeError(f"{scenario.name}: the import did not stop at {scenario.interrupted_at}")
            os.kill(process.pid, signal.SIGKILL)
            os.waitpid(process.pid, 0)
            process.returncode = -signal.SIGKILL
            self.wait_for_no_survivor(folders)
        return folders

    def run(self, folders, arguments, strace_options, name):
        """Runs the program (under strace when options are given); returns the status (negative
        for a signal), standard output, standard error and the strace log."""
        out_path, err_path, log_path = (os.path.join(folders.root, f"{name}.{x}") for x in ("out", "err", "log"))
        command = [self.program] + arguments
        if strace_options is not None:
            command = ["strace", "-f", "-o", log_path] + strace_options + ["--"] + command
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            process = subprocess.Popen(command, env=self.environment(folders), stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=err, start_new_session=True)
            try:
                status = process.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                status = "hung"
        read = lambda p: open(p, "rb").read().decode("utf-8", "replace") if os.path.exists(p) else ""
        return status, read(out_path), read(err_path), read(log_path)

    def survivors(self, folders):
        marker = ("QL_FAULT_SWEEP_RUN=" + folders.root).encode()
        found = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open(f"/proc/{name}/stat", "rb") as stat:
                    if stat.read().rsplit(b")", 1)[1].split()[0] == b"Z":
                        continue
                with open(f"/proc/{name}/environ", "rb") as environ:
                    if marker in environ.read().split(b"\0"):
                        found.append(int(name))
            except (OSError, IndexError):
                continue
        return found

    def wait_for_no_survivor(self, folders):
        """The processes of the run still alive after a few seconds; they are killed then."""
        for _ in range(100):
            alive = self.survivors(folders)
            if not alive:
                return []
            time.sleep(0.05)
        for pid in alive:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        return alive

    def finish(self, folders, failed):
        if failed and self.keep:
            shutil.move(folders.root, os.path.join(self.keep, os.path.basename(folders.root)))
        else:
            shutil.rmtree(folders.root, ignore_errors=True)

    def close(self):
        shutil.rmtree(self.base, ignore_errors=True)


def counted_calls(log):
    """For each call, the text of each process's occurrences in order (strace -y names the paths
    of descriptors too)."""
    calls = collections.defaultdict(lambda: collections.defaultdict(list))
    for line in log.splitlines():
        match = LINE.match(line)
        if match:
            pid, call, rest = match.groups()
            calls[call][pid].append(rest)
    return calls


def occurrences(calls, root, quick, rng, wanted, pinned):
    """(call, N) pairs to fault: every N up to the largest count of one process; or, with quick,
    a sample of the occurrences that touch the run's folders, and every one that a pinned
    pattern matches."""
    chosen = set()
    for call in sorted(calls):
        if call in NOT_SWEPT or (wanted and call not in wanted):
            continue
        counts = calls[call]
        if not quick:
            chosen |= {(call, n) for n in range(1, max(len(c) for c in counts.values()) + 1)}
            continue
        if call in QUICK_CALLS:
            touching = sorted({i + 1 for texts in counts.values() for i, text in enumerate(texts)
                               if root in text or call in ALWAYS_TOUCHING})
            chosen |= {(call, n) for n in rng.sample(touching, min(QUICK_PER_CALL, len(touching)))}
        for pinned_calls, pattern, first in pinned:
            if call in pinned_calls:
                matching = sorted({i + 1 for texts in counts.values() for i, text in enumerate(texts)
                                   if re.search(pattern, text)})
                chosen |= {(call, n) for n in matching[:first]}
    return sorted(chosen)


def generalized(problem):
    """The problem without what differs from run to run (random names, folders, process ids), so
    that one fault met at many occurrences is listed once."""
    problem = re.sub(r"(-import-|-partial-|journal\.)\w{6}", r"\1*", problem)
    problem = re.sub(r"/\S*/run-\d+/", "RUN/", problem)
    return re.sub(r"\[[\d, ]+\]", "[pids]", problem)


def user_message(stderr):
    """The lines of standard error that are not the program's dated log lines."""
    return [l for l in stderr.splitlines() if l.strip() and not re.match(r"^\d{4}-\d\d-\d\d \d\d:", l)]


def visible_entries(folder):
    return sorted(n for n in os.listdir(folder) if not n.startswith(".")) if os.path.isdir(folder) else []


def check(sweep, scenario, call, n, fault):
    """One faulted run and the clean run after it; returns (landed, problems)."""
    if STOP.is_set():
        return False, []
    folders = sweep.prepare(scenario)
    spec = FAULTS[fault]
    options = ["-y", "-e", f"trace={call}", "-e", f"inject={call}:{spec}:when={n}"]
    status, out, err, log = sweep.run(folders, scenario.command(folders), options, "faulted")
    problems = []
    if fault == "KILL":
        landed = "+++ killed by SIGKILL +++" in log
    else:
        landed = "(INJECTED)" in log
    if not landed:
        sweep.finish(folders, failed=False)
        return False, []
    # A fault on the write of the message itself leaves nothing to read.
    message_lost = fault != "KILL" and re.search(r"^\d+ +write\(2<.*\(INJECTED\)$", log, re.M) is not None
    survivors = sweep.wait_for_no_survivor(folders)
    if survivors:
        problems.append(f"processes of the run survive it: {survivors}")
    if status == "hung":
        problems.append(f"the faulted run did not end within {TIMEOUT} s")

    host_now = snapshot(folders.app)
    if status == 0:
        if scenario.exports:
            final = next(iter(scenario.outcomes.values()))
            expected_export = exported(final)
            made = snapshot(os.path.join(folders.dest, "QLMaskPresetData"))
            if made != expected_export:
                problems.append("exit 0, yet the export " + difference(made, expected_export))
        else:
            want = scenario.outcomes["import"]
            got = exported(host_now or {})
            if got != exported(want):
                problems.append("exit 0, yet the host " + difference(got, exported(want)))
    elif status != "hung" and status != -signal.SIGKILL:
        if status > 0 and not user_message(err) and not message_lost:
            problems.append(f"exit {status} with no message on standard error")
        if status < 0:
            problems.append(f"the run died of signal {-status}")
    if scenario.exports:
        final = next(iter(scenario.outcomes.values()))
        for name in visible_entries(folders.dest):
            made = snapshot(os.path.join(folders.dest, name))
            if made != exported(final):
                problems.append(f"destination holds a half-made {name}: " + difference(made, exported(final)))

    # The clean run: its recovery, then an export (into the same destination for the export, so
    # that it also clears what a killed export left there).
    into = folders.dest if scenario.name == "export" else folders.after
    before_next = set(os.listdir(into))
    next_status, next_out, next_err, _ = sweep.run(folders, ["export", into], None, "next")
    survivors = sweep.wait_for_no_survivor(folders)
    if survivors:
        problems.append(f"processes of the clean run survive it: {survivors}")
    host_after = snapshot(folders.app)
    reported_delete_failure = DELETE_FAILED in err
    allowed = {k: v for k, v in scenario.outcomes.items()
               if k != "merge after a failed delete" or reported_delete_failure}
    ended = [k for k, v in allowed.items() if host_after == v]
    if not ended:
        nearest = min(allowed.values(), key=lambda v: len(difference(host_after or {}, v, 1000)))
        problems.append("after the clean run the host folder " + difference(host_after, nearest))
    if next_status != 0:
        problems.append(f"the clean run exited {next_status}: {' / '.join(user_message(next_err))[:300]}")
    else:
        new = sorted(set(os.listdir(into)) - before_next)
        made = snapshot(os.path.join(into, new[0])) if len(new) == 1 else None
        if made != exported(host_after or {}):
            problems.append(f"the clean run's export ({new}) is not the host folders")
    if scenario.name == "export":
        hidden = [n for n in os.listdir(into) if n.startswith(".")]
        if hidden:
            problems.append(f"the clean export left {hidden} in the destination")

    if problems:
        summary = f"faulted run: status {status}; stdout {out.strip()!r:.160}; stderr {' / '.join(user_message(err))!r:.300}"
        problems.append(summary)
    sweep.finish(folders, failed=bool(problems))
    return ("killed the program" if status == -signal.SIGKILL else "killed a child") if fault == "KILL" else True, problems


def guarded_check(sweep, scenario, call, n, fault):
    try:
        return check(sweep, scenario, call, n, fault)
    except Exception as error:  # one broken run is listed, and the sweep goes on
        return True, [f"the sweep could not make this run: {error!r}"]


def strace_unusable():
    if shutil.which("strace") is None:
        return "strace is not installed (Debian package strace)"
    try:
        done = subprocess.run(["strace", "-f", "-o", os.devnull, "-e", "inject=getpid:error=EIO:when=1",
                               "--", "/bin/true"], capture_output=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"strace cannot run: {error}"
    if done.returncode != 0:
        return "strace cannot trace here: " + done.stderr.decode(errors="replace").strip()
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--quick", action="store_true", help="a fixed sample of the occurrences")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--scenario", action="append", choices=[s.name for s in SCENARIOS])
    parser.add_argument("--syscall", action="append", help="only these calls")
    parser.add_argument("--fault", action="append", choices=sorted(FAULTS))
    parser.add_argument("--keep", help="move the folders of failed runs here")
    parser.add_argument("--seed", type=int, default=17, help="the sample of --quick")
    parser.add_argument("--results", help="write one line for each faulted run to this file")
    args = parser.parse_args()
    # A stopped sweep still removes its folders.
    def stop(*_):
        STOP.set()
        sys.exit(143)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    reason = strace_unusable()
    if reason:
        print(f"skipped: {reason}")
        return SKIP
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    program = os.path.abspath(args.program)
    sweep = Sweep(program, args.keep)
    rng = random.Random(args.seed)
    scenarios = [s for s in SCENARIOS if not args.scenario or s.name in args.scenario]
    faults = args.fault or sorted(FAULTS)
    started = time.monotonic()
    totals = collections.Counter()
    findings = collections.defaultdict(list)  # (scenario, problem) -> [(call, fault, N, problems)]
    results_file = open(args.results, "w", encoding="utf-8") if args.results else None
    try:
        for scenario in scenarios:
            folders = sweep.prepare(scenario)
            status, out, err, log = sweep.run(folders, scenario.command(folders), ["-y"], "counted")
            final = next(iter(scenario.outcomes.values())) if scenario.exports else scenario.outcomes["import"]
            host = snapshot(folders.app)
            if status != 0 or host != final:
                print(f"{scenario.name}: the traced run without a fault did not do its job (status {status}; "
                      f"host {difference(host, final)}; stderr {err.strip()!r})")
                return 1
            calls = counted_calls(log)
            sweep.finish(folders, failed=False)
            chosen = occurrences(calls, folders.root, args.quick, rng, set(args.syscall or []), scenario.pinned)
            jobs = [(scenario, call, n, fault) for call, n in chosen for fault in faults
                    if fault == "KILL" or call not in KILL_ONLY]
            processes = len({pid for c in calls.values() for pid in c})
            print(f"{scenario.name}: {sum(len(o) for c in calls.values() for o in c.values())} calls in "
                  f"{processes} processes; {len(jobs)} faulted runs", flush=True)
            with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
                results = pool.map(lambda job: (job, guarded_check(sweep, *job)), jobs)
                for (s, call, n, fault), (landed, problems) in results:
                    totals["runs"] += 1
                    totals["landed" if landed else "missed"] += 1
                    if isinstance(landed, str):
                        totals[landed] += 1
                    if results_file:
                        print(f"{s.name} {call}:{fault}:when={n} {'landed' if landed else 'missed'} "
                              f"{' | '.join(problems) or 'ok'}", file=results_file, flush=True)
                    if problems:
                        totals["failed"] += 1
                        findings[(s.name, generalized(problems[0])[:110])].append((call, fault, n, problems))
    finally:
        sweep.close()

    minutes = (time.monotonic() - started) / 60
    print(f"\n{totals['runs']} faulted runs ({totals['landed']} landed, {totals['missed']} found no such "
          f"occurrence; of the kills {totals['killed the program']} killed the program and "
          f"{totals['killed a child']} only a child), {totals['failed']} failed a check, in {minutes:.1f} min")
    for (name, problem), where in sorted(findings.items()):
        shown = ", ".join(f"{call}:{fault}:when={n}" for call, fault, n, _ in where[:8])
        more = f" and {len(where) - 8} more" if len(where) > 8 else ""
        print(f"\nFAULT {name}: {problem}\n  at {shown}{more}")
        for line in where[0][3][1:]:
            print(f"  first: {line}")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
