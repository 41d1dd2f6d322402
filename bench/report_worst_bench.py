#!/usr/bin/env python3
"""The report's two worst fleets that one PC's account can make, timed in a throwaway MariaDB:
runs dated out of order (every machine's second run, with a long name, dated before its first)
against the same rows in order, and one machine whose every run has a manufacturer of its own.

    bash tests/support/mariadb_server start DIR
    report_worst_bench.py --program EXE [--program EXE ...] --server-env DIR/server.env
                          [--machines 20000] [--name-length 2000] [--runs 2000] [--text-kib 60]
    bash tests/support/mariadb_server stop DIR

For each program (an earlier build too, to compare) it prints the wall time, the peak resident
memory (GNU time), the page's size, and the SELECTs and rows read that the server counted for
the report's account (USER_STATISTICS). It reports and does not judge.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "report"))
sys.dont_write_bytecode = True
from report_fixture import MariadbServer, make_report_database, run_admin_sql  # noqa: E402


def runs_statement(machines, date, name, memory, manufacturer="'f'"):
    return ("INSERT INTO devices (cpu_name, memories_sizes, total_memory, sizes_string, "
            "total_disk, computersystem_model, computersystem_name, computersystem_username, "
            "computersystem_manufacturer, computersystem_systemtype, user_name, created_at) "
            "SELECT 'cpu', '{m}', '{m}', '1 TB', '1 TB', 'modelo', {name}, 'u', {maker}, 't', 'p', "
            "'{date}' + INTERVAL seq SECOND FROM seq_1_to_{n};".format(
                m=memory, name=name, maker=manufacturer, date=date, n=machines))


def statistics(server, url):
    user = urllib.parse.unquote(urllib.parse.urlsplit(url).username)
    rows = server.sql("SELECT SELECT_COMMANDS, ROWS_READ FROM information_schema.USER_STATISTICS "
                      "WHERE USER = '{}'".format(user))
    return tuple(int(v) for v in rows[0]) if rows else (0, 0)


def run(program, url, work):
    folder = Path(tempfile.mkdtemp(dir=work))
    peak = folder / "peak"
    env = {k: v for k, v in os.environ.items() if not k.startswith("INVENTARIO_")}
    env["INVENTARIO_INFORME_DATABASE_URL"] = url
    started = time.monotonic()
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(peak), program,
                             "--time-limit", "3600"], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True)
    elapsed = time.monotonic() - started
    if result.returncode != 0:
        raise RuntimeError(result.stderr.decode("utf-8", "replace"))
    page = folder / "inventario.html"
    return elapsed, int(peak.read_text().split()[-1]), page.stat().st_size


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", required=True)
    parser.add_argument("--server-env", required=True)
    parser.add_argument("--machines", type=int, default=20000)
    parser.add_argument("--name-length", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=2000)
    parser.add_argument("--text-kib", type=int, default=60)
    args = parser.parse_args()
    server = MariadbServer.from_env(args.server_env)
    run_admin_sql(server, "SET GLOBAL userstat = 1;")
    work = Path(tempfile.mkdtemp(prefix="inventario-peor."))
    name = "CONCAT(REPEAT('x', {}), seq)".format(args.name_length)
    later = runs_statement(args.machines, "2026-03-01 10:00:00", name, "16 GB")
    earlier = runs_statement(args.machines, "2026-02-01 10:00:00", name, "8 GB")
    text = "REPEAT(LPAD(seq, 8, '0'), {})".format(args.text_kib * 128)
    fleets = {
        "in order": [earlier, later],
        "dated out of order": [later, earlier],
        "distinct texts": [runs_statement(args.runs, "2026-01-01 10:00:00", "'PC-UNO'", "8 GB",
                                          text)],
    }
    print("{} machines x 2 runs, names of {} characters; 1 machine x {} runs of {} KiB "
          "manufacturers".format(args.machines, args.name_length, args.runs, args.text_kib))
    for fleet, statements in fleets.items():
        database = "peor_" + fleet.replace(" ", "_")
        for program in args.program:
            # A new account each time: its statistics are this run's.
            url = make_report_database(server, database, fleet_sql=statements)
            elapsed, peak_kib, page = run(program, url, work)
            selects, rows = statistics(server, url)
            print("{:20} {:60} {:8.2f} s {:8.1f} MiB page {:10} B  {} SELECTs, {} rows read".format(
                fleet, program[-60:], elapsed, peak_kib / 1024, page, selects, rows), flush=True)
        run_admin_sql(server, "DROP DATABASE IF EXISTS `{}`;".format(database))
    server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
