#!/usr/bin/env python3
"""Report benchmark: inventario-informe on generated fleets in a throwaway MariaDB, against the
scan floor (bench/scan_floor.cpp: one plain streamed SELECT of the columns the report shows).

    report_bench.py --program EXE --floor EXE --measure LAUNCHER --server-env FILE --work DIR
                    [--fleet MACHINESxRUNS[+RUNS] ...] [--rounds N] [--screenshot PNG]
                    [--before-program EXE --before-views SQL]

For each fleet (default 10000x30, 2000x150, 100000x10, 10000x10+20000 and 300000x1: "+RUNS" adds
one machine with that many runs) it fills a database with that many machines and runs per machine
(realistic values: makers, models, CPUs, memory and disk figures, a few values that are not
figures, machines that lost memory or changed disk, machines that went silent), then times the
report and the floor alternately, takes the report's peak resident memory from the launcher
(wait4), and opens the page in headless chromium for the fleets of 10,000 and 100,000 machines.
With --before-program it also times an earlier report once, over the earlier views it reads. It
reports and does not judge, apart from naming the goals.
"""

import argparse
import json
import os
import secrets
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "support"))
from server_fixture import MariadbServer, database_url  # noqa: E402
sys.path.insert(0, str(Path(__file__).resolve().parent))
from bench import Sample  # noqa: E402  (one reading of the measuring launcher's line)

RATIO_GOAL = 1.5
# Peak resident memory at 100,000 machines and at 300,000.
MEMORY_GOALS_MIB = {100000: 64, 300000: 160}
# Time to interactive in headless chromium at 10,000 and at 100,000 machines.
INTERACTIVE_GOALS_MS = {10000: 500, 100000: 1500}

# Columns of devices and the SQL that makes each from m.seq (the machine) and r.seq (its run).
MAKERS = "'Dell Inc.', 'HP', 'LENOVO', 'Acer', 'ASUSTeK COMPUTER INC.', 'Microsoft Corporation'"
# Five models of each maker, in the makers' order.
MODELS = ("'OptiPlex 7090', 'OptiPlex 5080', 'OptiPlex 3070', 'Latitude 5420', 'Latitude 7410', "
          "'HP EliteDesk 800 G6', 'HP ProDesk 400 G7', 'HP EliteBook 840 G8', 'HP ProBook 450 G8', "
          "'HP Z2 Tower G5', 'ThinkCentre M720q', 'ThinkCentre M70s', 'ThinkPad T14 Gen 2', "
          "'ThinkPad E15', 'ThinkPad X1 Carbon Gen 9', 'Veriton X2660G', 'Veriton M4660G', "
          "'TravelMate P215', 'Aspire 5', 'Veriton N4660G', 'ExpertCenter D500MA', 'ExpertBook B1', "
          "'VivoBook 15', 'ExpertCenter D700TA', 'Mini PC PN41', 'Surface Pro 7', 'Surface Laptop 4', "
          "'Surface Pro 8', 'Surface Laptop 3', 'Surface Go 2'")
CPUS = ("'Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz', 'Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz', "
        "'Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz', 'AMD Ryzen 5 PRO 4650G with Radeon Graphics', "
        "'Intel(R) Core(TM) i5-1135G7 @ 2.40GHz', 'Intel(R) Core(TM) i3-10100 CPU @ 3.60GHz', "
        "'AMD Ryzen 7 PRO 5850U with Radeon Graphics', 'Intel(R) Core(TM) i7-1185G7 @ 3.00GHz'")
MEMORY = "'4 GB', '8 GB', '8 GB', '16 GB', '16 GB', '16 GB', '32 GB', '32 GB', '64 GB', '8 GB'"
DISKS = "'119 GB', '238 GB', '238 GB', '476 GB', '476 GB', '953 GB', '1 TB', '1 TB', '2 TB'"
FIRST = ("'María', 'José', 'Ana', 'Luis', 'Carmen', 'Javier', 'Lucía', 'Carlos', 'Elena', 'Pablo', "
         "'Sofía', 'Miguel', 'Laura', 'Andrés', 'Marta', 'Jorge', 'Paula', 'Diego', 'Rosa', 'Íñigo'")
LAST = ("'García', 'Pérez', 'López', 'Martínez', 'Sánchez', 'Gómez', 'Díaz', 'Ruiz', 'Hernández', "
        "'Jiménez', 'Muñoz', 'Álvarez', 'Romero', 'Navarro', 'Torres', 'Domínguez', 'Vázquez', "
        "'Ramos', 'Gil', 'Núñez'")


def generate_sql(machines, runs):
    """INSERT ... SELECT statements that add `runs` runs of each of `machines` machines, one
    statement per run so that ids follow the dates."""
    memory = ("CASE WHEN m.seq % 200 = 0 THEN 'desconocido' "
              # One machine in a hundred loses memory after its first runs.
              "WHEN m.seq % 100 = 1 AND r.seq > {half} THEN '8 GB' "
              "WHEN m.seq % 100 = 1 THEN '16 GB' "
              "ELSE ELT(1 + (m.seq * 7) % 10, {memory}) END").format(
                  half=runs // 2, memory=MEMORY)
    # One in 150 gets a bigger disk after its first third of runs.
    disk = ("CASE WHEN m.seq % 150 = 2 AND r.seq > {third} THEN '2 TB' "
            "ELSE ELT(1 + (m.seq * 3) % 9, {disks}) END").format(third=runs // 3, disks=DISKS)
    model = "ELT(1 + (m.seq % 6) * 5 + (m.seq DIV 6) % 5, {models})".format(models=MODELS)
    person = ("CONCAT(ELT(1 + m.seq % 20, {first}), ' ', ELT(1 + (m.seq DIV 20) % 20, {last}), ' ', "
              "ELT(1 + (m.seq DIV 400) % 20, {last}))").format(first=FIRST, last=LAST)
    # Weekly runs, the last one within the last week; one machine in forty went silent 120 days
    # before.
    created = ("NOW() - INTERVAL (({runs} - r.seq) * 7 + m.seq % 7 + IF(m.seq % 40 = 0, 120, 0)) DAY "
               "- INTERVAL (m.seq * 37) % 86400 SECOND").format(runs=runs)
    columns = ("cpu_name, memories_sizes, total_memory, sizes_string, total_disk, "
               "computersystem_model, computersystem_name, computersystem_username, "
               "computersystem_manufacturer, computersystem_systemtype, user_name, created_at")
    select = ("SELECT ELT(1 + (m.seq * 5) % 8, {cpus}), {memory}, {memory}, {disk}, {disk}, "
              "{model}, CONCAT('PC-', LPAD(m.seq, 6, '0')), CONCAT('EMPRESA\\\\usuario', m.seq), "
              "ELT(1 + m.seq % 6, {makers}), 'x64-based PC', {person}, {created} "
              "FROM seq_1_to_{machines} AS m, (SELECT {run} AS seq) AS r").format(
                  cpus=CPUS, memory=memory, disk=disk, model=model, makers=MAKERS, person=person,
                  created=created, machines=machines, run="{run}")
    return ["INSERT INTO devices ({}) {};".format(columns, select.replace("{run}", str(run)))
            for run in range(1, runs + 1)]


def run_sql(server, text, database=None, timeout=3600):
    arguments = ["--batch"] + ([database] if database else [])
    result = subprocess.run(server.admin_command(*arguments), input=text.encode("utf-8"),
                            capture_output=True, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError(result.stderr.decode("utf-8", "replace"))
    return result.stdout.decode("utf-8")


def measure(launcher, argv, env, stdout, stderr, stdin=os.devnull):
    result = subprocess.run([launcher, stdin, str(stdout), str(stderr)] + argv, env=env,
                            capture_output=True, text=True, check=True)
    sample = Sample(result.stdout)
    if sample.status != 0:
        raise RuntimeError("{} failed with status {}: {}".format(
            argv[0], sample.status, Path(stderr).read_text(errors="replace")[-2000:]))
    return sample


def long_machine_sql(runs):
    """One machine with `runs` runs an hour apart up to now, inserted after the others (so its
    ids are the last), its memory changing every 1,000 runs."""
    return ("INSERT INTO devices (cpu_name, memories_sizes, total_memory, sizes_string, "
            "total_disk, computersystem_model, computersystem_name, computersystem_username, "
            "computersystem_manufacturer, computersystem_systemtype, user_name, created_at) "
            "SELECT 'Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz', '8 GB', "
            "IF(seq DIV 1000 % 2 = 0, '8 GB', '16 GB'), '476 GB', '476 GB', 'OptiPlex 7090', "
            "'PC-LARGO', 'EMPRESA\\\\largo', 'Dell Inc.', 'x64-based PC', 'Ana García', "
            "NOW() - INTERVAL ({} - seq) HOUR FROM seq_1_to_{};".format(runs, runs))


def bench_fleet(args, server, machines, runs, extra, work):
    label = "{}x{}".format(machines, runs) + ("+{}".format(extra) if extra else "")
    name = "bench_informe_" + label.replace("+", "_")
    rows = machines * runs + extra
    print("\n{} machines x {} runs{} ({:,} rows)".format(
        machines, runs, " and one machine of {:,} runs".format(extra) if extra else "", rows),
        flush=True)
    started = time.monotonic()
    run_sql(server, "DROP DATABASE IF EXISTS `{0}`; CREATE DATABASE `{0}` CHARACTER SET utf8mb4 "
            "COLLATE utf8mb4_unicode_ci;".format(name))
    run_sql(server, (ROOT / "sql" / "schema.sql").read_text() + "\n" +
            (ROOT / "sql" / "views.sql").read_text() + "\n" +
            "\n".join(generate_sql(machines, runs)) + "\n" +
            (long_machine_sql(extra) if extra else "") + "\nANALYZE TABLE devices;\n", name)
    print("  rows generated in {:.1f} s".format(time.monotonic() - started), flush=True)

    # A SELECT-only account, as an administrator would use; for the client its password only in a
    # file of mode 600.
    user, password = "bench_" + secrets.token_hex(4), secrets.token_hex(12)
    run_sql(server, "CREATE USER '{0}'@'%' IDENTIFIED BY '{1}'; GRANT SELECT ON `{2}`.* TO "
            "'{0}'@'%';".format(user, password, name))
    options = work / "client.cnf"
    fd = os.open(options, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with open(fd, "w") as out:
        out.write("[client]\nuser={}\npassword={}\n".format(user, password))
    env = {"PATH": os.environ.get("PATH", "/usr/bin"), "LANG": "C.UTF-8",
           # The earlier report's views sort before they send the first row: on a loaded
           # machine that may take longer than the default minute.
           "INVENTARIO_INFORME_DATABASE_URL": database_url(user, password, server.host,
                                                            server.port, name,
                                                            query="read_timeout=600")}
    floor_env = dict(env, BENCH_HOST=server.host, BENCH_PORT=str(server.port), BENCH_USER=user,
                     BENCH_PASSWORD=password, BENCH_DATABASE=name)
    page = work / "inventario.html"
    report = [str(Path(args.program).resolve()), str(page)]
    floor = [str(Path(args.floor).resolve())]

    reports, floors = [], []
    measure(args.measure, report, env, work / "report.out", work / "report.err")  # warm-up
    for round_number in range(args.rounds):
        pair = [(reports, report, env), (floors, floor, floor_env)]
        for samples, argv, environment in (pair if round_number % 2 == 0 else pair[::-1]):
            samples.append(measure(args.measure, argv, environment, work / "stdout",
                                   work / "stderr"))

    def median(samples):
        return statistics.median(s.seconds for s in samples)

    ratio = median(reports) / median(floors)
    peak = max(s.rss_kib for s in reports) / 1024
    size = page.stat().st_size
    print("  report: median {:.3f} s (processor {:.3f} s); scan floor: median {:.3f} s "
          "(processor {:.3f} s)".format(
              median(reports), statistics.median(s.cpu_seconds for s in reports),
              median(floors), statistics.median(s.cpu_seconds for s in floors)))
    print("  ratio report / floor: {:.2f} (goal <= {}: {})".format(
        ratio, RATIO_GOAL, "met" if ratio <= RATIO_GOAL else "NOT met"))
    goal = MEMORY_GOALS_MIB.get(machines)
    print("  peak resident memory of the report: {:.1f} MiB, {:.0f} bytes per machine{}".format(
        peak, peak * 1048576 / (machines + (1 if extra else 0)),
        "" if goal is None else " (goal <= {} MiB: {})".format(
            goal, "met" if peak <= goal else "NOT met")))
    print("  page: {:,} bytes ({:.1f} MiB)".format(size, size / 1048576), flush=True)

    # The views, for administrators' own tools: each read whole once by the mariadb client.
    for view in ("devices_latest", "devices_changes"):
        client = ["/usr/bin/mariadb", "--defaults-file=" + str(options), "--protocol=TCP",
                  "--host=" + server.host, "--port={}".format(server.port), "--batch", "--quick",
                  "-e", "SELECT * FROM " + view, name]
        sample = measure(args.measure, client, env, work / "view.out", work / "stderr")
        print("  the view {}: {:.3f} s with the mariadb client ({:.1f}x the floor)".format(
            view, sample.seconds, sample.seconds / median(floors)), flush=True)

    if args.before_program:
        # The earlier report reads the earlier views: they replace this database's for it.
        run_sql(server, Path(args.before_views).read_text(), name)
        old_page = work / "antes.html"
        before = measure(args.measure, [str(Path(args.before_program).resolve()), str(old_page)],
                         env, work / "report.out", work / "report.err")
        print("  before: the earlier report over the earlier views {:.3f} s ({:.1f}x the floor), "
              "peak {:.1f} MiB, page {:,} bytes".format(
                  before.seconds, before.seconds / median(floors), before.rss_kib / 1024,
                  old_page.stat().st_size), flush=True)

    interactive_goal = INTERACTIVE_GOALS_MS.get(machines) if not extra else None
    if interactive_goal is not None:
        timing = subprocess.run(
            ["node", str(ROOT / "bench" / "report_timing.js"), str(page), str(args.browser_rounds)]
            + ([args.screenshot] if args.screenshot and label == args.screenshot_fleet else []),
            capture_output=True, text=True, timeout=1800)
        if timing.returncode != 0:
            raise RuntimeError("report_timing.js failed: " + timing.stderr[-2000:])
        browser = json.loads(timing.stdout)
        interactive = statistics.median(browser["interactive_ms"])
        print("  headless chromium: interactive after median {:.0f} ms of {} (goal <= {} ms: {}); "
              "sort by memory {} ms; a search {} ms ({})".format(
                  interactive, browser["interactive_ms"], interactive_goal,
                  "met" if interactive <= interactive_goal else "NOT met",
                  browser["sort_ms"], browser["search_ms"], browser["search_count"]), flush=True)
    run_sql(server, "DROP USER '{}'@'%'; DROP DATABASE `{}`;".format(user, name))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--measure", required=True)
    parser.add_argument("--server-env", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--fleet", action="append",
                        help="MACHINESxRUNS[+RUNS], repeatable (default 10000x30, 2000x150, "
                        "100000x10, 10000x10+20000 and 300000x1)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--browser-rounds", type=int, default=3)
    parser.add_argument("--screenshot", help="PNG of the page of the first fleet")
    parser.add_argument("--before-program", help="an earlier inventario-informe to time once")
    parser.add_argument("--before-views", help="the views.sql that the earlier one reads")
    args = parser.parse_args(argv)
    named = args.fleet or ["10000x30", "2000x150", "100000x10", "10000x10+20000", "300000x1"]
    args.screenshot_fleet = named[0]
    fleets = []
    for fleet in named:
        shape, _, extra = fleet.partition("+")
        machines, runs = (int(n) for n in shape.split("x"))
        fleets.append((machines, runs, int(extra or 0)))
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    with MariadbServer.from_env(args.server_env) as server:
        # A server's memory for its data as a small production server would have it; the test
        # fixture's is only 16 MiB.
        run_sql(server, "SET GLOBAL innodb_buffer_pool_size = 512 * 1024 * 1024;")
        for machines, runs, extra in fleets:
            bench_fleet(args, server, machines, runs, extra, work)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
