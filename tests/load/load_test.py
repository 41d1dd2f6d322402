#!/usr/bin/env python3
"""Load and fault tests of the real executable against MariaDB servers of their own.

    load_test.py CASE --program EXE --wmic FAKE_WMIC --server-script SCRIPT --work DIR

CASE is one of:
  concurrent  50 runs that reach the submission at the same moment, with pool_min=1 and then with
              the default pool, against a server with max_connections = 151
  faults      the server stopped, killed or restarted around a submission
  valgrind    whole runs under valgrind's memcheck

Each case starts its own server in DIR (loopback only) and stops it on every way out. Every run
of the program is bounded in time; a run that outlives its bound is a hang and fails the case.
"""

import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

# The shared modules of tests/support, without a compiled copy in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from program_run import (CONTACT, ERROR_PREFIX, FINAL_PROMPT, PROMPT, REQUEST, THANKS, Failed,
                         check, log, run_case, wmic_answers)
from server_fixture import AdminError, MariadbServer

RUN_SECONDS = 60  # bound of one run of the program
FLEET_SIZE = 50
DEFAULT_MAX_CONNECTIONS = 151

WMIC_ANSWERS = wmic_answers("PC-CARGA", "EMPRESA\\carga")


def alive(pid):
    """True while the process runs; a zombie that nobody has reaped yet counts as ended."""
    try:
        stat = (Path("/proc") / str(pid) / "stat").read_text()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


class Server:
    """A MariaDB server of tests/support/mariadb_server in a folder of its own."""

    def __init__(self, script, folder):
        self.script = script
        self.folder = Path(folder)
        self.admin = None  # the server as its server.env describes it
        self.command = None  # mariadbd's command line, for restarts
        self.restarted = None  # a mariadbd this object started itself

    def start(self):
        subprocess.run(["bash", self.script, "start", str(self.folder)], check=True,
                       stdin=subprocess.DEVNULL, timeout=120)
        self.admin = MariadbServer.from_env(self.folder / "server.env")
        self.command = (Path("/proc") / str(self.pid()) / "cmdline").read_bytes().split(b"\0")[:-1]

    def pid(self):
        return int((self.folder / "mariadbd.pid").read_text().strip())

    @property
    def settings(self):
        return self.admin.settings

    @property
    def port(self):
        return self.admin.port

    def url(self, user=None, password=None, query=""):
        return self.admin.url(user=user, password=password, query=query)

    def sql(self, statement, timeout=30):
        """Runs statements as the admin account over TCP; returns the rows, tab-separated."""
        try:
            return self.admin.sql(statement, timeout=timeout)
        except AdminError as error:
            raise Failed(str(error)) from None

    def open_connections(self):
        rows = self.sql("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '{}'"
                        .format(self.settings["insert_user"]))
        return int(rows[0][0])

    def wait_for_no_connections(self, seconds=10):
        """A connection that the client closed ends on the server a moment later."""
        deadline = time.monotonic() + seconds
        while True:
            count = self.open_connections()
            if count == 0 or time.monotonic() > deadline:
                return count
            time.sleep(0.1)

    def rows_named(self, name):
        # The names are the tests' own, without quotes.
        rows = self.sql("SELECT COUNT(*) FROM {}.devices WHERE user_name = '{}'".format(
            self.settings["database"], name))
        return int(rows[0][0])

    def wait_until_gone(self, pid, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.restarted is not None and self.restarted.pid == pid:
                self.restarted.poll()  # reaps our own child
            if not alive(pid):
                return
            time.sleep(0.05)
        raise Failed("server {} did not end within {} s".format(pid, seconds))

    def restart(self, kill=False):
        """Ends mariadbd (SIGTERM, or SIGKILL as a crash) and starts it again on the same data
        directory and port, so that the same URL reaches it."""
        pid = self.pid()
        if alive(pid):
            os.kill(pid, signal.SIGKILL if kill else signal.SIGTERM)
        self.wait_until_gone(pid)
        # Started with the same arguments; no inherited streams (see mariadb_server).
        self.restarted = subprocess.Popen(self.command, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                          start_new_session=True)
        (self.folder / "mariadbd.pid").write_text("{}\n".format(self.restarted.pid))
        # As the first server's watchdog does: should this script die, its server goes with it.
        subprocess.Popen(["bash", "-c", 'while kill -0 "$1" && kill -0 "$2"; do sleep 1; done '
                          '2>/dev/null; kill -0 "$1" 2>/dev/null || kill -TERM "$2" 2>/dev/null',
                          "watchdog", str(os.getpid()), str(self.restarted.pid)],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 60
        while True:
            check(self.restarted.poll() is None, "restarted server exited; see {}"
                  .format(self.folder / "mariadbd.err"))
            try:
                self.sql("SELECT 1", timeout=5)
                return
            except (Failed, subprocess.TimeoutExpired):
                check(time.monotonic() < deadline, "restarted server did not answer within 60 s")
                time.sleep(0.2)

    def stop(self):
        try:
            os.kill(self.pid(), signal.SIGCONT)
        except (OSError, ValueError):
            pass
        # A server of our own is our child: the script would take it for alive until we reap it.
        if self.restarted is not None and self.restarted.poll() is None:
            self.restarted.terminate()
            try:
                self.restarted.wait(30)
            except subprocess.TimeoutExpired:
                self.restarted.kill()
                self.restarted.wait()
        subprocess.run(["bash", self.script, "stop", str(self.folder)], stdin=subprocess.DEVNULL,
                       timeout=120)
        if self.admin is not None:
            self.admin.close()


class Run:
    """One start of the program, driven through its prompt."""

    def __init__(self, args, url, wmic_dir, prefix=()):
        env = dict(os.environ)
        env["PATH"] = str(wmic_dir) + os.pathsep + env.get("PATH", "")
        env["FAKE_WMIC_DIR"] = str(wmic_dir)
        env["INVENTARIO_DATABASE_URL"] = url
        env["INVENTARIO_SUPPORT_CONTACT"] = CONTACT
        self.started = time.monotonic()
        self.process = subprocess.Popen(list(prefix) + [args.program], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=str(wmic_dir))
        self.stdout = ""
        self.stderr = ""
        self.status = None
        self.hung = False
        self.seconds = None

    def wait_for_prompt(self, seconds=RUN_SECONDS):
        """Reads standard output up to the name prompt; False if the prompt never came."""
        timer = threading.Timer(seconds, self.process.kill)
        timer.start()
        try:
            seen = []
            for raw in self.process.stdout:
                line = raw.decode("utf-8", "replace")
                seen.append(line)
                if line.rstrip("\n") == PROMPT:
                    self.stdout = "".join(seen)
                    return True
            self.stdout = "".join(seen)
            return False
        finally:
            timer.cancel()

    def answer(self, name, seconds=RUN_SECONDS):
        """Types the name and the final line, and waits for the end of the run."""
        try:
            out, err = self.process.communicate((name + "\n\n").encode(), timeout=seconds)
        except subprocess.TimeoutExpired:
            self.hung = True
            self.process.kill()
            out, err = self.process.communicate()
        self.seconds = time.monotonic() - self.started
        self.stdout += out.decode("utf-8", "replace")
        self.stderr = err.decode("utf-8", "replace")
        self.status = self.process.returncode

    def describe(self):
        return "status {}, {:.1f} s{}\nstdout:\n{}stderr:\n{}".format(
            self.status, self.seconds or 0, " (HUNG, killed)" if self.hung else "", self.stdout,
            self.stderr)

    def succeeded(self):
        return (not self.hung and self.status == 0 and self.stderr == "" and
                self.stdout.endswith(THANKS + "\n" + FINAL_PROMPT + "\n"))

    def error_line(self):
        """The submission error line, or None when the run did not end as a failed submission
        should: error line on standard error, request line and final prompt on standard output."""
        lines = self.stderr.splitlines()
        if (self.hung or self.status != 0 or len(lines) != 1 or
                not lines[0].startswith(ERROR_PREFIX) or not self.stdout.endswith(REQUEST)):
            return None
        return lines[0][len(ERROR_PREFIX):]


def prepare_wmic(args, work):
    """A folder with the fake wmic and its answers; runs find it first on PATH."""
    folder = work / "wmic"
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy2(args.wmic, folder / "wmic")
    for stem, text in WMIC_ANSWERS.items():
        (folder / (stem + ".out")).write_bytes(text.encode())
    return folder


def one_run(args, url, wmic_dir, name, prefix=()):
    run = Run(args, url, wmic_dir, prefix)
    if not run.wait_for_prompt():
        run.answer("")
        raise Failed("no name prompt: " + run.describe())
    run.answer(name)
    return run


# --- concurrent -----------------------------------------------------------------------------

def fleet(args, server, wmic_dir, query, label):
    """FLEET_SIZE runs that all reach the name prompt and then submit at the same moment."""
    url = server.url(query=query)
    names = ["{} {:02d}".format(label, i) for i in range(FLEET_SIZE)]
    runs = [None] * FLEET_SIZE
    barrier = threading.Barrier(FLEET_SIZE, timeout=2 * RUN_SECONDS)
    problems = []

    def drive(i):
        run = Run(args, url, wmic_dir)
        runs[i] = run
        prompted = run.wait_for_prompt()
        try:
            barrier.wait()
        except threading.BrokenBarrierError:
            pass
        if not prompted:
            problems.append("run {} showed no name prompt".format(i))
        run.answer(names[i])

    threads = [threading.Thread(target=drive, args=(i,), daemon=True) for i in range(FLEET_SIZE)]
    started = time.monotonic()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    elapsed = time.monotonic() - started
    return runs, names, problems, elapsed


def fleet_outcome(server, runs, names, problems):
    """Checks every run against the table; returns the numbers of runs stored and refused."""
    stored_rows = dict(
        (row[0], int(row[1])) for row in server.sql(
            "SELECT user_name, COUNT(*) FROM {}.devices GROUP BY user_name"
            .format(server.settings["database"])))
    # Every stored row holds what the fake wmic answered: the runs did not mix their records, and
    # the program ran our fake rather than some other wmic.
    foreign = server.sql(
        "SELECT COUNT(*) FROM {}.devices WHERE NOT (computersystem_name = 'PC-CARGA' AND "
        "cpu_name = 'Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz' AND total_memory = '16 GB' AND "
        "memories_sizes = '8 GB, 8 GB' AND sizes_string = '476 GB' AND total_disk = '476 GB')"
        .format(server.settings["database"]))
    if int(foreign[0][0]) != 0:
        problems.append("{} stored rows do not hold the fake wmic's answers".format(foreign[0][0]))
    stored = refused = 0
    too_many = re.compile(
        r"^[A-Z][A-Za-z]*Error \{ ERROR 1040 \([0-9A-Z]{5}\): Too many connections \}$")
    for i, (run, name) in enumerate(zip(runs, names)):
        rows = stored_rows.get(name, 0)
        if rows > 1:
            problems.append("run {} stored its row {} times".format(i, rows))
        if run.succeeded():
            stored += 1
            if rows != 1:
                problems.append("run {} showed success but stored {} rows".format(i, rows))
            continue
        error = run.error_line()
        if error is not None and too_many.match(error):
            refused += 1
            if rows != 0:
                problems.append("run {} was refused but stored {} rows".format(i, rows))
            continue
        problems.append("run {} ended otherwise: {}".format(i, run.describe()))
    return stored, refused


def case_concurrent(args, work):
    server = Server(args.server_script, work / "server")
    try:
        server.start()
        # The packaged server's default; the test server script raises it.
        server.sql("SET GLOBAL max_connections = {}".format(DEFAULT_MAX_CONNECTIONS))
        check(int(server.sql("SELECT @@max_connections")[0][0]) == DEFAULT_MAX_CONNECTIONS,
              "max_connections not set")
        wmic_dir = prepare_wmic(args, work)
        failures = []
        for query, label, all_must_store in (("pool_min=1", "Carga pool1", True),
                                             ("", "Carga pool10", False)):
            server.sql("DELETE FROM {}.devices".format(server.settings["database"]))
            runs, names, problems, elapsed = fleet(args, server, wmic_dir, query, label)
            stored, refused = fleet_outcome(server, runs, names, problems)
            statuses = sum(1 for run in runs if run.status == 0)
            hung = sum(1 for run in runs if run.hung)
            left_open = server.wait_for_no_connections()
            slowest = max(run.seconds for run in runs)
            log("{} runs with {}: {} rows stored, {} refused with ERROR 1040, {} other; "
                "{} exit statuses 0, {} hung; slowest run {:.1f} s, all done in {:.1f} s; "
                "{} connections left open".format(
                    FLEET_SIZE, "?" + query if query else "the default pool", stored, refused,
                    FLEET_SIZE - stored - refused, statuses, hung, slowest, elapsed, left_open))
            if all_must_store and stored != FLEET_SIZE:
                problems.append("expected {} rows with {}, got {}".format(FLEET_SIZE, query,
                                                                          stored))
            if statuses != FLEET_SIZE:
                problems.append("{} runs did not exit with status 0".format(FLEET_SIZE - statuses))
            if left_open != 0:
                problems.append("{} connections left open".format(left_open))
            error_lines = collections.Counter(run.stderr.strip() for run in runs
                                              if run.error_line())
            for line, count in sorted(error_lines.items()):
                log("  {} x standard error: {}".format(count, line))
            failures += problems
        check(not failures, "\n".join(failures))
    finally:
        server.stop()


# --- faults -----------------------------------------------------------------------------------

def set_insert_delay(server, seconds):
    server.sql("UPDATE {}.fault_delay SET seconds = {}".format(server.settings["database"],
                                                               seconds))


def wait_for_insert(server, run, seconds=30):
    """Waits until the program's INSERT is running on the server (held by the trigger)."""
    deadline = time.monotonic() + seconds
    # Inside the trigger the server shows the trigger's statement, under its definer's name.
    query = ("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
             "WHERE INFO LIKE 'SET @held = SLEEP%' AND STATE = 'User sleep'")
    while time.monotonic() < deadline:
        if int(server.sql(query)[0][0]) > 0:
            return
        check(run.process.poll() is None, "the run ended before its INSERT was seen: " +
              run.describe())
        time.sleep(0.02)
    raise Failed("the INSERT did not show up on the server within {} s".format(seconds))


def submit_in_background(run, name):
    thread = threading.Thread(target=run.answer, args=(name,))
    thread.start()
    return thread


def expect_stored(server, run, name, what):
    check(run.succeeded(), what + ": the run failed: " + run.describe())
    rows = server.rows_named(name)
    check(rows == 1, "{}: {} rows stored".format(what, rows))
    left = server.wait_for_no_connections()
    check(left == 0, "{}: {} connections left open".format(what, left))
    log("{}: row stored, exit status 0, {:.1f} s, no connection left open".format(what,
                                                                                 run.seconds))


def case_faults(args, work):
    server = Server(args.server_script, work / "server")
    try:
        server.start()
        database = server.settings["database"]
        # A trigger that holds each INSERT on the server for a while, so that the server can be
        # stopped or killed while the statement runs.
        server.sql("CREATE TABLE {0}.fault_delay (seconds DOUBLE NOT NULL); "
                   "INSERT INTO {0}.fault_delay VALUES (0); "
                   "CREATE TRIGGER {0}.devices_delay BEFORE INSERT ON {0}.devices FOR EACH ROW "
                   "SET @held = SLEEP((SELECT seconds FROM {0}.fault_delay LIMIT 1))"
                   .format(database))
        wmic_dir = prepare_wmic(args, work)
        # Bounds the wait for a server that has stopped answering.
        url = server.url(query="read_timeout=2")

        run = one_run(args, url, wmic_dir, "Falla antes")
        expect_stored(server, run, "Falla antes", "before the faults")

        server.restart()
        run = one_run(args, url, wmic_dir, "Falla reinicio")
        expect_stored(server, run, "Falla reinicio", "after a restart between two runs")

        # Stopped before the program connects: the greeting never comes.
        run = Run(args, url, wmic_dir)
        check(run.wait_for_prompt(), "no name prompt: " + run.describe())
        os.kill(server.pid(), signal.SIGSTOP)
        try:
            run.answer("Falla parado")
        finally:
            os.kill(server.pid(), signal.SIGCONT)
        error = run.error_line()
        check(error is not None and "timed out" in error,
              "server stopped before connecting: " + run.describe())
        check(run.seconds < 20, "server stopped before connecting: the run took {:.1f} s"
              .format(run.seconds))
        check(server.rows_named("Falla parado") == 0,
              "server stopped before connecting: row stored")
        left = server.wait_for_no_connections()
        check(left == 0, "server stopped before connecting: {} connections left open".format(left))
        log("server stopped before connecting: {!r}, exit status 0, {:.1f} s".format(
            error, run.seconds))

        # Stopped while the INSERT runs, after all connections have opened.
        set_insert_delay(server, 1.5)
        run = Run(args, url, wmic_dir)
        check(run.wait_for_prompt(), "no name prompt: " + run.describe())
        thread = submit_in_background(run, "Falla insert parado")
        try:
            wait_for_insert(server, run)
            os.kill(server.pid(), signal.SIGSTOP)
            stopped = time.monotonic()
            thread.join(RUN_SECONDS + 10)
            after_stop = time.monotonic() - stopped
        finally:
            os.kill(server.pid(), signal.SIGCONT)
        thread.join()
        error = run.error_line()
        check(error is not None and "timed out" in error,
              "server stopped during the INSERT: " + run.describe())
        check(after_stop < 10, "server stopped during the INSERT: the run went on {:.1f} s "
              "after the stop".format(after_stop))
        # The server finishes the statement once it goes on, so the row may have been stored.
        rows = server.rows_named("Falla insert parado")
        check(rows <= 1, "server stopped during the INSERT: {} rows".format(rows))
        left = server.wait_for_no_connections()
        check(left == 0, "server stopped during the INSERT: {} connections left open"
              .format(left))
        log("server stopped during the INSERT: {!r}, exit status 0, ended {:.1f} s after the "
            "stop; {} row stored once the server went on".format(error, after_stop, rows))

        # Killed while the INSERT runs: the trigger holds it before the row is written.
        run = Run(args, url, wmic_dir)
        check(run.wait_for_prompt(), "no name prompt: " + run.describe())
        thread = submit_in_background(run, "Falla insert muerto")
        wait_for_insert(server, run)
        killed_pid = server.pid()
        os.kill(killed_pid, signal.SIGKILL)
        killed = time.monotonic()
        thread.join(RUN_SECONDS + 10)
        after_kill = time.monotonic() - killed
        thread.join()
        error = run.error_line()
        check(error is not None and re.search(r"server disconnected|[Ll]ost connection", error),
              "server killed during the INSERT: " + run.describe())
        check(after_kill < 10, "server killed during the INSERT: the run went on {:.1f} s "
              "after the kill".format(after_kill))
        log("server killed during the INSERT: {!r}, exit status 0, ended {:.1f} s after the "
            "kill".format(error, after_kill))

        server.wait_until_gone(killed_pid)
        server.restart()
        check(server.rows_named("Falla insert muerto") == 0,
              "server killed during the INSERT: a row was stored")
        set_insert_delay(server, 0)
        run = one_run(args, url, wmic_dir, "Falla recuperado")
        expect_stored(server, run, "Falla recuperado", "after the crash and a restart")
    finally:
        server.stop()


# --- valgrind ---------------------------------------------------------------------------------

def memcheck(args, work, wmic_dir, url, name, what):
    log_file = work / "memcheck.{}.log".format(name.replace(" ", "_"))
    prefix = ["valgrind", "--error-exitcode=1", "--leak-check=full",
              "--errors-for-leak-kinds=definite,indirect", "--log-file=" + str(log_file)]
    run = Run(args, url, wmic_dir, prefix)
    if not run.wait_for_prompt(seconds=3 * RUN_SECONDS):
        run.answer("")
        raise Failed("{}: no name prompt: {}".format(what, run.describe()))
    run.answer(name, seconds=3 * RUN_SECONDS)
    report = log_file.read_text(errors="replace")
    summary = re.search(r"ERROR SUMMARY: (\d+) errors", report)
    check(summary is not None, "{}: no valgrind summary in {}".format(what, log_file))
    check(run.status == 0 and summary.group(1) == "0",
          "{}: memcheck found errors (status {}):\n{}".format(what, run.status, report))
    leaks = re.search(r"definitely lost: ([\d,]+) bytes.*?\n.*?indirectly lost: ([\d,]+) bytes",
                      report)
    leak_text = ("definitely lost {} B, indirectly lost {} B".format(*leaks.groups()) if leaks
                 else "no leaks are possible")
    log("{}: exit status 0, ERROR SUMMARY 0 errors, {}".format(what, leak_text))
    return run


def case_valgrind(args, work):
    check(shutil.which("valgrind") is not None, "valgrind is not installed")
    server = Server(args.server_script, work / "server")
    try:
        server.start()
        wmic_dir = prepare_wmic(args, work)
        run = memcheck(args, work, wmic_dir, server.url(), "Memcheck exito", "stored row")
        check(run.succeeded(), "stored row: " + run.describe())
        check(server.rows_named("Memcheck exito") == 1, "stored row: the row is missing")
        run = memcheck(args, work, wmic_dir, server.url(password="not-the-password"),
                       "Memcheck rechazo", "refused login")
        error = run.error_line()
        check(error is not None and "ERROR 1045 (28000)" in error,
              "refused login: " + run.describe())
        left = server.wait_for_no_connections()
        check(left == 0, "{} connections left open".format(left))
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["concurrent", "faults", "valgrind"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--wmic", required=True)
    parser.add_argument("--server-script", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    case = {"concurrent": case_concurrent, "faults": case_faults, "valgrind": case_valgrind}
    return run_case(case[args.case], args, work)


if __name__ == "__main__":
    sys.exit(main())
