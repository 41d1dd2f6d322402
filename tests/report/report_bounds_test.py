#!/usr/bin/env python3
"""inventario-informe's files and bounds, for real: a hostile server that sends rows without end
or slowly, a full disk, signals and the time limit in each phase of the writing, another local
user in a shared folder, outputs that are links or no regular files, the CSV named as the page,
an existing page's permissions, and the server's query after the report gives up.

    report_bounds_test.py --program PATH [--wine]

The servers come from the CTest fixtures: INVENTARIO_TEST_SERVER (MariaDB) and
INVENTARIO_SCRIPTED_SERVER (scripted_mysql_server.py, scenario "report_rows") name their env files.
What needs root, a mount namespace or POSIX signals runs on Linux only and says so when skipped.
"""

import argparse
import os
import pwd
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from report_fixture import MariadbServer, make_report_database, run_admin_sql  # noqa: E402
from server_fixture import database_url  # noqa: E402

ARGS = None
DATA_OPEN = '<script id="datos" type="application/json">'
ROW_LIMIT = 50000000
# A fleet whose files take a while to write: each machine's page row and CSV lines some 300
# bytes, and one change each.
BIG_FLEET_MACHINES = 40000
BIG_FLEET_SQL = (
    "INSERT INTO devices (cpu_name, memories_sizes, total_memory, sizes_string, total_disk, "
    "computersystem_model, computersystem_name, computersystem_username, "
    "computersystem_manufacturer, computersystem_systemtype, user_name, created_at) "
    "SELECT 'cpu', '8 GB', IF(r.run = 1, '8 GB', '16 GB'), '1 TB', '1 TB', "
    "CONCAT('modelo ', seq, ' ', REPEAT('x', 300)), CONCAT('PC-', seq), 'u', 'f', 't', 'p', "
    "NOW() - INTERVAL (3 - r.run) DAY FROM seq_1_to_{} "
    "CROSS JOIN (SELECT 1 AS run UNION ALL SELECT 2) AS r ORDER BY r.run, seq;".format(
        BIG_FLEET_MACHINES))
OLD_FILES = {"inventario.html": b"pagina anterior", "equipos.csv": b"equipos anteriores",
             "cambios.csv": b"cambios anteriores"}
# The most resident memory that the program may reach while it refuses a reply of 300 MiB: a
# packet limit that let the reply in would hold all of it.
PEAK_MIB = 64
PEAK_MIB_WINE = 100
OUTPUT_ARGUMENTS = ["--csv", "equipos.csv", "--csv-cambios", "cambios.csv", "inventario.html"]


def read_env(path):
    return dict(line.partition("=")[::2] for line in Path(path).read_text().splitlines())


class ReportBoundsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = MariadbServer.from_env(os.environ["INVENTARIO_TEST_SERVER"])
        cls.database = "informe_limites_" + ("wine" if ARGS.wine else "linux")
        cls.url = make_report_database(cls.server, cls.database)
        cls.user = urlsplit_user(cls.url)
        scripted = read_env(os.environ["INVENTARIO_SCRIPTED_SERVER"])
        cls.scripted = scripted
        cls.rows_port = int(scripted["report_rows"])
        cls.work = Path(tempfile.mkdtemp(prefix="inventario-informe-limites."))
        os.chmod(cls.work, 0o755)

        cls.big_url = None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        run_admin_sql(cls.server, "DROP DATABASE IF EXISTS `{}`;".format(cls.database))
        if cls.big_url:
            run_admin_sql(cls.server, "DROP DATABASE IF EXISTS `{}_grande`;".format(cls.database))
        cls.server.close()

    def big_fleet(self):
        """The URL of the big fleet's database, made at its first use."""
        if not type(self).big_url:
            type(self).big_url = make_report_database(self.server, self.database + "_grande",
                                                      [BIG_FLEET_SQL])
        return type(self).big_url

    def folder(self, name):
        path = self.work / name
        path.mkdir()
        return path

    def impostor(self, mode, query=""):
        """The URL of the scripted server that answers the SELECTs as `mode` ("endless-1", ...)."""
        return database_url(mode, "x", "127.0.0.1", self.rows_port, "informe", query)

    def scripted_connections(self, user):
        """The logged entries of each connection of the scripted server that logged in as user."""
        found = []
        for path in sorted(Path(self.scripted["log_dir"]).glob("*.log")):
            entries = path.read_text(encoding="utf-8").splitlines()
            if entries and entries[0].startswith("LOGIN user={} ".format(user)):
                found.append(entries)
        return found

    def clear_scripted_log(self):
        for path in Path(self.scripted["log_dir"]).glob("*.log"):
            path.unlink()

    def command(self, arguments):
        return (["wine", ARGS.program] if ARGS.wine else [ARGS.program]) + list(arguments)

    def environment(self, url):
        env = {k: v for k, v in os.environ.items() if not k.startswith("INVENTARIO_")}
        env["INVENTARIO_INFORME_DATABASE_URL"] = url
        env.setdefault("WINEDEBUG", "-all")
        return env

    def run_report(self, folder, arguments, url, timeout=240):
        started = time.monotonic()
        result = subprocess.run(self.command(arguments), cwd=folder, env=self.environment(url),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        return result, time.monotonic() - started

    def assert_one_line(self, result, status, beginning):
        stderr = result.stderr.decode("utf-8", "replace")
        self.assertEqual(result.returncode, status, stderr)
        self.assertEqual(len(stderr.splitlines()), 1, stderr)
        self.assertTrue(stderr.startswith(beginning), stderr)

    # --- A hostile server: rows without end, rows trickled ---

    def test_rows_without_end_stop_at_the_row_limit(self):
        self.clear_scripted_log()
        folder = self.folder("sin_fin")
        result, elapsed = self.run_report(folder, [], self.impostor("endless-1"))
        self.assert_one_line(result, 1, "Error al leer el inventario: el servidor envió más de "
                             "{} filas".format(ROW_LIMIT))
        self.assertEqual(os.listdir(folder), [])
        # The query given up is killed from a second connection, as after the time limit.
        connections = self.scripted_connections("endless-1")
        self.assertEqual(len(connections), 2, connections)
        self.assertTrue(connections[1][1].startswith("COM_QUERY KILL QUERY "), connections[1])
        print("rows without end: stopped after {:.1f} s".format(elapsed), file=sys.stderr)

    def test_rows_for_a_statement_without_rows_stop_the_run(self):
        folder = self.folder("sentencias")
        result, elapsed = self.run_report(folder, [], self.impostor("statements-1"))
        self.assert_one_line(result, 1, "Error al leer el inventario: PacketError { the server "
                             "answered with 1 columns instead of 0 }")
        self.assertEqual(os.listdir(folder), [])
        self.assertLess(elapsed, 20)

    def test_trickled_rows_stop_at_the_time_limit(self):
        folder = self.folder("goteo")
        result, elapsed = self.run_report(folder, ["--time-limit", "3"],
                                          self.impostor("trickle-2"))
        self.assert_one_line(result, 1, "El informe superó su tiempo máximo: 3 s")
        self.assertEqual(os.listdir(folder), [])
        self.assertLess(elapsed, 3 + 10)
        print("trickled rows: stopped after {:.1f} s".format(elapsed), file=sys.stderr)

    # --- A full disk ---

    def test_a_full_disk_stops_at_once_and_leaves_nothing(self):
        if ARGS.wine or os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root and unshare for a tmpfs of its own (Linux)")
        folder = self.folder("lleno")
        script = textwrap.dedent("""\
            mount -t tmpfs -o size=16k tmpfs "$1" || exit 99
            cd "$1"
            shift
            "$@"
            echo "status=$?" >&2
            echo "left=$(ls -A | tr '\\n' ' ')" >&2
            echo "used=$(df -k --output=used . | tail -1)" >&2
            """)
        started = time.monotonic()
        result = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script,
                                 "sh", str(folder), ARGS.program], env=self.environment(self.url),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        elapsed = time.monotonic() - started
        lines = result.stderr.decode("utf-8", "replace").splitlines()
        self.assertEqual(len(lines), 4, lines)
        self.assertTrue(lines[0].startswith("Error al escribir el informe: inventario.html: "),
                        lines)
        self.assertIn("No space left on device", lines[0])
        self.assertEqual(lines[1], "status=1")
        self.assertEqual(lines[2].strip(), "left=")
        self.assertEqual(int(lines[3].split("=")[1]), 0, lines)
        self.assertLess(elapsed, 30)
        print("full disk: stopped after {:.1f} s, {}, {} KiB used".format(
            elapsed, lines[2], lines[3].split("=")[1]), file=sys.stderr)

    # --- Signals ---

    def test_a_signal_mid_run_leaves_nothing(self):
        # Wine turns SIGINT into the console's Ctrl+C event for the Windows program.
        signals = (signal.SIGINT,) if ARGS.wine else (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
        for number in signals:
            with self.subTest(signal=number.name):
                folder = self.folder("senal_" + number.name)
                (folder / "inventario.html").write_text("anterior")
                process = subprocess.Popen(self.command([]), cwd=folder,
                                           env=self.environment(self.impostor("trickle-2")),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, start_new_session=ARGS.wine)
                # Well into the rows: the page is being written.
                time.sleep(6 if ARGS.wine else 2)
                if ARGS.wine:
                    # The Windows program's own process, not Wine's launcher.
                    found = subprocess.run(["pgrep", "-s", str(process.pid), "-f",
                                            "inventario-informe.exe"],
                                           capture_output=True, text=True).stdout.split()
                    self.assertTrue(found, "the program's process under Wine")
                self.assertIsNone(process.poll())
                sent = time.monotonic()
                if ARGS.wine:
                    os.kill(int(found[0]), number)
                else:
                    process.send_signal(number)
                _out, err = process.communicate(timeout=30)
                elapsed = time.monotonic() - sent
                stderr = err.decode("utf-8", "replace")
                self.assertEqual(process.returncode, 1, stderr)
                self.assertEqual(stderr.splitlines(),
                                 ["Informe interrumpido: {}; no se dejó ningún archivo a medias"
                                  .format("Ctrl+C" if ARGS.wine else number.name)])
                self.assertEqual(os.listdir(folder), ["inventario.html"])
                self.assertEqual((folder / "inventario.html").read_text(), "anterior")
                self.assertLess(elapsed, 10)

    # --- The files ---

    def test_the_csv_cannot_be_the_page_by_another_spelling_or_link(self):
        folder = self.folder("mismo")
        (folder / "mismo.html").write_text("página")
        os.link(folder / "mismo.html", folder / "duro.html")
        cases = [("other spelling", [str(folder / "mismo.html"), "mismo.html"]),
                 ("a folder and back", ["../mismo/mismo.html", "mismo.html"]),
                 ("a hard link", ["duro.html", "mismo.html"]),
                 ("new files", ["nuevo.csv", str(folder / "nuevo.csv")])]
        if not ARGS.wine:
            os.symlink("mismo.html", folder / "enlace.html")
            cases.append(("a symbolic link", ["enlace.html", "mismo.html"]))
        for name, (csv_name, page) in cases:
            with self.subTest(case=name):
                if ARGS.wine:
                    csv_name = csv_name.replace("/", "\\")
                    if os.path.isabs(csv_name.replace("\\", "/")):
                        csv_name = "Z:" + csv_name
                    page = "Z:" + page.replace("/", "\\") if page.startswith("/") else page
                result, _ = self.run_report(folder, ["--csv", csv_name, page], self.url)
                self.assert_one_line(result, 2, "inventario-informe: el CSV y la página no "
                                     "pueden ser el mismo archivo")
                self.assertEqual((folder / "mismo.html").read_text(), "página")
        self.assertFalse((folder / "nuevo.csv").exists())

    def test_an_existing_page_keeps_its_permissions(self):
        folder = self.folder("permisos")
        page = folder / "inventario.html"
        page.write_text("anterior")
        os.chmod(page, 0o400)
        result, _ = self.run_report(folder, [], self.url)
        if ARGS.wine:
            # Windows has no permission bits to keep: the new page takes the folder's inherited
            # permissions. Wine replaces the read-only page and gives the new one its default mode.
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(DATA_OPEN, page.read_text(encoding="utf-8"))
            print("Wine, page 0400: replaced, mode {:o}".format(os.stat(page).st_mode & 0o7777),
                  file=sys.stderr)
            return
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.stat(page).st_mode & 0o7777, 0o400)
        self.assertIn(DATA_OPEN, page.read_text(encoding="utf-8"))

    def test_another_user_cannot_put_a_page_of_their_own_in_a_shared_folder(self):
        if ARGS.wine or os.geteuid() != 0 or not shutil.which("useradd"):
            self.skipTest("needs root to add a second local user (Linux)")
        user = "infswap%d" % (os.getpid() % 100000)
        subprocess.run(["useradd", "--no-create-home", "--shell", "/bin/false", user],
                       check=True, capture_output=True)
        self.addCleanup(subprocess.run, ["userdel", user], capture_output=True)
        folder = self.folder("compartida")
        os.chmod(folder, 0o777)  # others may write, and no sticky bit
        os.chmod(self.work, 0o755)
        swapper = textwrap.dedent("""\
            import os, sys
            folder = sys.argv[1]
            own = os.path.join(folder, "ajena")
            while True:
                for name in os.listdir(folder):
                    if name in ("ajena", "inventario.html"):
                        continue
                    with open(own, "w") as f:
                        f.write("<script>ajena</script>")
                    try:
                        os.rename(own, os.path.join(folder, name))
                    except OSError:
                        pass
            """)
        process = subprocess.Popen(["setpriv", "--reuid", user, "--regid", user, "--clear-groups",
                                    sys.executable, "-c", swapper, str(folder)])
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        outcomes = {"own": 0, "refused": 0}
        for _ in range(20):
            result, _ = self.run_report(folder, [], self.url)
            page = (folder / "inventario.html").read_bytes() if (
                folder / "inventario.html").exists() else b""
            if result.returncode == 0:
                self.assertNotIn(b"ajena", page)
                self.assertIn(DATA_OPEN.encode(), page)
                outcomes["own"] += 1
            else:
                self.assert_one_line(result, 1, "Error al escribir el informe: inventario.html: "
                                     "invalid data: another process put a file of its own")
                outcomes["refused"] += 1
        print("shared folder, 20 runs: {}".format(outcomes), file=sys.stderr)

    # --- All the files or none, and interruptions until the last rename ---

    def with_old_files(self, name):
        folder = self.folder(name)
        for file, content in OLD_FILES.items():
            (folder / file).write_bytes(content)
        return folder

    def assert_old_files(self, folder):
        self.assertEqual(sorted(os.listdir(folder)), sorted(OLD_FILES))
        for file, content in OLD_FILES.items():
            self.assertEqual((folder / file).read_bytes(), content, file)

    def test_a_full_folder_installs_neither_the_page_nor_the_csvs(self):
        # 64 KiB: the fleet's CSVs fit, the page does not.
        if ARGS.wine or os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root and unshare for a tmpfs of its own (Linux)")
        folder = self.folder("casi_lleno")
        script = textwrap.dedent("""\\
            mount -t tmpfs -o size=64k tmpfs "$1" || exit 99
            cd "$1"
            printf 'pagina anterior' > inventario.html
            printf 'equipos anteriores' > equipos.csv
            printf 'cambios anteriores' > cambios.csv
            shift
            "$@"
            echo "status=$?" >&2
            for f in $(ls -A); do echo "$f=$(cat "$f")" >&2; done
            """)
        result = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script,
                                 "sh", str(folder), ARGS.program] + OUTPUT_ARGUMENTS,
                                env=self.environment(self.url), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=120)
        lines = result.stderr.decode("utf-8", "replace").splitlines()
        self.assertEqual(len(lines), 5, lines)
        self.assertTrue(lines[0].startswith("Error al escribir el informe: inventario.html: "),
                        lines)
        self.assertIn("No space left on device", lines[0])
        self.assertEqual(lines[1:], ["status=1", "cambios.csv=cambios anteriores",
                                     "equipos.csv=equipos anteriores",
                                     "inventario.html=pagina anterior"])

    def report_process(self, folder, arguments, url, lowly=False):
        """The program started in a session of its own; lowly, at the lowest priority, so that
        on a loaded machine a test watching its files from outside still keeps up with it."""
        process = subprocess.Popen(self.command(arguments), cwd=folder,
                                   env=self.environment(url), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True,
                                   preexec_fn=(lambda: os.nice(19)) if lowly else None)
        self.addCleanup(process.wait)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process

    def program_pid(self, process):
        """The process of the program itself: under Wine, the Windows program's, not Wine's
        launcher."""
        if not ARGS.wine:
            return process.pid
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            found = subprocess.run(["pgrep", "-s", str(process.pid), "-f",
                                    "inventario-informe.exe"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                return int(found[0])
            time.sleep(0.05)
        self.fail("the program's process under Wine")

    @staticmethod
    def output_files(pid, folder):
        """The sizes of the program's open files in the folder: the page's, the CSV's, the CSV of
        changes', as far as they are open. On Linux they have no name and are told apart by the
        order of opening; under Wine by their temporary names (Wine opens each one's descriptor
        at its first write)."""
        found = {}
        base = "/proc/{}/fd".format(pid)
        try:
            descriptors = sorted(os.listdir(base), key=int)
        except OSError:
            return []
        for fd in descriptors:
            try:
                target = os.readlink("{}/{}".format(base, fd))
                if not target.startswith(str(folder) + "/"):
                    continue
                size = os.stat("{}/{}".format(base, fd)).st_size
            except OSError:
                continue
            name = os.path.basename(target)
            role = len(found) if not ARGS.wine else next(
                (i for i, output in enumerate(("inventario.html.", "equipos.csv.", "cambios.csv."))
                 if name.startswith(output)), None)
            if role is not None:
                found.setdefault(role, size)
        sizes = []
        while len(sizes) in found:
            sizes.append(found[len(sizes)])
        return sizes

    def held_when(self, process, pid, folder, reached, what):
        """Stops the program (SIGSTOP) as soon as reached(files, names) holds, and checks it
        still holds once stopped."""
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and process.poll() is None:
            if reached(self.output_files(pid, folder), os.listdir(folder)):
                os.kill(pid, signal.SIGSTOP)
                # Stopped: what /proc shows now stays so.
                time.sleep(0.1)
                files = self.output_files(pid, folder)
                names = os.listdir(folder)
                self.assertTrue(reached(files, names), "the program went past {}: {} {}".format(
                    what, files, names))
                return
        self.fail("the program never reached {} (exit status {})".format(what, process.poll()))

    def test_a_signal_in_each_phase_of_the_writing_installs_nothing(self):
        url = self.big_fleet()
        # Under Wine the temporary files have names from the start, so that nothing shows the
        # step before the renames from outside; there Wine turns SIGINT into Ctrl+C.
        # Each phase is caught in its first half (the page and the CSV hold some 16 MB each, the
        # changes 3.5 MB), so that the program cannot pass it between the look and the stop.
        mib = 1 << 20
        phases = [
            ("page", lambda files, names: len(files) >= 1 and 0 < files[0] < 8 * mib and
             all(size == 0 for size in files[1:])),
            ("csv", lambda files, names: len(files) >= 2 and 0 < files[1] < 8 * mib and
             all(size == 0 for size in files[2:])),
            ("changes csv", lambda files, names: len(files) == 3 and 0 < files[2] < 2 * mib and
             (ARGS.wine or not any(".parcial-" in name for name in names))),
        ]
        if not ARGS.wine:
            phases.append(("before the renames", lambda files, names: any(
                ".parcial-" in name for name in names)))
        numbers = [signal.SIGINT] if ARGS.wine else [signal.SIGINT, signal.SIGTERM,
                                                      signal.SIGHUP]
        for index, (phase, reached) in enumerate(phases):
            number = numbers[index % len(numbers)]
            with self.subTest(phase=phase, signal=number.name):
                folder = self.with_old_files("fase_" + phase.replace(" ", "_"))
                process = self.report_process(folder, OUTPUT_ARGUMENTS, url, lowly=True)
                pid = self.program_pid(process)
                self.held_when(process, pid, folder, reached, phase)
                os.kill(pid, number)
                os.kill(pid, signal.SIGCONT)
                _out, err = process.communicate(timeout=60)
                stderr = err.decode("utf-8", "replace")
                self.assertEqual(process.returncode, 1, stderr)
                self.assertEqual(stderr.splitlines(),
                                 ["Informe interrumpido: {}; no se dejó ningún archivo a medias"
                                  .format("Ctrl+C" if ARGS.wine else number.name)])
                self.assert_old_files(folder)

    def test_the_time_limit_holds_while_the_writing_is_held(self):
        url = self.big_fleet()
        limit = 20 if ARGS.wine else 8
        folder = self.with_old_files("tiempo_escritura")
        started = time.monotonic()
        process = self.report_process(folder, ["--time-limit", str(limit)] + OUTPUT_ARGUMENTS,
                                      url)
        pid = self.program_pid(process)
        self.held_when(process, pid, folder, lambda files, names: len(files) >= 1 and
                       0 < files[0] < 8 << 20 and all(size == 0 for size in files[1:]),
                       "the page's writing")
        held = time.monotonic() - started
        self.assertLess(held, limit - 1, "the read took the time limit: no writing was held")
        time.sleep(started + limit + 1 - time.monotonic())
        os.kill(pid, signal.SIGCONT)
        continued = time.monotonic()
        _out, err = process.communicate(timeout=60)
        ended = time.monotonic()
        stderr = err.decode("utf-8", "replace")
        self.assertEqual(process.returncode, 1, stderr)
        self.assertEqual(stderr.splitlines(),
                         ["El informe superó su tiempo máximo: {} s (--time-limit SEGUNDOS lo "
                          "amplía); no se dejó ningún archivo a medias".format(limit)])
        self.assert_old_files(folder)
        self.assertLess(ended - continued, 10)
        print("time limit {} s, writing held at {:.1f} s until {:.1f} s: ended {:.1f} s after"
              .format(limit, held, continued - started, ended - continued), file=sys.stderr)

    # --- Outputs that are not the report's to replace ---

    def test_an_output_that_is_a_link_or_no_regular_file_is_refused_before_any_contact(self):
        # Nothing listens on the URL's port: a run that got as far as the login would fail
        # there, with status 1.
        url = database_url("nadie", "x", "127.0.0.1", 9, "informe")
        folder = self.folder("no_normales")
        (folder / "ajena.html").write_text("ajena")
        (folder / "carpeta").mkdir()
        cases = [("a folder", "carpeta", "no es un archivo normal")]
        if ARGS.wine:
            cases.append(("the null device", "NUL", "no es un archivo normal"))
        else:
            import socket
            os.mkfifo(folder / "tuberia")
            listener = socket.socket(socket.AF_UNIX)
            listener.bind(str(folder / "enchufe"))
            self.addCleanup(listener.close)
            os.symlink("ajena.html", folder / "enlace.html")
            os.symlink("tuberia", folder / "enlace_tuberia")
            os.symlink("falta.html", folder / "roto.html")
            os.symlink("/dev/null", folder / "nulo")
            cases += [("a FIFO", "tuberia", "no es un archivo normal"),
                      ("a socket", "enchufe", "no es un archivo normal"),
                      ("a device", "/dev/null", "no es un archivo normal"),
                      ("a link to a file", "enlace.html", "es un enlace simbólico"),
                      ("a link to a FIFO", "enlace_tuberia", "es un enlace simbólico"),
                      ("a link to nothing", "roto.html", "es un enlace simbólico"),
                      ("a link to a device", "nulo", "es un enlace simbólico")]
            if os.path.islink("/dev/stdout"):
                cases.append(("/dev/stdout", "/dev/stdout", "es un enlace simbólico"))
            else:
                print("/dev/stdout is no link on this machine: not tried", file=sys.stderr)
        before = sorted(os.listdir(folder))
        for name, output, refused in cases:
            for role in (["{}"], ["--csv", "{}", "p.html"], ["--csv-cambios", "{}", "p.html"]):
                with self.subTest(case=name, role=role[0]):
                    arguments = [part.format(output) for part in role]
                    result, elapsed = self.run_report(folder, arguments, url)
                    self.assert_one_line(result, 2, "inventario-informe: {} ".format(output))
                    self.assertIn(refused, result.stderr.decode("utf-8"))
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(sorted(os.listdir(folder)), before)
                    self.assertEqual((folder / "ajena.html").read_text(), "ajena")
                    if not ARGS.wine:
                        self.assertTrue(stat.S_ISFIFO(os.lstat(folder / "tuberia").st_mode))
                        self.assertTrue(os.path.islink(folder / "enlace.html"))

    def test_the_page_is_the_reports_own_whoever_made_the_name_first(self):
        if ARGS.wine or os.geteuid() != 0 or not shutil.which("useradd"):
            self.skipTest("needs root to add a second local user (Linux)")
        user = "infown%d" % (os.getpid() % 100000)
        subprocess.run(["useradd", "--no-create-home", "--shell", "/bin/false", user],
                       check=True, capture_output=True)
        self.addCleanup(subprocess.run, ["userdel", user], capture_output=True)
        other = pwd.getpwnam(user)
        folder = self.folder("pegajosa")
        os.chmod(folder, 0o1777)  # shared, sticky: each removes only their own names
        page = folder / "inventario.html"
        theirs = folder / "suya.html"
        as_them = ["setpriv", "--reuid", user, "--regid", str(other.pw_gid), "--clear-groups"]
        subprocess.run(as_them + ["sh", "-c", "umask 0; printf suya > '{}'; printf previa > '{}'"
                                  .format(theirs, page)], check=True)
        self.assertEqual(os.stat(page).st_uid, other.pw_uid)
        self.assertEqual(os.stat(page).st_mode & 0o777, 0o666)
        mask = os.umask(0o022)
        self.addCleanup(os.umask, mask)
        result, _ = self.run_report(folder, [], self.url)
        self.assertEqual(result.returncode, 0, result.stderr)
        placed = os.lstat(page)
        self.assertTrue(stat.S_ISREG(placed.st_mode))
        self.assertEqual((placed.st_uid, placed.st_gid), (0, 0))
        self.assertEqual(placed.st_mode & 0o7777, 0o644)
        appended = subprocess.run(as_them + ["sh", "-c", "printf '<script>' >> '{}'".format(
            page)], capture_output=True)
        self.assertNotEqual(appended.returncode, 0)
        self.assertNotIn(b"<script>ajena", page.read_bytes())
        # Their link to their own file: refused, and their file is as it was.
        link = folder / "enlace.html"
        subprocess.run(as_them + ["ln", "-s", str(theirs), str(link)], check=True)
        result, _ = self.run_report(folder, [str(link)], self.url)
        self.assert_one_line(result, 2, "inventario-informe: {} es un enlace simbólico".format(
            link))
        self.assertEqual(theirs.read_text(), "suya")
        self.assertEqual(os.stat(theirs).st_uid, other.pw_uid)
        self.assertTrue(os.path.islink(link))

    def test_the_same_file_by_names_not_yet_created(self):
        folder = self.folder("sin_crear")
        (folder / "o").mkdir()
        if ARGS.wine:
            # Windows compares names ignoring case.
            cases = [["--csv", "o\\INFORME.HTML", "o\\informe.html"],
                     ["--csv-cambios", "o\\Cambios.csv", "--csv", "o\\cambios.CSV", "p.html"]]
        else:
            if os.geteuid() != 0 or not shutil.which("unshare"):
                self.skipTest("needs root and unshare for a bind mount of its own (Linux)")
            (folder / "montada").mkdir()
            cases = [["--csv", "montada/informe.html", "o/informe.html"]]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                if ARGS.wine:
                    result, _ = self.run_report(folder, arguments, self.url)
                else:
                    # The same folder by two names that no link resolves: a bind mount.
                    result = subprocess.run(
                        ["unshare", "-m", "--propagation", "private", "sh", "-c",
                         'mount --bind o montada && exec "$@"', "sh", ARGS.program] + arguments,
                        cwd=folder, env=self.environment(self.url), stdin=subprocess.DEVNULL,
                        capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr)
                stderr = result.stderr.decode("utf-8", "replace")
                self.assertEqual(len(stderr.splitlines()), 1, stderr)
                self.assertRegex(stderr, "el mismo archivo|tiene que ser distinto")
                self.assertEqual(sorted(os.listdir(folder / "o")), [])

    # --- The server's query after the report gives up ---

    def test_the_query_is_gone_from_the_server_when_the_report_gives_up(self):
        # A session that holds the table locked: the report's first read of devices waits on the
        # server, sending nothing, until the report gives up.
        locker = subprocess.Popen(self.server.admin_command("--batch", self.database),
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.addCleanup(locker.wait)
        self.addCleanup(locker.kill)
        self.addCleanup(locker.stdin.close)
        locker.stdin.write(b"LOCK TABLES devices WRITE;\nSELECT 'locked';\nSELECT SLEEP(600);\n")
        locker.stdin.flush()
        deadline = time.monotonic() + 30
        while "devices" not in self.open_tables() and time.monotonic() < deadline:
            time.sleep(0.1)
        for name, arguments, url, beginning in (
                ("time limit", ["--time-limit", "3"], self.url,
                 "El informe superó su tiempo máximo: 3 s"),
                ("read timeout", [], self.url + "?read_timeout=2", "Error al leer el inventario")):
            with self.subTest(case=name):
                folder = self.folder("kill_" + name.replace(" ", "_"))
                result, _ = self.run_report(folder, arguments, url)
                self.assert_one_line(result, 1, beginning)
                time.sleep(0.5)
                self.assertEqual(self.queries_of_report_user(), [])

    def test_the_kill_of_a_query_given_up_has_a_budget_of_its_own(self):
        # The KILL's connection logs in and its statement is never answered; read_timeout=600 would
        # let each read of it wait ten minutes.
        self.clear_scripted_log()
        folder = self.folder("kill_sin_respuesta")
        result, elapsed = self.run_report(folder, ["--time-limit", "3"],
                                          self.impostor("trickle-2", "read_timeout=600"),
                                          timeout=90)
        self.assert_one_line(result, 1, "El informe superó su tiempo máximo: 3 s")
        self.assertEqual(os.listdir(folder), [])
        # The time limit, the budget of 5 s, and the program's own start and end.
        self.assertLess(elapsed, 3 + 5 + (5 if ARGS.wine else 2))
        connections = self.scripted_connections("trickle-2")
        self.assertEqual(len(connections), 2, connections)
        self.assertTrue(connections[1][1].startswith("COM_QUERY KILL QUERY "), connections[1])
        print("KILL never answered, read_timeout=600, --time-limit 3: ended after {:.1f} s".format(
            elapsed), file=sys.stderr)

    def test_a_server_that_broke_the_protocol_gets_no_second_login(self):
        cases = [("statements-1", "PacketError { the server answered with 1 columns instead of 0 }"),
                 ("columns-1", "PacketError { "),
                 ("huge-3", "PacketError { Packet is larger than max_allowed_packet }")]
        for mode, detail in cases:
            with self.subTest(mode=mode):
                self.clear_scripted_log()
                folder = self.folder("roto_" + mode)
                result, _ = self.run_report(folder, [], self.impostor(mode))
                self.assert_one_line(result, 1, "Error al leer el inventario: " + detail)
                self.assertEqual(os.listdir(folder), [])
                self.assertEqual(len(self.scripted_connections(mode)), 1,
                                 self.scripted_connections(mode))

    def test_a_reply_over_the_packet_limit_is_refused_with_little_memory(self):
        # The third SELECT is answered with one row packet of 5 MiB, just over the report's packet
        # limit, or 300 MiB: either is refused on that limit, and neither is held.
        for mode in ("huge5-3", "huge300-3"):
            with self.subTest(mode=mode):
                folder = self.folder("paquete_" + mode)
                process = subprocess.Popen(self.command([]), cwd=folder,
                                           env=self.environment(self.impostor(mode)),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE)
                self.addCleanup(lambda: process.poll() is None and process.kill())
                with process.stderr:
                    stderr = process.stderr.read().decode("utf-8", "replace")
                _, status, usage = os.wait4(process.pid, 0)
                process.returncode = os.waitstatus_to_exitcode(status)
                # ru_maxrss is in KiB; Wine's own pages are in it too.
                peak_mib = usage.ru_maxrss / 1024
                print("{} reply: peak resident memory {:.1f} MiB".format(mode, peak_mib),
                      file=sys.stderr)
                self.assertLess(peak_mib, PEAK_MIB_WINE if ARGS.wine else PEAK_MIB)
                self.assertEqual(process.returncode, 1, stderr)
                self.assertEqual(stderr.splitlines(), [
                    "Error al leer el inventario: PacketError { Packet is larger than "
                    "max_allowed_packet }"])
                self.assertEqual(os.listdir(folder), [])

    def test_a_signal_during_the_login_ends_the_report_at_once(self):
        # Each read of these logins is within read_timeout; the whole has twice that, 60 s.
        for scenario in ("silent", "trickle_greeting"):
            with self.subTest(scenario=scenario):
                folder = self.folder("login_" + scenario)
                url = database_url("tester", "x", "127.0.0.1", int(self.scripted[scenario]),
                                   "informe", "read_timeout=30")
                process = subprocess.Popen(self.command([]), cwd=folder,
                                           env=self.environment(url), stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           start_new_session=ARGS.wine)
                time.sleep(5 if ARGS.wine else 1.5)
                target = process.pid
                if ARGS.wine:
                    found = subprocess.run(["pgrep", "-s", str(process.pid), "-f",
                                            "inventario-informe.exe"],
                                           capture_output=True, text=True).stdout.split()
                    self.assertTrue(found, "the program's process under Wine")
                    target = int(found[0])
                self.assertIsNone(process.poll())
                sent = time.monotonic()
                os.kill(target, signal.SIGINT)
                try:
                    _out, err = process.communicate(timeout=90)
                finally:
                    process.kill()
                elapsed = time.monotonic() - sent
                stderr = err.decode("utf-8", "replace")
                self.assertEqual(process.returncode, 1, stderr)
                self.assertEqual(stderr.splitlines(),
                                 ["Informe interrumpido: {}; no se dejó ningún archivo a medias"
                                  .format("Ctrl+C" if ARGS.wine else "SIGINT")])
                self.assertEqual(os.listdir(folder), [])
                self.assertLess(elapsed, 1.0)
                print("SIGINT during the login ({}): ended after {:.2f} s".format(
                    scenario, elapsed), file=sys.stderr)

    def open_tables(self):
        return run_admin_sql(self.server, "SHOW OPEN TABLES FROM `{}` WHERE In_use > 0;".format(
            self.database))

    def queries_of_report_user(self):
        text = run_admin_sql(self.server, "SELECT ID, INFO FROM information_schema.PROCESSLIST "
                             "WHERE USER = '{}' AND INFO IS NOT NULL;".format(self.user))
        return text.splitlines()[1:]


def urlsplit_user(url):
    import urllib.parse
    return urllib.parse.unquote(urllib.parse.urlsplit(url).username)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--wine", action="store_true")
    ARGS, rest = parser.parse_known_args()
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
