"""What the Python tests that drive the real executable share: the texts of its screens, the fake
wmic's answers, one bounded run of the program, and how a case fails and reports."""

import os
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

PROMPT = "Por favor, ingresa tu nombre completo:"
THANKS = "Gracias! Ya puedes cerrar la ventana"
FINAL_PROMPT = "Presiona cualquier tecla para terminar..."
ERROR_PREFIX = "Error enviando información: "
CONTACT = "soporte@example.org"
# What follows the error line of a failed submission on standard output.
REQUEST = "## POR FAVOR NOTIFICA ESTE ERROR A {} ##\n{}\n".format(CONTACT, FINAL_PROMPT)


def wmic_answers(computer_name, user_name):
    """What the fake wmic answers, by "<class>.<property>", as wmic writes it: a header, value
    lines ended by CR CR LF."""
    return {
        "computersystem.model": "Model\r\r\nOptiPlex 7090\r\r\n\r\r\n",
        "computersystem.name": "Name\r\r\n{}\r\r\n\r\r\n".format(computer_name),
        "computersystem.manufacturer": "Manufacturer\r\r\nDell Inc.\r\r\n\r\r\n",
        "computersystem.systemtype": "SystemType\r\r\nx64-based PC\r\r\n\r\r\n",
        "computersystem.username": "UserName\r\r\n{}\r\r\n\r\r\n".format(user_name),
        "cpu.name": "Name\r\r\nIntel(R) Core(TM) i7-10700 CPU @ 2.90GHz\r\r\n\r\r\n",
        "diskdrive.size": "Size\r\r\n512105932800\r\r\n\r\r\n",
        "memorychip.capacity": "Capacity\r\r\n8589934592\r\r\n8589934592\r\r\n\r\r\n",
    }


class Workplace:
    """The program and the fake wmic side by side in WORK/app (the program finds wmic in its own
    folder) and the fake's answers in WORK/wmi; with an emulator (wine) the program runs under
    it."""

    def __init__(self, program, wmic, work, answers, emulator=None):
        self.work = Path(work)
        self.emulator = emulator
        app = self.work / "app"
        self.answers = self.work / "wmi"
        for folder in (app, self.answers):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir(parents=True)
        suffix = ".exe" if str(program).endswith(".exe") else ""
        self.program = app / ("inventario" + suffix)
        shutil.copy2(program, self.program)
        shutil.copy2(wmic, app / ("wmic" + suffix))
        for stem, text in answers.items():
            (self.answers / (stem + ".out")).write_bytes(text.encode())

    def run(self, url, name, seconds, prefix=()):
        run = Run(self, url, name, seconds, prefix)
        run.wait()
        return run


class Run:
    """One start of the program (after the command prefix, if any), its name and the final Enter
    given on standard input. A run that outlives its bound is killed and counts as hung."""

    def __init__(self, place, url, name, seconds, prefix=()):
        env = dict(os.environ)
        env["FAKE_WMIC_DIR"] = str(place.answers)
        env["INVENTARIO_DATABASE_URL"] = url
        env["INVENTARIO_SUPPORT_CONTACT"] = CONTACT
        program = ([place.emulator] if place.emulator else []) + [str(place.program)]
        self.name = name
        self.seconds_allowed = seconds
        self.started = time.monotonic()
        self.process = subprocess.Popen(list(prefix) + program, env=env, cwd=str(place.work),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.stdout = self.stderr = ""
        self.status = None
        self.hung = False
        self.seconds = None
        self.prompted = None  # when the name prompt came
        self.submitting = None  # seconds from the name prompt to the end

    def wait(self):
        """Gives the name and the final Enter, reads the output to the end and notes when the
        name prompt came: from then on the run is submitting, which the read limit bounds."""
        def kill():
            self.hung = True
            self.process.kill()

        timer = threading.Timer(self.seconds_allowed, kill)
        timer.start()
        errors = []
        reader = threading.Thread(target=lambda: errors.append(self.process.stderr.read()))
        reader.start()
        try:
            # Small enough for the pipe: the program reads it when it asks.
            self.process.stdin.write((self.name + "\n\n").encode())
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        lines = []
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace")
            lines.append(line)
            if self.prompted is None and line.rstrip("\n") == PROMPT:
                self.prompted = time.monotonic()
        self.process.wait()
        reader.join()
        timer.cancel()
        ended = time.monotonic()
        self.seconds = ended - self.started
        if self.prompted is not None:
            self.submitting = ended - self.prompted
        self.stdout = "".join(lines)
        self.stderr = errors[0].decode("utf-8", "replace")
        self.status = self.process.returncode

    def describe(self):
        return "{!r}: status {}, {:.1f} s{}\nstdout:\n{}stderr:\n{}".format(
            self.name, self.status, self.seconds or 0, " (HUNG, killed)" if self.hung else "",
            self.stdout, self.stderr)

    def succeeded(self):
        return (not self.hung and self.status == 0 and self.stderr == "" and PROMPT in self.stdout
                and self.stdout.endswith(THANKS + "\n" + FINAL_PROMPT + "\n"))

    def error_line(self):
        """The submission error line, or None when the run did not end as a failed submission
        should: one error line on standard error, the request line and the final prompt."""
        lines = self.stderr.splitlines()
        if (self.hung or self.status != 0 or len(lines) != 1 or
                not lines[0].startswith(ERROR_PREFIX) or not self.stdout.endswith(REQUEST) or
                THANKS in self.stdout):
            return None
        return lines[0][len(ERROR_PREFIX):]


class Failed(Exception):
    pass


def log(text):
    print(text, flush=True)


def check(condition, text):
    if not condition:
        raise Failed(text)


def run_case(case, *arguments, failures=()):
    """Runs one case: "passed" and 0, or "FAILED: ..." on standard error and 1 when it raised
    Failed or one of failures."""
    # SIGTERM (CTest's time-out) still runs the cases' cleanup on the way out; after SIGKILL the
    # servers' watchdogs end them.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    try:
        case(*arguments)
    except (Failed, *failures) as failure:
        print("FAILED: {}".format(failure), file=sys.stderr, flush=True)
        return 1
    log("passed")
    return 0
