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

and the tool's peak memory (/usr/bin/time -v) against the largest entry plus
its output plus 16 MiB. Every timed run writes into a new folder of its own,
after the file system has been synced, so no run pays for another's writes.
The work folder is a temporary one (TMPDIR chooses where).
Each line ends with "meets goal" or "MISSES goal"; the exit status is 0
either way, as the figures depend on the machine.
"""

import json
import os
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

RUNS = 7
MIB = 1 << 20


def timed(command, cwd=None, env=None):
    """Runs command; returns its wall and CPU seconds and its peak memory in KiB.

    Wall time is taken around the process, CPU time from the system's count
    for waited-for children (microseconds, where /usr/bin/time prints tens
    of milliseconds), the peak from /usr/bin/time -v."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + command, cwd=cwd, env=env,
                       stdout=subprocess.DEVNULL, check=True)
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


def fresh_folder(parent):
    """A new empty folder: each run writes into one of its own, as a user's
    conversion does, rather than where the last run's files were deleted."""
    return tempfile.mkdtemp(dir=parent)


def archive_bound(path):
    """Largest entry plus its output, plus 16 MiB, in KiB."""
    with open(path, "rb") as f:
        data = f.read()
    count, index_offset = struct.unpack_from("<HI", data, 8)
    position, largest = 16, 0
    for i in range(count):
        size = struct.unpack_from("<I", data, index_offset + 16 * i + 12)[0]
        tag = data[position:position + 2]
        if tag == b"B1" and size >= 10:
            output = struct.unpack_from("<I", data, position + 6)[0]
        elif tag == b"PW" and size >= 46:
            output = 44 + 2 * struct.unpack_from("<I", data, position + 42)[0]
        else:
            output = size
        largest = max(largest, size + output)
        position += size
    return (largest + 16 * MIB) // 1024


def compare(name, run_a, run_b, metric, goal):
    """Alternates A and B, RUNS times each; prints the ratio of medians.

    Each run's folder goes once it has been measured: files left in the page
    cache would make the runs after it pay to reclaim memory."""
    a, b = [], []
    for _ in range(RUNS):
        for run, results in ((run_a, a), (run_b, b)):
            results.append(run())
            shutil.rmtree(results[-1]["folder"])
    median_a = statistics.median(r[metric] for r in a)
    median_b = statistics.median(r[metric] for r in b)
    ratio = median_a / median_b
    verdict = "meets goal" if ratio <= goal else "MISSES goal"
    print(f"{name:<22} {metric:>4} {median_a:7.3f} s against {median_b:7.3f} s: "
          f"ratio {ratio:.2f} (goal <= {goal:.2f}) {verdict}")
    split = " against ".join(f"user {statistics.median(r['user'] for r in runs):.3f} s "
                             f"sys {statistics.median(r['sys'] for r in runs):.3f} s" for runs in (a, b))
    print(f"{'':<27} {split}")
    return max(r["peak"] for r in a)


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
        goal = "" if data == "RandomBytes" else (" (goal >= 3.00) " + ("meets goal" if ratio >= 3 else "MISSES goal"))
        print(f"LzssDecode {data:<12} {fast / MIB:7.0f} MiB/s against {plain / MIB:5.0f} MiB/s: "
              f"ratio {ratio:.2f}{goal}")
    print(f"ExpandSamples          {medians['BM_ExpandSamples'] / MIB:7.0f} MiB/s of samples written")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bin_dir = os.path.abspath(sys.argv[1])
    micro_benchmarks(bin_dir)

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

        peaks = {}
        peaks["compressed.dat"] = compare(
            "compressed entries", tool("compressed.dat"),
            other([os.path.join(bin_dir, "portemina_plain_convert"), os.path.join(work, "compressed.dat"), "."]),
            "cpu", 0.40)
        peaks["stored.dat"] = compare(
            "stored entries", tool("stored.dat"), other(["tar", "-xf", os.path.join(work, "stored.tar")]),
            "wall", 0.60)
        peaks["sound.dat"] = compare(
            "sound entries", tool("sound.dat"),
            other(["sox", "-t", "ul", "-r", "22050", "-c", "1", os.path.join(work, "sound.ul"),
                   "-b", "16", "-e", "signed-integer", "out.wav"]),
            "wall", 0.30)

        for archive, peak in peaks.items():
            bound = archive_bound(os.path.join(work, archive))
            verdict = "meets goal" if peak <= bound else "MISSES goal"
            print(f"peak memory {archive:<14} {peak / 1024:7.1f} MiB (goal <= {bound / 1024:.1f} MiB: "
                  f"largest entry + its output + 16 MiB) {verdict}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
