"""What the Python tests that drive the real executable share: the texts of its screens, the fake
wmic's answers, and how a case fails and reports."""

import signal
import sys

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
