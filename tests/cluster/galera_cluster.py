"""A throwaway three-node Galera cluster on loopback, for the cluster tests.

Node N (1, 2, 3) listens on 127.0.0.N, all three on the same MySQL port, with its group, state
transfer (rsync) and incremental transfer ports on its own address. The first node founds the
cluster; the others join it and receive its data by state transfer. Once all three are synced,
sql/schema.sql and the INSERT-only account are loaded once, on the first node, and reach the
others through the cluster.

The nodes live in a fresh folder under the system's temporary folder, not in the build tree: as
root they run as the mysql user (the rsync state transfer cannot read a data folder as root),
and that user may not be able to reach the checkout. Every node is stopped on every way out, each
within a bounded time; should the test process die without stopping them, a watchdog per node
ends it.
"""

import os
import pwd
import secrets
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from pathlib import Path

from server_fixture import database_url

PROVIDER = "/usr/lib/galera/libgalera_smm.so"
NODES = 3
DATABASE = "inventario"
INSERT_USER = "inventario"
START_SECONDS = 90  # bound for one node to start and sync
STOP_SECONDS = 30  # bound for one node to shut down before it is killed


class ClusterError(Exception):
    pass


def node_address(index):
    return "127.0.0.{}".format(index + 1)


def free_port(addresses, taken):
    """A TCP port that is free on every one of the addresses and not in taken."""
    for _ in range(100):
        with socket.socket() as probe:
            probe.bind((addresses[0], 0))
            port = probe.getsockname()[1]
        if port in taken:
            continue
        try:
            for address in addresses[1:]:
                with socket.socket() as probe:
                    probe.bind((address, port))
        except OSError:
            continue
        return port
    raise ClusterError("no port free on {}".format(", ".join(addresses)))


class Node:
    def __init__(self, index, folder, ports):
        self.index = index
        self.address = node_address(index)
        self.folder = folder
        self.data = folder / "data"
        self.socket = folder / "mariadbd.sock"
        self.log = folder / "mariadbd.err"
        self.ports = ports
        self.process = None

    @property
    def name(self):
        return "node{}".format(self.index + 1)

    def command(self, user, founder):
        all_nodes = ",".join("{}:{}".format(node_address(i), self.ports["group"])
                             for i in range(NODES))
        provider_options = ";".join([
            "gmcast.listen_addr=tcp://{}:{}".format(self.address, self.ports["group"]),
            "ist.recv_addr={}:{}".format(self.address, self.ports["ist"]),
            "gcache.size=16M",
        ])
        command = [
            "mariadbd", "--no-defaults", "--datadir={}".format(self.data),
            "--socket={}".format(self.socket), "--pid-file={}".format(self.folder / "mariadbd.pid"),
            "--tmpdir={}".format(self.folder / "tmp"), "--log-error={}".format(self.log),
            "--bind-address={}".format(self.address), "--port={}".format(self.ports["mysql"]),
            "--skip-name-resolve", "--innodb-buffer-pool-size=32M",
            "--innodb-log-file-size=16M", "--innodb-use-native-aio=0",
            "--innodb-flush-log-at-trx-commit=2", "--key-buffer-size=1M",
            "--max-connections=300", "--character-set-server=utf8mb4",
            "--collation-server=utf8mb4_unicode_ci",
            # What Galera needs of the server.
            "--binlog-format=ROW", "--default-storage-engine=InnoDB",
            "--innodb-autoinc-lock-mode=2",
            "--wsrep-on=ON", "--wsrep-provider={}".format(PROVIDER),
            "--wsrep-cluster-name=inventario-test",
            "--wsrep-cluster-address=gcomm://{}".format(all_nodes),
            "--wsrep-node-name={}".format(self.name),
            "--wsrep-node-address={}".format(self.address),
            "--wsrep-provider-options={}".format(provider_options),
            "--wsrep-sst-method=rsync",
            "--wsrep-sst-receive-address={}:{}".format(self.address, self.ports["sst"]),
        ]
        if user:
            command.insert(2, "--user={}".format(user))
        if founder:
            command.append("--wsrep-new-cluster")
        return command

    def start(self, user, founder, owner):
        self.process = subprocess.Popen(self.command(user, founder), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        # Should the test process die without stopping the node, the node goes with it.
        subprocess.Popen(["bash", "-c", 'while kill -0 "$1" && kill -0 "$2"; do sleep 1; done '
                          '2>/dev/null; kill -0 "$1" 2>/dev/null || kill -KILL "$2" 2>/dev/null',
                          "watchdog", str(owner), str(self.process.pid)],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def sql(self, statement, timeout=30, check=True):
        """Runs statements as root over the node's socket; returns the rows, tab-separated."""
        result = subprocess.run(
            ["mariadb", "--no-defaults", "--protocol=SOCKET", "--socket={}".format(self.socket),
             "-u", "root", "-N", "-B", "-e", statement],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)
        if result.returncode != 0:
            if not check:
                return None
            raise ClusterError("{}: statement failed: {}\n{}".format(self.name, statement,
                                                                   result.stderr))
        return [line.split("\t") for line in result.stdout.splitlines()]

    def status(self, name):
        rows = self.sql("SHOW GLOBAL STATUS LIKE '{}'".format(name), timeout=10, check=False)
        return rows[0][1] if rows else None

    def wait_synced(self, size, seconds=START_SECONDS):
        """Waits until the node is synced in a cluster of the given size."""
        deadline = time.monotonic() + seconds
        while True:
            if not self.running():
                raise ClusterError("{} exited; its log:\n{}".format(self.name, self.log_tail()))
            try:
                state = self.status("wsrep_local_state_comment")
                cluster = self.status("wsrep_cluster_size")
            except subprocess.TimeoutExpired:
                state = cluster = None
            if state == "Synced" and cluster == str(size):
                return
            if time.monotonic() > deadline:
                raise ClusterError("{} not synced in a cluster of {} within {} s (state {}, size "
                                   "{}); its log:\n{}".format(self.name, size, seconds, state,
                                                              cluster, self.log_tail()))
            time.sleep(0.2)

    def signal(self, number):
        if self.running():
            os.kill(self.process.pid, number)

    def kill(self):
        """Ends the node at once, as a crash or a power cut would."""
        if self.process is None:
            return
        self.signal(signal.SIGCONT)
        self.signal(signal.SIGKILL)
        self.process.wait(STOP_SECONDS)

    def stop(self):
        if not self.running():
            return
        self.signal(signal.SIGCONT)
        self.signal(signal.SIGTERM)
        try:
            self.process.wait(STOP_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(STOP_SECONDS)

    def log_tail(self, lines=40):
        try:
            return "\n".join(self.log.read_text(errors="replace").splitlines()[-lines:])
        except OSError:
            return "(no log)"


class GaleraCluster:
    """Three Galera nodes, started by start() and ended by stop() (also as a context manager)."""

    def __init__(self):
        self.folder = None
        self.nodes = []
        self.insert_password = secrets.token_hex(16)
        self.port = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *_):
        self.stop()

    def start(self):
        if not Path(PROVIDER).exists():
            raise ClusterError("the Galera provider {} is not installed".format(PROVIDER))
        user = None
        if os.geteuid() == 0:
            user = "mysql"
        self.folder = Path(tempfile.mkdtemp(prefix="inventario-galera-"))
        self.folder.chmod(0o755)
        addresses = [node_address(i) for i in range(NODES)]
        ports = {}
        for role in ("mysql", "group", "ist", "sst"):
            ports[role] = free_port(addresses, ports.values())
        self.port = ports["mysql"]
        for index in range(NODES):
            folder = self.folder / "node{}".format(index + 1)
            for sub in ("data", "tmp"):
                (folder / sub).mkdir(parents=True)
            self.nodes.append(Node(index, folder, ports))
        if user:
            account = pwd.getpwnam(user)
            for path in [self.folder] + [p for p in self.folder.rglob("*")]:
                os.chown(path, account.pw_uid, account.pw_gid)

        # Only the founder needs a data folder of its own; the others receive its copy.
        founder = self.nodes[0]
        install = subprocess.run(
            # Its own temporary folder: a bootstrap beside it in /tmp would delete its tables.
            ["mariadb-install-db", "--no-defaults", "--datadir={}".format(founder.data),
             "--tmpdir={}".format(founder.folder / "tmp")] +
            (["--user={}".format(user)] if user else []) +
            ["--auth-root-authentication-method=socket", "--skip-test-db"],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        if install.returncode != 0:
            raise ClusterError("mariadb-install-db failed:\n" + install.stdout + install.stderr)

        owner = os.getpid()
        founder.start(user, True, owner)
        founder.wait_synced(1)
        for size, node in enumerate(self.nodes[1:], start=2):
            # One at a time: each joiner takes a full state transfer from a donor.
            node.start(user, False, owner)
            node.wait_synced(size)
        for node in self.nodes:
            node.wait_synced(NODES)

        founder.sql("""
DELETE FROM mysql.global_priv WHERE User = '';
CREATE DATABASE {db} CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
USE {db};
SOURCE {schema};
CREATE USER '{user}'@'%' IDENTIFIED BY '{password}';
GRANT INSERT ON {db}.devices TO '{user}'@'%';
""".format(db=DATABASE, schema=Path(__file__).resolve().parents[2] / "sql" / "schema.sql",
           user=INSERT_USER, password=self.insert_password))
        # The table and the account reached every node.
        for node in self.nodes:
            self.wait_for(lambda: node.sql(
                "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '{}' AND "
                "TABLE_NAME = 'devices'".format(DATABASE))[0][0] == "1" and node.sql(
                "SELECT COUNT(*) FROM mysql.global_priv WHERE User = '{}'"
                .format(INSERT_USER))[0][0] == "1", "{}: schema and account".format(node.name))

    def stop(self):
        """Stops every node (all at once, each bounded in time) and removes the folder."""
        for node in self.nodes:
            node.signal(signal.SIGCONT)
            node.signal(signal.SIGTERM)
        for node in self.nodes:
            if node.process is None:
                continue
            try:
                node.process.wait(STOP_SECONDS)
            except subprocess.TimeoutExpired:
                node.process.kill()
                node.process.wait(STOP_SECONDS)
        if self.folder is not None and os.environ.get("INVENTARIO_KEEP_CLUSTER") != "1":
            shutil.rmtree(self.folder, ignore_errors=True)

    def logs(self):
        return "\n".join("--- {} ({}):\n{}".format(node.name, node.log, node.log_tail())
                         for node in self.nodes)

    @staticmethod
    def wait_for(condition, what, seconds=30):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise ClusterError("{}: not reached within {} s".format(what, seconds))
            time.sleep(0.1)

    def url(self, host, query=""):
        return database_url(INSERT_USER, self.insert_password, host, self.port, DATABASE, query)
