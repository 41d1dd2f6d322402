"""The MariaDB server that tests/support/mariadb_server starts, as its server.env describes it.

    server = MariadbServer.from_env(path)   # or MariadbServer(settings)
    server.url(query="pool_min=1")          # database_url for the program, as the INSERT account
    server.sql("SELECT ...")                # rows of a statement run as the admin account

The admin password reaches the `mariadb` client only through an options file of mode 600 in a
private folder of the system's temporary folder, never its command line or environment; the
folder goes away with close() (or the with block) and, failing that, when the process exits.

From a shell, with the same reading of server.env:

    server_fixture.py setting ENV KEY        prints one value of server.env
    server_fixture.py url ENV [QUERY]        prints database_url for the INSERT account
    server_fixture.py admin ENV [ARG...]     runs `mariadb ARG...` as the admin account, over TCP
                                             unless ARG names a --protocol
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse
import weakref
from pathlib import Path


class AdminError(Exception):
    """An admin statement that the server or the client refused."""


def read_server_env(path):
    """The key=value lines of a server.env file, as a dict."""
    settings = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        key, _, value = line.partition("=")
        settings[key] = value
    return settings


def database_url(user, password, host, port, database, query=""):
    """A mysql: URL, with user, password and database percent-encoded as the program reads them."""
    url = "mysql://{}:{}@{}:{}/{}".format(
        urllib.parse.quote(user, safe=""), urllib.parse.quote(password, safe=""), host, port,
        urllib.parse.quote(database, safe=""))
    return url + ("?" + query if query else "")


class MariadbServer:
    def __init__(self, settings):
        self.settings = dict(settings)
        self._folder = None
        self._cleanup = None
        self._lock = threading.Lock()  # the tests' threads share one options file

    @classmethod
    def from_env(cls, path):
        return cls(read_server_env(path))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    @property
    def host(self):
        return self.settings["host"]

    @property
    def port(self):
        return int(self.settings["port"])

    @property
    def database(self):
        return self.settings["database"]

    def url(self, user=None, password=None, port=None, query=""):
        """database_url for the program; the INSERT account unless told otherwise."""
        return database_url(
            self.settings["insert_user"] if user is None else user,
            self.settings["insert_password"] if password is None else password, self.host,
            self.port if port is None else port, self.database, query)

    def admin_options(self):
        """The path of the admin account's options file, written on first use."""
        with self._lock:
            if self._folder is None:
                folder = tempfile.mkdtemp(prefix="inventario-admin.")  # mode 700
                self._cleanup = weakref.finalize(self, shutil.rmtree, folder, ignore_errors=True)
                # Created with mode 600: the password is never readable by others, not even briefly.
                options = os.open(os.path.join(folder, "admin.cnf"),
                                  os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
                with open(options, "w") as out:
                    out.write("[client]\nuser={}\npassword={}\n".format(
                        self.settings["admin_user"], self.settings["admin_password"]))
                self._folder = folder
            return os.path.join(self._folder, "admin.cnf")

    def admin_command(self, *arguments):
        """The mariadb command line that logs in as the admin account: over TCP to the server's
        address unless the arguments name a --protocol of their own."""
        # Only this file: no option file of the machine's or the user's changes the connection.
        command = ["mariadb", "--defaults-file=" + self.admin_options()]
        # A host given with --protocol=SOCKET would quietly turn it into TCP.
        if not any(argument.startswith("--protocol") for argument in arguments):
            command += ["--protocol=TCP", "--host=" + self.host, "--port={}".format(self.port)]
        return command + list(arguments)

    def query_text(self, statement, timeout=30):
        """Runs statements as the admin account; returns what the client writes in batch mode
        without column names: a line a row, tab-separated. Raises AdminError when it fails."""
        result = subprocess.run(self.admin_command("-N", "-B", "-e", statement),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        if result.returncode != 0:
            raise AdminError("admin statement failed: {}\n{}".format(
                statement, result.stderr.decode("utf-8", "replace")))
        return result.stdout.decode("utf-8")

    def sql(self, statement, timeout=30):
        """The rows of query_text, each a list of its columns."""
        return [line.split("\t") for line in self.query_text(statement, timeout).splitlines()]

    def close(self):
        with self._lock:
            if self._cleanup is not None:
                self._cleanup()
            self._folder = None
            self._cleanup = None


def main(argv):
    usage = "usage: server_fixture.py setting ENV KEY | url ENV [QUERY] | admin ENV [ARG...]"
    if len(argv) < 2:
        print(usage, file=sys.stderr)
        return 2
    command, env = argv[0], argv[1]
    with MariadbServer.from_env(env) as server:
        if command == "setting" and len(argv) == 3 and argv[2] in server.settings:
            print(server.settings[argv[2]])
            return 0
        if command == "url" and len(argv) <= 3:
            print(server.url(query=argv[2] if len(argv) == 3 else ""))
            return 0
        if command == "admin":
            return subprocess.run(server.admin_command(*argv[2:])).returncode
    print(usage, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
