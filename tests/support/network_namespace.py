"""A network of the test's own, in which it makes loopback addresses go dark.

    network_namespace.enter()            runs the calling script again, from the start, inside
                                         a new network and mount namespace (needs root); returns
                                         only there, with loopback up and an nftables table of
                                         the test's own
    network_namespace.darken(address)    every packet to or from the address is dropped, as for a
                                         machine that is switched off: a connection attempt gets
                                         no answer at all
    network_namespace.restore(address)   the address answers again
    network_namespace.forward(address, to)  connections to the address reach the other one
    network_namespace.bind_hosts(path)   the file in place of /etc/hosts, for this process and
                                         its children
    network_namespace.own_wineserver()   Wine programs started from here get a wineserver of
                                         their own inside the namespace (Wine's sockets live in
                                         the wineserver, so one started outside would connect
                                         from the machine's own network)

Nothing outside changes: the namespace's loopback, rules and mounts end with its last process.
127.0.0.1 cannot be darkened: it is the source address of every connection on loopback.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

INSIDE = "INVENTARIO_PRIVATE_NETWORK"
TABLE = "inventario_test"
# What every local client connects from; dropping it would cut every connection.
SOURCE_ADDRESS = "127.0.0.1"


class NamespaceError(Exception):
    pass


def missing_tools():
    return [tool for tool in ("unshare", "ip", "nft", "mount") if shutil.which(tool) is None]


def enter():
    if os.environ.get(INSIDE) == "1":
        _set_up()
        return
    if os.geteuid() != 0:
        raise NamespaceError("a network namespace of the test's own needs root")
    missing = missing_tools()
    if missing:
        raise NamespaceError("not installed: {} (scripts/install-deps)".format(", ".join(missing)))
    environment = dict(os.environ, **{INSIDE: "1"})
    # exec: the same process, so that CTest's time-out and signals reach the test itself.
    os.execvpe("unshare", ["unshare", "--net", "--mount", "--propagation", "private",
                           sys.executable] + sys.argv, environment)


def _run(command, stdin=None):
    result = subprocess.run(command, input=stdin, capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise NamespaceError("{} failed: {}".format(" ".join(command), result.stderr.strip()))


def _nft(command):
    _run(["nft"] + command.split())


def _set_up():
    _run(["ip", "link", "set", "lo", "up"])
    # Address translation comes before filtering on the way out, so a forwarded address is
    # filtered as the address it reaches.
    _run(["nft", "-f", "-"], stdin="""
table ip {table} {{
    set dark {{ type ipv4_addr; }}
    chain translate {{ type nat hook output priority -100; }}
    chain drop_dark {{
        type filter hook output priority 0;
        ip daddr @dark drop
        ip saddr @dark drop
    }}
}}
""".format(table=TABLE))


def darken(address):
    if address == SOURCE_ADDRESS:
        raise NamespaceError("{} cannot be darkened".format(address))
    _nft("add element ip {} dark {{ {} }}".format(TABLE, address))


def restore(address):
    _nft("delete element ip {} dark {{ {} }}".format(TABLE, address))


def forward(address, to):
    _nft("add rule ip {} translate ip daddr {} dnat to {}".format(TABLE, address, to))


def bind_hosts(path):
    _run(["mount", "--bind", str(path), "/etc/hosts"])


def own_wineserver():
    # A Wine program finds its prefix's running wineserver through a folder under /tmp: Debian's
    # Wine names it in the prefix's file "wineserver", upstream Wine uses .wine-<uid>. An empty
    # one in its place makes the first program start another wineserver, in this namespace.
    prefix = Path(os.environ.get("WINEPREFIX") or Path.home() / ".wine")
    try:
        name = (prefix / "wineserver").read_text().strip()
    except OSError:
        name = ".wine-{}".format(os.geteuid())
    if not name or "/" in name or name in (".", ".."):
        raise NamespaceError("{} names no folder: {!r}".format(prefix / "wineserver", name))
    folder = Path("/tmp") / name
    folder.mkdir(mode=0o700, exist_ok=True)
    _run(["mount", "-t", "tmpfs", "-o", "mode=700", "tmpfs", str(folder)])
