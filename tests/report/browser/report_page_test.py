"""The report page in a real browser: loads the fleet of report_fixture into a database of the test
server, runs inventario-informe on it, and has page_check.js look at the page in Debian's chromium.

    report_page_test.py --program PATH [--node PATH] [--work DIR] [--screenshot PNG]

The server is the one that the test run started (INVENTARIO_TEST_SERVER names its server.env).
"""

import argparse
import json
import os
import subprocess
import sys
import unicodedata
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from report_fixture import (HOSTILE, Fleet, MariadbServer, capacity_bytes,  # noqa: E402
                            make_report_database)

GB = 1024 ** 3
MACHINE_COLUMNS = ["Equipo", "Fabricante", "Modelo", "CPU", "Memoria", "Disco",
                   "Usuario de Windows", "Nombre", "Última ejecución", "Ejecuciones"]
FIELD_LABELS = {"total_memory": "Memoria", "total_disk": "Disco", "cpu_name": "CPU",
                "computersystem_model": "Modelo"}
MEMORY_BANDS = [("Hasta 4 GB", 4 * GB), ("Más de 4 hasta 8 GB", 8 * GB),
                ("Más de 8 hasta 16 GB", 16 * GB), ("Más de 16 hasta 32 GB", 32 * GB),
                ("Más de 32 hasta 64 GB", 64 * GB), ("Más de 64 GB", None)]


def plain(text):
    """Lower case without accents, as a person expects a search to compare."""
    decomposed = unicodedata.normalize("NFD", text)
    return "".join(c for c in decomposed if not "\u0300" <= c <= "\u036f").lower()


def expectations(fleet, server, database):
    machines = fleet.machines()
    # Names in hex: some hold tabs and line breaks that the client's text output would split.
    last_runs = {bytes.fromhex(name).decode("utf-8").casefold(): date for name, date in server.sql(
        "SELECT HEX(MAX(computersystem_name)), DATE_FORMAT(MAX(created_at), '%Y-%m-%d %H:%i:%s') "
        "FROM `{}`.devices GROUP BY computersystem_name".format(database))}

    def row(machine):
        return [machine.name, machine.manufacturer, machine.model, machine.cpu,
                machine.total_memory, machine.total_disk, machine.username, machine.person,
                last_runs[machine.name.casefold()], str(len(fleet.runs_of(machine.name)))]

    def searched(words):
        wanted = plain(words).split()
        found = [m.name for m in machines
                 if all(w in plain("\x01".join(row(m)[:8] + row(m)[9:])) for w in wanted)]
        return {"words": words, "count": len(found), "names": found if len(found) <= 50 else None}

    bands = [0] * len(MEMORY_BANDS)
    not_figures = 0
    for m in machines:
        size = capacity_bytes(m.total_memory)
        if size is None:
            not_figures += m.total_memory != ""
            continue
        bands[next(i for i, (_, top) in enumerate(MEMORY_BANDS) if top is None or size <= top)] += 1
    makers = {}
    for m in machines:
        makers[m.manufacturer] = makers.get(m.manufacturer, 0) + 1
    changes = fleet.changes()
    return {
        "machines": len(machines),
        "runs": len(fleet.runs),
        "people": len(fleet.people()),
        "stale": fleet.stale(90),
        "machineColumns": MACHINE_COLUMNS,
        "hostile": list(HOSTILE),
        "caseMachine": ["pc-recepcion", "PC-RECEPCION"],
        "machineRows": [row(m) for m in machines
                        if m.name in ("PC-CONTA-01", "PC-ALMACEN-03", "PC-RECEPCION",
                                      "PC-VIEJO-400")],
        "searches": [searched(words) for words in (
            "nunez", "PC-FLOTA-02", "elitedesk g6",
            "María López", "<img", "dell", "=1+1", "CONTOSO\\usuario0007", "zzz-no-existe")],
        "changes": [{"machine": c.machine, "field": FIELD_LABELS[c.field], "before": c.before,
                     "after": c.after} for c in changes],
        "drops": [[c.machine, FIELD_LABELS[c.field]] for c in changes if c.drop],
        "memoryNotFigures": not_figures,
        "memoryBands": [[label, count] for (label, _), count in zip(MEMORY_BANDS, bands)],
        "manufacturers": [[name, count] for name, count in makers.items() if count > 3],
    }


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", default=".")
    parser.add_argument("--node", default="node")
    parser.add_argument("--screenshot")
    parser.add_argument("--database", default="informe_navegador")
    arguments = parser.parse_args(argv)

    if not (HERE / "node_modules" / "puppeteer-core").is_dir():
        print("puppeteer-core is not installed: run scripts/install-deps", file=sys.stderr)
        return 1
    work = Path(arguments.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    page = work / "inventario.html"
    if page.exists():
        page.unlink()

    with MariadbServer.from_env(os.environ["INVENTARIO_TEST_SERVER"]) as server:
        url = make_report_database(server, arguments.database)
        fleet = Fleet()
        expected = expectations(fleet, server, arguments.database)

    environment = dict(os.environ, INVENTARIO_INFORME_DATABASE_URL=url)
    result = subprocess.run([str(Path(arguments.program).resolve()), str(page)], cwd=work, env=environment,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    if result.returncode != 0 or not page.is_file():
        print("inventario-informe failed with status {}:\n{}".format(
            result.returncode, result.stderr.decode("utf-8", "replace")), file=sys.stderr)
        return 1
    if url.encode() in page.read_bytes() or url.split(":")[2].split("@")[0].encode() in page.read_bytes():
        print("the page holds the database URL or its password", file=sys.stderr)
        return 1

    expected_path = work / "expected.json"
    expected_path.write_text(json.dumps(expected, ensure_ascii=False), encoding="utf-8")
    command = [arguments.node, str(HERE / "page_check.js"), str(page), str(expected_path)]
    if arguments.screenshot:
        command.append(str(Path(arguments.screenshot).resolve()))
    return subprocess.run(command, timeout=600).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
