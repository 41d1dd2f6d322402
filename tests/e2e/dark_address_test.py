#!/usr/bin/env python3
"""The real executable against a MariaDB server whose host name resolves to two dark addresses
(every packet dropped, as for machines that are switched off) before the server's own.

    dark_address_test.py --program EXE --wmic FAKE_WMIC --report REPORT_EXE
                         --server-script SCRIPT --work DIR [--emulator PROGRAM]

The test runs in a network and mount namespace of its own (network_namespace.py), as root: it
starts the server there on 127.0.0.1, drops every packet of 127.0.0.2 and 127.0.0.3, forwards
127.0.0.4 to the server, and binds a hosts file over /etc/hosts in which the names below resolve
to those addresses in that order. With --emulator (wine) the Windows executable runs under it,
with a wineserver inside the namespace.
"""

import argparse
import os
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
import network_namespace
from program_run import Workplace, check, log, run_case, wmic_answers
from server_fixture import MariadbServer, database_url

DARK = ["127.0.0.2", "127.0.0.3"]
LIVE = "127.0.0.4"  # forwarded to the server on 127.0.0.1
# Far more dark addresses than the program tries for one name (k_max_addresses_tried), then a
# live one; all in one /24, so that the resolver keeps their order.
MANY_DARK = ["127.0.1.{}".format(n) for n in range(1, 41)]
MANY_LIVE = "127.0.1.41"
TRIED = 16
# Dark, dark, live; only dark; many dark, then live. The TLS certificate of the test server names
# only localhost.
NAMES = {"inventario-db.test": DARK + [LIVE], "localhost": DARK + [LIVE],
         "inventario-dark.test": DARK, "inventario-muchas.test": MANY_DARK + [MANY_LIVE]}

READ_LIMIT = 3
# What a run may take beyond its connect limits: the live connection, the INSERT, the program's
# own start on a loaded machine.
MARGIN_SECONDS = 8
RUN_SECONDS = 120


def resolved(name, port):
    """The addresses in the order that the program's client would try them (its resolver hints)."""
    found = socket.getaddrinfo(name, port, socket.AF_UNSPEC, socket.SOCK_STREAM,
                               socket.IPPROTO_TCP)
    return [entry[4][0] for entry in found]


def case(args, work):
    network_namespace.enter()
    hosts = work / "hosts"
    hosts.write_text("".join("{} {}\n".format(address, name)
                             for name, addresses in NAMES.items() for address in addresses))
    server_dir = work / "server"
    started = subprocess.run(["bash", args.server_script, "start", str(server_dir)],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=180)
    check(started.returncode == 0, "the server did not start: " + started.stderr)
    try:
        with MariadbServer.from_env(server_dir / "server.env") as server:
            run_against(args, work, server, hosts)
    finally:
        subprocess.run(["bash", args.server_script, "stop", str(server_dir)],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


def run_against(args, work, server, hosts):
    for address in DARK + MANY_DARK:
        network_namespace.darken(address)
    network_namespace.forward(LIVE, server.host)
    network_namespace.forward(MANY_LIVE, server.host)
    network_namespace.bind_hosts(hosts)
    if args.emulator:
        network_namespace.own_wineserver()
    for name, addresses in NAMES.items():
        order = resolved(name, server.port)
        check(order == addresses, "{} resolves to {}, not to {}".format(name, order, addresses))
    place = Workplace(args.program, args.wmic, work, wmic_answers("PC-OSCURO", "EMPRESA\\oscuro"),
                      args.emulator)
    dark_seconds = len(DARK) * READ_LIMIT
    query = "pool_min=1&read_timeout={}".format(READ_LIMIT)

    def url(host, account="insert", extra="", query=query):
        return database_url(server.settings[account + "_user"],
                            server.settings[account + "_password"], host, server.port,
                            server.database, query + extra)

    def stored(user_name):
        return server.sql("SELECT COUNT(*) FROM {}.devices WHERE user_name = '{}'".format(
            server.database, user_name))[0][0]

    def submission_time(run, what, dark=len(DARK), limit=READ_LIMIT):
        check(not run.hung and run.submitting is not None,
              "{}: the run did not reach the submission or hung: {}".format(what, run.describe()))
        # At least the dark addresses' limits: otherwise the addresses were not dark.
        check(dark * limit - 0.5 <= run.submitting <= dark * limit + MARGIN_SECONDS,
              "{}: the submission took {:.1f} s; {} dark addresses with a limit of {} s".format(
                  what, run.submitting, dark, limit))
        return run.submitting

    # Dark, dark, live: the run moves on after each limit and stores its row.
    run = place.run(url("inventario-db.test"), "Oscuro dos", RUN_SECONDS)
    check(run.succeeded(), "two dark addresses first: the run failed: " + run.describe())
    seconds = submission_time(run, "two dark addresses first")
    check(stored("Oscuro dos") == "1", "two dark addresses first: not one row stored")
    log("two dark addresses, then the server: row stored, {:.1f} s from the name prompt "
        "(limit {} s per address)".format(seconds, READ_LIMIT))

    # Only dark addresses: the last attempt's time-out is the failure.
    run = place.run(url("inventario-dark.test"), "Oscuro todo", RUN_SECONDS)
    error = run.error_line()
    check(error == "ClientError { Could not connect: connection timeout }",
          "only dark addresses: not the time-out failure: " + run.describe())
    seconds = submission_time(run, "only dark addresses")
    check(server.settings["insert_password"] not in run.stdout + run.stderr,
          "only dark addresses: the password was shown")
    log("only dark addresses: {!r} after {:.1f} s".format(error, seconds))

    # Many dark addresses: only the first TRIED are tried, each within its limit, and the run
    # fails after them (it would otherwise wait out all of them and store its row at the last).
    run = place.run(url("inventario-muchas.test", query="pool_min=1&read_timeout=1"),
                    "Oscuro muchas", RUN_SECONDS)
    error = run.error_line()
    check(error == "ClientError { Could not connect: connection timeout }",
          "{} dark addresses: not the time-out failure: {}".format(len(MANY_DARK),
                                                                  run.describe()))
    seconds = submission_time(run, "{} dark addresses".format(len(MANY_DARK)), TRIED, 1)
    check(stored("Oscuro muchas") == "0", "many dark addresses: a row was stored")
    log("{} dark addresses, then the server: {!r} after {:.1f} s (the first {} tried, limit 1 s "
        "each)".format(len(MANY_DARK), error, seconds, TRIED))

    # Port 0: the program's own connection attempt (the client library would take 3306) tries as
    # many addresses as a login does, each within the connect limit.
    run = place.run(database_url(server.settings["insert_user"], server.settings["insert_password"],
                                 "inventario-muchas.test", 0, server.database,
                                 "pool_min=1&read_timeout=1"),
                    "Oscuro puerto cero", RUN_SECONDS)
    error = run.error_line()
    check(error == "ClientError { Could not connect: connection timeout }",
          "port 0, {} dark addresses: not the time-out failure: {}".format(len(MANY_DARK),
                                                                           run.describe()))
    seconds = submission_time(run, "port 0, {} dark addresses".format(len(MANY_DARK)), TRIED, 1)
    log("port 0, {} dark addresses: {!r} after {:.1f} s (the first {} tried, limit 1 s each)".format(
        len(MANY_DARK), error, seconds, TRIED))

    # The report's time limit holds while it tries them.
    report_folder = work / "informe"
    report_folder.mkdir(exist_ok=True)
    environment = {k: v for k, v in os.environ.items() if not k.startswith("INVENTARIO_")}
    environment["INVENTARIO_INFORME_DATABASE_URL"] = database_url(
        server.settings["insert_user"], server.settings["insert_password"],
        "inventario-muchas.test", 0, server.database, "read_timeout=3")
    started = time.monotonic()
    try:
        report = subprocess.run(([args.emulator] if args.emulator else []) +
                                [args.report, "--time-limit", "2"], cwd=report_folder,
                                env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        check(False, "port 0, the report with --time-limit 2: still running after {} s".format(
            RUN_SECONDS))
    seconds = time.monotonic() - started
    check(report.returncode == 1 and report.stderr.splitlines() == [
        "El informe superó su tiempo máximo: 2 s (--time-limit SEGUNDOS lo amplía); no se dejó "
        "ningún archivo a medias"], "port 0, the report with --time-limit 2: status {}, {!r}".format(
            report.returncode, report.stderr))
    check(seconds < 2 + MARGIN_SECONDS, "port 0, the report with --time-limit 2 took {:.1f} s"
          .format(seconds))
    log("port 0, the report with --time-limit 2 and {} dark addresses of 3 s each: ended after "
        "{:.1f} s".format(len(MANY_DARK), seconds))

    if args.emulator:
        # Wine's crypt32 cannot use a CA file (docs/testing.md).
        return
    # TLS after the dark addresses checks the certificate against the URL's name, not against
    # the address that answered: localhost is in the certificate, the other name is not.
    tls_query = "&ssl_mode=verify_identity&ssl_ca=" + server.settings["tls_ca"]
    for host, name, expected in [("localhost", "Oscuro tls", None),
                                 ("inventario-db.test", "Oscuro tls ajeno",
                                  "ClientError { TLS/SSL error: ")]:
        run = place.run(url(host, "tls", tls_query), name, RUN_SECONDS)
        what = "verify_identity by {}".format(host)
        if expected is None:
            check(run.succeeded(), what + ": the run failed: " + run.describe())
            check(stored(name) == "1", what + ": not one row stored")
        else:
            error = run.error_line()
            check(error is not None and error.startswith(expected),
                  what + ": not the TLS failure: " + run.describe())
            check(stored(name) == "0", what + ": a row was stored")
        log("{}: {} after {:.1f} s".format(what, "row stored" if expected is None else error,
                                            submission_time(run, what)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--wmic", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--server-script", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--emulator")
    args = parser.parse_args()
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    return run_case(case, args, work, failures=(network_namespace.NamespaceError,))


if __name__ == "__main__":
    sys.exit(main())
