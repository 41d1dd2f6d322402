#!/usr/bin/env python3
"""inventario-informe run for real against the test run's MariaDB server: the data of the page and
the CSV against the fleet of report_fixture.py, the command line, and each failure's one line.

    report_test.py --program PATH [--wine] [--compare-with LINUX_PROGRAM]

With --wine the program is a Windows executable run under Wine; --compare-with runs the Linux
executable on the same rows too, and the two pages must be the same bytes. The servers come from
the CTest fixtures: INVENTARIO_TEST_SERVER and INVENTARIO_SCRIPTED_SERVER name their env files.
"""

import argparse
import csv
import datetime
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from report_fixture import (ACCENTED, DAY, HOSTILE, Fleet, MariadbServer,  # noqa: E402
                            edge_statements, make_report_database, many_runs_statement,
                            run_admin_sql, views_oracle)

ARGS = None
DATA_OPEN = '<script id="datos" type="application/json">'
UNITS = {"B": 0, "KB": 1, "MB": 2, "GB": 3, "TB": 4, "PB": 5}
CSV_HEADING = ["Nombre", "Fabricante", "Modelo", "CPU", "Memoria total", "Memoria total (GB)",
               "Disco total", "Disco total (GB)", "Usuario de Windows", "Nombre de la persona",
               "Última ejecución", "Ejecuciones", "Primera ejecución",
               "Días desde la última ejecución"]
CHANGES_CSV_HEADING = ["Nombre", "Campo", "Tipo", "Antes", "Después", "Ejecución anterior",
                       "Ejecución posterior", "Vigente"]
# The texts of a machine in the data, and the columns of devices they come from.
MACHINE_TEXTS = ("nombre", "fabricante", "modelo", "cpu", "memoria", "modulos", "disco", "discos",
                 "usuario", "persona")


def figure_bytes(text):
    """The byte count that the report gives a capacity figure: the smallest that the program
    writes as that figure ("1 KB" is 1025 bytes, since 1024 bytes are "1024 B")."""
    number, _, unit = text.partition(" ")
    if unit not in UNITS or not re.fullmatch(r"-?[0-9]+", number):
        return None
    count, power = int(number), UNITS[unit]
    if count < 0 and power > 0:
        return None
    if count == 1 and power > 0:
        count, power = 1025, power - 1
    value = count * 1024 ** power
    return value if abs(value) <= 2 ** 53 else None


PACKED_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"


def unpacked(text):
    """The whole numbers of a packed column (src/report/packed_column.h): differences from the
    previous value, folded to naturals, in five-bit groups lowest first, 32 added to a group with
    another after it."""
    values, previous, folded, shift = [], 0, 0, 0
    for c in text:
        digit = PACKED_DIGITS.index(c)
        folded |= (digit & 31) << shift
        if digit >= 32:
            shift += 5
            continue
        previous += -(folded + 1) // 2 if folded % 2 else folded // 2
        values.append(previous)
        folded, shift = 0, 0
    assert shift == 0, "a packed column cut short"
    return values


def column_values(column):
    """A column of the data as the list of its values: an array as it is, a packed string
    unpacked, and few distinct values with each row's packed index looked up."""
    if isinstance(column, str):
        return unpacked(column)
    if isinstance(column, dict):
        return [column["valores"][k] for k in unpacked(column["indices"])]
    return column


def page_data(page_text):
    """The JSON object of a page: the text between the data block's tags, which must hold no
    "<" at all (every "<" of a value is escaped); each table's columns as lists of values."""
    start = page_text.index(DATA_OPEN) + len(DATA_OPEN)
    end = page_text.index("</script>", start)
    block = page_text[start:end]
    assert "<" not in block, "a raw < in the data block"
    data = json.loads(block)
    for table in data["contrato"]["tablas"]:
        data[table] = {key: column_values(column) for key, column in data[table].items()}
    return data


def rows_of(table, texts=None, text_columns=()):
    """The rows of a table of the data (one list per column), each a dict, with the columns
    named in text_columns turned from indexes into the dictionary's texts."""
    names = list(table)
    count = len(table[names[0]]) if names else 0
    for name in names:
        assert len(table[name]) == count, "column {} has {} rows, not {}".format(
            name, len(table[name]), count)
    return [{name: (texts[table[name][i]] if name in text_columns else table[name][i])
             for name in names} for i in range(count)]


def machines_of(data):
    return rows_of(data["equipos"], data["textos"], MACHINE_TEXTS + ("marca",))


def changes_of(data):
    """The changes with the machine's name in place of its index."""
    names = [m["nombre"] for m in machines_of(data)]
    rows = rows_of(data["cambios"], data["textos"], ("antes", "despues", "antesLista",
                                                      "despuesLista"))
    for row in rows:
        row["nombre"] = names[row["equipo"]]
    return rows


def uses_of(data):
    names = [m["nombre"] for m in machines_of(data)]
    rows = rows_of(data["usos"], data["textos"], ("usuario", "persona"))
    for row in rows:
        row["nombre"] = names[row["equipo"]]
    return rows


def unshown_texts(data):
    """The texts of the dictionary that no table of the data refers to ("" aside)."""
    held = {0}
    for table, columns in (("equipos", MACHINE_TEXTS + ("marca",)),
                           ("usos", ("usuario", "persona")),
                           ("cambios", ("antes", "despues", "antesLista", "despuesLista"))):
        for column in columns:
            held.update(data[table][column])
    return [text[:40] for i, text in enumerate(data["textos"]) if i not in held]


def runs_statement(machines, date, name, memory="8 GB", person="Ana", manufacturer="'f'"):
    """An INSERT of one run of each of `machines` machines (SQL expressions of seq: the name,
    the manufacturer), dated `date` plus seq seconds."""
    return ("INSERT INTO devices (cpu_name, memories_sizes, total_memory, sizes_string, "
            "total_disk, computersystem_model, computersystem_name, computersystem_username, "
            "computersystem_manufacturer, computersystem_systemtype, user_name, created_at) "
            "SELECT 'cpu', '{memory}', '{memory}', '1 TB', '1 TB', 'modelo', {name}, 'u', "
            "{manufacturer}, 't', '{person}', '{date}' + INTERVAL seq SECOND "
            "FROM seq_1_to_{machines};".format(memory=memory, name=name, manufacturer=manufacturer,
                                               person=person, date=date, machines=machines))


def user_statistics(server, url):
    """The SELECTs that the URL's account ran and the rows they read, from the server's user
    statistics (on since the account was made)."""
    user = urllib.parse.unquote(urllib.parse.urlsplit(url).username)
    rows = server.sql("SELECT SELECT_COMMANDS, ROWS_READ FROM information_schema.USER_STATISTICS "
                      "WHERE USER = '{}'".format(user))
    return tuple(int(v) for v in rows[0]) if rows else (0, 0)


def read_csv(path):
    raw = Path(path).read_bytes()
    assert raw.startswith(b"\xef\xbb\xbf")
    return list(csv.reader(io.StringIO(raw.decode("utf-8-sig"), newline=""), delimiter=";"))


class Report:
    """One run of the program: exit status, standard output and error, and the folder it wrote
    into."""

    def __init__(self, folder, result):
        self.folder = Path(folder)
        self.status = result.returncode
        self.stdout = result.stdout.decode("utf-8", "replace")
        self.stderr = result.stderr.decode("utf-8", "replace")

    def files(self):
        return sorted(p.name for p in self.folder.iterdir() if p.name != "bin")


def run_program(program, folder, arguments, url=None, settings_file=None, wine=False,
                extra_env=None, measure=False):
    """Runs the program in `folder` (its working directory) with the URL in the environment, or
    from a copy of the program beside `settings_file` text when that is given. With `measure`
    the report's peak_kib is the peak resident memory of the process (under Wine, of the
    emulator's process that runs the program)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("INVENTARIO_")}
    env.update(extra_env or {})
    if url is not None:
        env["INVENTARIO_INFORME_DATABASE_URL"] = url
    if settings_file is not None:
        bin_folder = Path(folder) / "bin"
        bin_folder.mkdir(exist_ok=True)
        copy = bin_folder / Path(program).name
        shutil.copy2(program, copy)
        (bin_folder / "inventario-informe.ini").write_bytes(settings_file)
        program = str(copy)
    command = ["wine", program] if wine else [program]
    if wine:
        env.setdefault("WINEDEBUG", "-all")
    peak_file = Path(folder) / ".." / (Path(folder).name + ".peak")
    if measure:
        # GNU time, which is small: a child's peak counts its parent's memory before the exec,
        # which from here would be Python's.
        command = ["/usr/bin/time", "-f", "%M", "-o", str(peak_file)] + command
    result = subprocess.run(command + list(arguments), cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    report = Report(folder, result)
    if measure:
        report.peak_kib = int(peak_file.read_text().split()[-1])
    return report


class ReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = MariadbServer.from_env(os.environ["INVENTARIO_TEST_SERVER"])
        cls.database = "informe_" + ("wine" if ARGS.wine else "linux")
        cls.url = make_report_database(cls.server, cls.database)
        cls.fleet = Fleet()
        cls.work = Path(tempfile.mkdtemp(prefix="inventario-informe-test."))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        run_admin_sql(cls.server, "DROP DATABASE IF EXISTS `{}`;".format(cls.database))
        cls.server.close()

    def folder(self, name):
        path = self.work / name
        path.mkdir()
        return path

    def run_report(self, name, arguments, **kwargs):
        kwargs.setdefault("url", self.url)
        return run_program(ARGS.program, self.folder(name), arguments, wine=ARGS.wine, **kwargs)

    def assert_failed(self, report, status, beginning, files=()):
        self.assertEqual(report.status, status, report.stderr)
        lines = report.stderr.splitlines()
        self.assertEqual(len(lines), 1, report.stderr)
        self.assertTrue(lines[0].startswith(beginning), lines[0])
        self.assertEqual(report.files(), sorted(files), "files left behind")
        self.assertEqual(report.stdout, "")

    # --- The data ---

    def assert_equal_to_the_views(self, data, database):
        """The report's machines, changes and uses are the views' rows, field by field."""
        machines, changes, uses = views_oracle(self.server, database)
        self.assertEqual(sorted(tuple(m[k] for k in MACHINE_TEXTS) +
                                (m["ejecuciones"], m["primera"], m["ultima"])
                                for m in machines_of(data)), machines)
        self.assertEqual(sorted((c["nombre"], c["campo"], c["antes"], c["despues"],
                                 c["fechaAntes"], c["fechaDespues"]) for c in changes_of(data)),
                         changes)
        self.assertEqual(sorted((u["nombre"], u["usuario"], u["persona"], u["primera"],
                                 u["ultima"], u["ejecuciones"]) for u in uses_of(data)), uses)

    def test_page_holds_every_machine_change_and_week_of_the_fleet(self):
        report = self.run_report("page", ["--stale-days", "90", "--csv", "equipos.csv",
                                          "inventario.html"])
        self.assertEqual(report.status, 0, report.stderr)
        self.assertEqual(report.stderr, "")  # not a console: no progress
        self.assertEqual(report.files(), ["equipos.csv", "inventario.html"])
        data = page_data((report.folder / "inventario.html").read_text(encoding="utf-8"))
        fleet = self.fleet

        self.assertEqual(data["version"], 3)
        self.assertEqual(data["diasSinReportar"], 90)
        self.assertEqual(data["contrato"]["unidades"], ["B", "KB", "MB", "GB", "TB", "PB"])
        self.assertRegex(data["generado"], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
        now = datetime.datetime.fromisoformat(data["generado"]).replace(
            tzinfo=datetime.timezone.utc)
        self.assertEqual(data["ahora"], int(now.timestamp()))
        texts = data["textos"]
        self.assertEqual(texts[0], "")
        self.assertEqual(len(texts), len(set(texts)), "a text twice in the dictionary")
        summary = data["resumen"]
        self.assertEqual(summary["equipos"], len(fleet.machines()))
        self.assertEqual(summary["ejecuciones"], len(fleet.runs))
        self.assertEqual(summary["personas"], len(fleet.people()))
        self.assertLess(summary["primera"], summary["ultima"])
        self.assert_equal_to_the_views(data, self.database)

        machines = machines_of(data)
        self.assertEqual(len(machines), len(fleet.machines()))
        by_name = {row["nombre"]: row for row in machines}
        for run in fleet.machines():
            with self.subTest(machine=run.name):
                row = by_name[run.name]
                self.assertEqual([row[k] for k in ("nombre", "fabricante", "modelo", "cpu",
                                                   "memoria", "disco", "usuario", "persona")],
                                 [run.name, run.manufacturer, run.model, run.cpu,
                                  run.total_memory, run.total_disk, run.username, run.person])
                self.assertEqual(row["memoriaBytes"], figure_bytes(run.total_memory))
                self.assertEqual(row["discoBytes"], figure_bytes(run.total_disk))
                self.assertEqual(row["ejecuciones"], len(fleet.runs_of(run.name)))
                self.assertEqual((data["ahora"] - row["ultima"]) // DAY, run.age // DAY)
                self.assertLessEqual(row["primera"], row["ultima"])
        self.assertEqual(by_name["PC-CONTA-01"]["memoriaBytes"], 8 * 1024 ** 3)
        self.assertIsNone(by_name["=1+1"]["memoriaBytes"])  # not a figure: null, never 0
        stale = sorted((row for row in machines if (data["ahora"] - row["ultima"]) // DAY > 90),
                       key=lambda row: row["ultima"])
        self.assertEqual([row["nombre"] for row in stale], fleet.stale(90))

        expected = sorted((c.machine, c.field, c.before, c.after) for c in fleet.changes())
        changes = changes_of(data)
        self.assertEqual(sorted((c["nombre"], c["campo"], c["antes"], c["despues"])
                                for c in changes), expected)
        for change in changes:
            with self.subTest(change=(change["nombre"], change["campo"])):
                capacity = change["campo"] in ("total_memory", "total_disk")
                self.assertEqual(change["antesBytes"],
                                 figure_bytes(change["antes"]) if capacity else None)
                self.assertEqual(change["despuesBytes"],
                                 figure_bytes(change["despues"]) if capacity else None)
                self.assertLess(change["fechaAntes"], change["fechaDespues"])
        self.assertEqual([c["fechaDespues"] for c in changes],
                         sorted((c["fechaDespues"] for c in changes), reverse=True))
        drop = [c for c in changes if c["nombre"] == "PC-CONTA-01" and c["campo"] == "total_memory"]
        self.assertEqual([(c["antes"], c["despues"], c["antesBytes"], c["despuesBytes"], c["tipo"],
                           c["vigente"]) for c in drop],
                         [("16 GB", "8 GB", 16 * 1024 ** 3, 8 * 1024 ** 3, "memoria-baja", 1)])

        weeks = data["semanas"]
        self.assertEqual(sum(weeks["ejecuciones"]), len(fleet.runs))
        self.assertEqual(weeks["lunes"], sorted(set(weeks["lunes"])))
        for monday in weeks["lunes"]:
            day = datetime.datetime.fromtimestamp(monday, datetime.timezone.utc)
            self.assertEqual((day.weekday(), day.hour, day.minute, day.second), (0, 0, 0, 0), day)
        # Each run in the week of its date, as the server counts weeks.
        server_weeks = self.server.sql(
            "SELECT TIMESTAMPDIFF(SECOND, '1970-01-01', DATE(created_at) - INTERVAL "
            "WEEKDAY(created_at) DAY) AS week, COUNT(*) FROM `{}`.devices GROUP BY week "
            "ORDER BY week".format(self.database))
        self.assertEqual([[w, n] for w, n in zip(weeks["lunes"], weeks["ejecuciones"])],
                         [[int(w), int(n)] for w, n in server_weeks])

    def test_the_report_equals_the_views_on_the_edge_cases(self):
        name = "informe_bordes_" + ("wine" if ARGS.wine else "linux")
        url = make_report_database(self.server, name, fleet_sql=edge_statements())
        try:
            report = self.run_report("edges", ["--csv", "e.csv", "--csv-cambios", "c.csv"],
                                     url=url)
            self.assertEqual(report.status, 0, report.stderr)
            data = page_data((report.folder / "inventario.html").read_text(encoding="utf-8"))
            self.assert_equal_to_the_views(data, name)
            # The earlier spellings of a name, and texts only earlier runs had, are not kept.
            self.assertEqual(unshown_texts(data), [])
            by_name = {m["nombre"]: m for m in machines_of(data)}
            # Case, accents and trailing spaces: one machine, named as its latest run.
            self.assertIn("PC-NANDU\u00a0", by_name)
            self.assertEqual(by_name["PC-NANDU\u00a0"]["ejecuciones"], 4)
            long_names = [n for n in by_name if n.startswith("PC-xxx")]
            self.assertEqual(len(long_names), 2)
            self.assertEqual(by_name["PC-RELOJ"]["ejecuciones"], 5)
            self.assertEqual(by_name["PC-RELOJ"]["memoria"], "32 GB")  # the latest by date
            reloj = [(c["campo"], c["antes"], c["despues"]) for c in changes_of(data)
                     if c["nombre"] == "PC-RELOJ"]
            self.assertEqual(sorted(reloj), sorted([
                ("total_memory", "4 GB", "16 GB"), ("total_memory", "16 GB", "32 GB"),
                ("total_memory", "32 GB", "8 GB"), ("total_memory", "8 GB", "32 GB"),
                ("computersystem_model", "Modelo", "Otro")]))
            self.assertEqual(by_name["PC-IGUAL"]["cpu"], "CPU 3")
            # "Ana Gómez" and "ana  gómez" are one person; "Ana" another.
            self.assertEqual(data["resumen"]["personas"], 6)
            names = [m["nombre"] for m in machines_of(data)]
            renames = rows_of(data["renombres"])
            self.assertEqual([(names[r["anterior"]], names[r["nuevo"]], r["dias"]) for r in renames],
                             [("PC-ANTIGUO", "PC-RENOMBRADO", 2)])
            self.assertEqual(data["resumen"]["estimados"], len(names) - 1)
            self.assertEqual((by_name["PC-HP"]["fabricante"], by_name["PC-HP"]["marca"]),
                             ("Hewlett-Packard", "HP"))
            uses = [(u["usuario"], u["persona"], u["ejecuciones"]) for u in uses_of(data)
                    if u["nombre"] == "PC-TRASPASO"]
            self.assertEqual(sorted(uses), [("CONTOSO\\ana", "Ana Gómez", 1),
                                            ("CONTOSO\\ana", "ana  gómez", 1),
                                            ("CONTOSO\\luis", "Luis Martín", 1)])
            traspaso = {(c["antes"], c["despues"]): c["vigente"] for c in changes_of(data)
                        if c["nombre"] == "PC-TRASPASO"}
            self.assertEqual(traspaso, {("CONTOSO\\ana", "CONTOSO\\luis"): 0,
                                        ("CONTOSO\\luis", "CONTOSO\\ana"): 1})
            # The CSV of changes: one line a change, newest first.
            rows = read_csv(report.folder / "c.csv")
            self.assertEqual(rows[0], CHANGES_CSV_HEADING)
            self.assertEqual(len(rows) - 1, len(data["cambios"]["equipo"]))
            self.assertIn(["PC-TRASPASO", "Usuario de Windows", "usuario", "CONTOSO\\luis",
                           "CONTOSO\\ana"], [r[:5] for r in rows[1:]])
            self.assertEqual([r[6] for r in rows[1:]], sorted((r[6] for r in rows[1:]),
                                                              reverse=True))
            self.assertEqual({r[7] for r in rows[1:]}, {"sí", "no"})
        finally:
            run_admin_sql(self.server, "DROP DATABASE IF EXISTS `{}`;".format(name))

    def test_a_machine_with_twenty_thousand_runs_takes_no_longer_than_its_rows(self):
        name = "informe_largo_" + ("wine" if ARGS.wine else "linux")
        runs = 20000
        url = make_report_database(self.server, name,
                                   fleet_sql=[many_runs_statement("PC-LARGO", runs)] +
                                   edge_statements())
        try:
            started = time.monotonic()
            report = self.run_report("long", [], url=url)
            elapsed = time.monotonic() - started
            self.assertEqual(report.status, 0, report.stderr)
            # Linear in the rows, this is well under a second's work; the views' window
            # functions over one machine's runs took minutes.
            self.assertLess(elapsed, 30, "the report took {:.1f} s".format(elapsed))
            data = page_data((report.folder / "inventario.html").read_text(encoding="utf-8"))
            by_name = {m["nombre"]: m for m in machines_of(data)}
            self.assertEqual(by_name["PC-LARGO"]["ejecuciones"], runs)
            self.assert_equal_to_the_views(data, name)
        finally:
            run_admin_sql(self.server, "DROP DATABASE IF EXISTS `{}`;".format(name))

    def test_runs_dated_out_of_order_cost_one_more_read_of_the_table(self):
        # Names far past the index's 191 characters, and every machine's second run (the later
        # id) dated before its first: each machine is read again.
        machines = 600
        name = "CONCAT(REPEAT('x', 2000), seq)"
        later = runs_statement(machines, "2026-03-01 10:00:00", name, "16 GB")
        earlier = runs_statement(machines, "2026-02-01 10:00:00", name, "8 GB", "Luis")
        suffix = "wine" if ARGS.wine else "linux"
        # On from here, for the accounts made from here on.
        run_admin_sql(self.server, "SET GLOBAL userstat = 1;")
        databases = {"late": "informe_tarde_" + suffix, "ordered": "informe_orden_" + suffix}
        try:
            results = {}
            for kind, statements in (("late", [later, earlier]), ("ordered", [earlier, later])):
                url = make_report_database(self.server, databases[kind], fleet_sql=statements)
                report = self.run_report(kind, ["--csv", "e.csv", "--csv-cambios", "c.csv"],
                                         url=url)
                self.assertEqual(report.status, 0, report.stderr)
                data = page_data((report.folder / "inventario.html").read_text(encoding="utf-8"))
                # The machines' CSV but for its days since the last run, which count from now.
                machines_csv = [r[:-1] for r in read_csv(report.folder / "e.csv")]
                results[kind] = (data, machines_csv, read_csv(report.folder / "c.csv"),
                                 user_statistics(self.server, url))
            late, ordered = results["late"], results["ordered"]
            print("SELECTs and rows read, dated out of order: {}; in order: {}".format(
                late[3], ordered[3]), file=sys.stderr)
            # NOW(), a space's weight, the table, and the table once more at most; before, one
            # full scan for each batch of names: 10 here.
            selects, rows_read = late[3]
            self.assertLessEqual(selects, ordered[3][0] + 1, (late[3], ordered[3]))
            self.assertLessEqual(rows_read, 3 * 2 * machines + 10, (late[3], ordered[3]))
            # (The views, whose window functions sort by a name's first 1,024 bytes only, cannot
            # tell these names apart: the same rows in order are the reference.)
            self.assertEqual(len(machines_of(late[0])), machines)
            self.assertEqual({(m["memoria"], m["persona"], m["ejecuciones"])
                              for m in machines_of(late[0])}, {("16 GB", "Ana", 2)})
            self.assertEqual({(c["antes"], c["despues"]) for c in changes_of(late[0])},
                             {("8 GB", "16 GB")})
            self.assertEqual(len(changes_of(late[0])), machines)
            self.assertEqual(late[0]["resumen"], ordered[0]["resumen"])
            for decode in (machines_of, changes_of, uses_of):
                self.assertEqual(sorted(map(repr, decode(late[0]))),
                                 sorted(map(repr, decode(ordered[0]))))
            self.assertEqual(late[1], ordered[1])
            self.assertEqual(sorted(late[2]), sorted(ordered[2]))
        finally:
            for database in databases.values():
                run_admin_sql(self.server, "DROP DATABASE IF EXISTS `{}`;".format(database))

    def test_texts_that_only_earlier_runs_had_are_not_kept(self):
        # One machine, 2,000 runs, each with a 60 KB manufacturer of its own: 120 MB of texts
        # of which the page shows the latest run's.
        name = "informe_textos_" + ("wine" if ARGS.wine else "linux")
        runs = 2000
        manufacturer = "REPEAT(LPAD(seq, 6, '0'), 10240)"
        url = make_report_database(self.server, name, fleet_sql=[runs_statement(
            runs, "2026-01-01 10:00:00", "'PC-UNO'", manufacturer=manufacturer)])
        try:
            report = self.run_report("texts", ["--csv", "e.csv"], url=url, measure=not ARGS.wine)
            self.assertEqual(report.status, 0, report.stderr)
            page = report.folder / "inventario.html"
            data = page_data(page.read_text(encoding="utf-8"))
            [machine] = machines_of(data)
            self.assertEqual(machine["fabricante"], "{:06d}".format(runs) * 10240)
            self.assertEqual(machine["ejecuciones"], runs)
            self.assertEqual(unshown_texts(data), [])
            self.assertLessEqual(page.stat().st_size, 2 * 1024 * 1024)
            if not ARGS.wine:
                # Under Wine the emulator's own memory would be measured.
                self.assertLessEqual(report.peak_kib, 32 * 1024)
            print("2,000 runs of 60 KB manufacturers: page {} bytes, peak {} KiB".format(
                page.stat().st_size, getattr(report, "peak_kib", "-")), file=sys.stderr)
        finally:
            run_admin_sql(self.server, "DROP DATABASE IF EXISTS `{}`;".format(name))

    def test_hostile_values_arrive_as_the_same_text(self):
        report = self.run_report("hostile", [])
        self.assertEqual(report.status, 0, report.stderr)
        page = (report.folder / "inventario.html").read_text(encoding="utf-8")
        data = page_data(page)
        machines = machines_of(data)
        names = {row["nombre"] for row in machines}
        for value in HOSTILE:
            with self.subTest(value=value):
                self.assertIn(value, names)
                row = next(r for r in machines if r["nombre"] == value)
                self.assertEqual({row[k] for k in MACHINE_TEXTS}, {value})
        password = urllib.parse.unquote(urllib.parse.urlsplit(self.url).password)
        self.assertNotIn(password, page)
        # The only script tags of the page are its own: no value opened or closed one.
        self.assertEqual(page.count("<script"), 2)
        self.assertEqual(page.count("</script"), 2)

    def test_csv_reads_back_with_formulas_disarmed_and_accents_intact(self):
        report = self.run_report("csv", ["--csv", "equipos.csv", "pagina.html"])
        self.assertEqual(report.status, 0, report.stderr)
        raw = (report.folder / "equipos.csv").read_bytes()
        self.assertTrue(raw.startswith(b"\xef\xbb\xbf"))
        self.assertTrue(raw.endswith(b"\r\n"))
        rows = list(csv.reader(io.StringIO(raw.decode("utf-8-sig"), newline=""), delimiter=";"))
        self.assertEqual(rows[0], CSV_HEADING)
        self.assertEqual(len(rows) - 1, len(self.fleet.machines()))
        by_name = {row[0]: row for row in rows[1:]}
        for value in HOSTILE:
            with self.subTest(value=value):
                shown = "'" + value if value[0] in "=+-@\t\r" else value
                self.assertIn(shown, by_name, sorted(by_name)[:5])
                self.assertEqual([by_name[shown][i] for i in (1, 2, 3, 4, 6, 8, 9)], [shown] * 7)
                self.assertEqual([by_name[shown][i] for i in (5, 7)], ["", ""])
        self.assertIn("'=1+1", by_name)
        self.assertNotIn("=1+1", by_name)
        accented = [row for row in rows[1:] if ACCENTED in row[0]]
        self.assertEqual([row[0] for row in accented], ["José Núñez Añón"])
        conta = by_name["PC-CONTA-01"]
        self.assertEqual(conta[4:10] + [conta[11]],
                         ["8 GB", "8", "476 GB", "476", "CONTOSO\\jperez", "Juan Pérez", "3"])
        self.assertEqual(conta[13], "2")
        self.assertEqual(by_name["PC-DISENO-02"][7], "931")
        self.assertEqual(by_name["PC-RECEPCION"][5], "1")  # 512 MB, rounded half up
        # Sorted by name as the server's collation sorts them.
        ordinary = [row[0] for row in rows[1:] if row[0].startswith("PC-FLOTA-")]
        self.assertEqual(ordinary, sorted(ordinary))

    def test_the_settings_file_beside_the_program_and_the_variable_over_it(self):
        cases = [
            ("utf8", b"\xef\xbb\xbf# informe\ndatabase_url = " + self.url.encode() + b"\n", None),
            ("utf16", ("\ufeffdatabase_url = " + self.url + "\r\n").encode("utf-16-le"), None),
            # The variable wins over a file that names a closed port.
            ("variable", b"database_url = mysql://nadie:x@127.0.0.1:1/informe\n", self.url),
        ]
        for name, settings, url in cases:
            with self.subTest(case=name):
                report = self.run_report("settings-" + name, ["salida.html"], url=url,
                                         settings_file=settings)
                self.assertEqual(report.status, 0, report.stderr)
                self.assertEqual(report.files(), ["salida.html"])

    def test_an_empty_table_gives_an_empty_page(self):
        name = "informe_vacio_" + ("wine" if ARGS.wine else "linux")
        url = make_report_database(self.server, name, fleet_sql=())
        try:
            report = self.run_report("empty", ["--csv", "e.csv", "--stale-days", "0"], url=url)
            self.assertEqual(report.status, 0, report.stderr)
            data = page_data((report.folder / "inventario.html").read_text(encoding="utf-8"))
            self.assertEqual(data["resumen"], {"equipos": 0, "estimados": 0, "ejecuciones": 0,
                                               "personas": 0, "primera": None, "ultima": None})
            self.assertEqual(data["textos"], [""])
            for table in ("equipos", "usos", "cambios", "semanas", "renombres", "duplicados"):
                with self.subTest(table=table):
                    self.assertTrue(data[table])
                    self.assertEqual({len(column) for column in data[table].values()}, {0})
            self.assertEqual(data["diasSinReportar"], 0)
            rows = list(csv.reader(io.StringIO((report.folder / "e.csv").read_text(
                encoding="utf-8-sig"), newline=""), delimiter=";"))
            self.assertEqual(rows, [CSV_HEADING])
        finally:
            run_admin_sql(self.server, "DROP DATABASE IF EXISTS `{}`;".format(name))

    # --- The command line ---

    def test_help_in_spanish(self):
        report = self.run_report("help", ["--help"], url=None)
        self.assertEqual(report.status, 0, report.stderr)
        self.assertIn("Uso: inventario-informe [--stale-days N] [--csv ARCHIVO] "
                      "[--csv-cambios ARCHIVO]", report.stdout)
        self.assertIn("días", report.stdout)
        self.assertEqual(report.files(), [])

    def test_a_bad_argument_is_one_line_and_exit_status_2_with_no_file(self):
        cases = [
            (["--stale-days"], "falta el valor de --stale-days"),
            (["--stale-days", "-3"], "--stale-days necesita"),
            (["--stale-days=muchos", "x.html"], "--stale-days necesita"),
            (["--csv"], "falta el valor de --csv"),
            (["--color"], "opción desconocida: --color"),
            (["a.html", "b.html"], "sobra el argumento b.html"),
        ]
        for number, (arguments, text) in enumerate(cases):
            with self.subTest(arguments=arguments):
                report = self.run_report("bad-{}".format(number), arguments)
                self.assert_failed(report, 2, "inventario-informe: ")
                self.assertIn(text, report.stderr)

    # --- Failures ---

    def test_each_failure_names_what_failed_and_leaves_the_old_page(self):
        scripted = read_env(os.environ["INVENTARIO_SCRIPTED_SERVER"])
        server = self.server
        secret = "clave-secreta-9431"
        bare = "informe_sin_vistas_" + ("wine" if ARGS.wine else "linux")
        run_admin_sql(server, "DROP DATABASE IF EXISTS `{0}`; CREATE DATABASE `{0}`;".format(bare))
        run_admin_sql(server, (Path(__file__).resolve().parents[2] / "sql" /
                               "schema.sql").read_text(encoding="utf-8"), bare)
        # SELECT on the whole database: without it the server says "denied", not "missing".
        user = "informe_bare_" + ("w" if ARGS.wine else "l")
        run_admin_sql(server, "DROP USER IF EXISTS '{0}'@'%'; CREATE USER '{0}'@'%' IDENTIFIED BY "
                      "'{1}'; GRANT SELECT ON `{2}`.* TO '{0}'@'%'; DROP DATABASE IF EXISTS `{2}_"
                      "vacia`; CREATE DATABASE `{2}_vacia`; GRANT SELECT ON `{2}_vacia`.* TO "
                      "'{0}'@'%';".format(user, secret, bare))
        try:
            cases = [
                ("no-url", None, "Error en la configuración: database_url is not configured"),
                ("bad-url", "http://host/x", "Error en database_url: "),
                ("closed-port", "mysql://informe:{}@127.0.0.1:1/x".format(secret),
                 "Error al conectar con la base de datos: "),
                # The check's own text, not the login's "ClientError { … }".
                ("unreadable-ca", "mysql://informe:{}@127.0.0.1:1/x?ssl_mode=verify_identity&"
                 "ssl_ca=inventario-no-such-ca.pem".format(secret),
                 "Error al conectar con la base de datos: Cannot read the file "
                 "`inventario-no-such-ca.pem' of URL parameter `ssl_ca': "),
                ("wrong-password", server.url(user=user, password=secret + "-mal") .replace(
                    "/" + server.database, "/" + bare),
                 "Acceso denegado por la base de datos: "),
                ("no-select-right", server.url(password=server.settings["insert_password"]),
                 "Acceso denegado por la base de datos: "),
                ("no-table", server.url(user=user, password=secret).replace(
                    "/" + server.database, "/" + bare + "_vacia"),
                 "Falta la base de datos, la tabla devices o una de sus vistas"),
                ("no-database", self.url.rsplit("/", 1)[0] + "/no_existe",
                 "Acceso denegado por la base de datos: "),
                ("old-server", "mysql://viejo:{}@127.0.0.1:{}/inventario".format(
                    secret, scripted["old_server"]),
                 "El servidor es demasiado antiguo para las vistas del informe, que necesitan "
                 "MariaDB 10.2 o MySQL 8.0 o posterior: el servidor es 5.1.73"),
                ("hostile-error", "mysql://x:{}@127.0.0.1:{}/inventario".format(
                    secret, scripted["hostile_error"]), "Acceso denegado por la base de datos: "),
            ]
            for name, url, beginning in cases:
                with self.subTest(case=name):
                    folder = self.folder("fail-" + name)
                    (folder / "inventario.html").write_text("la página de ayer")
                    report = run_program(ARGS.program, folder, ["--csv", "e.csv"], url=url,
                                         wine=ARGS.wine)
                    self.assert_failed(report, 1, beginning, files=["inventario.html"])
                    self.assertEqual((folder / "inventario.html").read_text(), "la página de ayer")
                    self.assertNotIn(secret, report.stderr)
                    self.assertIsNone(re.search(r"[\x00-\x08\x0b-\x1f\x7f\x80-\x9f]",
                                                report.stderr), repr(report.stderr))
            # The report reads the table alone: a database without the views is no failure.
            report = run_program(ARGS.program, self.folder("no-views"), [], wine=ARGS.wine,
                                 url=server.url(user=user, password=secret).replace(
                                     "/" + server.database, "/" + bare))
            self.assertEqual((report.status, report.stderr), (0, ""))
        finally:
            run_admin_sql(server, "DROP USER IF EXISTS '{0}'@'%'; DROP DATABASE IF EXISTS "
                          "`{1}`; DROP DATABASE IF EXISTS `{1}_vacia`;".format(user, bare))

    def test_a_result_of_many_columns_fails_without_being_held(self):
        scripted = read_env(os.environ["INVENTARIO_SCRIPTED_SERVER"])
        normal = self.run_report("wide-normal", ["--csv", "e.csv"], measure=True)
        self.assertEqual(normal.status, 0, normal.stderr)
        # The first statement (SET SESSION TRANSACTION ...), then the first SELECT; small packets
        # only, which Connector/C alone would hold all of.
        for scenario, beginning in [
                ("wide_query_2000000", "the server answered with 2000000 columns instead of 0 }"),
                ("wide_select_200000", "the server answered with 200000 columns instead of "),
                ("wide_select_2000000", "the server answered with 2000000 columns instead of ")]:
            with self.subTest(scenario=scenario):
                folder = self.folder("wide-" + scenario)
                report = run_program(
                    ARGS.program, folder, ["--csv", "e.csv"], wine=ARGS.wine, measure=True,
                    url="mysql://x:clave@127.0.0.1:{}/inventario".format(scripted[scenario]))
                print("{}: peak resident memory {} KiB (a normal report: {} KiB)".format(
                    scenario, report.peak_kib, normal.peak_kib))
                self.assert_failed(report, 1, "Error al leer el inventario: PacketError { "
                                   + beginning)
                self.assertLess(report.peak_kib, normal.peak_kib + 4096)

    def test_an_output_folder_that_does_not_exist(self):
        report = self.run_report("no-folder", ["falta/inventario.html"])
        self.assert_failed(report, 1, "Error al escribir el informe: falta/inventario.html: ")

    # --- Progress ---

    def test_a_counter_on_a_console_and_nothing_elsewhere(self):
        name = "informe_contador_" + ("wine" if ARGS.wine else "linux")
        rows = 6500
        generated = ("INSERT INTO devices (cpu_name, memories_sizes, total_memory, sizes_string, "
                     "total_disk, computersystem_model, computersystem_name, "
                     "computersystem_username, computersystem_manufacturer, "
                     "computersystem_systemtype, user_name) SELECT 'cpu', '8 GB', '8 GB', "
                     "'1 TB', '1 TB', 'modelo', CONCAT('PC-', seq), 'u', 'f', 't', 'p' "
                     "FROM seq_1_to_{};".format(rows),)
        url = make_report_database(self.server, name, fleet_sql=generated)
        try:
            folder = self.folder("counter")
            import pty
            controller, terminal = pty.openpty()
            env = {k: v for k, v in os.environ.items() if not k.startswith("INVENTARIO_")}
            env["INVENTARIO_INFORME_DATABASE_URL"] = url
            if ARGS.wine:
                env.setdefault("WINEDEBUG", "-all")
            command = ["wine", ARGS.program] if ARGS.wine else [ARGS.program]
            process = subprocess.Popen(command, cwd=folder, env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=terminal)
            os.close(terminal)
            shown = b""
            while True:
                try:
                    chunk = os.read(controller, 65536)
                except OSError:  # the terminal's other end closed
                    break
                if not chunk:
                    break
                shown += chunk
            os.close(controller)
            self.assertEqual(process.wait(timeout=120), 0, shown)
            self.assertEqual(process.stdout.read(), b"")
            process.stdout.close()
            counts = [int(n) for n in re.findall(rb"\rLeyendo el inventario: ([0-9]+) filas",
                                                 shown)]
            if ARGS.wine:
                # Wine's console draws its screen onto the terminal now and then, not each
                # write: some counts, in order, and the line blanked at the end.
                self.assertTrue(counts, shown)
                self.assertEqual(counts, sorted(counts))
                self.assertTrue(set(counts) <= set(range(5000, rows + 1, 1000)), counts)
                self.assertNotIn(b"filas", shown.rsplit(b"Leyendo", 1)[1].split(b"\r", 1)[1],
                                 shown[-200:])
            else:
                self.assertEqual(counts, list(range(5000, rows + 1, 1000)), shown)
                # The line is blanked at the end, so that the prompt comes back on a clean line.
                last = b"Leyendo el inventario: 6000 filas"
                self.assertTrue(shown.endswith(b"\r" + b" " * len(last) + b"\r"), shown[-80:])
            # Not a console: the same run writes nothing on standard error.
            report = run_program(ARGS.program, self.folder("counter-pipe"), [], url=url,
                                 wine=ARGS.wine)
            self.assertEqual((report.status, report.stderr), (0, ""))
        finally:
            run_admin_sql(self.server, "DROP DATABASE IF EXISTS `{}`;".format(name))

    # --- The Windows executable ---

    def test_the_same_page_as_the_linux_program(self):
        if not ARGS.compare_with:
            self.skipTest("only with --compare-with")
        pages = []
        for program, wine in ((ARGS.program, ARGS.wine), (ARGS.compare_with, False)):
            folder = self.folder("same-" + ("wine" if wine else "linux"))
            report = run_program(program, folder, ["--csv", "e.csv"], url=self.url, wine=wine)
            self.assertEqual(report.status, 0, report.stderr)
            page = (folder / "inventario.html").read_bytes()
            # The moment of each report is its own (as text and in seconds); the days follow
            # from it and the rows.
            pages.append((re.sub(rb'"generado":"[^"]*"|"ahora":-?\d+', b"", page),
                          (folder / "e.csv").read_bytes(), page_data(page.decode())))
        (wine_page, wine_csv, wine_data), (linux_page, linux_csv, linux_data) = pages
        self.assertEqual(wine_data["equipos"], linux_data["equipos"])
        self.assertEqual(wine_page, linux_page)
        self.assertEqual(wine_csv, linux_csv)


def read_env(path):
    settings = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        key, _, value = line.partition("=")
        settings[key] = value
    return settings


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--compare-with")
    ARGS, rest = parser.parse_known_args()
    if ARGS.compare_with and not os.path.exists(ARGS.compare_with):
        print("no Linux program at {} to compare with: build the Linux tree first "
              "(scripts/build linux)".format(ARGS.compare_with), file=sys.stderr)
        return 1
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
