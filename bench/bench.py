#!/usr/bin/env python3
"""Whole-run benchmark: the real program against its floor, on a local MariaDB server.

    bench.py --program EXE --floor FLOOR --measure LAUNCHER --wmic-dir DIR --server-env FILE
             [--runs N] [--windows-exe FILE]

Each round runs the program once (a whole run: eight wmic queries, the name, the ten-connection
submission, the closing screen) and the floor once, in alternating order. The launcher measures
the wall time, the processor time and the peak resident memory of each from wait4. This prints
medians, the ratio program / floor and the peak memory; it reports and does not judge, apart
from naming the goals.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

# The server fixture's module, without a compiled copy in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "support"))
from server_fixture import MariadbServer

RATIO_GOAL = 1.05
MEMORY_GOAL_KIB = 8 * 1024
EXE_GOAL_BYTES = 2 * 1024 * 1024
WARM_UP_ROUNDS = 3
THANKS = b"Gracias! Ya puedes cerrar la ventana\n"


class Sample:
    def __init__(self, line):
        seconds, status, rss, cpu = line.split()
        self.seconds = float(seconds)
        self.status = int(status)
        self.rss_kib = int(rss)
        self.cpu_seconds = float(cpu)


class Bench:
    def __init__(self, args, scratch):
        self.args = args
        self.stdin = scratch / "stdin"
        self.stdin.write_bytes(b"Bench User\n\n")
        self.out = scratch / "stdout"
        self.err = scratch / "stderr"
        self.server = MariadbServer.from_env(args.server_env)
        self.base_env = {"PATH": args.wmic_dir + os.pathsep + os.environ.get("PATH", "/usr/bin"),
                         "LANG": "C.UTF-8"}
        self.wmic = os.path.join(args.wmic_dir, "wmic")

    def measure(self, argv, env):
        result = subprocess.run(
            [self.args.measure, str(self.stdin), str(self.out), str(self.err)] + argv, env=env,
            capture_output=True, text=True, check=True)
        return Sample(result.stdout)

    def program(self):
        env = dict(self.base_env, INVENTARIO_DATABASE_URL=self.server.url(),
                   INVENTARIO_SUPPORT_CONTACT="soporte@example.org")
        sample = self.measure([self.args.program], env)
        out, err = self.out.read_bytes(), self.err.read_bytes()
        if sample.status != 0 or err or THANKS not in out:
            sys.exit("bench: the program's run failed (status {}):\n{}{}".format(
                sample.status, out.decode(errors="replace"), err.decode(errors="replace")))
        return sample

    def floor(self):
        server = self.server.settings
        env = dict(self.base_env, BENCH_HOST=server["host"], BENCH_PORT=server["port"],
                   BENCH_USER=server["insert_user"], BENCH_PASSWORD=server["insert_password"],
                   BENCH_DATABASE=server["database"])
        sample = self.measure([self.args.floor, self.wmic], env)
        if sample.status != 0:
            sys.exit("bench: the floor failed (status {}):\n{}".format(
                sample.status, self.err.read_bytes().decode(errors="replace")))
        return sample

    def one_wmic(self):
        return self.measure([self.wmic, "cpu", "get", "name"], self.base_env)


def spread(values, scale, unit):
    quartiles = statistics.quantiles(values, n=4)
    return "median {:.2f} {u} (quartiles {:.2f} .. {:.2f}, min {:.2f})".format(
        statistics.median(values) * scale, quartiles[0] * scale, quartiles[2] * scale,
        min(values) * scale, u=unit)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--measure", required=True)
    parser.add_argument("--wmic-dir", required=True)
    parser.add_argument("--server-env", required=True)
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--windows-exe")
    args = parser.parse_args()

    load_before = os.getloadavg()
    with tempfile.TemporaryDirectory(prefix="inventario-bench.") as scratch:
        bench = Bench(args, Path(scratch))
        wmic = bench.one_wmic()
        for _ in range(WARM_UP_ROUNDS):  # the page cache, the server's caches
            bench.program()
            bench.floor()
        program, floor = [], []
        for round_number in range(args.runs):
            # Taking turns at going first keeps a drift of the machine out of the ratio.
            if round_number % 2 == 0:
                program.append(bench.program())
                floor.append(bench.floor())
            else:
                floor.append(bench.floor())
                program.append(bench.program())

    def median(samples, field):
        return statistics.median(getattr(sample, field) for sample in samples)

    ratio = median(program, "seconds") / median(floor, "seconds")
    cpu_ratio = median(program, "cpu_seconds") / median(floor, "cpu_seconds")
    peak = max(sample.rss_kib for sample in program)
    server = bench.server.settings
    print("whole run, {} rounds against MariaDB on {}:{}".format(args.runs, server["host"],
                                                               server["port"]))
    # Other work on the machine moves both sides, the program more than the floor.
    print("  load average (1 min) at the start {:.1f}, at the end {:.1f}, on {} processors".format(
        load_before[0], os.getloadavg()[0], os.cpu_count()))
    print("  program  wall {}".format(spread([s.seconds for s in program], 1e3, "ms")))
    print("  floor    wall {}".format(spread([s.seconds for s in floor], 1e3, "ms")))
    print("  program  processor {}".format(spread([s.cpu_seconds for s in program], 1e3, "ms")))
    print("  floor    processor {}".format(spread([s.cpu_seconds for s in floor], 1e3, "ms")))
    print("  ratio program / floor, median wall time: {:.3f} (goal <= {:.2f}: {}); median "
          "processor time: {:.3f}".format(ratio, RATIO_GOAL,
                                          "met" if ratio <= RATIO_GOAL else "NOT met", cpu_ratio))
    print("  peak resident memory of the program: {:.2f} MiB, median {:.2f} MiB (goal <= 8 MiB: "
          "{})".format(peak / 1024, median(program, "rss_kib") / 1024,
                       "met" if peak <= MEMORY_GOAL_KIB else "NOT met"))
    # wait4 reports the largest of a process and the children it waited for.
    print("  for comparison: the floor {:.2f} MiB, one wmic {:.2f} MiB".format(
        max(sample.rss_kib for sample in floor) / 1024, wmic.rss_kib / 1024))
    if args.windows_exe and os.path.exists(args.windows_exe):
        print_exe_size(args.windows_exe)
    else:
        print("  Windows executable: not built (scripts/build windows)")


def print_exe_size(exe):
    def size_text(size):
        return "{} bytes = {:.2f} MiB (goal <= 2 MiB: {})".format(
            size, size / 2**20, "met" if size <= EXE_GOAL_BYTES else "NOT met")

    print("  Windows executable {}: {}".format(exe, size_text(os.path.getsize(exe))))
    # A RelWithDebInfo build carries its debug information; what it weighs without it.
    strip = "x86_64-w64-mingw32-strip"
    with tempfile.TemporaryDirectory(prefix="inventario-bench.") as scratch:
        copy = Path(scratch) / "inventario.exe"
        copy.write_bytes(Path(exe).read_bytes())
        try:
            subprocess.run([strip, str(copy)], check=True, capture_output=True)
        except (OSError, subprocess.CalledProcessError):
            return
        print("    stripped of debug information: {}".format(size_text(copy.stat().st_size)))


if __name__ == "__main__":
    main()
