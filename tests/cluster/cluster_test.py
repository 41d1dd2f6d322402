#!/usr/bin/env python3
"""The real executable against a three-node Galera cluster of its own (galera_cluster.py).

    cluster_test.py CASE --program EXE --wmic FAKE_WMIC --work DIR [--emulator PROGRAM]

CASE is one of:
  failover  database_url names a host that resolves to the three nodes' addresses; with the first
            node stopped (SIGSTOP), killed, and then with every node down
  burst     60 runs started over two seconds, spread over the three nodes by address, with one
            node killed in the middle of the burst
  balancer  HAProxy with packaging/haproxy-galera.cfg on 127.0.0.10 in front of the nodes: a
            stream of runs while a node hangs (SIGSTOP; not under Wine), the node switched off
            (its packets dropped) through the balancer and through a name whose first address
            it is, and the node coming back each time. It runs in a network namespace of its
            own (network_namespace.py), where the nodes, the balancer and the runs live.

In the failover case each run of the program resolves the host name through a hosts file of the
test's own, bound over /etc/hosts in a private mount namespace (unshare -m), so the machine's own
file is never touched.
With --emulator (wine), the Windows executable runs under it; Wine resolves through the same file.
Every run is bounded in time; a run that outlives its bound is a hang and fails the case.
"""

import argparse
import collections
import shutil
import signal
import socket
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
from haproxy_balancer import Balancer, BalancerError
import network_namespace
from program_run import Run, Workplace, check, log, run_case, wmic_answers

HOST = "inventario-db.cluster.test"

RUN_SECONDS = 120  # bound of one whole run, start-up on a loaded machine included
MARGIN_SECONDS = 10  # what a submission may take beyond its read limit: connects, a loaded host

WMIC_ANSWERS = wmic_answers("PC-CLUSTER", "EMPRESA\\cluster")


class ClusterWorkplace(Workplace):
    """The workplace of program_run.py with the hosts files of the failover case."""

    def __init__(self, args, work):
        super().__init__(args.program, args.wmic, work, WMIC_ANSWERS, args.emulator)

    def hosts_file(self, order):
        """A hosts file in which HOST resolves to the nodes' addresses in the given order."""
        path = self.work / "hosts.{}".format("".join(str(i + 1) for i in order))
        lines = ["127.0.0.1 localhost", "::1 localhost"]
        lines += ["{} {}".format(node_address(i), HOST) for i in order]
        path.write_text("\n".join(lines) + "\n")
        return path

    @staticmethod
    def in_namespace(hosts):
        """The command prefix that runs a program with the hosts file bound over /etc/hosts; the
        bind mount lives and dies with the namespace of that one run."""
        if hosts is None:
            return []
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                'mount --bind "$0" /etc/hosts && exec "$@"', str(hosts)]

    def resolved(self, hosts):
        """The IPv4 addresses HOST resolves to inside the namespace, in order."""
        result = subprocess.run(self.in_namespace(hosts) + ["getent", "ahostsv4", HOST],
                                capture_output=True, text=True, timeout=30)
        check(result.returncode == 0, "cannot resolve {} in a private namespace: {}".format(
            HOST, result.stderr))
        addresses = []
        for line in result.stdout.splitlines():
            address = line.split()[0]
            if address not in addresses:
                addresses.append(address)
        return addresses

    def run_with_hosts(self, hosts, url, name, seconds):
        return self.run(url, name, seconds, self.in_namespace(hosts))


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
    place = ClusterWorkplace(args, work)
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
        run = place.run_with_hosts(hosts, url, "Cluster todos", RUN_SECONDS)
        stored_through(run, first, "all nodes up")
        after = [statements_executed(n) for n in cluster.nodes]
        check([b - a for a, b in zip(before, after)] == [1, 0, 0],
              "all nodes up: the INSERT did not go to the first address: {} -> {}".format(
                  before, after))

        # The first node stopped: the system still accepts its connections, so the run does not
        # move on to the next address and ends at its read limit.
        first.signal(signal.SIGSTOP)
        try:
            run = place.run_with_hosts(hosts, url, "Cluster parado", RUN_SECONDS)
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
        run = place.run_with_hosts(hosts, url, "Cluster sin el primero", RUN_SECONDS)
        stored_through(run, second, "first node killed")
        after = [statements_executed(n) for n in (second, third)]
        check([b - a for a, b in zip(before, after)] == [1, 0],
              "first node killed: the INSERT did not go to the second address: {} -> {}".format(
                  before, after))

        # Every node down: every address refuses.
        second.kill()
        third.kill()
        run = place.run_with_hosts(hosts, url, "Cluster ninguno", RUN_SECONDS)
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
    place = ClusterWorkplace(args, work)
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
            run = Run(place, urls[i % NODES], names[i], RUN_SECONDS)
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


# --- balancer -------------------------------------------------------------------------------

BALANCER_ADDRESS = "127.0.0.10"
BALANCER_READ_LIMIT = 10  # the read limit that docs/high-availability.md recommends
CHECK_ACCOUNT = "haproxy_check"
# The bound on the runs that a failed node costs: a run whose submission starts this long after
# the failure is not lost. The balancer takes a node out after two failed checks, each given 1 s,
# the first within a second of the failure and the second half a second after it
# (packaging/haproxy-galera.cfg): 3.5 s at most; the rest is for a loaded machine.
MARKED_DOWN_BOUND = 6
STREAM_WORKERS = 3
STREAM_LEAD_SECONDS = 5  # runs before the node hangs
STREAM_AFTER_SECONDS = 10  # runs after the balancer took it out
# A name whose first address is the switched-off node and whose second is the next node. The
# resolver would put 127.0.0.1 first (RFC 6724, see docs/high-availability.md), so it names
# nodes 2 and 3.
DARK_FIRST_HOST = "inventario-db.dark.test"


class Stream:
    """Runs started back to back by a few workers, until stopped."""

    def __init__(self, place, url, label, workers=STREAM_WORKERS):
        self.runs = []
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        self._threads = [threading.Thread(target=self._drive, args=(place, url, label, worker),
                                          daemon=True) for worker in range(workers)]
        for thread in self._threads:
            thread.start()

    def _drive(self, place, url, label, worker):
        number = 0
        while not self._stopping.is_set():
            run = Run(place, url, "{} {}-{:03d}".format(label, worker, number), RUN_SECONDS)
            with self._lock:
                self.runs.append(run)
            run.wait()
            number += 1

    def stop(self):
        """Starts no more runs and waits for those under way."""
        self._stopping.set()
        for thread in self._threads:
            thread.join()
        return self.runs


def resolved_for_client(name, port):
    """The addresses in the order that the program's client tries them (its resolver hints)."""
    found = socket.getaddrinfo(name, port, socket.AF_UNSPEC, socket.SOCK_STREAM,
                               socket.IPPROTO_TCP)
    return [entry[4][0] for entry in found]


def summary(seconds):
    if not seconds:
        return "none"
    return "median {:.1f} s, 95th percentile {:.1f} s, slowest {:.1f} s".format(
        statistics.median(seconds), percentile(seconds, 0.95), max(seconds))


def case_balancer(args, work):
    network_namespace.enter()
    place = ClusterWorkplace(args, work)
    hosts = work / "hosts.balancer"
    hosts.write_text("127.0.0.1 localhost\n::1 localhost\n" + "".join(
        "{} {}\n".format(node_address(i), DARK_FIRST_HOST) for i in (1, 2)))
    with GaleraCluster() as cluster:
        first, victim, third = cluster.nodes
        survivors = [first, third]
        # What the balancer's check logs in with: no password, no rights, from its address only
        # (every connection on loopback comes from 127.0.0.1).
        first.sql("CREATE USER '{}'@'127.0.0.1' WITH MAX_USER_CONNECTIONS 10".format(
            CHECK_ACCOUNT))
        network_namespace.bind_hosts(hosts)
        if args.emulator:
            network_namespace.own_wineserver()
        order = resolved_for_client(DARK_FIRST_HOST, cluster.port)
        check(order == [victim.address, third.address],
              "{} resolves to {}, not to node2 and node3 in that order".format(
                  DARK_FIRST_HOST, order))
        query = "pool_min=1&read_timeout={}".format(BALANCER_READ_LIMIT)
        url = cluster.url(BALANCER_ADDRESS, query)
        with Balancer(work, BALANCER_ADDRESS, cluster.port,
                      [node.address for node in cluster.nodes]) as balancer:
            for node in cluster.nodes:
                balancer.wait_for(node.name, "UP", 60)
            log("balancer on {}:{} in front of {}".format(
                BALANCER_ADDRESS, cluster.port, ", ".join(n.address for n in cluster.nodes)))
            if not args.emulator:
                resumed_at = hung_node_stream(place, cluster, balancer, url, victim, survivors)
                comes_back(place, cluster, balancer, url, victim, resumed_at, "after the hang")
            switched_off(place, cluster, balancer, url, victim, survivors, query)
            restored_at = time.monotonic()
            network_namespace.restore(victim.address)
            comes_back(place, cluster, balancer, url, victim, restored_at, "after the switch-off")


def stored_once_on(nodes, runs):
    """The runs that showed success without their row stored exactly once on each node."""
    rows = [rows_by_name(node) for node in nodes]
    return [run for run in runs if run.succeeded() and any(r.get(run.name, 0) != 1 for r in rows)]


def no_duplicates(nodes):
    for node in nodes:
        duplicated = node.sql("SELECT COUNT(*) - COUNT(DISTINCT user_name) FROM {}.devices".format(
            DATABASE))[0][0]
        check(duplicated == "0", "{} holds {} rows twice".format(node.name, duplicated))


def hung_node_stream(place, cluster, balancer, url, victim, survivors):
    """A stream of runs through the balancer while one node hangs (SIGSTOP)."""
    stream = Stream(place, url, "Colgado")
    time.sleep(STREAM_LEAD_SECONDS)
    hung_at = time.monotonic()
    victim.signal(signal.SIGSTOP)
    try:
        down_at = balancer.wait_for(victim.name, "DOWN", 30)
        time.sleep(STREAM_AFTER_SECONDS)
    finally:
        runs = stream.stop()
        resumed_at = time.monotonic()
        victim.signal(signal.SIGCONT)
    wait_settled(survivors + [victim], 120)
    problems = []
    lost = collections.Counter()
    after_mark = stored = 0
    for run in runs:
        if run.prompted is None or run.hung:
            problems.append("a run did not reach its submission or hung: " + run.describe())
            continue
        if run.prompted >= down_at:
            after_mark += 1
        if run.succeeded():
            stored += 1
            continue
        error = run.error_line()
        if error is None:
            problems.append("not one clean error line: " + run.describe())
            continue
        lost[error] += 1
        if run.prompted >= down_at:
            problems.append("a run that started after the balancer took the node out was lost: " +
                            run.describe())
        if run.prompted > hung_at + MARKED_DOWN_BOUND:
            problems.append("a run that started {:.1f} s after the hang was lost: {}".format(
                run.prompted - hung_at, run.describe()))
    problems += ["{}: showed success, but its row is not once on every node".format(run.name)
                 for run in stored_once_on(cluster.nodes, runs)]
    check(down_at - hung_at <= MARKED_DOWN_BOUND,
          "the balancer took the hung node out {:.1f} s after the hang, more than {} s".format(
              down_at - hung_at, MARKED_DOWN_BOUND))
    check(not problems, "\n".join(problems))
    no_duplicates(cluster.nodes)
    around = [run.submitting for run in runs if run.succeeded() and
              hung_at - 1 <= run.prompted <= down_at + 1]
    log("hung node ({}, SIGSTOP) during a stream of {} runs through the balancer: taken out "
        "{:.1f} s after the hang; {} runs stored, {} lost (started at most {:.1f} s after the "
        "hang, bound {} s); all {} runs that started after it was taken out stored".format(
            victim.name, len(runs), down_at - hung_at, stored, sum(lost.values()),
            max([run.prompted - hung_at for run in runs if not run.succeeded()] or [0]),
            MARKED_DOWN_BOUND, after_mark))
    for text, count in lost.most_common():
        log("  lost: {} x {}".format(count, text))
    log("  submissions (name prompt to end) of the stored runs: all {}; those that started "
        "between the hang and the mark: {}".format(
            summary([run.submitting for run in runs if run.succeeded()]), summary(around)))
    return resumed_at


def comes_back(place, cluster, balancer, url, victim, returned_at, when):
    """The node rejoins the cluster, the balancer takes it in again, and it receives rows."""
    wait_settled(cluster.nodes, 120)
    synced_at = time.monotonic()
    up_at = balancer.wait_for(victim.name, "UP", 60)
    before = statements_executed(victim)
    runs = [place.run(url, "Vuelta {} {}".format(when, i), RUN_SECONDS) for i in range(6)]
    after = statements_executed(victim)
    failed = [run for run in runs if not run.succeeded()]
    check(not failed, "{}: runs failed: {}".format(
        when, "\n".join(run.describe() for run in failed)))
    wrong = stored_once_on(cluster.nodes, runs)
    check(not wrong, "{}: rows not once on every node: {}".format(
        when, [run.name for run in wrong]))
    check(after > before, "{}: the node that came back received none of {} runs".format(
        when, len(runs)))
    log("{} back {}: the cluster synced within {:.1f} s and the balancer took it in within "
        "{:.1f} s of its return; it received {} of the next {} runs".format(
            victim.name, when, synced_at - returned_at, up_at - returned_at, after - before,
            len(runs)))


def switched_off(place, cluster, balancer, url, victim, survivors, query):
    """The node's address drops every packet: through the balancer, then through a name."""
    dark_at = time.monotonic()
    network_namespace.darken(victim.address)
    marked = []
    watcher = threading.Thread(
        target=lambda: marked.append(balancer.wait_for(victim.name, "DOWN", 60)), daemon=True)
    watcher.start()
    runs = [place.run(url, "Apagado balanceador {}".format(i), RUN_SECONDS) for i in range(4)]
    watcher.join()
    failed = [run for run in runs if not run.succeeded()]
    check(not failed, "switched-off node behind the balancer: runs failed: {}".format(
        "\n".join(run.describe() for run in failed)))
    wrong = stored_once_on(survivors, runs)
    check(not wrong, "switched-off node behind the balancer: rows not once on each survivor: " +
          str([run.name for run in wrong]))
    slow = [run for run in runs if run.submitting > BALANCER_READ_LIMIT + MARGIN_SECONDS]
    check(not slow, "switched-off node behind the balancer: slow runs: " +
          str([run.describe() for run in slow]))
    log("switched-off node ({}, packets dropped) behind the balancer: taken out {:.1f} s after; "
        "{} of {} runs stored; submissions {}".format(
            victim.name, marked[0] - dark_at, len(runs) - len(failed), len(runs),
            summary([run.submitting for run in runs])))

    # The name: its first address is the dark node, and the run waits its connect limit there.
    before = [statements_executed(node) for node in survivors]
    run = place.run(cluster.url(DARK_FIRST_HOST, query), "Apagado nombre", RUN_SECONDS)
    after = [statements_executed(node) for node in survivors]
    check(run.succeeded(), "switched-off node by name: the run failed: " + run.describe())
    check(not stored_once_on(survivors, [run]),
          "switched-off node by name: the row is not once on each survivor")
    check(after[1] - before[1] == 1,
          "switched-off node by name: the INSERT did not go to the next address: {} -> {}".format(
              before, after))
    check(BALANCER_READ_LIMIT - 0.5 <= run.submitting <= BALANCER_READ_LIMIT + MARGIN_SECONDS,
          "switched-off node by name: the submission took {:.1f} s with a limit of {} s".format(
              run.submitting, BALANCER_READ_LIMIT))
    log("switched-off node first in the name's addresses, read_timeout={}: row stored through {} "
        "{:.1f} s after the name prompt (whole run {:.1f} s)".format(
            BALANCER_READ_LIMIT, survivors[1].name, run.submitting, run.seconds))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["failover", "burst", "balancer"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--wmic", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--emulator")
    args = parser.parse_args()
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    check_tools = [tool for tool in ["unshare", "mount", "getent", args.emulator] if tool]
    if args.case == "balancer":
        check_tools += ["haproxy", "nft", "ip"]
    missing = [tool for tool in check_tools if shutil.which(tool) is None]
    if missing:
        print("FAILED: not installed: {}".format(", ".join(missing)), file=sys.stderr)
        return 1
    case = {"failover": case_failover, "burst": case_burst, "balancer": case_balancer}[args.case]
    return run_case(case, args, work,
                    failures=(ClusterError, BalancerError, network_namespace.NamespaceError))


if __name__ == "__main__":
    sys.exit(main())
