#!/usr/bin/env python3
"""inventario.exe on a console, under Wine: a pseudo-terminal makes Wine give the program a real
console, so its output goes through WriteConsoleW and the typed name through ReadConsoleW.

    console_test.py INVENTARIO_EXE FAKE_WMIC_EXE

The server comes from $INVENTARIO_TEST_SERVER (server.env of the test run's MariaDB server).
"""

import os
import pty
import select
import shutil
import sys
import tempfile
import time
import tty
from pathlib import Path

# The server fixture's module, without a compiled copy in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from server_fixture import MariadbServer


def run_on_console(app, typed):
    """Runs the program in a pseudo-terminal, types each line when its prompt shows."""
    pid, fd = pty.fork()
    if pid == 0:
        # Raw from the start: the Enter key reaches Wine's console as the carriage return it is,
        # not turned into a line feed before Wine has set the terminal up itself.
        tty.setraw(0)
        os.chdir(app)
        os.execvp("wine", ["wine", os.path.join(app, "inventario.exe")])
    seen = b""
    deadline = time.time() + 120
    prompts = [b"completo:", b"terminar..."]
    status = None
    # Ends with the program, not with the terminal: Wine services that the program started may
    # hold the terminal open after it.
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            seen += chunk
            ready = bool(chunk)
        if prompts and prompts[0] in seen:
            prompts.pop(0)
            os.write(fd, typed.pop(0).encode("utf-8") + b"\r")
        if status is None:
            ended, status_word = os.waitpid(pid, os.WNOHANG)
            if ended:
                status = os.waitstatus_to_exitcode(status_word)
        elif not ready:
            break
    if status is None:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        status = -1
    os.close(fd)
    return seen.decode("utf-8", "replace"), status


def main():
    exe, fake_wmic = sys.argv[1], sys.argv[2]
    failures = []
    with (tempfile.TemporaryDirectory() as work,
          MariadbServer.from_env(os.environ["INVENTARIO_TEST_SERVER"]) as server):
        app = os.path.join(work, "app")
        answers = os.path.join(work, "wmi")
        os.makedirs(app)
        os.makedirs(answers)
        shutil.copy(exe, os.path.join(app, "inventario.exe"))
        shutil.copy(fake_wmic, os.path.join(app, "wmic.exe"))
        for stem, value in [("computersystem.model", "Latitude 7490"),
                            ("computersystem.name", "PC-0042"),
                            ("computersystem.manufacturer", "Dell Inc."),
                            ("computersystem.systemtype", "x64-based PC"),
                            ("computersystem.username", "CORP\\jperez"),
                            ("cpu.name", "Intel(R) Core(TM) i7-8650U"),
                            ("diskdrive.size", "500107862016"),
                            ("memorychip.capacity", "8589934592")]:
            with open(os.path.join(answers, stem + ".out"), "wb") as out:
                out.write(b"Heading\r\r\n" + value.encode() + b"\r\r\n")
        os.environ["FAKE_WMIC_DIR"] = answers
        os.environ.pop("INVENTARIO_DATABASE_URL", None)
        settings = os.path.join(app, "inventario.ini")

        # A stored row: the name typed on the console arrives as UTF-8.
        with open(settings, "w", encoding="utf-8") as out:
            out.write("database_url = %s\nsupport_contact = soporte@example.org\n"
                      % server.url())
        server.sql("DELETE FROM `%s`.devices" % server.database)
        screen, status = run_on_console(app, ["José Peña", ""])
        stored = server.query_text("SELECT user_name, total_disk FROM `%s`.devices"
                                   % server.database)
        if status != 0:
            failures.append("exit status %d after a stored row" % status)
        if stored != "José Peña\t465 GB\n":
            failures.append("stored %r, not the typed name" % stored)
        for text in ["Por favor, ingresa tu nombre completo:", "Gracias! Ya puedes cerrar la ventana",
                     "Presiona cualquier tecla para terminar..."]:
            if text not in screen:
                failures.append("the console did not show %r" % text)
        if server.settings["insert_password"] in screen:
            failures.append("the console showed the password")

        # A failed submission: the error line, with its accented letter, on the console.
        with open(settings, "w", encoding="utf-8") as out:
            out.write("database_url = %s\n" % server.url(port=1))
        screen, status = run_on_console(app, ["Ana", ""])
        if status != 0:
            failures.append("exit status %d after a failed submission" % status)
        if "Error enviando información: ClientError { Could not connect to address" not in screen:
            failures.append("the console did not show the error line: %r" % screen[-600:])
        if server.settings["insert_password"] in screen:
            failures.append("the console showed the password")

    for failure in failures:
        print("console test:", failure)
    if not failures:
        print("console test: the stored name and both closing screens came through the console")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
