#!/usr/bin/env python3
"""Page benchmark: the report page of generated fleets in headless chromium, side by side with its
floor page (the same file whose script only runs JSON.parse on the data and marks the page
ready), with the load average beside each figure.

    page_bench.py --program EXE --server-env FILE --work DIR [--fleet MACHINESxRUNS ...]
                  [--rounds N] [--before-program EXE]

For each fleet (default 10000x10, 100000x3 and 300000x1) it fills a database as bench-report does,
writes the page with inventario-informe (and with --before-program an earlier one, timed the
same way), makes the floor page from it, and opens both alternately ROUNDS times (default 5);
at 100,000 machines or more it also times a select, a typed filter, a search and a change of the
address. It reports and does not judge, apart from naming the goals.
"""

import argparse
import base64
import hashlib
import json
import os
import re
import secrets
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "tests" / "support"))
sys.path.insert(0, str(HERE))
from server_fixture import MariadbServer, database_url  # noqa: E402
from report_bench import generate_sql, run_sql  # noqa: E402

# machines: (page file MB, ready in the page ms, ready / floor)
GOALS = {10000: (0.7, 250, 1.3), 100000: (6, 800, 1.3), 300000: (18, 2000, 1.3)}
# Interactions at 100,000 machines, ms.
INTERACTION_GOALS = {"select_ms": 100, "typed_ms": 150, "search_ms": 200, "fragment_ms": 200}
FLOOR_SCRIPT = ('JSON.parse(document.getElementById("datos").textContent);'
                'document.body.classList.add("listo");')


def load():
    return "load {:.1f} {:.1f} {:.1f}".format(*os.getloadavg())


def floor_page(page, floor):
    """The page with its script replaced by the floor's, and the CSP's script hash with it."""
    text = page.read_text(encoding="utf-8")
    start = text.rindex("<script>") + len("<script>")
    end = text.index("</script>", start)
    old_hash = base64.b64encode(hashlib.sha256(text[start:end].encode("utf-8")).digest()).decode()
    new_hash = base64.b64encode(hashlib.sha256(FLOOR_SCRIPT.encode("utf-8")).digest()).decode()
    text = text[:start] + FLOOR_SCRIPT + text[end:]
    floor.write_text(text.replace("'sha256-" + old_hash + "'", "'sha256-" + new_hash + "'"),
                     encoding="utf-8")


def time_page(page, rounds, interactions):
    floor = page.with_name(page.stem + "-suelo.html")
    floor_page(page, floor)
    result = subprocess.run(["node", str(HERE / "page_timing.js"), str(page), str(floor),
                             str(rounds)] + (["interactions"] if interactions else []),
                            capture_output=True, text=True, timeout=3600)
    if result.returncode != 0:
        raise RuntimeError("page_timing.js failed: " + result.stderr[-2000:])
    return json.loads(result.stdout)


def report(label, page, timing, machines):
    goal = GOALS.get(machines)
    size = page.stat().st_size / 1e6
    ready = statistics.median(timing["ready_ms"])
    floor = statistics.median(timing["floor_ms"])
    ratio = ready / floor
    met = (lambda ok: "met" if ok else "NOT met")
    print("  {}: page {:.2f} MB{}".format(label, size, "" if not goal else " (goal <= {} MB: {})".format(goal[0], met(size <= goal[0]))))
    print("    ready in the page: median {:.0f} ms of {}; floor page median {:.0f} ms of {}".format(
        ready, timing["ready_ms"], floor, timing["floor_ms"]))
    print("    ready / floor: {:.2f}{}".format(ratio, "" if not goal else " (goals <= {} ms: {}; <= {}: {})".format(
        goal[1], met(ready <= goal[1]), goal[2], met(ratio <= goal[2]))))
    print("    seen from the test: page {} ms, floor {} ms; {}".format(
        timing["seen_ms"], timing["floor_seen_ms"], load()))
    for key, goal_ms in INTERACTION_GOALS.items():
        if key in timing:
            value = statistics.median(timing[key])
            print("    {}: median {:.0f} ms of {} (goal <= {} ms: {}); {}".format(
                key[:-3], value, timing[key], goal_ms, met(value <= goal_ms), load()))
    sys.stdout.flush()


def bench_fleet(args, server, machines, runs, work):
    label = "{}x{}".format(machines, runs)
    name = "bench_pagina_" + label
    print("\n{:,} machines x {} runs ({}, {})".format(machines, runs, label, load()), flush=True)
    started = time.monotonic()
    run_sql(server, "DROP DATABASE IF EXISTS `{0}`; CREATE DATABASE `{0}` CHARACTER SET utf8mb4 "
            "COLLATE utf8mb4_unicode_ci;".format(name))
    run_sql(server, (ROOT / "sql" / "schema.sql").read_text() + "\n" +
            "\n".join(generate_sql(machines, runs)) + "\nANALYZE TABLE devices;\n", name)
    print("  rows generated in {:.1f} s".format(time.monotonic() - started), flush=True)
    user, password = "bench_" + secrets.token_hex(4), secrets.token_hex(12)
    run_sql(server, "CREATE USER '{0}'@'%' IDENTIFIED BY '{1}'; GRANT SELECT ON `{2}`.* TO "
            "'{0}'@'%';".format(user, password, name))
    env = {"PATH": os.environ.get("PATH", "/usr/bin"), "LANG": "C.UTF-8",
           "INVENTARIO_INFORME_DATABASE_URL": database_url(user, password, server.host, server.port,
                                                            name, query="read_timeout=600")}
    programs = [("this page", args.program)] + ([("before", args.before_program)] if args.before_program else [])
    for label, program in programs:
        page = work / "{}-{}.html".format(name, "antes" if label == "before" else "pagina")
        subprocess.run([str(Path(program).resolve()), str(page)], env=env, check=True,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=3600)
        report(label, page, time_page(page, args.rounds, machines >= 100000), machines)
    run_sql(server, "DROP USER '{}'@'%'; DROP DATABASE `{}`;".format(user, name))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--server-env", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--fleet", action="append", help="MACHINESxRUNS, repeatable")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--before-program", help="an earlier inventario-informe, measured alike")
    args = parser.parse_args(argv)
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    with MariadbServer.from_env(args.server_env) as server:
        run_sql(server, "SET GLOBAL innodb_buffer_pool_size = 512 * 1024 * 1024;")
        for fleet in args.fleet or ["10000x10", "100000x3", "300000x1"]:
            machines, runs = (int(n) for n in fleet.split("x"))
            bench_fleet(args, server, machines, runs, work)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
