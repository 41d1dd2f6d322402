#!/usr/bin/env python3
"""The CSV of inventario-informe opened in LibreOffice Calc, headless, the way an administrator
would import it: with ";" (the report's separator), with "," (as Excel does in an English locale)
and with a tab as the separator, spaces trimmed and not, formulas evaluated. No stored value may
become a formula cell in any of them, and with ";" every cell holds the value that the CSV holds.

    spreadsheet_import_test.py --program PATH

The rows are hostile values known to turn into formulas when a field is split inside (a name
`PC-A,={1` beside a manufacturer `2}*0+1+1,x` gives `={1;2}*0+1+1` with ","), and a fleet of
values drawn from the characters that matter, the same on every run. The server comes from the
CTest fixture: INVENTARIO_TEST_SERVER names its env file.
"""

import argparse
import csv
import io
import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from report_fixture import (DAY, MariadbServer, Run, insert_statements,  # noqa: E402
                            make_report_database, run_admin_sql)

DATABASE = "informe_hoja_de_calculo"
COLUMNS = 12
TEXT_COLUMNS = 8  # name to the person's name; then the dates and counts of the report's own

# Each is one machine: name, manufacturer, model, CPU, memory, disk, Windows user, person.
HOSTILE_MACHINES = [
    ("PC-A,={1", "2}*0+1+1,x", "OptiPlex 7090", "Intel(R) Core(TM) i5 CPU @ 3.10GHz", "8 GB",
     "238 GB", "CONTOSO\\a", "Ana"),
    ("PC-B", "x,=1+1", "y,-2+3", "z, @SUM(1)", "w;+1", "v\t=1", "u\n=1", "t\r\n=1"),
    ("PC-C", 'a,"=1+1', '""=1+1', 'b, "" =1', "c,\r=1", "\t\t=1", "d\r@1", ",=1"),
    ("PC-D", "Dell, Inc.", "=HYPERLINK(\"http://x\";\"y\")", " =1+1", "nul\0=1", "\0,=1",
     "=1+1", "-2+3"),
    ("PC-E,=1", "x,=1&\"", "\",=2", "y\",4", "=1", ";", ",", "\""),
]
# What the drawn values are made of: separators, quotes, line breaks, spaces (also the ones an
# import might trim), formula starts, and characters that complete a formula.
ALPHABET = [",", ";", "\"", "'", "\t", "\r", "\n", " ", "\u00a0", "\u3000", "=", "+", "-", "@",
            "1", "x", "{", "}", "(", ")", "&", "\0"]
DRAWN_MACHINES = 400

TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"


def runs():
    machines = list(HOSTILE_MACHINES)
    draw = random.Random(25)
    for _ in range(DRAWN_MACHINES):
        machines.append(tuple("".join(draw.choice(ALPHABET) for _ in range(draw.randint(0, 8)))
                              for _ in range(TEXT_COLUMNS)))
    result = []
    for number, (name, maker, model, cpu, memory, disk, user, person) in enumerate(machines):
        result.append(Run(name, maker, model, cpu, memory, memory, disk, disk, user, person,
                          "x64-based PC", DAY + number * 60))
    return result


def filter_options(separator, trim, columns_as_text=False):
    """LibreOffice's CSV import options: the separator, quotes as the text delimiter, UTF-8, from
    the first line, the columns' formats, the system's language, quoted fields not forced to
    text, no special numbers, spaces trimmed or not, and formulas evaluated."""
    formats = "/".join("{}/2".format(column) for column in range(1, COLUMNS + 1)) \
        if columns_as_text else ""
    return "{},34,76,1,{},0,false,false,false,false,{},-1,true".format(
        ord(separator), formats, "true" if trim else "false")


def import_csv(csv_path, options, work):
    """The sheet that LibreOffice makes of the CSV: its rows, each a list of (text, formula)."""
    out = work / "salida"
    shutil.rmtree(out, ignore_errors=True)
    profile = (work / "perfil").as_uri()
    result = subprocess.run(
        ["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore",
         "--infilter=CSV:" + options, "--convert-to", "fods", "--outdir", str(out),
         str(csv_path)], stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    converted = out / (csv_path.stem + ".fods")
    if result.returncode != 0 or not converted.exists():
        raise AssertionError("LibreOffice did not convert the CSV: " +
                             result.stderr.decode("utf-8", "replace"))
    return sheet_rows(ElementTree.parse(converted))


def cell_text(cell):
    """A cell's text as Calc shows it: its paragraphs joined by line feeds."""
    def text_of(element):
        parts = [element.text or ""]
        for child in element:
            if child.tag == "{%s}s" % TEXT:
                parts.append(" " * int(child.get("{%s}c" % TEXT, "1")))
            elif child.tag == "{%s}tab" % TEXT:
                parts.append("\t")
            elif child.tag == "{%s}line-break" % TEXT:
                parts.append("\n")
            else:
                parts.append(text_of(child))
            parts.append(child.tail or "")
        return "".join(parts)
    return "\n".join(text_of(p) for p in cell.findall("{%s}p" % TEXT))


def sheet_rows(document):
    table = document.find(".//{%s}spreadsheet/{%s}table" % (OFFICE, TABLE))
    rows = []
    for row in table.iter("{%s}table-row" % TABLE):
        cells = []
        for cell in row.findall("{%s}table-cell" % TABLE):
            repeated = int(cell.get("{%s}number-columns-repeated" % TABLE, "1"))
            cells += [(cell_text(cell), cell.get("{%s}formula" % TABLE))] * repeated
        while cells and cells[-1] == ("", None):
            cells.pop()
        repeated = int(row.get("{%s}number-rows-repeated" % TABLE, "1"))
        rows += [cells] * (repeated if cells else 0)
    return rows


def as_calc_holds(text):
    """The text as a cell of Calc holds it: line breaks as line feeds, and in a cell of more than
    one line no tabs (Calc drops them there)."""
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    return text.replace("\t", "") if "\n" in text else text


def check(work, csv_path):
    raw = csv_path.read_bytes()
    failures = ["{} NUL bytes reached the CSV".format(raw.count(b"\0"))] if b"\0" in raw else []
    fields = list(csv.reader(io.StringIO(raw.decode("utf-8-sig"), newline=""), delimiter=";"))
    for separator in (";", ",", "\t"):
        for trim in (False, True):
            rows = import_csv(csv_path, filter_options(separator, trim), work)
            formulas = [(number, text, formula) for number, row in enumerate(rows, 1)
                        for text, formula in row if formula is not None]
            cells = sum(len(row) for row in rows)
            # Splitting on another separator only adds rows: fewer would mean a file not read.
            if len(rows) < len(fields):
                failures.append("separator {!r}: {} rows of the CSV's {}".format(
                    separator, len(rows), len(fields)))
            print("separator {!r}, spaces {}: {} rows, {} cells, {} formulas".format(
                separator, "trimmed" if trim else "kept", len(rows), cells, len(formulas)))
            for number, text, formula in formulas[:5]:
                failures.append("separator {!r}, spaces {}: row {} holds the formula {!r} "
                                "(shown as {!r})".format(separator, "trimmed" if trim else "kept",
                                                         number, formula, text))
            if len(formulas) > 5:
                failures.append("... and {} more formulas".format(len(formulas) - 5))
    # With the report's own separator and every column as text, Calc reads the fields that the
    # CSV holds, one cell each.
    rows = import_csv(csv_path, filter_options(";", False, columns_as_text=True), work)
    read = [[as_calc_holds(text) for text, _ in row] for row in rows]
    held = [[as_calc_holds(field) for field in row] for row in fields]
    held = [row[:max((i + 1 for i, field in enumerate(row) if field), default=0)] for row in held]
    differing = [(number, a, b) for number, (a, b) in
                 enumerate(itertools.zip_longest(read, held), 1) if a != b]
    print("separator ';', columns as text: {} rows, {} read otherwise than the CSV holds them"
          .format(len(rows), len(differing)))
    for number, a, b in differing[:5]:
        failures.append("separator ';': row {} reads {!r}, the CSV holds {!r}".format(
            number, a, b))
    by_name = {row[0]: row for row in fields[1:]}
    if by_name.get("PC-A,'={1", [None, None])[1] != "2}*0+1+1,x":
        failures.append("the machine PC-A,={1 is not in the CSV as PC-A,'={1 beside 2}*0+1+1,x")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    if shutil.which("soffice") is None:
        print("LibreOffice Calc is not installed (no soffice on PATH): scripts/install-deps "
              "installs libreoffice-calc-nogui", file=sys.stderr)
        return 1
    server = MariadbServer.from_env(os.environ["INVENTARIO_TEST_SERVER"])
    work = Path(tempfile.mkdtemp(prefix="inventario-hoja-de-calculo."))
    try:
        url = make_report_database(server, DATABASE, insert_statements(runs=runs()))
        env = {k: v for k, v in os.environ.items() if not k.startswith("INVENTARIO_")}
        env["INVENTARIO_INFORME_DATABASE_URL"] = url
        report = subprocess.run([args.program, "--csv", "equipos.csv", "pagina.html"], cwd=work,
                                env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=300)
        if report.returncode != 0:
            print("the report failed: " + report.stderr.decode("utf-8", "replace"),
                  file=sys.stderr)
            return 1
        failures = check(work, work / "equipos.csv")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        run_admin_sql(server, "DROP DATABASE IF EXISTS `{}`;".format(DATABASE))
        server.close()
    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
