#!/usr/bin/env python3
"""The real executable against a three-node Galera cluster of its own (galera_cluster.py).

    cluster_test.py CASE --program EXE --wmic FAKE_WMIC --work DIR [--emulator PROGRAM]

CASE is one of:
  failover  database_url names a host that resolves to the three nodes' addresses; with the first
            node stopped (SIGSTOP), killed, and then with every node down
  burst     60 runs started over two seconds, spread over the three nodes by address, with one
            node killed in the middle of the burst

In the failover case each run of the program resolves the host name through a hosts file of the
test's own, bound over /etc/hosts in a private mount namespace (unshare -m), so the machine's own
file is never touched.
With --emulator (wine), the Windows executable runs under it; Wine resolves through the same file.
Every run is bounded in time; a run that outlives its bound is a hang and fails the case.
"""

import argparse
import collections
import os
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

# The shared modules of tests/support (galera_cluster.py uses them too), without a compiled copy
# in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from galera_cluster import (ClusterError, GaleraCluster, DATABASE, INSERT_USER, NODES,
                            node_address)
from program_run import (CONTACT, ERROR_PREFIX, FINAL_PROMPT, PROMPT, REQUEST, THANKS, check,
                         log, run_case, wmic_answers)

HOST = "inventario-db.cluster.test"

RUN_SECONDS = 120  # bound of one whole run, start-up on a loaded machine included
MARGIN_SECONDS = 10  # what a submission may take beyond its read limit: connects, a loaded host

WMIC_ANSWERS = wmic_answers("PC-CLUSTER", "EMPRESA\\cluster")


class Workplace:
    """The program and the fake wmic side by side (the program finds wmic in its own folder),
    the fake's answers, and the hosts files."""

    def __init__(self, args, work):
        self.work = work
        self.emulator = args.emulator
        app = work / "app"
        answers = work / "wmi"
        for folder in (app, answers):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir(parents=True)
        suffix = ".exe" if args.program.endswith(".exe") else ""
        self.program = app / ("inventario" + suffix)
        shutil.copy2(args.program, self.program)
        shutil.copy2(args.wmic, app / ("wmic" + suffix))
        for stem, text in WMIC_ANSWERS.items():
            (answers / (stem + ".out")).write_bytes(text.encode())
        self.answers = answers

    def hosts_file(self, order):
        """A hosts file in which HOST resolves to the nodes' addresses in the given order."""
        path = self.work / "hosts.{}".format("".join(str(i + 1) for i in order))
        lines = ["127.0.0.1 localhost", "::1 localhost"]
        lines += ["{} {}".format(node_address(i), HOST) for i in order]
        path.write_text("\n".join(lines) + "\n")
        return path

    def command(self, hosts, program):
        if hosts is None:
            return program
        # The bind mount lives and dies with the namespace of this one run.
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                'mount --bind "$0" /etc/hosts && exec "$@"', str(hosts)] + program

    def resolved(self, hosts):
        """The IPv4 addresses HOST resolves to inside the namespace, in order."""
        result = subprocess.run(self.command(hosts, ["getent", "ahostsv4", HOST]),
                                capture_output=True, text=True, timeout=30)
        check(result.returncode == 0, "cannot resolve {} in a private namespace: {}".format(
            HOST, result.stderr))
        addresses = []
        for line in result.stdout.splitlines():
            address = line.split()[0]
            if address not in addresses:
                addresses.append(address)
        return addresses

    def run(self, hosts, url, name, seconds):
        run = Run(self, hosts, url, name, seconds)
        run.wait()
        return run


class Run:
    """One start of the program, its name and the final Enter given on standard input."""

    def __init__(self, place, hosts, url, name, seconds):
        env = dict(os.environ)
        env["FAKE_WMIC_DIR"] = str(place.answers)
        env["INVENTARIO_DATABASE_URL"] = url
        env["INVENTARIO_SUPPORT_CONTACT"] = CONTACT
        program = ([place.emulator] if place.emulator else []) + [str(place.program)]
        self.name = name
        self.seconds_allowed = seconds
        self.started = time.monotonic()
        self.process = subprocess.Popen(place.command(hosts, program), env=env,
                                        cwd=str(place.work), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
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


def rows_by_name(node):
    return dict((row[0], int(row[1])) for row in node.sql(
        "SELECT user_name, COUNT(*) FROM {}.devices GROUP BY user_name".format(DATABASE)))


def statements_executed(node):
    """Prepared statements executed on the node; the program's INSERT is one, replication and
    the test's own queries are none."""
    return int(node.status("Com_stmt_execute"))


def open_connections(node, seconds=10):
    """The program's connections still open on the node, once a closed one has had time to end
    on the server."""
    deadline = time.monotonic() + seconds
    while True:
        count = int(node.sql("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = "
                             "'{}'".format(INSERT_USER))[0][0])
        if count == 0 or time.monotonic() > deadline:
            return count
        time.sleep(0.1)


def wait_settled(nodes, seconds=60):
    """Waits until the given nodes form the whole cluster, synced, with every write applied."""
    deadline = time.monotonic() + seconds
    last = None
    while True:
        state = [(n.status("wsrep_cluster_size"), n.status("wsrep_local_state_comment"),
                  n.status("wsrep_last_committed"), n.status("wsrep_local_recv_queue"))
                 for n in nodes]
        settled = all(s[0] == str(len(nodes)) and s[1] == "Synced" and s[3] == "0" for s in state)
        committed = set(s[2] for s in state)
        if settled and len(committed) == 1 and state == last:
            return
        check(time.monotonic() < deadline, "the cluster did not settle within {} s: {}".format(
            seconds, state))
        last = state
        time.sleep(0.3)


# --- failover -------------------------------------------------------------------------------

def case_failover(args, work):
    place = Workplace(args, work)
    hosts = place.hosts_file(range(NODES))
    with GaleraCluster() as cluster:
        first, second, third = cluster.nodes
        addresses = place.resolved(hosts)
        check(addresses == [node_address(i) for i in range(NODES)],
              "{} resolves to {} in the namespace, not to the three nodes in order".format(
                  HOST, addresses))
        log("{} resolves to {} in the run's namespace".format(HOST, ", ".join(addresses)))
        read_limit = 3
        url = cluster.url(HOST, "pool_min=1&read_timeout={}".format(read_limit))

        def stored_through(run, node, what):
            check(run.succeeded(), what + ": the run failed: " + run.describe())
            for each in cluster.nodes:
                if each.running():
                    cluster.wait_for(lambda: rows_by_name(each).get(run.name, 0) == 1,
                                     "{}: the row on {}".format(what, each.name))
                    left = open_connections(each)
                    check(left == 0, "{}: {} connections left open on {}".format(
                        what, left, each.name))
            log("{}: row stored through {} ({:.1f} s), on every running node".format(
                what, node.name, run.seconds))

        # All three up: the first address takes the row.
        before = [statements_executed(n) for n in cluster.nodes]
        run = place.run(hosts, url, "Cluster todos", RUN_SECONDS)
        stored_through(run, first, "all nodes up")
        after = [statements_executed(n) for n in cluster.nodes]
        check([b - a for a, b in zip(before, after)] == [1, 0, 0],
              "all nodes up: the INSERT did not go to the first address: {} -> {}".format(
                  before, after))

        # The first node stopped: the system still accepts its connections, so the run does not
        # move on to the next address and ends at its read limit.
        first.signal(signal.SIGSTOP)
        try:
            run = place.run(hosts, url, "Cluster parado", RUN_SECONDS)
        finally:
            first.signal(signal.SIGCONT)
        error = run.error_line()
        check(error is not None and "timed out" in error,
              "first node stopped: not the read-limit failure: " + run.describe())
        check(run.submitting is not None and
              read_limit - 0.5 <= run.submitting <= read_limit + MARGIN_SECONDS,
              "first node stopped: the submission took {} s with a read limit of {} s".format(
                  run.submitting, read_limit))
        for node in (second, third):
            check(rows_by_name(node).get(run.name, 0) == 0,
                  "first node stopped: a row reached " + node.name)
        log("first node stopped: {!r} {:.1f} s after the name prompt, exit status 0".format(
            error, run.submitting))

        # The first node killed: its address refuses, the next one takes the row.
        first.kill()
        wait_settled([second, third])
        before = [statements_executed(n) for n in (second, third)]
        run = place.run(hosts, url, "Cluster sin el primero", RUN_SECONDS)
        stored_through(run, second, "first node killed")
        after = [statements_executed(n) for n in (second, third)]
        check([b - a for a, b in zip(before, after)] == [1, 0],
              "first node killed: the INSERT did not go to the second address: {} -> {}".format(
                  before, after))

        # Every node down: every address refuses.
        second.kill()
        third.kill()
        run = place.run(hosts, url, "Cluster ninguno", RUN_SECONDS)
        error = run.error_line()
        expected = "Could not connect to address `{}:{}': ".format(HOST, cluster.port)
        check(error is not None and expected in error,
              "all nodes down: not the could-not-connect failure: " + run.describe())
        check(cluster.insert_password not in run.stdout + run.stderr,
              "all nodes down: the password was shown")
        log("all nodes down: {!r}, exit status 0, {:.1f} s".format(error, run.seconds))


# --- burst ----------------------------------------------------------------------------------

BURST_RUNS = 60
BURST_SECONDS = 2.0
BURST_READ_LIMIT = 10


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def case_burst(args, work):
    place = Workplace(args, work)
    with GaleraCluster() as cluster:
        # Run i goes to node i mod 3, as a load balancer in front of the nodes would send it.
        # A name that resolves to all three would not spread them: the resolver sorts the
        # addresses (RFC 6724: longest prefix shared with the source address first), so every
        # run would try 127.0.0.1 first whatever order the hosts file gives.
        urls = [cluster.url(node_address(i), "pool_min=1&read_timeout={}".format(
            BURST_READ_LIMIT)) for i in range(NODES)]
        bound = BURST_READ_LIMIT + MARGIN_SECONDS
        victim = cluster.nodes[1]
        survivors = [n for n in cluster.nodes if n is not victim]
        names = ["Rafaga {:02d}".format(i) for i in range(BURST_RUNS)]
        runs = [None] * BURST_RUNS
        ended = threading.Condition()
        started = time.monotonic()

        def drive(i):
            time.sleep(max(0.0, started + i * BURST_SECONDS / BURST_RUNS - time.monotonic()))
            run = Run(place, None, urls[i % NODES], names[i], RUN_SECONDS)
            runs[i] = run
            run.wait()
            with ended:
                ended.notify()

        threads = [threading.Thread(target=drive, args=(i,), daemon=True)
                   for i in range(BURST_RUNS)]
        for thread in threads:
            thread.start()
        # In the middle of the burst: once a third of the runs have ended, while the others are
        # starting, querying wmic, connecting or inserting. Their start-up takes most of their
        # time, and how long depends on the machine, so a fixed moment would not do.
        with ended:
            ended.wait_for(lambda: sum(run is not None and run.seconds is not None
                                       for run in runs) >= BURST_RUNS // 3, timeout=RUN_SECONDS)
        ended_before = sum(run is not None and run.seconds is not None for run in runs)
        executed = statements_executed(victim)
        victim.kill()
        killed_at = time.monotonic() - started
        for thread in threads:
            thread.join()
        elapsed = time.monotonic() - started
        wait_settled(survivors)

        problems = []
        stored_rows = [rows_by_name(node) for node in survivors]
        foreign = set().union(*stored_rows) - set(names)
        if foreign:
            problems.append("rows of no run of the burst: {}".format(sorted(foreign)))
        for node in survivors:
            # The generated keys are unique on each node, and so are the names of the runs.
            duplicated = node.sql("SELECT COUNT(*) - COUNT(DISTINCT user_name), COUNT(*) - "
                                  "COUNT(DISTINCT id) FROM {}.devices".format(DATABASE))[0]
            if duplicated != ["0", "0"]:
                problems.append("{} holds rows twice: {}".format(node.name, duplicated))
        stored = failed = failed_but_stored = 0
        failures = collections.Counter()
        for run in runs:
            rows = [r.get(run.name, 0) for r in stored_rows]
            if any(count > 1 for count in rows):
                problems.append("{} stored twice: {}".format(run.name, rows))
            if run.hung or run.submitting is None or run.submitting > bound:
                problems.append("{} submitted for {} s, more than {} s: {}".format(
                    run.name, run.submitting, bound, run.describe()))
            if run.succeeded():
                stored += 1
                if rows != [1] * len(survivors):
                    problems.append("{} showed success; rows on the survivors: {}".format(
                        run.name, rows))
                continue
            error = run.error_line()
            if error is None:
                problems.append("not one clean error line: " + run.describe())
                continue
            failed += 1
            failures[error] += 1
            # A row whose node died after the INSERT was sent may have been stored all the same.
            if any(rows):
                failed_but_stored += 1
        times = [run.seconds for run in runs]
        submitting = [run.submitting for run in runs if run.submitting is not None]
        log("{} runs started over {:.1f} s; {} ({}) killed {:.2f} s in, after {} INSERTs there and "
            "{} runs ended; "
            "all done after {:.1f} s".format(BURST_RUNS, BURST_SECONDS, victim.name,
                                             victim.address, killed_at, executed, ended_before,
                                             elapsed))
        log("  stored: {} (\"Gracias!\", one row on each surviving node)".format(stored))
        log("  failed: {} (one error line, exit status 0), of them {} with the row stored "
            "all the same".format(failed, failed_but_stored))
        for text, count in sorted(failures.items(), key=lambda item: -item[1]):
            log("    {} x {}".format(count, text))
        log("  whole runs: median {:.2f} s, 95th percentile {:.2f} s, slowest {:.2f} s".format(
            statistics.median(times), percentile(times, 0.95), max(times)))
        log("  name prompt to end (the submission): median {:.2f} s, 95th percentile {:.2f} s, "
            "slowest {:.2f} s (bound {} s)".format(statistics.median(submitting),
                                                  percentile(submitting, 0.95), max(submitting),
                                                  bound))
        # Runs sent to the survivors that waited: the cluster commits nothing until it has
        # noticed the lost node.
        slow = collections.Counter(cluster.nodes[i % NODES].name for i, run in enumerate(runs)
                                   if run.submitting is not None and run.submitting > 3)
        log("  submissions over 3 s, by node they were sent to: {}".format(
            dict(sorted(slow.items())) or "none"))
        conflicts = sum(count for text, count in failures.items() if "ERROR 1213" in text)
        # With per-node auto-increment offsets two INSERTs should never conflict; a deadlock
        # here is a finding to look into, so it is named apart from the other failures.
        log("  certification conflicts (ERROR 1213): {}".format(conflicts))
        for node in survivors:
            left = open_connections(node)
            if left:
                problems.append("{} connections of the program left open on {}".format(
                    left, node.name))
        check(stored > 0, "no run stored its row")
        check(not problems, "\n".join(problems))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["failover", "burst"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--wmic", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--emulator")
    args = parser.parse_args()
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    check_tools = [tool for tool in ["unshare", "mount", "getent", args.emulator] if tool]
    missing = [tool for tool in check_tools if shutil.which(tool) is None]
    if missing:
        print("FAILED: not installed: {}".format(", ".join(missing)), file=sys.stderr)
        return 1
    case = {"failover": case_failover, "burst": case_burst}[args.case]
    return run_case(case, args, work, failures=(ClusterError,))


if __name__ == "__main__":
    sys.exit(main())
