#!/usr/bin/env python3
"""The administrators' guide followed on the test run's MariaDB server: the commands and
statements of packaging/LEEME.txt's sections 1 and 8, as written, make a new database in which
the program's account adds a row and the report, set up from inventario-informe.ini.example,
writes its page; the rights that the guide names for a loading account other than root suffice,
and CREATE VIEW among them is needed.

    setup_guide_test.py --program INVENTARIO_INFORME --source SOURCE_TREE

The server comes from the CTest fixture: INVENTARIO_TEST_SERVER names its env file. Names of
its own (database and accounts) keep it apart from the other tests of the server.
"""

import argparse
import os
import re
import secrets
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

from server_fixture import MariadbServer, database_url  # noqa: E402

ARGS = None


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
    """The indented lines of a section that begin with `start`, without their indent."""
    return [line.strip() for line in section.splitlines()
            if line.startswith("  ") and line.strip().startswith(start)]


class SetupGuide(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = MariadbServer.from_env(os.environ["INVENTARIO_TEST_SERVER"])
        cls.work = Path(tempfile.mkdtemp(prefix="inventario-guide."))
        guide = (Path(ARGS.source) / "packaging" / "LEEME.txt").read_text(encoding="utf-8")
        cls.sections = guide_sections(guide)
        tag = secrets.token_hex(4)
        cls.database = "guia_" + tag
        cls.accounts = {"'inventario'": "guia_programa_" + tag, "'informe'": "guia_informe_" + tag,
                        "'<cuenta>'": "guia_carga_" + tag}
        cls.password = secrets.token_hex(12)

    @classmethod
    def tearDownClass(cls):
        drops = "".join("DROP USER IF EXISTS '{}'@'%';".format(a) for a in cls.accounts.values())
        cls.server.query_text("DROP DATABASE IF EXISTS `{}`;{}DROP USER IF EXISTS '{}_sin'@'%';"
                              .format(cls.database, drops, cls.accounts["'<cuenta>'"]))
        cls.server.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def ours(self, text):
        """A line of the guide with this test's database, accounts and password."""
        for account, name in self.accounts.items():
            text = re.sub(re.escape(account) + r"@'[^']*'", "'{}'@'%'".format(name), text)
        text = text.replace("<contraseña>", self.password)
        return re.sub(r"\binventario\b(?=[ .]|$)", self.database, text)

    def options_file(self, user):
        """A client options file of mode 600 for one of this test's accounts."""
        path = self.work / (user + ".cnf")
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with open(descriptor, "w") as out:
            out.write("[client]\nuser={}\npassword={}\n".format(user, self.password))
        return path

    def client(self, user, arguments, sql=""):
        command = ["mariadb", "--defaults-file={}".format(self.options_file(user)),
                   "--protocol=TCP", "--host=" + self.server.host,
                   "--port={}".format(self.server.port), *arguments]
        return subprocess.run(command, input=sql.encode("utf-8"), capture_output=True,
                              timeout=60)

    def follow_loading_steps(self, loader):
        """Section 1's mariadb command lines as the loading account in place of root, then
        sql\\upgrade.sql and sql\\views.sql once more (the guide's prose); the first failure."""
        commands = code_lines(self.sections[1], "mariadb ")
        self.assertEqual(len(commands), 3, commands)
        steps = []
        for command in commands:
            line, _, source = self.ours(command).partition(" < ")
            arguments = shlex.split(line)[1:]
            self.assertEqual(arguments[:3], ["-u", "root", "-p"], command)
            steps.append((arguments[3:], source))
        steps += [([self.database], "sql\\upgrade.sql"), ([self.database], "sql\\views.sql")]
        for arguments, source in steps:
            sql = ""
            if source:
                sql = (Path(ARGS.source) / source.replace("\\", "/")).read_text(encoding="utf-8")
            result = self.client(loader, arguments, sql)
            if result.returncode != 0:
                return "{} {}: {}".format(arguments, source, result.stderr.decode())
        return None

    def test_guide_sets_up_a_new_server(self):
        grants = code_lines(self.sections[1], "GRANT ")
        loader_grant = [g for g in grants if "'<cuenta>'" in g]
        self.assertEqual(len(loader_grant), 1, grants)
        loader = self.accounts["'<cuenta>'"]
        self.server.query_text("CREATE USER '{}'@'%' IDENTIFIED BY '{}';{}".format(
            loader, self.password, self.ours(loader_grant[0])))
        self.assertEqual(self.server.sql("SHOW DATABASES LIKE '{}'".format(self.database)), [])

        failure = self.follow_loading_steps(loader)
        self.assertIsNone(failure)
        self.assertEqual(sorted(row[0] for row in self.server.sql(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = '{}'"
            .format(self.database))), ["devices", "devices_changes", "devices_latest"])

        # The program's and the report's accounts, as sections 1 and 8 create them.
        accounts = [line for number in (1, 8)
                    for line in code_lines(self.sections[number], "CREATE USER ") +
                    code_lines(self.sections[number], "GRANT ") if "'<cuenta>'" not in line]
        self.assertEqual(len(accounts), 6, accounts)
        self.server.query_text("".join(self.ours(line) for line in accounts))

        program = self.accounts["'inventario'"]
        insert = ("INSERT INTO devices (cpu_name, memories_sizes, total_memory, sizes_string, "
                  "total_disk, computersystem_model, computersystem_name, "
                  "computersystem_username, computersystem_manufacturer, "
                  "computersystem_systemtype, user_name) VALUES ('Intel(R) Core(TM) i5', "
                  "'8 GB', '8 GB', '465 GB', '465 GB', 'ProBook 450 G8', 'GUIA-PC-1', "
                  "'EMPRESA\\\\ana', 'HP', 'x64-based PC', 'Ana Pérez');")
        result = self.client(program, [self.database], insert)
        self.assertEqual(result.returncode, 0, result.stderr.decode())

        # The report beside the settings example, with only the example's URL made ours.
        folder = self.work / "informe"
        folder.mkdir()
        program_copy = folder / Path(ARGS.program).name
        shutil.copy2(ARGS.program, program_copy)
        example = (Path(ARGS.source) / "inventario-informe.ini.example").read_text(
            encoding="utf-8")
        url_line = re.compile(r"^database_url = mysql://[^?\n]*\?(.*)$", re.M)
        query = url_line.search(example).group(1)
        self.assertIn("read_timeout=600", query.split("&"))
        # The test server's certificate names only localhost: the example's TLS mode aside.
        query = "&".join(p for p in query.split("&") if not p.startswith("ssl_mode="))
        url = database_url(self.accounts["'informe'"], self.password, self.server.host,
                           self.server.port, self.database, query)
        (folder / "inventario-informe.ini").write_text(url_line.sub(
            lambda _: "database_url = " + url, example), encoding="utf-8")
        environment = {k: v for k, v in os.environ.items()
                       if k != "INVENTARIO_INFORME_DATABASE_URL"}
        report = subprocess.run([str(program_copy), str(folder / "inventario.html")],
                                cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=120)
        self.assertEqual(report.returncode, 0, report.stderr.decode())
        self.assertIn("GUIA-PC-1", (folder / "inventario.html").read_text(encoding="utf-8"))

    def test_views_need_create_view(self):
        loader_grant = [g for g in code_lines(self.sections[1], "GRANT ") if "'<cuenta>'" in g]
        self.assertEqual(len(loader_grant), 1)
        self.assertIn("CREATE VIEW, ", loader_grant[0])
        without = self.accounts["'<cuenta>'"] + "_sin"
        grant = self.ours(loader_grant[0]).replace("CREATE VIEW, ", "").replace(
            "'{}'@".format(self.accounts["'<cuenta>'"]), "'{}'@".format(without))
        self.server.query_text("DROP DATABASE IF EXISTS `{0}`; CREATE USER '{1}'@'%' IDENTIFIED "
                               "BY '{2}';{3}".format(self.database, without, self.password, grant))
        try:
            failure = self.follow_loading_steps(without)
        finally:
            self.server.query_text("DROP DATABASE IF EXISTS `{}`".format(self.database))
        self.assertIsNotNone(failure)
        self.assertIn("sql\\views.sql", failure)
        self.assertIn("CREATE VIEW command denied", failure)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    ARGS = parser.parse_args()
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(SetupGuide)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
