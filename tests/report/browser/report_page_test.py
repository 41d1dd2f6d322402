"""The report page in a real browser: loads the fleet of admin_fleet (report_fixture's hostile fleet
and the administrator's stories) into a database of the test server, runs inventario-informe on
it, and has page_check.js answer the administrator's questions on the page in Debian's chromium;
then a fleet whose runs span 200,000 weeks.

    report_page_test.py --program PATH [--node PATH] [--work DIR] [--screenshot PNG]

--screenshot (or INVENTARIO_REPORT_SCREENSHOT, for a run through ctest) also saves the view of the
picture in README.md and docs/report.md.

The server is the one that the test run started (INVENTARIO_TEST_SERVER names its server.env).
"""

import argparse
import datetime
import json
import os
import shutil
import subprocess
import sys
import unicodedata
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE))

from admin_fleet import TRUTH, fleet as admin_fleet, insert_statements, weeks_statements  # noqa: E402
from report_fixture import (DAY, HOSTILE, MariadbServer, Run, capacity_bytes,  # noqa: E402
                            insert_statements as fixture_inserts, make_report_database)
from spreadsheet_import_test import filter_options, import_csv, runs as spreadsheet_runs  # noqa: E402

GB = 1024 ** 3
WEEKS = 200000
MACHINE_COLUMNS = ["Nombre", "Fabricante", "Modelo", "CPU", "Memoria", "Disco",
                   "Usuario de Windows", "Persona", "Última ejecución", "Ejecuciones",
                   "Primera ejecución"]
MEMORY_BANDS = [("Hasta 4 GB", 4 * GB), ("Más de 4 hasta 8 GB", 8 * GB),
                ("Más de 8 hasta 16 GB", 16 * GB), ("Más de 16 hasta 32 GB", 32 * GB),
                ("Más de 32 hasta 64 GB", 64 * GB), ("Más de 64 GB", None)]


def plain(text):
    """Lower case without accents, as a person expects a search to compare."""
    decomposed = unicodedata.normalize("NFD", text)
    return "".join(c for c in decomposed if not "\u0300" <= c <= "\u036f").lower()


def run_dates(server, database, fleet):
    """The stored created_at of each run, by the run's position in fleet.runs."""
    ordered = sorted(range(len(fleet.runs)), key=lambda i: -fleet.runs[i].age)
    stored = [line for line in server.sql(
        "SELECT DATE_FORMAT(created_at, '%Y-%m-%d %H:%i:%s') FROM `{}`.devices ORDER BY id".format(database))]
    dates = [None] * len(fleet.runs)
    for position, (date,) in zip(ordered, stored):
        dates[position] = date
    return dates


def expectations(fleet, server, database):
    machines = fleet.machines()
    dates = run_dates(server, database, fleet)
    date_of = {id(run): date for run, date in zip(fleet.runs, dates)}
    (now,), = server.sql("SELECT DATE_FORMAT(NOW(), '%Y-%m-%d %H:%i:%s')")
    today = datetime.date.fromisoformat(now[:10])

    def runs_of(machine):
        return fleet.runs_of(machine.name)

    def first(machine):
        return date_of[id(runs_of(machine)[0])]

    def last(machine):
        return date_of[id(runs_of(machine)[-1])]

    def row(machine):
        return [machine.name, machine.manufacturer, machine.model, machine.cpu,
                machine.total_memory, machine.total_disk, machine.username, machine.person,
                last(machine), str(len(runs_of(machine))), first(machine)]

    # The old names of renames are left out of the machine table, the figures, the models and
    # the charts unless the address asks for them (nombres-antiguos=si).
    renamed_old = {old for old, _, _ in TRUTH["renames"]}
    pcs = [m for m in machines if m.name not in renamed_old]

    def searched(words):
        wanted = plain(words).split()
        found = [m.name for m in pcs
                 if all(w in plain("\x01".join(row(m)[:8] + row(m)[9:10])) for w in wanted)]
        return {"words": words, "count": len(found), "names": found if len(found) <= 50 else None}

    def day(days_ago):
        return (today - datetime.timedelta(days=days_ago)).isoformat()

    def size(text):
        return capacity_bytes(text)

    spellings = {name: group[0] for group in TRUTH["groups"] for name in group}

    def group(manufacturer):
        return spellings.get(manufacturer, manufacturer.strip())
    filters = []

    def case(fragment, keep):
        names = sorted((m.name for m in pcs if keep(m)), key=str.casefold)
        filters.append({"fragment": fragment, "names": names})

    case("memoria-menor=8", lambda m: size(m.total_memory) is not None and size(m.total_memory) < 8 * GB)
    case("memoria-desde=64", lambda m: size(m.total_memory) is not None and size(m.total_memory) >= 64 * GB)
    case("disco-menor=200&disco-desde=100", lambda m: size(m.total_disk) is not None and 100 * GB <= size(m.total_disk) < 200 * GB)
    case("ultima-antes=" + day(89), lambda m: last(m) < day(89))
    case("ultima-desde=" + day(5), lambda m: last(m) >= day(5))
    case("primera-desde=" + day(TRUTH["newSince"]["days"]), lambda m: first(m) >= day(TRUTH["newSince"]["days"]))
    case("fabricante=HP", lambda m: group(m.manufacturer) == "HP")
    case("fabricante=Hewlett-Packard", lambda m: m.manufacturer == "Hewlett-Packard")
    case("modelo=OptiPlex+7090", lambda m: m.model == "OptiPlex 7090")
    case("usuario=pgil", lambda m: "pgil" in m.username.lower())
    case("memoria-menor=17&fabricante=HP&ultima-desde=" + day(30),
         lambda m: size(m.total_memory) is not None and size(m.total_memory) < 17 * GB and
         group(m.manufacturer) == "HP" and last(m) >= day(30))

    # Every change between consecutive runs, with its dates.
    changes = []
    for machine in machines:
        runs = runs_of(machine)
        for before, after in zip(runs, runs[1:]):
            for field, attribute in (("total_memory", "total_memory"), ("total_disk", "total_disk"),
                                     ("cpu_name", "cpu"), ("computersystem_model", "model"),
                                     ("computersystem_username", "username")):
                old, new = getattr(before, attribute), getattr(after, attribute)
                if old != new:
                    changes.append({"machine": machine.name, "field": field, "before": old, "after": new,
                                    "when": date_of[id(after)]})

    stale = fleet.stale(90)
    people = {r.person for r in fleet.runs if r.person}
    memory_bands = [0] * len(MEMORY_BANDS)
    not_figures = 0
    for m in pcs:
        bytes_ = size(m.total_memory)
        if bytes_ is None:
            not_figures += m.total_memory != ""
            continue
        memory_bands[next(i for i, (_, top) in enumerate(MEMORY_BANDS) if top is None or bytes_ <= top)] += 1
    makers = {}
    for m in pcs:
        maker = group(m.manufacturer)
        makers[maker] = makers.get(maker, 0) + 1
    models = {}
    for m in pcs:
        key = (m.model, group(m.manufacturer))
        entry = models.setdefault(key, [m.model, key[1], 0, 0])
        entry[2] += 1
        entry[3] += 1 if m.age // DAY <= 90 else 0
    # The view of what is new since a date, as the full tables' filters keep it: first seen from
    # its 00:00, the renames whose new name did, the changes of a run from then, and the PCs
    # silent now whose last run was within 90 days before it (silent from their 91st day).
    new_from = day(TRUTH["newSince"]["days"])
    by_name = {m.name: m for m in machines}
    went_silent = [m.name for m in machines if m.age // DAY > 90 and last(m) >= day(TRUTH["newSince"]["days"] + 91)]
    month_start = today.replace(day=1).isoformat()
    new_view = {
        "from": new_from,
        "machines": sorted((m.name for m in machines if first(m) >= new_from), key=str.casefold),
        "renames": sorted([old, new] for old, new, _ in TRUTH["renames"] if first(by_name[new]) >= new_from),
        "changes": len([c for c in changes if c["when"] >= new_from]),
        "silent": sorted(went_silent, key=str.casefold),
        "silentCounted": len([n for n in went_silent if n not in renamed_old]),
        "monthStart": month_start,
        "thisMonth": sorted((m.name for m in machines if first(m) >= month_start), key=str.casefold),
    }
    handover = TRUTH["handover"]
    handover_runs = fleet.runs_of(handover["machine"])
    uses = []
    for user, person, count in handover["uses"]:
        own = [r for r in handover_runs if r.username == user and r.person == person]
        uses.append([user, person, date_of[id(own[0])], date_of[id(own[-1])], str(count)])
    # The machines in the order of the page's data (that of their first run's id, and ids follow
    # the dates): its first and last are where an index off by one or a falsy 0 shows.
    in_data_order = list(dict.fromkeys(r.name.casefold() for r in sorted(fleet.runs, key=lambda r: -r.age)))
    shown_name = {m.name.casefold(): m.name for m in machines}
    data_ends = [{"name": shown_name[key], "runs": str(len(fleet.runs_of(key)))}
                 for key in (in_data_order[0], in_data_order[-1])]
    # One person under one login: one row of her PC's history, her spellings listed.
    person = TRUTH["personByLogin"]
    person_runs = [r for r in fleet.runs_of(person["machine"]) if r.username == person["login"]]
    first_spelling, *other_spellings = person["spellings"]
    person_uses = [[person["login"], first_spelling + " (también escrito: " +
                    ", ".join("«" + s + "»" for s in other_spellings) + ")",
                    date_of[id(person_runs[0])], date_of[id(person_runs[-1])], str(person["runs"])]]
    return {
        "machines": len(machines),
        "dataEnds": data_ends,
        "active": sum(1 for m in pcs if m.age // DAY <= 90),
        "activeNames": sum(1 for m in machines if m.age // DAY <= 90),
        "estimated": len(pcs),
        "runs": len(fleet.runs),
        # The two spellings of one person are one, as are the spellings of one person under one
        # login; every other typed name is its own.
        "people": len(people) - 1 - (len(person["spellings"]) - 1),
        "personUses": person_uses,
        "stale": stale,
        "staleCounted": len([name for name in stale if name not in renamed_old]),
        "renamedOld": sorted(renamed_old),
        "machineColumns": MACHINE_COLUMNS,
        "hostile": list(HOSTILE),
        "caseMachine": ["pc-recepcion", "PC-RECEPCION"],
        "machineRows": [row(m) for m in machines
                        if m.name in ("PC-CONTA-01", "PC-ALMACEN-03", "PC-RECEPCION", "PC-VIEJO-400", "PC-RRHH-01")],
        "searches": [searched(words) for words in (
            "nunez", "PC-FLOTA-02", "elitedesk g6",
            "María López", "<img", "dell", "=1+1", "CONTOSO\\usuario0007", "zzz-no-existe")],
        "capacitySearch": {"words": "8 GB", "names": sorted(
            (m.name for m in machines if "8 GB" in (m.total_memory, m.total_disk)), key=str.casefold)},
        "filters": filters,
        "changes": changes,
        "truth": TRUTH,
        "uses": uses,
        "memoryNotFigures": not_figures,
        "memoryBands": [[label, count] for (label, _), count in zip(MEMORY_BANDS, memory_bands)],
        "manufacturers": [[name, count] for name, count in makers.items() if count > 3],
        "models": sorted(models.values(), key=lambda e: (e[0], e[1])),
        "changesFrom": day(25),
        "changesFromCount": len([c for c in changes if c["when"] >= day(25)]),
        "today": today.isoformat(),
        "newView": new_view,
    }


# Stored dates that are no calendar day of the years 1000 to 9999, each the only run of a machine.
ODD_DATES = {"PC-FECHA-CERO": "0000-00-00 00:00:00", "PC-FECHA-MES-CERO": "2026-00-00 00:00:00",
             "PC-FECHA-0999": "0999-05-01 10:00:00"}


def csv_fleet_statements():
    """The spreadsheet test's machines of hostile and drawn values, each of the first 120 with an
    earlier run of ordinary values, so that the changes hold them too (memory that became a text
    that is no figure is a loss, in the default view); and machines dated as no calendar allows.
    """
    runs = spreadsheet_runs()
    earlier = [Run(r.name, "Fabricante", "Modelo", "CPU", "16 GB", "16 GB", "238 GB", "238 GB",
                   "CONTOSO\\antes", "Antes", "x64-based PC", r.age + 30 * DAY) for r in runs[:120]]
    statements = fixture_inserts(runs=earlier + runs)
    statements.append("SET SESSION sql_mode = '';")
    for name, date in ODD_DATES.items():
        statements.append(
            "INSERT INTO devices (computersystem_name, computersystem_manufacturer, total_memory, "
            "created_at) VALUES ('{}', 'Dell Inc.', '8 GB', '{}');".format(name, date))
    return statements


BIG_FLEET = 20000


def big_fleet_statements(machines):
    """One run of each of so many ordinary machines: a page where the work of a link shows."""
    makers = ("Dell Inc.", "HP", "LENOVO", "Acer")
    runs = [Run("PC-GRANDE-{:05d}".format(n), makers[n % 4], "Modelo {}".format(n % 37),
                "Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz", "8 GB", "{} GB".format(4 << n % 5),
                "238 GB", "{} GB".format(119 << n % 4), "CONTOSO\\u{}".format(n), "Persona {}".format(n % 997),
                "x64-based PC", DAY + n) for n in range(machines)]
    return fixture_inserts(runs=runs)


def formula_cells(exports, work):
    """The formula cells that LibreOffice Calc makes of each CSV, imported with ";", "," and a
    tab as the separator, spaces trimmed and kept; prints each count."""
    failures = []
    work.mkdir(parents=True, exist_ok=True)
    for name, path in exports.items():
        for separator in (";", ",", "\t"):
            for trim in (False, True):
                rows = import_csv(Path(path), filter_options(separator, trim), work)
                formulas = [(text, formula) for row in rows for text, formula in row if formula is not None]
                print("the page's {} export, separator {!r}, spaces {}: {} rows, {} formula cells".format(
                    name, separator, "trimmed" if trim else "kept", len(rows), len(formulas)))
                if formulas:
                    failures.append("the page's {} export with {!r}, spaces {}: {} formula cells, "
                                    "such as {!r}".format(name, separator, "trimmed" if trim else "kept",
                                                          len(formulas), formulas[:3]))
    return failures


def run_report(program, url, page, csv=None, changes_csv=None):
    environment = dict(os.environ, INVENTARIO_INFORME_DATABASE_URL=url)
    command = ([str(Path(program).resolve())] + (["--csv", str(csv)] if csv else []) +
               (["--csv-cambios", str(changes_csv)] if changes_csv else []) + [str(page)])
    result = subprocess.run(command, cwd=page.parent, env=environment, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=300)
    if result.returncode != 0 or not page.is_file():
        print("inventario-informe failed with status {}:\n{}".format(
            result.returncode, result.stderr.decode("utf-8", "replace")), file=sys.stderr)
        return False
    if url.encode() in page.read_bytes() or url.split(":")[2].split("@")[0].encode() in page.read_bytes():
        print("the page holds the database URL or its password", file=sys.stderr)
        return False
    return True


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", default=".")
    parser.add_argument("--node", default="node")
    parser.add_argument("--screenshot", default=os.environ.get("INVENTARIO_REPORT_SCREENSHOT"))
    parser.add_argument("--database", default="informe_navegador")
    arguments = parser.parse_args(argv)

    if not (HERE / "node_modules" / "puppeteer-core").is_dir():
        print("puppeteer-core is not installed: run scripts/install-deps", file=sys.stderr)
        return 1
    work = Path(arguments.work).resolve()
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    page, weeks_page = work / "inventario.html", work / "semanas.html"
    csv, changes_csv = work / "inventario.csv", work / "cambios.csv"

    fleet = admin_fleet()
    with MariadbServer.from_env(os.environ["INVENTARIO_TEST_SERVER"]) as server:
        url = make_report_database(server, arguments.database, insert_statements(fleet.runs))
        expected = expectations(fleet, server, arguments.database)
        weeks_url = make_report_database(server, arguments.database + "_semanas", weeks_statements(WEEKS))
        csv_url = make_report_database(server, arguments.database + "_csv", csv_fleet_statements())
        big_url = make_report_database(server, arguments.database + "_grande", big_fleet_statements(BIG_FLEET))

    csv_page, csv_fleet_csv, csv_fleet_changes = work / "csv.html", work / "csv-equipos.csv", work / "csv-cambios.csv"
    big_page = work / "grande.html"
    if not run_report(arguments.program, csv_url, csv_page, csv_fleet_csv, csv_fleet_changes) or \
            not run_report(arguments.program, big_url, big_page):
        return 1

    if not run_report(arguments.program, url, page, csv, changes_csv) or not run_report(arguments.program, weeks_url, weeks_page):
        return 1
    expected["commandLineCsv"] = str(csv)
    expected["commandLineChangesCsv"] = str(changes_csv)
    expected["weeksPage"] = str(weeks_page)
    expected["weeks"] = WEEKS
    expected["downloads"] = str(work / "descargas")
    expected["bigPage"] = {"page": str(big_page), "machines": BIG_FLEET}
    exports = {"machines": str(work / "exportado-equipos.csv"), "changes": str(work / "exportado-cambios.csv")}
    expected["csvFleet"] = {"page": str(csv_page), "commandLineCsv": str(csv_fleet_csv),
                            "commandLineChangesCsv": str(csv_fleet_changes), "exports": exports,
                            "oddDates": ODD_DATES}
    expected_path = work / "expected.json"
    expected_path.write_text(json.dumps(expected, ensure_ascii=False), encoding="utf-8")
    command = [arguments.node, str(HERE / "page_check.js"), str(page), str(expected_path)]
    if arguments.screenshot:
        command.append(str(Path(arguments.screenshot).resolve()))
    status = subprocess.run(command, timeout=900).returncode
    if shutil.which("soffice") is None:
        print("FAILED: LibreOffice Calc is not installed (no soffice on PATH): scripts/install-deps "
              "installs libreoffice-calc-nogui")
        return 1
    if not all(Path(p).is_file() for p in exports.values()):
        print("FAILED: the hostile fleet's exports were not saved")
        return 1
    failures = formula_cells(exports, work / "calc")
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures or status != 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
