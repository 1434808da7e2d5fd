#!/usr/bin/env python3
"""Times the tool against other programs doing the same work, in one run.

Usage: compare_conversions.py BIN_DIR

BIN_DIR holds the built executables. The script generates archives in a
temporary folder, then, alternating the two sides A B A B and taking medians:

  LzssDecode alone      the Google Benchmark cases, against the plain ring
  compressed entries    the tool's CPU time against the same conversion done
                        with the plain ring decoder
  stored entries        the tool's wall time against GNU tar extracting the
                        same files
  sound entries         the tool's wall time against sox expanding the same
                        number of 8-bit u-law codes to a 16-bit WAV file

  stored entries        also against cp copying the same files
  tiny entries          65,535 stored entries of 16 bytes, against tar

for small entries and for large ones (tens of MiB each); for every kind the
tool's wall time against the I/O floor (portemina_io_floor: the same reads
and writes with no work in between); the cost per output MiB of 256 MiB in
entries of 1 MiB against the same in one entry of 256 MiB; and the tool's
peak memory (/usr/bin/time -v), which must stay under a bound whatever the
entries' size. Every timed run writes into a new folder of its own,
after the file system has been synced, so no run pays for another's writes.
The work folder is a temporary one (TMPDIR chooses where). Every timed
program runs on the same two processors, the two least busy when the
script starts: the tool writes beside its decoding on a second thread, and
the other programs use one.
Each line ends with "meets goal" or "MISSES goal"; the exit status is 0
either way, as the figures depend on the machine. Under a goal against the
I/O floor that is missed, a profile of the tool (perf, where it can run)
says what its time goes to, thread by thread; bench/notes.md says what was
tried.
"""

import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 7
MIB = 1 << 20
# The most memory a conversion may take, in KiB, whatever its entries' size.
PEAK_BOUND = 16 * 1024
# 65,535 tiny entries against tar, as this script measured the tool before
# outputs were written beside their decoding (on a 15-core Zen 3, tmpfs):
# they must not get slower.
TINY_GOAL = 0.59


def quiet_processors(count=2):
    """The `count` processors of this process's set that were least busy
    over the last second, or the whole set when it has no more."""
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) <= count:
        return set(allowed)

    def idle():
        times = {}
        with open("/proc/stat") as stat:
            for line in stat:
                name, *fields = line.split()
                if name.startswith("cpu") and name != "cpu":
                    values = [int(f) for f in fields]
                    times[int(name[3:])] = (sum(values), values[3] + values[4])
        return times

    before = idle()
    time.sleep(1)
    after = idle()

    def busy(cpu):
        total = after[cpu][0] - before[cpu][0]
        return 1 - (after[cpu][1] - before[cpu][1]) / total if total else 0

    return set(sorted((c for c in allowed if c in after), key=busy)[:count])


PROCESSORS = None


def timed(command, cwd=None, env=None):
    """Runs command; returns its wall and CPU seconds and its peak memory in KiB.

    Wall time is taken around the process, CPU time from the system's count
    for waited-for children (microseconds, where /usr/bin/time prints tens
    of milliseconds), the peak from /usr/bin/time -v."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + command, cwd=cwd, env=env,
                       stdout=subprocess.DEVNULL, check=True, preexec_fn=pin)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        fields = {}
        for line in report.read().splitlines():
            key, _, value = line.strip().rpartition(": ")
            fields[key] = value
    user = after.ru_utime - before.ru_utime
    system = after.ru_stime - before.ru_stime
    return {"wall": wall, "cpu": user + system, "user": user, "sys": system,
            "peak": int(fields["Maximum resident set size (kbytes)"])}


def pin():
    """Runs in the child before the program starts: the same processors for
    every program timed."""
    if PROCESSORS:
        os.sched_setaffinity(0, PROCESSORS)


def fresh_folder(parent):
    """A new empty folder: each run writes into one of its own, as a user's
    conversion does, rather than where the last run's files were deleted."""
    return tempfile.mkdtemp(dir=parent)


def verdict(ratio, goal, at_least=False):
    met = ratio >= goal if at_least else ratio <= goal
    return f" (goal {'>=' if at_least else '<='} {goal:.2f}) " + ("meets goal" if met else "MISSES goal")


def compare(name, run_a, run_b, metric, goal, against="", runs=RUNS, missed=None):
    """Alternates A and B, `runs` times each; prints the ratio of medians and
    returns the peak memory of A; calls `missed` when a goal is missed.

    Each run's folder goes once it has been measured: files left in the page
    cache would make the runs after it pay to reclaim memory."""
    a, b = [], []
    for _ in range(runs):
        for run, results in ((run_a, a), (run_b, b)):
            results.append(run())
            shutil.rmtree(results[-1]["folder"])
    median_a = statistics.median(r[metric] for r in a)
    median_b = statistics.median(r[metric] for r in b)
    ratio = median_a / median_b
    goal_text = "" if goal is None else verdict(ratio, goal)
    print(f"{name:<30} {metric:>4} {median_a:7.3f} s against {median_b:7.3f} s{against}: ratio {ratio:.2f}{goal_text}")
    split = " against ".join(f"user {statistics.median(r['user'] for r in runs):.3f} s "
                             f"sys {statistics.median(r['sys'] for r in runs):.3f} s" for runs in (a, b))
    print(f"{'':<35} {split}")
    if goal is not None and ratio > goal and missed:
        missed()
    return max(r["peak"] for r in a)


def profile(bin_dir, executable, work, archive):
    """Prints where the tool's time goes on `archive`: perf's samples by
    thread (the converter's and the piece writer's), program or kernel, and
    function, the largest first."""
    folder = fresh_folder(work)
    try:
        shutil.copy2(os.path.join(bin_dir, executable), folder)
        data = os.path.join(folder, "perf.data")
        env = dict(os.environ, SCRIPT_OPEN_FILE=os.path.join(work, archive))
        recorded = subprocess.run(["perf", "record", "-q", "-F", "4999", "-o", data,
                                   os.path.join(folder, executable)], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, preexec_fn=pin)
        reports = [subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--sort", keys,
                                   "--percent-limit", "1.5"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True) for keys in ("comm", "comm,dso,sym")] if recorded.returncode == 0 else []
    except OSError:
        reports = []
    finally:
        shutil.rmtree(folder)
    lines = [[line.strip() for line in r.stdout.splitlines() if line.strip() and not line.startswith("#")]
             for r in reports if r.returncode == 0]
    if len(lines) != 2 or not lines[1]:
        print(f"{'':<35} no profile: perf cannot run here")
        return
    threads = ", ".join(" ".join(line.split()[::-1]) for line in lines[0])
    print(f"{'':<35} where the tool's time goes (perf's samples: {threads}; bench/notes.md says what was tried):")
    for line in lines[1][:12]:
        print(f"{'':<37} {line}")


def micro_benchmarks(bin_dir):
    result = subprocess.run([os.path.join(bin_dir, "portemina_micro_bench"), "--benchmark_format=json",
                             f"--benchmark_repetitions={RUNS}", "--benchmark_report_aggregates_only=true",
                             "--benchmark_min_time=0.3"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True)
    medians = {b["run_name"]: b["bytes_per_second"] for b in json.loads(result.stdout)["benchmarks"]
               if b.get("aggregate_name") == "median"}
    for data in ("ImageLike", "ShiftJisText", "RandomBytes"):
        fast, plain = medians[f"BM_LzssDecode_{data}"], medians[f"BM_PlainRing_{data}"]
        ratio = fast / plain
        goal = "" if data == "RandomBytes" else verdict(ratio, 3.5, at_least=True)
        print(f"LzssDecode {data:<12} {fast / MIB:7.0f} MiB/s against {plain / MIB:5.0f} MiB/s: "
              f"ratio {ratio:.2f}{goal}")
    # Each path of the sample expansion the processor has; the one the
    # program chose first.
    scalar = medians.get("BM_ExpandSamples_scalar")
    for name in sorted(medians, key=lambda n: n != "BM_ExpandSamples"):
        if name.startswith("BM_ExpandSamples"):
            against = f": ratio {medians[name] / scalar:.2f} of the scalar path" if scalar else ""
            print(f"{name[3:]:<22} {medians[name] / MIB:7.0f} MiB/s of samples written{against}")


def main():
    global PROCESSORS
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bin_dir = os.path.abspath(sys.argv[1])
    micro_benchmarks(bin_dir)
    PROCESSORS = quiet_processors()
    print(f"timed programs run on processors {','.join(str(c) for c in sorted(PROCESSORS))}")

    work = tempfile.mkdtemp(prefix="portemina-bench-")
    try:
        subprocess.run([os.path.join(bin_dir, "portemina_make_bench_archives"), work], check=True)
        executable = "portemina-conv-scripted"

        def tool(archive):
            def run():
                folder = fresh_folder(work)
                shutil.copy2(os.path.join(bin_dir, executable), folder)
                os.sync()
                env = dict(os.environ, SCRIPT_OPEN_FILE=os.path.join(work, archive))
                result = timed([os.path.join(folder, executable)], env=env)
                result["folder"] = folder
                return result
            return run

        def other(command):
            def run():
                folder = fresh_folder(work)
                os.sync()
                result = timed(command, cwd=folder)
                result["folder"] = folder
                return result
            return run

        # The tool's output is checked once against the plain decoder's, and
        # its stored files become the tar archive.
        tool_dir = tool("compressed.dat")()["folder"]
        other_dir = other([os.path.join(bin_dir, "portemina_plain_convert"),
                           os.path.join(work, "compressed.dat"), "."])()["folder"]
        for name in os.listdir(other_dir):
            with open(os.path.join(other_dir, name), "rb") as x, open(os.path.join(tool_dir, name), "rb") as y:
                if x.read() != y.read():
                    sys.exit(f"compare_conversions: {name} differs from the plain decoder's")
        tool_dir = tool("stored.dat")()["folder"]
        stored = sorted(n for n in os.listdir(tool_dir) if n != executable)
        subprocess.run(["tar", "-cf", os.path.join(work, "stored.tar"), "-C", tool_dir] + stored, check=True)

        plain = os.path.join(bin_dir, "portemina_plain_convert")
        floor = os.path.join(bin_dir, "portemina_io_floor")

        def sox(raw):
            return other(["sox", "-t", "ul", "-r", "22050", "-c", "1", os.path.join(work, raw),
                          "-b", "16", "-e", "signed-integer", "out.wav"])

        def io_floor(archive):
            return other([floor, os.path.join(work, archive), "."])

        def cp(files_dir, names):
            return other(["cp"] + [os.path.join(files_dir, n) for n in names] + ["."])

        def profile_of(archive):
            return lambda: profile(bin_dir, executable, work, archive)

        peaks = {}
        for archive, floor_goal in (("compressed.dat", None), ("compressed-large.dat", 1.3),
                                    ("compressed-text.dat", 1.5)):
            peaks[archive] = compare(f"compressed {archive}", tool(archive),
                                     other([plain, os.path.join(work, archive), "."]), "cpu", 0.30,
                                     " of the plain decoder")
            compare(f"compressed {archive}", tool(archive), other([plain, os.path.join(work, archive), "."]),
                    "wall", 0.45, " of the plain decoder")
            compare(f"compressed {archive}", tool(archive), io_floor(archive), "wall", floor_goal,
                    " of the I/O floor", missed=profile_of(archive))
        peaks["stored.dat"] = compare("stored stored.dat", tool("stored.dat"),
                                      other(["tar", "-xf", os.path.join(work, "stored.tar")]), "wall", 0.60,
                                      " of tar")
        compare("stored stored.dat", tool("stored.dat"), cp(tool_dir, stored), "wall", 1.00, " of cp")
        compare("stored stored.dat", tool("stored.dat"), io_floor("stored.dat"), "wall", 1.10, " of the I/O floor")
        large_dir = tool("stored-256m.dat")()["folder"]
        compare("stored stored-256m.dat", tool("stored-256m.dat"), cp(large_dir, ["S00000.BIN"]), "wall", 1.00,
                " of cp")
        shutil.rmtree(large_dir)
        for archive, raw in (("sound.dat", "sound.ul"), ("sound-large.dat", "sound-large.ul")):
            peaks[archive] = compare(f"sound {archive}", tool(archive), sox(raw), "wall", 0.30, " of sox")
            compare(f"sound {archive}", tool(archive), io_floor(archive), "wall", 1.10, " of the I/O floor",
                    missed=profile_of(archive))

        tiny_dir = tool("tiny.dat")()["folder"]
        tiny = sorted(n for n in os.listdir(tiny_dir) if n != executable)
        subprocess.run(["tar", "-cf", os.path.join(work, "tiny.tar"), "-C", tiny_dir] + tiny, check=True)
        shutil.rmtree(tiny_dir)
        # Each side takes seconds here: fewer runs.
        compare("stored tiny.dat", tool("tiny.dat"), other(["tar", "-xf", os.path.join(work, "tiny.tar")]), "wall",
                TINY_GOAL, " of tar", runs=3)

        # The same 256 MiB of output, in 256 entries and in one: the cost per
        # output MiB must not grow with the entries' size.
        for kind in ("compressed", "sound", "stored"):
            small, large = f"{kind}-1m.dat", f"{kind}-256m.dat"
            a, b = [], []
            for _ in range(RUNS):
                for run, results in ((tool(large), a), (tool(small), b)):
                    results.append(run())
                    shutil.rmtree(results[-1]["folder"])
            per_large = statistics.median(r["wall"] for r in a) / 256
            per_small = statistics.median(r["wall"] for r in b) / 256
            ratio = per_large / per_small
            met = "meets goal" if abs(ratio - 1) <= 0.15 else "MISSES goal"
            print(f"{kind + ' per output MiB':<30} wall {per_large * 1000:7.2f} ms in 256 MiB entries against "
                  f"{per_small * 1000:.2f} ms in 1 MiB entries: ratio {ratio:.2f} (goal within 0.85-1.15) {met}")
            peaks[large] = max(r["peak"] for r in a)
        random_runs = [tool("compressed-random-32m.dat")() for _ in range(3)]
        for r in random_runs:
            shutil.rmtree(r["folder"])
        peaks["compressed-random-32m.dat"] = max(r["peak"] for r in random_runs)

        for archive, peak in peaks.items():
            ratio = peak / PEAK_BOUND
            print(f"peak memory {archive:<25} {peak / 1024:7.1f} MiB: ratio {ratio:.2f} of "
                  f"{PEAK_BOUND / 1024:.0f} MiB{verdict(ratio, 1.0)}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
