#!/usr/bin/env bash
# The server fixture from a folder as deep as a checkout may lie: it must start, answer over its
# socket and over TCP, and leave no socket folder behind when stopped.
#   mariadb_server_long_path_test.sh <mariadb_server> <work folder>
set -euo pipefail

script=$1
# Far past the 107 bytes that a Unix socket path may hold.
dir=$2/$(printf 'a%.0s' {1..60})/$(printf 'b%.0s' {1..60})/server
trap 'bash "$script" stop "$dir" >/dev/null 2>&1 || true' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

fixture=$(dirname "$script")/server_fixture.py
bash "$script" start "$dir"
settings() { python3 "$fixture" setting "$dir/server.env" "$1"; }
socket=$(settings socket)
socket_dir=$(cat "$dir/socket.dir")
[ -S "$socket" ] || fail "no socket at $socket"
[ "$(dirname "$socket")" = "$socket_dir" ] || fail "socket $socket is not in $socket_dir"

# As the admin account, its password in an options file of the fixture's module.
query() { # protocol option...
  python3 "$fixture" admin "$dir/server.env" \
    -N -B "$@" -e 'SELECT COUNT(*) FROM inventario.devices' </dev/null
}
[ "$(query --protocol=SOCKET --socket="$socket")" = 0 ] || fail "no answer over the socket"
[ "$(query --protocol=TCP --host=127.0.0.1 --port="$(settings port)")" = 0 ] ||
  fail "no answer over TCP"

bash "$script" stop "$dir"
[ ! -e "$socket_dir" ] || fail "socket folder $socket_dir left behind"
[ ! -e "$dir/socket.dir" ] || fail "$dir/socket.dir left behind"
echo "ok: started, answered and stopped from $dir"
