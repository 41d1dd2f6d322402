"""HAProxy with packaging/haproxy-galera.cfg in front of the test's cluster.

The configuration is the one that administrators copy, with only its addresses changed: the
bind line gets the balancer's loopback address and the cluster's port, each server line its
node's address. A second file adds a stats socket, through which the test reads what the
balancer thinks of each node; it lives in a short temporary folder of its own, since HAProxy
refuses a socket path longer than 97 bytes and the work folder is as deep as the checkout.
"""

import re
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path

CONFIG = Path(__file__).resolve().parents[2] / "packaging" / "haproxy-galera.cfg"
START_SECONDS = 30


class BalancerError(Exception):
    pass


def configured(text, address, port, node_addresses):
    """The configuration text with the balancer's and the nodes' addresses put in."""
    text, binds = re.subn(r"(?m)^(\s*bind\s+)\S+", r"\g<1>{}:{}".format(address, port), text)
    servers = iter(node_addresses)
    count = 0

    def server_line(match):
        nonlocal count
        count += 1
        return "{}{}:{}".format(match.group(1), next(servers), port)

    text = re.sub(r"(?m)^(\s*server\s+\S+\s+)\S+", server_line, text)
    if binds != 1 or count != len(node_addresses):
        raise BalancerError("{} holds {} bind and {} server lines, not 1 and {}".format(
            CONFIG, binds, count, len(node_addresses)))
    return text


class Balancer:
    def __init__(self, work, address, port, node_addresses):
        self.address = address
        self.port = port
        self.folder = Path(work) / "balancer"
        self.folder.mkdir(parents=True, exist_ok=True)
        self.config = self.folder / "haproxy.cfg"
        self.config.write_text(configured(CONFIG.read_text(), address, port, node_addresses))
        self.socket_folder = Path(tempfile.mkdtemp(prefix="inventario-haproxy-"))
        self.stats = self.socket_folder / "stats.sock"
        self.extra = self.folder / "stats.cfg"
        self.extra.write_text("global\n    stats socket {} mode 600 level admin\n".format(
            self.stats))
        self.log = self.folder / "haproxy.log"
        self.process = None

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
        check = subprocess.run(["haproxy", "-c", "-f", str(self.config), "-f", str(self.extra)],
                               capture_output=True, text=True, timeout=30)
        if check.returncode != 0:
            raise BalancerError("haproxy refuses the configuration:\n" + check.stdout +
                                check.stderr)
        with open(self.log, "wb") as log:
            # -db: in the foreground, whatever the file's "daemon" says.
            self.process = subprocess.Popen(
                ["haproxy", "-db", "-f", str(self.config), "-f", str(self.extra)],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                start_new_session=True)
        deadline = time.monotonic() + START_SECONDS
        while not self.stats.exists() or self.states() is None:
            if self.process.poll() is not None:
                raise BalancerError("haproxy exited: " + self.log.read_text(errors="replace"))
            if time.monotonic() > deadline:
                raise BalancerError("haproxy did not start within {} s".format(START_SECONDS))
            time.sleep(0.1)

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        shutil.rmtree(self.socket_folder, ignore_errors=True)

    def states(self):
        """What the balancer makes of each node, by server name ("UP", "DOWN", ...); None while its
        stats socket does not answer."""
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
                connection.settimeout(5)
                connection.connect(str(self.stats))
                connection.sendall(b"show stat\n")
                answer = b""
                while True:
                    chunk = connection.recv(65536)
                    if not chunk:
                        break
                    answer += chunk
        except OSError:
            return None
        lines = answer.decode(errors="replace").splitlines()
        if not lines or not lines[0].startswith("# "):
            return None
        fields = lines[0][2:].split(",")
        name, status = fields.index("svname"), fields.index("status")
        states = {}
        for line in lines[1:]:
            values = line.split(",")
            if len(values) == len(fields) and values[name] not in ("FRONTEND", "BACKEND"):
                states[values[name]] = values[status]
        return states

    def wait_for(self, server, status, seconds):
        """Waits until the balancer gives the server that status (UP, DOWN); returns when."""
        deadline = time.monotonic() + seconds
        while True:
            states = self.states() or {}
            if states.get(server, "").split(" ")[0] == status:
                return time.monotonic()
            if time.monotonic() > deadline:
                raise BalancerError("the balancer did not mark {} {} within {} s: {}".format(
                    server, status, seconds, states))
            time.sleep(0.05)
