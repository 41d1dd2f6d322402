"""The questions of an administrator, as runs whose answers are known: the fleet of report_fixture
plus renamed PCs, cloned images, memory removals, USB sticks, a replaced disk, a hand-over, a new
PC and names typed in two ways. Each story states what the page must answer; nothing here is
computed by the rules that the report applies.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from report_fixture import COLUMNS, DAY, Fleet, Run  # noqa: E402

CPU = "Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz"
LONG_CPU = "11th Gen Intel(R) Core(TM) i7-11700 @ 2.50GHz with a much longer marketing name"


def run(name, age, memory="16 GB", modules="8 GB, 8 GB", disks="476 GB", disk_total=None,
        user="CONTOSO\\nadie", person="Nadie", manufacturer="Hewlett-Packard",
        model="HP EliteDesk 805 G8", cpu=CPU):
    return Run(name, manufacturer, model, cpu, modules, memory, disks, disk_total or disks, user,
               person, "x64-based PC", age)


def _stories():
    runs = []
    # A PC renamed 5 days after its last run under the old name, long ago: the old name is
    # silent, but it is the new one, not a missing PC.
    same = dict(user="CONTOSO\\ventas", person="Carmen Vidal", model="HP ProDesk 600 G6")
    runs += [run("PC-VENTAS-01", a * DAY, **same) for a in (300, 250, 210)]
    runs += [run("PC-COMERCIAL-01", a * DAY, **same) for a in (205, 100, 3)]
    # Renamed recently (the old name is not silent yet).
    same = dict(user="CONTOSO\\lab", person="Laboratorio", manufacturer="LENOVO",
                model="ThinkCentre M75q Gen 2", memory="32 GB", modules="16 GB, 16 GB")
    runs += [run("PC-LAB-VIEJO", a * DAY, **same) for a in (80, 60)]
    runs += [run("PC-LAB-NUEVO", a * DAY, **same) for a in (45, 5)]
    # Two names of one cloned image reporting side by side: possible duplicates.
    same = dict(user="CONTOSO\\aula", person="Aula", manufacturer="Dell Inc.",
                model="OptiPlex 3080", memory="8 GB", modules="8 GB", disks="238 GB")
    runs += [run("PC-AULA-A", a * DAY, **same) for a in (50, 30, 10)]
    runs += [run("PC-AULA-B", a * DAY + 3600, **same) for a in (50, 30, 10)]
    # Memory removed and still missing on the latest run.
    runs += [run("PC-MEM-01", 60 * DAY, model="HP ProBook 640 G8"),
             run("PC-MEM-01", 20 * DAY, memory="8 GB", modules="8 GB", model="HP ProBook 640 G8")]
    # Memory removed, then put back: the removal no longer holds.
    runs += [run("PC-MEM-02", 60 * DAY, model="HP ProBook 650 G8"),
             run("PC-MEM-02", 40 * DAY, memory="8 GB", modules="8 GB", model="HP ProBook 650 G8"),
             run("PC-MEM-02", 12 * DAY, model="HP ProBook 650 G8")]
    # A USB stick plugged in for one run: one disk more, then one fewer, neither a loss.
    runs += [run("PC-USB-01", 30 * DAY, disks="238 GB", model="HP ProBook 430 G8"),
             run("PC-USB-01", 20 * DAY, disks="238 GB, 29 GB", disk_total="267 GB", model="HP ProBook 430 G8"),
             run("PC-USB-01", 9 * DAY, disks="238 GB", model="HP ProBook 430 G8")]
    # The system disk replaced by a smaller one.
    runs += [run("PC-DISCO-01", 50 * DAY, disks="953 GB", model="HP Z2 G5"),
             run("PC-DISCO-01", 15 * DAY, disks="476 GB", model="HP Z2 G5")]
    # Handed over from one person to another.
    runs += [run("PC-RRHH-01", 200 * DAY, user="CONTOSO\\aruiz", person="Ana Ruiz", model="HP 290 G4"),
             run("PC-RRHH-01", 150 * DAY, user="CONTOSO\\aruiz", person="Ana Ruiz", model="HP 290 G4"),
             run("PC-RRHH-01", 25 * DAY, user="CONTOSO\\pgil", person="Pedro Gil", model="HP 290 G4"),
             run("PC-RRHH-01", 4 * DAY, user="CONTOSO\\pgil", person="Pedro Gil", model="HP 290 G4")]
    # A new PC, first seen 6 days ago, with a CPU name too long for one line.
    runs += [run("PC-NUEVO-01", 6 * DAY, cpu=LONG_CPU, model="HP Elite Mini 800 G9", memory="64 GB",
                 modules="32 GB, 32 GB", user="CONTOSO\\jgarcia", person="José García")]
    # The same person typed differently on another PC.
    runs += [run("PC-NUEVO-02", 7 * DAY, model="HP Elite Mini 600 G9", memory="128 GB",
                 modules="64 GB, 64 GB", user="CONTOSO\\jgarcia2", person="  jose   GARCIA ")]
    return runs


# The rules' stories: PCs counted once whatever their names, people whatever their spellings.
RULES_LOGIN = "CONSEJERIA\\mruiz2"
# (spelling, runs) of one person under one login, the most runs first.
RULES_SPELLINGS = [("María José Ruiz Morales", 3), ("María José Ruiz", 2), ("maria jose ruiz", 1)]
ROOM = ["PC-FORMACION-{:02}".format(i) for i in range(1, 13)]


def _rules_stories():
    runs = []
    # Renamed when handed over: the name and the Windows user changed at once, 8 days apart.
    same = dict(manufacturer="Dell Inc.", model="Latitude 5420", memory="16 GB", modules="16 GB",
                cpu="Intel(R) Core(TM) i5-1145G7 @ 2.60GHz")
    runs += [run("PC-OBRAS-01", a * DAY, user="CONTOSO\\lmora", person="Luis Mora", **same)
             for a in (100, 70)]
    runs += [run("PC-URBANISMO-01", a * DAY, user="CONTOSO\\egarcia", person="Elena García", **same)
             for a in (62, 20, 2)]
    # One person who types her name with and without her second surname, on two PCs.
    same = dict(user=RULES_LOGIN, model="HP ProBook 445 G7", memory="8 GB", modules="8 GB")
    ages = iter(range(60, 0, -7))
    for spelling, count in RULES_SPELLINGS:
        runs += [run("PC-CONSEJ-01", next(ages) * DAY, person=spelling, **same) for _ in range(count)]
    runs += [run("PC-CONSEJ-02", 9 * DAY, person="María José Ruiz", disks="238 GB", **same)]
    # A training room: twelve identical PCs on one account, reporting side by side.
    same = dict(user="CONTOSO\\formacion", person="Formación", manufacturer="Dell Inc.",
                model="OptiPlex 5090", memory="8 GB", modules="8 GB", disks="238 GB")
    for i, name in enumerate(ROOM):
        runs += [run(name, a * DAY + 60 * i, **same) for a in (40, 20, 3)]
    return runs


# What the page must answer about the stories above.
TRUTH = {
    "renames": [["PC-VENTAS-01", "PC-COMERCIAL-01", 5], ["PC-LAB-VIEJO", "PC-LAB-NUEVO", 15],
                ["PC-OBRAS-01", "PC-URBANISMO-01", 8], ["PC-SALA-VIEJO", "PC-SALA-NUEVO", 6]],
    # The renames whose Windows user changed with the name.
    "renamesOtherUser": ["PC-OBRAS-01"],
    "duplicates": [["PC-AULA-A", "PC-AULA-B"]],
    # Groups of three or more identical PCs, each as its names.
    "rooms": [ROOM],
    # One person under one login, with the spellings seen, on the PCs where she typed them.
    "personByLogin": {"login": RULES_LOGIN, "machine": "PC-CONSEJ-01", "also": "PC-CONSEJ-02",
                      "spellings": [s for s, _ in RULES_SPELLINGS],
                      "runs": sum(n for _, n in RULES_SPELLINGS)},
    # (machine, kind, still holds on its latest run)
    "kinds": [["PC-MEM-01", "memoria-baja", "si"], ["PC-MEM-02", "memoria-baja", "no"],
              ["PC-MEM-02", "memoria-alta", "si"], ["PC-USB-01", "disco-anadido", "no"],
              ["PC-USB-01", "disco-quitado", "si"], ["PC-DISCO-01", "disco-cambiado", "si"],
              ["PC-RRHH-01", "usuario", "si"]],
    "handover": {"machine": "PC-RRHH-01",
                 "uses": [["CONTOSO\\aruiz", "Ana Ruiz", 2], ["CONTOSO\\pgil", "Pedro Gil", 2]]},
    "newSince": {"days": 8, "machines": ["PC-NUEVO-01", "PC-NUEVO-02"]},
    "longCpu": {"machine": "PC-NUEVO-01", "cpu": LONG_CPU},
    "samePerson": ["José García", "  jose   GARCIA "],
    # Spellings of one manufacturer counted together (the first names the group); any other
    # manufacturer is its own group, without the white space around it.
    "groups": [["HP", "Hewlett-Packard"], ["Lenovo", "LENOVO"], ["Dell", "Dell Inc."]],
    # The view of what is new (_new_since): first seen in the current month, a rename since 8 days
    # ago, silent since then.
    "newThisMonth": ["PC-ESTRENO-01", "PC-ESTRENO-02"],
    "newRename": ["PC-SALA-VIEJO", "PC-SALA-NUEVO"],
    "newSilent": "PC-CALLADO-01",
}


def _new_since():
    """What is new lately, for the view of what is new: PCs first seen in the current month (a few
    minutes before the report), a rename whose new name is a week old, and a PC that went silent
    a few days ago (its last run 95 days back, silent from its 91st day). Each has a model and a
    Windows user of its own, so that no other story matches it."""
    runs = []
    runs += [run("PC-ESTRENO-01", 600, model="HP Pro Mini 400 G9", user="CONSEJERIA\\jlopezmartin",
                 person="Juana López Martín")]
    # Other memory than PC-ESTRENO-01's: not a rename of it with another user.
    runs += [run("PC-ESTRENO-02", 1800, model="HP Pro Mini 400 G9", user="CONSEJERIA\\mfernandez",
                 person="Manuel Fernández", memory="8 GB", modules="8 GB")]
    same = dict(user="CONTOSO\\sala", person="Sala de juntas", model="HP ProDesk 400 G9 SFF")
    runs += [run("PC-SALA-VIEJO", a * DAY, **same) for a in (40, 12)]
    runs += [run("PC-SALA-NUEVO", a * DAY, **same) for a in (6, 2)]
    runs += [run("PC-CALLADO-01", a * DAY, model="HP ProBook 440 G7", user="CONTOSO\\callado",
                 person="Luis Callado") for a in (300, 95)]
    return runs


def fleet():
    return Fleet(runs=Fleet().runs + _stories() + _rules_stories() + _new_since())


def _literal(text):
    return "_utf8mb4 X'{}'".format(text.encode("utf-8").hex()) if text else "''"


def insert_statements(runs):
    """INSERT statements of the runs, oldest first (so ids follow the dates)."""
    ordered = sorted(runs, key=lambda r: -r.age)
    statements = []
    for start in range(0, len(ordered), 200):
        values = ",\n".join(
            "({}, NOW() - INTERVAL {} SECOND)".format(", ".join(_literal(v) for v in r.values()), r.age)
            for r in ordered[start:start + 200])
        statements.append("INSERT INTO devices ({}, created_at) VALUES\n{};".format(", ".join(COLUMNS), values))
    return statements


def weeks_statements(weeks):
    """Runs of 100 machines, one a week for `weeks` weeks from 2000-01-03 (created_at is the
    INSERT account's to set)."""
    columns = ", ".join(COLUMNS)
    return ["INSERT INTO devices ({}, created_at) SELECT CONCAT('PC-SEMANA-', seq % 100), 'HP', "
            "'HP 290 G4', 'CPU', '8 GB', '8 GB', '238 GB', '238 GB', 'CONTOSO\\\\s', 'S', "
            "'x64-based PC', TIMESTAMP'2000-01-03 10:00:00' + INTERVAL seq WEEK "
            "FROM seq_0_to_{};".format(columns, weeks - 1)]
