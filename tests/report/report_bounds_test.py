#!/usr/bin/env python3
"""inventario-informe's files and bounds, for real: a hostile server that sends rows without end
or slowly, a full disk, signals, another local user in a shared folder, the CSV named as the page,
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

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        run_admin_sql(cls.server, "DROP DATABASE IF EXISTS `{}`;".format(cls.database))
        cls.server.close()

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
        folder = self.folder("sin_fin")
        result, elapsed = self.run_report(folder, [], self.impostor("endless-1"))
        self.assert_one_line(result, 1, "Error al leer el inventario: el servidor envió más de "
                             "{} filas".format(ROW_LIMIT))
        self.assertEqual(os.listdir(folder), [])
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
