#!/usr/bin/env python3
"""The administrators' guide, as the archive ships it, followed on a new MariaDB server: a data
directory that mariadb-install-db makes with its default options, started by this test alone.

    setup_guide_test.py --program INVENTARIO_INFORME --inventario INVENTARIO --wmic FAKE_WMIC
                        --source SOURCE_TREE

scripts/package makes the archive (with stand-ins for the Windows executables, which only the
Windows tree builds), and the test takes LEEME.txt, the SQL files and the settings example from
it. It runs the guide's own lines: section 1's commands and statements (the anonymous accounts
dropped, the loading account created and granted, the files loaded with it; without CREATE VIEW
the views do not load), section 5's OpenSSL commands and server options (a certificate for the
URL's name, TLS on and required) and its URL, with which the program (beside a fake wmic)
stores a row, section 8's report account, whose database_url from the settings example reads
the table with ssl_mode=verify_identity, section 9's scheduled command and docs/report.md's
Linux ones, which write the page onto a folder in place of the share. Every file that the guide
names is in the archive.

What a person does by hand the test does in its place, and only that: it types no password at
the "-p" prompt (root logs in through the socket as the system user), gives each placeholder a
value, puts the throwaway CA in the URL as ssl_ca (the PCs take it from the Windows store),
points the URL at this server's port, and runs the Linux report in place of the .exe.
"""

import argparse
import getpass
import os
import re
import secrets
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

from program_run import Workplace, wmic_answers  # noqa: E402
from server_fixture import database_url  # noqa: E402

ARGS = None
EXECUTABLES = ("inventario.exe", "wmic.exe", "inventario-informe.exe")
# The guide's example name of the server; the test's certificate names localhost instead.
EXAMPLE_HOST = "db.example.org"
LOADER = "carga"
WATCHDOG = """
import os, signal, sys
os.read(int(sys.argv[1]), 1)
try:
    with open("/proc/{}/cmdline".format(sys.argv[2]), "rb") as command:
        if sys.argv[3].encode() in command.read():
            os.kill(int(sys.argv[2]), signal.SIGKILL)
except OSError:
    pass
"""


def guide_sections(text):
    """The guide's numbered sections, by number, each its text."""
    sections = {}
    number = None
    lines = text.splitlines()
    for i, line in enumerate(lines):
        heading = re.fullmatch(r"(\d+)\. .*", line)
        if heading and i + 1 < len(lines) and re.fullmatch(r"-{3,}", lines[i + 1]):
            number = int(heading.group(1))
            sections[number] = []
        elif number is not None:
            sections[number].append(line)
    return {n: "\n".join(body) for n, body in sections.items()}


def code_lines(section, start):
    """The lines of a section indented by exactly two spaces (the guide's commands, statements
    and file lines) that begin with `start` (or one of a tuple), without their indent."""
    return [line[2:] for line in section.splitlines()
            if re.match(r"  \S", line) and line[2:].startswith(start)]


def named_files(text):
    """The files of the archive that a text names: every word that ends in one of the archive's
    kinds of file, as a path inside the archive; a path of the administrator's own (with a drive,
    a share or from the root) is not one."""
    names = set()
    for word in re.findall(r"[\w:\\/.-]+\.(?:exe|sql|cfg|md|example)(?![\w-]|\.\w)", text):
        if not re.match(r"[A-Za-z]:|\\\\|/", word):
            names.add(word.replace("\\", "/"))
    return names


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """mariadbd on a data directory of its own, with an options file that the test writes."""

    def __init__(self, folder):
        self.folder = folder
        self.data = folder / "data"
        self.tmp = folder / "tmp"
        self.tmp.mkdir(parents=True)
        # A short folder: a Unix socket's path may hold only 107 bytes.
        self.socket_folder = Path(tempfile.mkdtemp(prefix="inventario-guia."))
        self.socket = self.socket_folder / "mariadbd.sock"
        self.port = free_port()
        self.process = None
        self.watchdog = None
        self.as_root = os.getuid() == 0
        # Its own temporary folder: a bootstrap beside another one in the shared /tmp would
        # delete the other's temporary tables.
        command = ["mariadb-install-db", "--no-defaults", "--datadir={}".format(self.data),
                   "--tmpdir={}".format(self.tmp)]
        if self.as_root:
            command.append("--user=root")
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=120)
        if result.returncode != 0:
            raise RuntimeError("mariadb-install-db failed: " + result.stdout.decode() +
                               result.stderr.decode())

    def start(self, guide_options=()):
        """Starts the server with the guide's option lines beside the test's own; on another
        port when the server ends at start (another process took the port meanwhile)."""
        for attempt in range(3):
            if attempt:
                self.port = free_port()
            options = ["[mariadbd]", "datadir={}".format(self.data),
                       "socket={}".format(self.socket), "port={}".format(self.port),
                       "bind-address=127.0.0.1", "tmpdir={}".format(self.tmp),
                       "pid-file={}".format(self.folder / "pid"),
                       "log-error={}".format(self.folder / "mariadbd.err"), "skip-log-bin",
                       "innodb-buffer-pool-size=16M", "innodb-use-native-aio=0"]
            if self.as_root:
                options.append("user=root")
            options += [line for line in guide_options if line != "[mariadbd]"]
            (self.folder / "my.cnf").write_text("\n".join(options) + "\n", encoding="utf-8")
            self.process = subprocess.Popen(
                ["mariadbd", "--defaults-file={}".format(self.folder / "my.cnf")],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.watch()
            deadline = time.monotonic() + 60
            while self.process.poll() is None and time.monotonic() < deadline:
                if self.root(["-e", "SELECT 1"]).returncode == 0:
                    return
                time.sleep(0.1)
            if self.process.poll() is None:
                raise RuntimeError("mariadbd did not answer within 60 s:\n" + self.log_tail())
        raise RuntimeError("mariadbd ended at start:\n" + self.log_tail())

    def watch(self):
        """Should this process end without its clean-up (killed by CTest's time-out), a watchdog
        ends the server: it waits for the end of a pipe whose writing end only this process
        holds, then kills the server (a throwaway) if its pid still runs this server's options."""
        reading, self.watchdog_pipe = os.pipe()
        os.set_inheritable(self.watchdog_pipe, False)
        self.watchdog = subprocess.Popen(
            [sys.executable, "-c", WATCHDOG, str(reading), str(self.process.pid),
             str(self.folder / "my.cnf")], pass_fds=(reading,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(reading)

    def stop(self):
        if self.watchdog is not None:
            self.watchdog.kill()
            self.watchdog.wait()
            os.close(self.watchdog_pipe)
            self.watchdog = None
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def close(self):
        self.stop()
        shutil.rmtree(self.socket_folder, ignore_errors=True)

    def log_tail(self):
        path = self.folder / "mariadbd.err"
        return path.read_text(errors="replace")[-3000:] if path.exists() else ""

    def local(self, user, arguments, sql="", options=None):
        """The mariadb client over the socket, as from a console on the server."""
        command = ["mariadb", "--defaults-file={}".format(options or os.devnull),
                   "--socket={}".format(self.socket), "--user=" + user, *arguments]
        return subprocess.run(command, input=sql.encode("utf-8"), capture_output=True,
                              timeout=120)

    def root(self, arguments, sql=""):
        # mariadb-install-db lets the system user who ran it log in through the socket as root
        # (or as that user's own name), with no password.
        return self.local("root" if self.as_root else getpass.getuser(), arguments, sql)


class SetupGuide(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="inventario-guide."))
        cls.archive = cls.package()
        guide = (cls.archive / "LEEME.txt").read_text(encoding="utf-8-sig")
        cls.guide = guide
        cls.sections = guide_sections(guide)
        cls.password = secrets.token_hex(12)
        cls.server = None
        try:
            cls.server = Server(cls.work / "server")
            cls.server.start()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.server is not None:
            cls.server.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def package(cls):
        """scripts/package's archive, unpacked; stand-ins for the executables."""
        source = Path(ARGS.source)
        build = cls.work / "build"
        windows = cls.work / "dist" / "windows"
        (build / "windows").mkdir(parents=True)
        windows.mkdir(parents=True)
        (build / "windows" / "CMakeCache.txt").write_text(
            "CMAKE_PROJECT_VERSION:STATIC=0.0.0\n", encoding="utf-8")
        for name in EXECUTABLES:
            (windows / name).write_bytes(b"MZ stand-in\n")
        for name in ("inventario.ini.example", "inventario-informe.ini.example"):
            shutil.copyfile(source / name, windows / name)
        environment = dict(os.environ, INVENTARIO_BUILD_DIR=str(build),
                           INVENTARIO_DIST_DIR=str(cls.work / "dist"))
        result = subprocess.run([str(source / "scripts" / "package")], env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if result.returncode != 0:
            raise RuntimeError("scripts/package failed: " + result.stderr.decode())
        unpacked = cls.work / "archive"
        with zipfile.ZipFile(cls.work / "dist" / "inventario-0.0.0-windows-x64.zip") as archive:
            archive.extractall(unpacked)
        return unpacked

    def archive_files(self):
        return {path.relative_to(self.archive).as_posix()
                for path in self.archive.rglob("*") if path.is_file()}

    def archive_text(self, name):
        return (self.archive / name).read_text(encoding="utf-8-sig")

    def placeholders(self, text, values=None):
        """A line of the guide with the values that an administrator would type in."""
        for placeholder, value in {"<contraseña>": self.password, "<cuenta>": LOADER,
                                   "<equipo>": "localhost", **(values or {})}.items():
            text = text.replace(placeholder, value)
        self.assertNotRegex(text, r"<[^>@]+>", "a placeholder the test does not know")
        return text

    def root_command(self, command, values=None):
        """One of the guide's `mariadb -u root -p ...` lines, run as root; its result."""
        line, _, source = self.placeholders(command, values).partition(" < ")
        arguments = shlex.split(line)
        self.assertEqual(arguments[:4], ["mariadb", "-u", "root", "-p"], command)
        return self.server.root(arguments[4:], self.source_sql(source))

    def source_sql(self, name):
        return self.archive_text(name.strip().replace("\\", "/")) if name else ""

    def statements(self, section, *starts):
        """The section's SQL statements that begin with one of `starts`, in the guide's order."""
        return code_lines(self.sections[section], starts)

    def run_statements(self, lines, values=None):
        """Statements of the guide run as root; the client's error text, or None."""
        sql = "".join(self.placeholders(line, values) + "\n" for line in lines)
        result = self.server.root([], sql)
        return None if result.returncode == 0 else result.stderr.decode()

    def options_file(self, user):
        path = self.work / (user + ".cnf")
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with open(descriptor, "w") as out:
            out.write("[client]\npassword={}\n".format(self.password))
        return path

    def load_as(self, loader):
        """Section 1's loading commands with `-u <cuenta>` in place of `-u root`, then
        sql\\upgrade.sql and sql\\views.sql once more (the guide's prose); the first failure."""
        commands = [c for c in code_lines(self.sections[1], "mariadb -u root -p ")
                    if " inventario" in c]
        self.assertEqual(len(commands), 3, commands)
        steps = []
        for command in commands:
            line, _, source = command.partition(" < ")
            steps.append((shlex.split(line)[4:], source))
        steps += [(["inventario"], "sql\\upgrade.sql"), (["inventario"], "sql\\views.sql")]
        for arguments, source in steps:
            result = self.server.local(loader, arguments, self.source_sql(source),
                                       self.options_file(loader))
            if result.returncode != 0:
                return "{} {}: {}".format(arguments, source, result.stderr.decode())
        return None

    def test_archive_holds_every_file_the_guide_names(self):
        files = self.archive_files()
        contents = self.guide.split("Contenido de este archivo")[1].split("\n1. ")[0]
        listed = {line.split()[0].replace("\\", "/") for line in contents.splitlines()
                  if re.match(r"  \S", line)}
        self.assertEqual(listed, files, "the guide's list of contents")
        texts = {"LEEME.txt": self.guide}
        texts.update({name: self.archive_text(name) for name in files
                      if name.endswith((".example", ".cfg"))})
        for name, text in texts.items():
            with self.subTest(name):
                self.assertEqual(named_files(text) - files, set(),
                                 "named in {} and not in the archive".format(name))

    def test_guide_on_a_new_server(self):
        # The guide's steps in its order, each checked by what the server answers; what a step
        # must have left is checked after the report has run.
        # Section 1: the anonymous accounts, as the first command shows them, then dropped.
        hosts = []
        for command in code_lines(self.sections[1], "mariadb -u root -p -e \"SELECT"):
            shown = self.root_command(command)
            self.assertEqual(shown.returncode, 0, shown.stderr.decode())
            hosts += [line.split("\t")[1] for line in shown.stdout.decode().splitlines()[1:]]
        # On a machine named localhost there is the one account.
        server_name = [h for h in hosts if h != "localhost"] or ["localhost"]
        for command in code_lines(self.sections[1], "mariadb -u root -p -e \"DROP USER"):
            self.assertEqual(len(server_name), 1, hosts)
            result = self.root_command(command, {"<nombre del servidor>": server_name[0]})
            self.assertEqual(result.returncode, 0, result.stderr.decode())

        # The loading account, created and granted as the guide says, loads the files.
        loader = [line for line in self.statements(1, "CREATE USER '<cuenta>'", "GRANT ")
                  if "'<cuenta>'" in line]
        self.assertIsNone(self.run_statements(loader), "the loading account's statements")
        self.assertIsNone(self.load_as(LOADER))
        tables = self.server.root(["-N", "-e", "SELECT table_name FROM information_schema."
                                   "tables WHERE table_schema = 'inventario'"])
        self.assertEqual(sorted(tables.stdout.decode().split()),
                         ["devices", "devices_changes", "devices_latest"])

        # The program's account adds a row, from the server itself (through the socket).
        failure = self.run_statements(self.statements(1, "CREATE USER 'inventario'",
                                                      "GRANT INSERT "))
        self.assertIsNone(failure, "the program's account")
        insert = ("INSERT INTO devices (cpu_name, memories_sizes, total_memory, sizes_string, "
                  "total_disk, computersystem_model, computersystem_name, "
                  "computersystem_username, computersystem_manufacturer, "
                  "computersystem_systemtype, user_name) VALUES ('Intel(R) Core(TM) i5', "
                  "'8 GB', '8 GB', '465 GB', '465 GB', 'ProBook 450 G8', 'GUIA-PC-1', "
                  "'EMPRESA\\\\ana', 'HP', 'x64-based PC', 'Ana Pérez');")
        result = self.server.local("inventario", ["inventario"], insert,
                                   self.options_file("inventario"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())

        # Section 5: the server's certificate for the URL's name by the guide's OpenSSL lines,
        # and the guide's server options with its paths to the files made; a restart.
        tls = self.work / "tls"
        tls.mkdir()
        for command in code_lines(self.sections[5], "openssl "):
            result = subprocess.run(shlex.split(command.replace(EXAMPLE_HOST, "localhost")),
                                    cwd=tls, stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=120)
            self.assertEqual(result.returncode, 0, command + "\n" + result.stderr.decode())
        options = []
        block = self.sections[5].split("  [mariadbd]\n")
        for line in block[1].splitlines() if len(block) == 2 else []:
            if not re.match(r"  \S", line):
                break
            key, _, value = (part.strip() for part in line.partition("="))
            if "/" in value:
                value = str(tls / value.split("/")[-1])
                self.assertTrue(Path(value).exists(), line)
            options.append("{} = {}".format(key, value))
        self.server.stop()
        self.server.start(options)
        # The CA that the guide has the PCs trust (certutil's file), as the URL's ssl_ca.
        ca = []
        for line in code_lines(self.sections[5], "certutil -addstore Root "):
            ca = ["ssl_ca=" + str(tls / line.split()[-1])]

        # Section 5's URL: a PC's run stores its row through verify_identity.
        example = code_lines(self.sections[5], "database_url = ")
        self.assertEqual(len(example), 1, self.sections[5])
        found = re.fullmatch(r"database_url = mysql://inventario:[^@]+@([^/:]+)(?::\d+)?/"
                             r"inventario\?(.*)", example[0])
        self.assertIsNotNone(found, example[0])
        self.assertEqual(found.group(1), EXAMPLE_HOST)
        self.assertIn("ssl_mode=verify_identity", found.group(2).split("&"))
        place = Workplace(ARGS.inventario, ARGS.wmic, self.work / "pc",
                          wmic_answers("GUIA-PC-2", "EMPRESA\\luis"))
        run = place.run(database_url("inventario", self.password, "localhost", self.server.port,
                                     "inventario", "&".join([found.group(2)] + ca)),
                        "Luis Gómez", 120)
        self.assertTrue(run.succeeded(), run.describe())

        # Section 8: the report's account and the settings example's URL, verify_identity as is.
        failure = self.run_statements(self.statements(8, "CREATE USER ", "GRANT "))
        self.assertIsNone(failure, "the report's account")
        example = self.archive_text("inventario-informe.ini.example")
        url_line = re.compile(r"^database_url = mysql://informe:[^@]+@([^/:]+)(?::\d+)?/"
                              r"inventario\?(.*)$", re.M)
        found = url_line.search(example)
        self.assertIsNotNone(found, example)
        self.assertEqual(found.group(1), EXAMPLE_HOST)
        guide_url = code_lines(self.sections[8], "database_url = ")
        self.assertEqual(len(guide_url), 1)
        self.assertEqual(url_line.search(guide_url[0]).group(2), found.group(2),
                         "the guide's URL and the settings example's")
        query = found.group(2).split("&")
        self.assertIn("ssl_mode=verify_identity", query)
        self.assertIn("read_timeout=600", query)
        folder = self.work / "informe"
        folder.mkdir()
        program = folder / Path(ARGS.program).name
        shutil.copy2(ARGS.program, program)

        def report(query, *arguments, cwd=folder):
            url = database_url("informe", self.password, "localhost", self.server.port,
                               "inventario", "&".join(query))
            (folder / "inventario-informe.ini").write_text(url_line.sub(
                lambda _: "database_url = " + url, example), encoding="utf-8")
            environment = {k: v for k, v in os.environ.items()
                           if k != "INVENTARIO_INFORME_DATABASE_URL"}
            return subprocess.run([str(program), *arguments], cwd=cwd, env=environment,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120)

        result = report(query + ca, str(folder / "inventario.html"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        page = (folder / "inventario.html").read_text(encoding="utf-8")
        self.assertIn("GUIA-PC-1", page)
        self.assertIn("GUIA-PC-2", page)

        # What the steps left: no anonymous account, TLS on (as the guide checks it) and
        # required.
        self.assertEqual(self.server.root(["-N", "-e", "SELECT Host FROM mysql.user WHERE "
                                           "User = ''"]).stdout.decode(), "")
        have_ssl = code_lines(self.sections[5], "mariadb -u root -p -e \"SHOW GLOBAL")
        self.assertEqual(len(have_ssl), 1)
        result = self.root_command(have_ssl[0])
        self.assertEqual(result.stdout.decode().split(), ["Variable_name", "Value", "have_ssl",
                                                          "YES"], self.server.log_tail())
        # require_secure_transport: the same URL without TLS is refused, as MariaDB refuses a
        # wrong password.
        plain = [p for p in query if not p.startswith("ssl_mode=")]
        result = report(plain, str(self.work / "sin-tls.html"))
        self.assertEqual(result.returncode, 1, result.stderr.decode())
        self.assertIn("ERROR 1045", result.stderr.decode())
        self.assertFalse((self.work / "sin-tls.html").exists())

        # Section 9's scheduled task, and the Linux server's cron line and systemd service of
        # docs/report.md: each command with a folder in place of the share, from another
        # working folder (the settings file is the program's neighbour); twice, the second
        # night replacing the first one's files.
        task = code_lines(self.sections[9], "schtasks /Create ")
        self.assertEqual(len(task), 1, self.sections[9])
        task = re.search(r' /TR "([^"]*)"', task[0])
        self.assertIsNotNone(task, self.sections[9])
        manual = (Path(ARGS.source) / "docs" / "report.md").read_text(encoding="utf-8")
        cron = re.findall(r"^    0 2 \* \* \* informe (.*)$", manual, re.M)
        service = re.findall(r"^    ExecStart=(.*)$", manual, re.M)
        self.assertEqual((len(cron), len(service)), (1, 1), "docs/report.md's nightly run")
        elsewhere = self.work / "elsewhere"
        elsewhere.mkdir()
        for what, command, share_root, separator in [
                ("schtasks", task.group(1), "\\\\servidor\\informes\\", "\\"),
                ("cron", cron[0], "/srv/informes/", "/"),
                ("systemd", service[0], "/srv/informes/", "/")]:
            with self.subTest(what):
                words = command.split()
                self.assertIn(words[0].split(separator)[-1],
                              ("inventario-informe.exe", "inventario-informe"))
                share = self.work / ("share-" + what)
                share.mkdir()
                arguments = [str(share / word[len(share_root):]) if word.startswith(share_root)
                             else word for word in words[1:]]
                self.assertNotEqual(arguments, words[1:], "nothing onto the share")
                for night in range(2):
                    result = report(query + ca, *arguments, cwd=elsewhere)
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertEqual(sorted(path.name for path in share.iterdir()),
                                 sorted(Path(a).name for a in arguments
                                        if a.startswith(str(share))))
                self.assertIn("GUIA-PC-1",
                              (share / "inventario.html").read_text(encoding="utf-8"))
        self.assertEqual(list(elsewhere.iterdir()), [])

    def test_report_section_as_the_help_says(self):
        """Section 8's usage line and its options as `--help` gives them, and the report's
        grants no more than the objects `--help` says are enough."""
        help_text = subprocess.run([ARGS.program, "--help"], stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=60).stdout.decode()
        usage = help_text.split("\n\n")[0]
        self.assertTrue(usage.startswith("Uso: inventario-informe "), help_text)
        option = re.compile(r"\[(--[\w-]+(?: \w+)?)\]")
        lines = code_lines(self.sections[8], "inventario-informe.exe [")
        self.assertEqual(len(lines), 1, self.sections[8])
        self.assertEqual(option.findall(lines[0]), option.findall(usage))
        self.assertEqual(lines[0].split()[-1], usage.split()[-1])
        for name in re.findall(r"^  (--[\w-]+)", help_text, re.M):
            self.assertRegex(self.sections[8], r"\n  " + re.escape(name) + r"\b",
                             "the guide does not explain " + name)
        enough = re.search(r"permiso SELECT\s+sobre ([\w ,]+)\.", help_text)
        self.assertIsNotNone(enough, help_text)
        granted = [re.fullmatch(r"GRANT SELECT ON inventario\.(\w+) TO 'informe'@'%';", line)
                   for line in code_lines(self.sections[8], "GRANT ")]
        self.assertTrue(granted and all(granted), self.sections[8])
        self.assertEqual({g.group(1) for g in granted},
                         set(re.split(r",\s*|\s+y\s+", enough.group(1))))

    def test_views_need_create_view(self):
        loader = [line for line in self.statements(1, "CREATE USER '<cuenta>'", "GRANT ")
                  if "'<cuenta>'" in line]
        self.assertEqual(len(loader), 2, loader)
        self.assertIn("CREATE VIEW, ", loader[1])
        without = LOADER + "_sin"
        lines = [line.replace("CREATE VIEW, ", "").replace("<cuenta>", without)
                 for line in loader]
        self.assertIsNone(self.run_statements(lines + ["DROP DATABASE IF EXISTS inventario;"]))
        try:
            failure = self.load_as(without)
        finally:
            self.server.root(["-e", "DROP DATABASE IF EXISTS inventario"])
        self.assertIsNotNone(failure)
        self.assertIn("sql\\views.sql", failure)
        self.assertIn("CREATE VIEW command denied", failure)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--inventario", required=True)
    parser.add_argument("--wmic", required=True)
    parser.add_argument("--source", required=True)
    ARGS = parser.parse_args()
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(SetupGuide)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
