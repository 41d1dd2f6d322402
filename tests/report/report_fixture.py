"""The rows that the report's tests read: a small fleet with hostile values in every column, known
stale machines and known changes, and what a report of it must show.

    from report_fixture import Fleet, make_report_database
    fleet = Fleet()                               # the runs and what follows from them
    url = make_report_database(server, "informe") # a database of them and a SELECT-only account

Every run is dated relative to the server's clock (seconds before NOW() when inserted), so the
stale machines stay stale and the others stay fresh whenever the test runs. No two values that a
test counts apart compare equal in the table's collation (utf8mb4_unicode_ci ignores letter case
and accents), except the one machine whose name changes case on purpose.
"""

import secrets
import sys
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "support"))

from server_fixture import MariadbServer, database_url  # noqa: E402

DAY = 86400

# The columns of devices that a run fills, in the order of Run's fields.
COLUMNS = ("computersystem_name", "computersystem_manufacturer", "computersystem_model",
           "cpu_name", "memories_sizes", "total_memory", "sizes_string", "total_disk",
           "computersystem_username", "user_name", "computersystem_systemtype")

# What whoever sat at a PC (or its wmic) could have stored. Each value is put into every column of
# one machine of its own. Running any of them sets window.__inyectado.
HOSTILE = (
    '<img src=x onerror="window.__inyectado=1">',
    "</script><script>window.__inyectado=2</script>",
    '"><svg onload=window.__inyectado=3>',
    "javascript:window.__inyectado=4",
    "<!--<script>window.__inyectado=5</script>",
    "' OR 1=1; DROP TABLE devices; --",
    "=1+1",
    "@SUM(A1:A9)",
    "+34 600 000 000",
    "-2+3",
    "\tTabulador",
    "\rRetorno",
    "José Núñez Añón",
    "&amp; &lt;b&gt; \\u003c",
    "\u2028línea\u2029párrafo",
    "\U0001F600 cara",
)

# The value of the hostile set that a search for an accent finds, and in how many machines.
ACCENTED = "Núñez"


@dataclass
class Run:
    name: str
    manufacturer: str
    model: str
    cpu: str
    memories_sizes: str
    total_memory: str
    sizes_string: str
    total_disk: str
    username: str
    person: str
    systemtype: str
    age: int  # seconds before the server's NOW()

    def values(self):
        return (self.name, self.manufacturer, self.model, self.cpu, self.memories_sizes,
                self.total_memory, self.sizes_string, self.total_disk, self.username, self.person,
                self.systemtype)


@dataclass
class Change:
    machine: str  # the name of the machine's latest run
    field: str  # total_memory, total_disk, cpu_name, computersystem_model, computersystem_username
    before: str
    after: str
    drop: bool = False  # memory or disk that went down


@dataclass
class Fleet:
    """The runs, and what a report of them shows."""
    runs: list = field(default_factory=list)

    def __post_init__(self):
        if not self.runs:
            self.runs = _runs()

    def machines(self):
        """The latest run of each machine (machines compared as the collation compares names:
        letter case aside), by name."""
        latest = {}
        for run in sorted(self.runs, key=lambda r: -r.age):
            latest[run.name.casefold()] = run
        return sorted(latest.values(), key=lambda r: r.name.casefold())

    def runs_of(self, machine_name):
        key = machine_name.casefold()
        return sorted((r for r in self.runs if r.name.casefold() == key), key=lambda r: -r.age)

    def stale(self, days=90):
        """Names of the machines whose latest run is more than `days` whole days old, oldest
        first."""
        old = [r for r in self.machines() if r.age // DAY > days]
        return [r.name for r in sorted(old, key=lambda r: -r.age)]

    def people(self):
        """Distinct non-empty names that people typed."""
        return {r.person for r in self.runs if r.person}

    def changes(self):
        result = []
        for machine in self.machines():
            runs = self.runs_of(machine.name)
            for before, after in zip(runs, runs[1:]):
                for name, attribute in (("total_memory", "total_memory"),
                                        ("total_disk", "total_disk"), ("cpu_name", "cpu"),
                                        ("computersystem_model", "model"),
                                        ("computersystem_username", "username")):
                    old, new = getattr(before, attribute), getattr(after, attribute)
                    if old != new:
                        drop = False
                        if name in ("total_memory", "total_disk"):
                            a, b = capacity_bytes(old), capacity_bytes(new)
                            drop = a is not None and b is not None and b < a
                        result.append(Change(machine.name, name, old, new, drop))
        return result


UNITS = {"B": 0, "KB": 1, "MB": 2, "GB": 3, "TB": 4, "PB": 5}


def capacity_bytes(text):
    """The byte count of a figure like "16 GB" as the program writes it (the smallest count that
    it writes so), None for other text."""
    number, _, unit = text.partition(" ")
    if unit not in UNITS or not number.lstrip("-").isdigit() or number.startswith("+"):
        return None
    if int(number) == 1 and UNITS[unit] > 0:
        # The program writes 1024 bytes as "1024 B": "1 KB" is the first count above that.
        return 1025 * 1024 ** (UNITS[unit] - 1)
    return int(number) * 1024 ** UNITS[unit]


def _run(name, manufacturer, model, cpu, memory, disk, username, person, age,
         systemtype="x64-based PC"):
    return Run(name, manufacturer, model, cpu, memory, memory, disk, disk, username, person,
               systemtype, age)


def _runs():
    runs = []
    # Machines with a known history.
    runs += [
        # Lost half its memory and gained a bigger disk: one drop, one rise.
        _run("PC-CONTA-01", "Dell Inc.", "OptiPlex 7090", "Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz",
             "16 GB", "238 GB", "CONTOSO\\jperez", "Juan Pérez", 40 * DAY),
        _run("PC-CONTA-01", "Dell Inc.", "OptiPlex 7090", "Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz",
             "16 GB", "238 GB", "CONTOSO\\jperez", "Juan Pérez", 20 * DAY),
        _run("PC-CONTA-01", "Dell Inc.", "OptiPlex 7090", "Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz",
             "8 GB", "476 GB", "CONTOSO\\jperez", "Juan Pérez", 2 * DAY),
        # A new CPU and model (the board was replaced), then its disk shrank.
        _run("PC-DISENO-02", "HP", "HP EliteDesk 800 G5", "Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz",
             "64 GB", "1 TB", "CONTOSO\\mlopez", "María López", 30 * DAY),
        _run("PC-DISENO-02", "HP", "HP EliteDesk 800 G6", "Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz",
             "64 GB", "1 TB", "CONTOSO\\mlopez", "María López", 10 * DAY),
        _run("PC-DISENO-02", "HP", "HP EliteDesk 800 G6", "Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz",
             "64 GB", "931 GB", "CONTOSO\\mlopez", "María López", 1 * DAY),
        # Memory that was not a figure and then was.
        _run("PC-ALMACEN-03", "LENOVO", "ThinkCentre M720q", "Intel(R) Core(TM) i3-8100T CPU @ 3.10GHz",
             "desconocido", "desconocido", "CONTOSO\\almacen", "", 15 * DAY),
        _run("PC-ALMACEN-03", "LENOVO", "ThinkCentre M720q", "Intel(R) Core(TM) i3-8100T CPU @ 3.10GHz",
             "4 GB", "119 GB", "CONTOSO\\almacen", "Almacén", 3 * DAY),
        # The same machine under its name in two letter cases: one machine, named as last seen.
        _run("pc-recepcion", "Acer", "Veriton X2660G", "Intel(R) Pentium(R) Gold G5400 CPU @ 3.70GHz",
             "512 MB", "953 GB", "CONTOSO\\recepcion", "Recepción", 5 * DAY),
        _run("PC-RECEPCION", "Acer", "Veriton X2660G", "Intel(R) Pentium(R) Gold G5400 CPU @ 3.70GHz",
             "512 MB", "953 GB", "CONTOSO\\recepcion", "Recepción", 4 * DAY),
        # Hostile values in a change: before and after are both shown as text.
        _run("PC-INYECCION", "Dell Inc.", "Latitude 5420", HOSTILE[0], HOSTILE[1], HOSTILE[2],
             "CONTOSO\\inyeccion", "Inyección", 8 * DAY),
        _run("PC-INYECCION", "Dell Inc.", "Latitude 5420", HOSTILE[2], HOSTILE[0], HOSTILE[1],
             "CONTOSO\\inyeccion", "Inyección", 6 * DAY),
    ]
    # Machines that went silent, and two just short of it (90 whole days is not more than 90).
    runs += [
        _run("PC-VIEJO-400", "Dell Inc.", "OptiPlex 3020", "Intel(R) Core(TM) i3-4160 CPU @ 3.60GHz",
             "4 GB", "465 GB", "CONTOSO\\viejo", "Ana Gómez", 400 * DAY),
        _run("PC-VIEJO-200", "HP", "HP ProDesk 400 G1", "Intel(R) Core(TM) i5-4570 CPU @ 3.20GHz",
             "8 GB", "465 GB", "CONTOSO\\viejo2", "Luis Martín", 300 * DAY),
        _run("PC-VIEJO-200", "HP", "HP ProDesk 400 G1", "Intel(R) Core(TM) i5-4570 CPU @ 3.20GHz",
             "8 GB", "465 GB", "CONTOSO\\viejo2", "Luis Martín", 200 * DAY),
        _run("PC-VIEJO-91", "LENOVO", "ThinkPad T470", "Intel(R) Core(TM) i5-7200U CPU @ 2.50GHz",
             "8 GB", "238 GB", "CONTOSO\\viejo3", "Elena Ruiz", 91 * DAY + 3600),
        _run("PC-LIMITE-90", "LENOVO", "ThinkPad T480", "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz",
             "16 GB", "238 GB", "CONTOSO\\limite", "Pablo Sanz", 90 * DAY + 3600),
        _run("PC-LIMITE-89", "LENOVO", "ThinkPad T490", "Intel(R) Core(TM) i5-8265U CPU @ 1.60GHz",
             "16 GB", "476 GB", "CONTOSO\\limite2", "Rosa Díaz", 89 * DAY),
    ]
    # One machine per hostile value, with it in every column (its name made unique).
    for number, value in enumerate(HOSTILE):
        run = Run(*([value] * len(COLUMNS)), age=(7 * DAY + number * 60))
        runs.append(run)
    # An ordinary fleet, enough for more than one page of the machine table.
    makers = (("Dell Inc.", ("OptiPlex 7090", "OptiPlex 5080", "Latitude 5420")),
              ("HP", ("HP EliteDesk 800 G6", "HP ProBook 450 G8")),
              ("LENOVO", ("ThinkCentre M720q", "ThinkPad T14 Gen 2", "ThinkPad E15")),
              ("Acer", ("Veriton X2660G",)))
    memories = ("4 GB", "8 GB", "8 GB", "16 GB", "16 GB", "16 GB", "32 GB", "64 GB")
    disks = ("119 GB", "238 GB", "238 GB", "476 GB", "953 GB", "1 TB", "2 TB")
    cpus = ("Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz", "Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz",
            "AMD Ryzen 5 PRO 4650G with Radeon Graphics", "Intel(R) Core(TM) i5-1135G7 @ 2.40GHz")
    # Each PC's first run is 61 to 63 days ago and its latest in the last 60 days: they all report
    # side by side (each with its own user), so that none looks like another renamed, whatever
    # hardware two of them share.
    for n in range(1, 241):
        maker, models = makers[n % len(makers)]
        name = "PC-FLOTA-{:04d}".format(n)
        for run_number in range(2 + n % 2):
            runs.append(_run(name, maker, models[n % len(models)], cpus[n % len(cpus)],
                             memories[n % len(memories)], disks[n % len(disks)],
                             "CONTOSO\\usuario{:04d}".format(n), "Persona {:04d}".format(n),
                             (n % 60) * DAY + 3600 if run_number == 0
                             else (60 + run_number) * DAY + 3600 * (n % 24)))
    return runs


def _literal(text):
    # Hex with the charset named: no quoting or escaping for any value to get wrong.
    return "_utf8mb4 X'{}'".format(text.encode("utf-8").hex()) if text else "''"


def insert_statements(table="devices", runs=None):
    """INSERT statements of the runs (the fleet's unless given), oldest first (so ids follow the
    dates)."""
    runs = sorted(Fleet().runs if runs is None else runs, key=lambda r: -r.age)
    statements = []
    for start in range(0, len(runs), 200):
        values = ",\n".join(
            "({}, NOW() - INTERVAL {} SECOND)".format(", ".join(_literal(v) for v in r.values()),
                                                       r.age) for r in runs[start:start + 200])
        statements.append("INSERT INTO {} ({}, created_at) VALUES\n{};".format(
            table, ", ".join(COLUMNS), values))
    return statements


def edge_statements():
    """INSERT statements of runs that test what makes two rows one machine and what orders its
    runs: names equal but for letter case, accents or trailing spaces (a no-break space too),
    names longer than the 191 characters of the index that differ only after them, runs inserted
    with dates out of the order of their ids, equal dates, a PC handed from one person to
    another and back, a renamed PC and a manufacturer's other spelling."""
    long_name = "PC-" + "x" * 200

    def run(name, age, memory="8 GB", disk="238 GB", username="CONTOSO\\u", person="Persona",
            model="Modelo", cpu="CPU"):
        return _run(name, "Fabricante", model, cpu, memory, disk, username, person, age)

    # Inserted in this order: the ids follow the list, the dates do not.
    runs = [
        run("PC-ÑANDÚ", 50 * DAY),
        run("pc-nandu", 40 * DAY, memory="16 GB"),
        run("PC-Nandu  ", 30 * DAY, memory="16 GB", username="CONTOSO\\otro"),
        run("PC-NANDU\u00a0", 20 * DAY, memory="4 GB"),
        run(long_name + "a", 10 * DAY),
        run(long_name + "b", 9 * DAY, disk="476 GB"),
        run(long_name + "a", 8 * DAY, disk="1 TB"),
        # A clock set back: later ids with earlier dates, then back in order.
        run("PC-RELOJ", 10 * DAY, memory="8 GB", person="Ana"),
        run("PC-RELOJ", 30 * DAY, memory="16 GB", person="Luis"),
        run("PC-RELOJ", 20 * DAY, memory="32 GB", person="Ana"),
        run("PC-RELOJ", 5 * DAY, memory="32 GB", model="Otro", person="Ana"),
        run("PC-RELOJ", 40 * DAY, memory="4 GB", person="Eva"),
        # Equal dates: the id decides.
        run("PC-IGUAL", 6 * DAY, cpu="CPU 1"),
        run("PC-IGUAL", 6 * DAY, cpu="CPU 2"),
        run("PC-IGUAL", 6 * DAY, cpu="CPU 3"),
        # Handed over and back.
        run("PC-TRASPASO", 9 * DAY, username="CONTOSO\\ana", person="Ana Gómez"),
        run("PC-TRASPASO", 8 * DAY, username="CONTOSO\\luis", person="Luis Martín"),
        run("PC-TRASPASO", 7 * DAY, username="CONTOSO\\ana", person="ana  gómez"),
        # Renamed: the old name's last run two days before the new one's first, all else alike.
        run("PC-ANTIGUO", 14 * DAY, username="CONTOSO\\renombrado"),
        run("PC-ANTIGUO", 12 * DAY, username="CONTOSO\\renombrado"),
        run("PC-RENOMBRADO", 10 * DAY, username="CONTOSO\\renombrado"),
    ]
    runs.append(Run("PC-HP", "Hewlett-Packard", "HP ProBook 450 G8", "CPU", "8 GB", "8 GB",
                    "238 GB", "238 GB", "CONTOSO\\hp", "Persona", "x64-based PC", 3 * DAY))
    values = ",\n".join(
        "({}, NOW() - INTERVAL {} SECOND)".format(", ".join(_literal(v) for v in r.values()), r.age)
        for r in runs)
    # One statement per row would do too; one keeps the ids in the list's order as well.
    return ["INSERT INTO devices ({}, created_at) VALUES\n{};".format(", ".join(COLUMNS), values)]


def many_runs_statement(name, runs, table="devices"):
    """An INSERT of `runs` runs of one machine, a minute apart, oldest first, whose memory
    changes every 1,000 runs and whose user every 5,000."""
    return ("INSERT INTO {} (cpu_name, memories_sizes, total_memory, sizes_string, total_disk, "
            "computersystem_model, computersystem_name, computersystem_username, "
            "computersystem_manufacturer, computersystem_systemtype, user_name, created_at) "
            "SELECT 'cpu', '8 GB', IF(seq DIV 1000 % 2 = 0, '8 GB', '16 GB'), '1 TB', '1 TB', "
            "'modelo', {}, CONCAT('u', seq DIV 5000), 'f', 't', 'p', "
            "NOW() - INTERVAL ({} - seq) MINUTE FROM seq_1_to_{};".format(
                table, _literal(name), runs, runs))


def _hex_text(value):
    return bytes.fromhex(value).decode("utf-8")


def views_oracle(server, database):
    """What the views say of the database's rows: machines (latest run, runs, first and last
    date in seconds), changes (named by their machine's latest name) and uses (the distinct
    Windows user and person pairs of each machine, byte for byte), as sorted lists of tuples."""
    seconds = "TIMESTAMPDIFF(SECOND, '1970-01-01 00:00:00', {})"
    texts = ("computersystem_name", "computersystem_manufacturer", "computersystem_model",
             "cpu_name", "total_memory", "memories_sizes", "total_disk", "sizes_string",
             "computersystem_username", "user_name")
    machines = server.sql(
        "SELECT {}, runs, {}, {} FROM `{}`.devices_latest".format(
            ", ".join("HEX({})".format(t) for t in texts), seconds.format("first_run_at"),
            seconds.format("last_run_at"), database), timeout=120)
    machines = sorted(tuple(_hex_text(v) for v in row[:len(texts)]) +
                      tuple(int(v) for v in row[len(texts):]) for row in machines)
    changes = server.sql(
        "SELECT HEX(l.computersystem_name), c.field, HEX(c.old_value), HEX(c.new_value), {}, {} "
        "FROM `{0}`.devices_changes AS c JOIN `{0}`.devices_latest AS l "
        "ON l.computersystem_name = c.computersystem_name".replace("{0}", database).format(
            seconds.format("c.old_created_at"), seconds.format("c.new_created_at")), timeout=120)
    changes = sorted((_hex_text(r[0]), r[1], _hex_text(r[2]), _hex_text(r[3]), int(r[4]),
                      int(r[5])) for r in changes)
    uses = server.sql(
        "SELECT HEX(l.computersystem_name), HEX(d.computersystem_username), HEX(d.user_name), "
        "{}, {}, COUNT(*) FROM `{}`.devices AS d JOIN `{}`.devices_latest AS l "
        "ON l.computersystem_name = d.computersystem_name GROUP BY l.id, "
        "HEX(d.computersystem_username), HEX(d.user_name)".format(
            seconds.format("MIN(d.created_at)"), seconds.format("MAX(d.created_at)"), database,
            database), timeout=120)
    uses = sorted((_hex_text(r[0]), _hex_text(r[1]), _hex_text(r[2]), int(r[3]), int(r[4]),
                   int(r[5])) for r in uses)
    return machines, changes, uses


def run_admin_sql(server, text, database=None, timeout=120):
    """Runs SQL text as the admin account, through the client's standard input."""
    import subprocess
    arguments = ["--batch"] + ([database] if database else [])
    result = subprocess.run(server.admin_command(*arguments), input=text.encode("utf-8"),
                            capture_output=True, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError("SQL failed: " + result.stderr.decode("utf-8", "replace"))
    return result.stdout.decode("utf-8")


def make_report_database(server, name, fleet_sql=None):
    """Creates database `name` (dropped first if it exists) with the schema, the views and the
    fleet's runs, and a new account that may only SELECT from them; returns that account's
    database_url."""
    user = "informe_" + secrets.token_hex(4)
    password = secrets.token_hex(12)
    schema = (ROOT / "sql" / "schema.sql").read_text(encoding="utf-8")
    views = (ROOT / "sql" / "views.sql").read_text(encoding="utf-8")
    run_admin_sql(server, "DROP DATABASE IF EXISTS `{0}`;\nCREATE DATABASE `{0}` CHARACTER SET "
                  "utf8mb4 COLLATE utf8mb4_unicode_ci;\n".format(name))
    run_admin_sql(server, schema + "\n" + views + "\n" +
                  "\n".join(fleet_sql if fleet_sql is not None else insert_statements()), name)
    grants = "".join("GRANT SELECT ON `{}`.{} TO '{}'@'%';\n".format(name, table, user)
                     for table in ("devices", "devices_latest", "devices_changes"))
    run_admin_sql(server, "CREATE USER '{}'@'%' IDENTIFIED BY '{}';\n{}".format(
        user, password, grants))
    return database_url(user, password, server.host, server.port, name)


__all__ = ["Fleet", "Run", "Change", "HOSTILE", "ACCENTED", "COLUMNS", "capacity_bytes",
           "insert_statements", "edge_statements", "many_runs_statement", "views_oracle",
           "make_report_database", "run_admin_sql", "MariadbServer"]
