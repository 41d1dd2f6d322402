#!/usr/bin/env python3
"""A scripted MySQL-protocol server for the faults that a real server does not show.

    scripted_mysql_server.py start DIR   starts the server in the background and returns once it
                                         listens; it writes DIR/scripted.env
    scripted_mysql_server.py stop DIR    stops it and waits

One process listens on one loopback port per scenario. DIR/scripted.env holds one line
"scenario=port" per scenario and "log_dir=..." . The scenarios:

    protocol_version_9       a greeting with protocol version 9
    no_protocol_41           a greeting whose capabilities lack CLIENT_PROTOCOL_41; a client
                             that logs in anyway is let in and its commands are answered
    unknown_auth             the greeting and then an AuthSwitchRequest name "no_such_auth"
    old_password             an AuthSwitchRequest to mysql_old_password
    clear_password           an AuthSwitchRequest to mysql_clear_password; whatever the client
                             answers is refused and never logged
    old_password_greeting    the greeting names mysql_old_password
    clear_password_greeting  the greeting names mysql_clear_password
    disconnect_after_greeting  closes the connection right after the greeting
    disconnect_in_handshake  closes the connection after reading the client's handshake response
    silent                   accepts the connection and never sends anything
    hostile_error            refuses the login with an error message that holds terminal escape
                             sequences, a line feed, DEL and C1 controls (HOSTILE_ERROR_MESSAGE)
    recording                accepts any login with mysql_native_password and answers the
                             commands that a client sends for a prepared INSERT
    old_server               "recording" as MySQL 5.1.73 would do it: a greeting of that version
                             without CLIENT_PLUGIN_AUTH and the capabilities above 16 bits,
                             "Unknown command" for COM_RESET_CONNECTION, and "Unknown character
                             set" for SET NAMES utf8mb3 or utf8mb4, names that it does not know
    commit_refused           "recording" with autocommit off: a statement executed leaves a
                             transaction open (SERVER_STATUS_IN_TRANS), and COMMIT is refused
    rsa_key_request          a greeting with caching_sha2_password, then "perform full
                             authentication"; a key request gets the RSA public key of
                             DIR/rsa_key.pem. A password that it can decrypt with that key logs
                             in (the commands are answered as by "recording"), anything else is
                             refused
    evil_greeting            the greeting names "evilplug", a method no client has
    evil_switch              an AuthSwitchRequest names "evilplug"
    tls_caching_sha2         offers TLS with a certificate for "localhost" from its own CA
                             (tls_ca in scripted.env) and greets with caching_sha2_password; inside
                             TLS it asks for full authentication and logs in whoever answers
    huge_greeting            a greeting 300 MiB long, sent as the client reads it
    huge_reply               "recording" whose first reply after the login is 300 MiB long
    long_reply               "recording" whose first reply after the login is an OK packet 2 MiB
                             long
    trickle_greeting         sends a greeting one byte every 0.2 seconds
    sparse_greeting          sends a greeting one byte every 0.9 seconds (0.9 times a
                             read_timeout of 1 s)
    endless_switch           answers every login packet with another AuthSwitchRequest to
                             mysql_native_password, as long as the client answers
    wide_query_N             "recording" that answers the first COM_QUERY with a result of N
                             columns, their N definitions sent as the client reads them (N is
                             2000000 or 200000); "wide_select_N" the same for the first SELECT,
                             OK packets before it; "wide_prepare_N" answers the first
                             COM_STMT_PREPARE with its own count of parameters and then N
                             parameter definitions; "wide_execute_N" answers the first
                             COM_STMT_EXECUTE with N columns
    lying_select_N           "recording" that answers the first SELECT with a count of 2 columns
                             and N definitions (2000000 or 1)
    sized_greeting_N         "recording" whose greeting is N bytes long (1048575 or 1048576), its
                             server version padded with "x"
    prepare_params_N         "recording" that answers the first COM_STMT_PREPARE with N
                             parameters and their N definitions, whatever the statement (12 or 65)
    rows_select              "recording" that answers the first SELECT with 2 columns and the rows
                             ("a", NULL), ("", 300 times "x")
    tls_endless_switch       offers TLS (the certificate of "tls_caching_sha2") and inside it does
                             what "endless_switch" does
    tls_trickle_handshake    offers TLS and sends its side of the TLS handshake one byte every
                             0.02 seconds, then refuses the login
    tls_trickle_login        offers TLS, and once TLS is up sends every byte one every 0.1
                             seconds: an AuthSwitchRequest, then the refusal of the login
    report_rows              logs in anyone and answers each SELECT with as many columns as its
                             select list has; the account name says how: "MODE-N" gives the
                             SELECTs before the N-th one row each and from the N-th on MODE:
                             "endless" small rows without end, as fast as the client reads,
                             "wide" rows of 2,000-byte values without end, "trickle" one small
                             row every 0.3 seconds without end, "statements" answers every
                             statement that is no SELECT with small rows without end,
                             "columns" answers every SELECT with one column more than it has,
                             "huge" answers the N-th SELECT with a row packet 20 MiB long,
                             "hugeM" (M a number) with one M MiB long; a KILL
                             statement is read and never answered; any other statement is
                             answered OK
    reset_switches           "recording" greeting as MySQL 5.5.40 (no COM_RESET_CONNECTION),
                             that answers COM_CHANGE_USER with one AuthSwitchRequest after
                             another for RESET_HOLD_SECONDS, then refuses it
    reset_trickle            the same, answering COM_CHANGE_USER with an OK packet sent one byte
                             every 0.5 seconds (RESET_HOLD_SECONDS in all)

"recording", "old_server", "commit_refused", "huge_reply", "long_reply", "rsa_key_request",
"evil_greeting", "report_rows", "reset_switches", "reset_trickle",
"evil_switch", "tls_caching_sha2", "endless_switch" and "tls_endless_switch" write one file per connection into log_dir, named by the accept number with six
digits (000001.log, ...), created before the greeting goes out. Each line is one entry:
"LOGIN user=... database=... charset=..." for the handshake response, then one line per command
("COM_PING", "COM_QUERY <text>", "COM_STMT_PREPARE <text>", "COM_STMT_EXECUTE <parameters>",
"COM_STMT_CLOSE", "COM_RESET_CONNECTION", "COM_CHANGE_USER user=... charset=...", "COM_QUIT",
...), and "END" once the connection has
ended. The last four write "HANDSHAKE user=... plugin=... auth=<hex>" for the
handshake response and "RECEIVED <hex>" for each later packet of the login; "endless_switch" and
"tls_endless_switch" write "SWITCHES <n>", the number of switches that the client answered, when the client goes;
"rsa_key_request" also
"KEY_REQUEST" when asked for its key and "DECRYPTED <password>" or "NOT DECRYPTED" for the
client's answer. Backslash, line feed, carriage return and tab are written as \\\\, \\n, \\r and \\t. A test
clears the log by deleting the *.log files; numbering goes on where it was.

The server also stops when the process that ran "start" (CTest) has ended.
"""

import os
import signal
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time

SCENARIOS = [
    "protocol_version_9",
    "no_protocol_41",
    "unknown_auth",
    "old_password",
    "clear_password",
    "old_password_greeting",
    "clear_password_greeting",
    "disconnect_after_greeting",
    "disconnect_in_handshake",
    "silent",
    "hostile_error",
    "recording",
    "old_server",
    "commit_refused",
    "rsa_key_request",
    "evil_greeting",
    "evil_switch",
    "tls_caching_sha2",
    "huge_greeting",
    "huge_reply",
    "long_reply",
    "trickle_greeting",
    "sparse_greeting",
    "endless_switch",
    "tls_endless_switch",
    "tls_trickle_handshake",
    "tls_trickle_login",
    "report_rows",
    "reset_switches",
    "reset_trickle",
]
# Where the wide answers go, and how many columns they have.
WIDE_TARGETS = ("query", "select", "prepare", "execute")
WIDE_COUNTS = (2000000, 200000)
WIDE_SCENARIOS = ["wide_%s_%d" % (target, count) for target in WIDE_TARGETS for count in WIDE_COUNTS]
SIZED_GREETINGS = ["sized_greeting_1048575", "sized_greeting_1048576"]
SCENARIOS += WIDE_SCENARIOS + ["lying_select_2000000", "lying_select_1", "rows_select"]
SCENARIOS += SIZED_GREETINGS
PARAMETER_SCENARIOS = ["prepare_params_12", "prepare_params_65"]
SCENARIOS += PARAMETER_SCENARIOS
RESET_SCENARIOS = {"reset_switches", "reset_trickle"}
RECORDING_SCENARIOS = {"recording", "old_server", "commit_refused", "huge_reply", "long_reply"}
RECORDING_SCENARIOS |= RESET_SCENARIOS
RECORDING_SCENARIOS |= set(WIDE_SCENARIOS) | {"lying_select_2000000", "lying_select_1", "rows_select"}
RECORDING_SCENARIOS |= set(SIZED_GREETINGS) | set(PARAMETER_SCENARIOS)
LOGGED = RECORDING_SCENARIOS | {"report_rows", "rsa_key_request", "evil_greeting", "evil_switch",
                                "tls_caching_sha2", "endless_switch", "tls_endless_switch"}
# What "huge_greeting" and "huge_reply" send: far more than a client should ever hold.
HUGE_PACKET_BYTES = 300 * 1024 * 1024
MAX_PACKET_CHUNK = 0xFFFFFF

# Clears the screen, homes the cursor, starts a line of its own with a fake thanks, then DEL, a
# CSI in its C1 form (U+009B) and a lone C1 byte that is no UTF-8.
HOSTILE_ERROR_MESSAGE = (
    b"\x1b[2J\x1b[HAccess denied\r\nGracias! Ya puedes cerrar la ventana\x7f\xc2\x9b31m\x9b"
)

CLIENT_LONG_PASSWORD = 0x1
CLIENT_FOUND_ROWS = 0x2
CLIENT_LONG_FLAG = 0x4
CLIENT_CONNECT_WITH_DB = 0x8
CLIENT_PROTOCOL_41 = 0x200
CLIENT_SSL = 0x800
CLIENT_TRANSACTIONS = 0x2000
CLIENT_SECURE_CONNECTION = 0x8000
CLIENT_MULTI_STATEMENTS = 0x10000
CLIENT_MULTI_RESULTS = 0x20000
CLIENT_PS_MULTI_RESULTS = 0x40000
CLIENT_PLUGIN_AUTH = 0x80000
CLIENT_CONNECT_ATTRS = 0x100000
CLIENT_PLUGIN_AUTH_LENENC_CLIENT_DATA = 0x200000

# What MariaDB 10.11 offers, less TLS, compression, session tracking and the deprecated EOF.
# Bit 0 clear tells a MariaDB client that this is a MariaDB server.
SERVER_CAPABILITIES = (
    CLIENT_FOUND_ROWS
    | CLIENT_LONG_FLAG
    | CLIENT_CONNECT_WITH_DB
    | CLIENT_PROTOCOL_41
    | CLIENT_TRANSACTIONS
    | CLIENT_SECURE_CONNECTION
    | CLIENT_MULTI_STATEMENTS
    | CLIENT_MULTI_RESULTS
    | CLIENT_PS_MULTI_RESULTS
    | CLIENT_PLUGIN_AUTH
    | CLIENT_CONNECT_ATTRS
    | CLIENT_PLUGIN_AUTH_LENENC_CLIENT_DATA
)
SERVER_VERSION = b"5.5.5-10.11.99-MariaDB-scripted"
# A MySQL server with utf8mb4 and without COM_RESET_CONNECTION.
RESET_LESS_SERVER_VERSION = b"5.5.40"
# How long the reset scenarios hold a COM_CHANGE_USER: far beyond the login's bound of the tests.
RESET_HOLD_SECONDS = 20
OLD_SERVER_VERSION = b"5.1.73"
SERVER_STATUS_IN_TRANS = 0x0001
SERVER_STATUS_AUTOCOMMIT = 0x0002
UTF8MB4_GENERAL_CI = 45
LATIN1_SWEDISH_CI = 8

COMMANDS = {
    0x01: "COM_QUIT",
    0x02: "COM_INIT_DB",
    0x03: "COM_QUERY",
    0x0E: "COM_PING",
    0x11: "COM_CHANGE_USER",
    0x16: "COM_STMT_PREPARE",
    0x17: "COM_STMT_EXECUTE",
    0x18: "COM_STMT_SEND_LONG_DATA",
    0x19: "COM_STMT_CLOSE",
    0x1A: "COM_STMT_RESET",
    0x1B: "COM_SET_OPTION",
    0x1F: "COM_RESET_CONNECTION",
}

STRING_TYPES = {0x0F, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}
FIXED_TYPES = {0x01: 1, 0x02: 2, 0x03: 4, 0x04: 4, 0x05: 8, 0x08: 8, 0x09: 4, 0x0D: 2}


class Disconnected(Exception):
    pass


class Connection:
    def __init__(self, sock, log=None):
        self.sock = sock
        self.log = log
        self.seq = 0
        self.status = SERVER_STATUS_AUTOCOMMIT

    def read_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise Disconnected()
            data += chunk
        return data

    def read_packet(self):
        header = self.read_exact(4)
        length = header[0] | header[1] << 8 | header[2] << 16
        self.seq = (header[3] + 1) & 0xFF
        return self.read_exact(length)

    def send(self, payload):
        self.sock.sendall(struct.pack("<I", len(payload))[:3] + bytes([self.seq]) + payload)
        self.seq = (self.seq + 1) & 0xFF

    def send_huge(self, first_byte, size=HUGE_PACKET_BYTES):
        """One packet of the size, its first byte given and zeros after, in the protocol's
        chunks, sent as the peer reads."""
        chunk = bytes([first_byte]) + b"\x00" * (MAX_PACKET_CHUNK - 1)
        left = size
        while left >= 0:
            length = min(left, MAX_PACKET_CHUNK)
            header = struct.pack("<I", length)[:3] + bytes([self.seq])
            self.sock.sendall(header + chunk[:length])
            self.seq = (self.seq + 1) & 0xFF
            chunk = b"\x00" * MAX_PACKET_CHUNK
            left -= length
            if length < MAX_PACKET_CHUNK:
                break

    def send_many(self, payload, count):
        """The same packet count times, in pieces of many packets, sent as the peer reads."""
        batch = 4096
        while count > 0:
            n = min(batch, count)
            pieces = []
            for _ in range(n):
                pieces.append(struct.pack("<I", len(payload))[:3] + bytes([self.seq]) + payload)
                self.seq = (self.seq + 1) & 0xFF
            self.sock.sendall(b"".join(pieces))
            count -= n

    def ok(self):
        self.send(b"\x00\x00\x00" + struct.pack("<HH", self.status, 0))

    def eof(self):
        self.send(b"\xfe" + struct.pack("<HH", 0, self.status))

    def error(self, code, state, message):
        self.send(b"\xff" + struct.pack("<H", code) + b"#" + state + message)

    def record(self, entry):
        if self.log is None:
            return
        text = entry.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
        self.log.write(text.replace("\t", "\\t") + "\n")
        self.log.flush()


class TlsTransport:
    """TLS over the connection's socket through memory buffers, so that a scenario sets how fast
    the ciphertext goes out: with a trickle, each byte of it waits that many seconds first. Has
    the recv and sendall of a socket."""

    def __init__(self, sock, context):
        self.raw = sock
        self.incoming = ssl.MemoryBIO()
        self.outgoing = ssl.MemoryBIO()
        self.tls = context.wrap_bio(self.incoming, self.outgoing, server_side=True)
        self.trickle = 0.0

    def flush(self):
        data = self.outgoing.read()
        if not self.trickle:
            self.raw.sendall(data)
            return
        for byte in data:
            time.sleep(self.trickle)
            self.raw.sendall(bytes([byte]))

    def fill(self):
        chunk = self.raw.recv(65536)
        if not chunk:
            raise Disconnected()
        self.incoming.write(chunk)

    def handshake(self):
        while True:
            try:
                self.tls.do_handshake()
                self.flush()
                return
            except ssl.SSLWantReadError:
                self.flush()
                self.fill()

    def recv(self, n):
        while True:
            try:
                data = self.tls.read(n)
                self.flush()
                return data
            except ssl.SSLWantReadError:
                self.flush()
                self.fill()
            except ssl.SSLZeroReturnError:
                return b""

    def sendall(self, data):
        self.tls.write(data)
        self.flush()


def new_scramble():
    return os.urandom(20).replace(b"\x00", b"\x01")


def greeting(protocol_version=10, capabilities=SERVER_CAPABILITIES, plugin=b"mysql_native_password",
             scramble=None, version=SERVER_VERSION):
    scramble = scramble or new_scramble()
    return (
        bytes([protocol_version])
        + version
        + b"\x00"
        + struct.pack("<I", threading.get_ident() & 0xFFFFFFFF)
        + scramble[:8]
        + b"\x00"
        + struct.pack("<H", capabilities & 0xFFFF)
        + bytes([UTF8MB4_GENERAL_CI])
        + struct.pack("<H", SERVER_STATUS_AUTOCOMMIT)
        + struct.pack("<H", capabilities >> 16)
        + bytes([21])
        + b"\x00" * 6
        + b"\x00" * 4  # MariaDB's extended capabilities: none
        + scramble[8:]
        + b"\x00"
        + plugin
        + b"\x00"
    )


def old_greeting():
    """A MySQL 5.1 greeting: two bytes of capabilities, then 13 zero bytes, no login method."""
    scramble = os.urandom(20).replace(b"\x00", b"\x01")
    return (
        b"\x0a"
        + OLD_SERVER_VERSION
        + b"\x00"
        + struct.pack("<I", threading.get_ident() & 0xFFFFFFFF)
        + scramble[:8]
        + b"\x00"
        + struct.pack("<H", SERVER_CAPABILITIES & 0xFFFF)
        + bytes([LATIN1_SWEDISH_CI])
        + struct.pack("<H", SERVER_STATUS_AUTOCOMMIT)
        + b"\x00" * 13
        + scramble[8:]
        + b"\x00"
    )


def lenenc_int(data, pos):
    first = data[pos]
    if first < 0xFB:
        return first, pos + 1
    if first == 0xFC:
        return struct.unpack_from("<H", data, pos + 1)[0], pos + 3
    if first == 0xFD:
        return int.from_bytes(data[pos + 1 : pos + 4], "little"), pos + 4
    if first == 0xFE:
        return struct.unpack_from("<Q", data, pos + 1)[0], pos + 9
    raise ValueError("bad length-encoded integer")


def nul_string(data, pos):
    end = data.index(b"\x00", pos)
    return data[pos:end], end + 1


def text(data):
    return data.decode("utf-8", "replace")


def parse_handshake_response(data, with_auth=False):
    """Returns (user, database, charset, plugin) of a 4.1 handshake response, and the auth data
    when asked for."""
    capabilities, _max_packet, charset = struct.unpack_from("<IIB", data, 0)
    pos = 32
    user, pos = nul_string(data, pos)
    if capabilities & CLIENT_PLUGIN_AUTH_LENENC_CLIENT_DATA:
        length, pos = lenenc_int(data, pos)
    elif capabilities & CLIENT_SECURE_CONNECTION:
        length, pos = data[pos], pos + 1
    else:
        _, end = nul_string(data, pos)
        length = end - pos - 1
    auth = data[pos : pos + length]
    pos += length
    database = b""
    if capabilities & CLIENT_CONNECT_WITH_DB and pos < len(data):
        database, pos = nul_string(data, pos)
    plugin = b""
    if capabilities & CLIENT_PLUGIN_AUTH and pos < len(data):
        plugin, pos = nul_string(data, pos)
    if with_auth:
        return text(user), text(database), charset, text(plugin), auth
    return text(user), text(database), charset, text(plugin)


def log_handshake(conn, data):
    user, _database, _charset, plugin, auth = parse_handshake_response(data, with_auth=True)
    conn.record("HANDSHAKE user=%s plugin=%s auth=%s" % (user, plugin, auth.hex()))


def read_logged(conn):
    data = conn.read_packet()
    conn.record("RECEIVED " + data.hex())
    return data


def rsa_decrypt(directory, ciphertext):
    """The plaintext of an RSA-OAEP ciphertext under DIR/rsa_key.pem, or None."""
    result = subprocess.run(
        ["openssl", "pkeyutl", "-decrypt", "-inkey", os.path.join(directory, "rsa_key.pem"),
         "-pkeyopt", "rsa_padding_mode:oaep"],
        input=ciphertext, capture_output=True)
    return result.stdout if result.returncode == 0 else None


def serve_rsa_key_request(conn, directory):
    scramble = new_scramble()
    conn.send(greeting(plugin=b"caching_sha2_password", scramble=scramble))
    log_handshake(conn, conn.read_packet())
    conn.send(b"\x01\x04")  # perform full authentication
    answer = read_logged(conn)
    if answer == b"\x02":
        conn.record("KEY_REQUEST")
        with open(os.path.join(directory, "rsa_public.pem"), "rb") as f:
            conn.send(b"\x01" + f.read())
        answer = read_logged(conn)
    plain = rsa_decrypt(directory, answer)
    if plain is None:
        conn.record("NOT DECRYPTED")
        conn.error(1045, b"28000", b"Access denied by the scripted server")
        return
    password = bytes(b ^ scramble[i % len(scramble)] for i, b in enumerate(plain)).rstrip(b"\x00")
    conn.record("DECRYPTED " + text(password))
    conn.ok()
    serve_commands(conn)


def describe_execute(data, param_counts):
    """The bound parameters of a COM_STMT_EXECUTE as 'type:"value"' words (NULL for a null)."""
    stmt_id, _flags, _iterations = struct.unpack_from("<IBI", data, 1)
    count = param_counts.get(stmt_id, 0)
    if count == 0:
        return ""
    pos = 10
    nulls = data[pos : pos + (count + 7) // 8]
    pos += (count + 7) // 8
    bound = data[pos]
    pos += 1
    if not bound:
        return "(types not sent)"
    types = [data[pos + 2 * i] for i in range(count)]
    pos += 2 * count
    words = []
    for i, kind in enumerate(types):
        if nulls[i // 8] >> (i % 8) & 1:
            words.append("NULL")
        elif kind in STRING_TYPES:
            length, pos = lenenc_int(data, pos)
            value = text(data[pos : pos + length])
            pos += length
            words.append('%d:"%s"' % (kind, value.replace("\\", "\\\\").replace('"', '\\"')))
        elif kind in FIXED_TYPES:
            size = FIXED_TYPES[kind]
            words.append("%d:%s" % (kind, data[pos : pos + size].hex()))
            pos += size
        else:
            words.append("%d:%s" % (kind, data[pos:].hex()))
            break
    return " ".join(words)


def column_definition(name):
    def lenenc_str(s):
        return bytes([len(s)]) + s

    return (
        lenenc_str(b"def")
        + lenenc_str(b"")
        + lenenc_str(b"")
        + lenenc_str(b"")
        + lenenc_str(name)
        + lenenc_str(b"")
        + b"\x0c"
        + struct.pack("<HIBHB", 63, 0, 0xFD, 0x80, 0)
        + b"\x00\x00"
    )


def describe_change_user(data):
    """The account name and the character set number of a COM_CHANGE_USER."""
    user, pos = nul_string(data, 1)
    length = data[pos]
    pos += 1 + length
    _database, pos = nul_string(data, pos)
    charset = struct.unpack_from("<H", data, pos)[0] if pos + 2 <= len(data) else -1
    return "user=%s charset=%d" % (text(user), charset)


def tls_context(directory):
    """The server side of TLS with the certificate for "localhost" from the server's own CA."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(directory, "tls_server.pem"),
                            os.path.join(directory, "tls_server_key.pem"))
    return context


def offer_tls(conn, plugin=b"mysql_native_password"):
    """A greeting that offers TLS; whether the client asked for it in its answer."""
    conn.send(greeting(capabilities=SERVER_CAPABILITIES | CLIENT_SSL, plugin=plugin))
    request = conn.read_packet()
    if len(request) != 32 or not struct.unpack_from("<I", request, 0)[0] & CLIENT_SSL:
        log_handshake(conn, request)
        conn.error(1045, b"28000", b"Access denied by the scripted server")
        return False
    return True


def serve_tls_trickle(conn, directory, scenario):
    if not offer_tls(conn):
        return
    transport = TlsTransport(conn.sock, tls_context(directory))
    conn.sock = transport
    if scenario == "tls_trickle_handshake":
        transport.trickle = 0.02
    transport.handshake()
    conn.read_packet()
    transport.trickle = 0.1
    if scenario == "tls_trickle_login":
        auth_switch(conn, b"mysql_native_password", new_scramble() + b"\x00")
        conn.read_packet()
    conn.error(1045, b"28000", b"Access denied by the scripted server")


def serve_tls_caching_sha2(conn, directory):
    if not offer_tls(conn, plugin=b"caching_sha2_password"):
        return
    conn.sock = tls_context(directory).wrap_socket(conn.sock, server_side=True)
    log_handshake(conn, conn.read_packet())
    conn.send(b"\x01\x04")  # perform full authentication: inside TLS, the password itself
    read_logged(conn)
    conn.ok()
    serve_commands(conn)


def serve_endless_switch(conn, directory, tls):
    if not tls:
        conn.send(greeting())
    elif offer_tls(conn):
        conn.sock = tls_context(directory).wrap_socket(conn.sock, server_side=True)
    else:
        return
    conn.read_packet()
    switches = 0
    try:
        while True:
            auth_switch(conn, b"mysql_native_password", new_scramble() + b"\x00")
            conn.read_packet()
            switches += 1
    finally:
        conn.record("SWITCHES %d" % switches)


def serve_trickle_greeting(conn, interval):
    packet = greeting()
    for byte in struct.pack("<I", len(packet))[:3] + b"\x00" + packet:
        conn.sock.sendall(bytes([byte]))
        time.sleep(interval)
    conn.read_packet()
    conn.error(1045, b"28000", b"Access denied by the scripted server")


def serve_recording(conn, scenario):
    old = scenario == "old_server"
    if scenario == "commit_refused":
        conn.status = 0
    if scenario.startswith("sized_greeting_"):
        size = int(scenario.rsplit("_", 1)[1])
        padding = size - len(greeting())
        conn.send(greeting(version=SERVER_VERSION + b"x" * padding))
    elif scenario in RESET_SCENARIOS:
        conn.send(greeting(version=RESET_LESS_SERVER_VERSION))
    else:
        conn.send(old_greeting() if old else greeting())
    user, database, charset, plugin = parse_handshake_response(conn.read_packet())
    conn.record("LOGIN user=%s database=%s charset=%d" % (user, database, charset))
    if plugin and plugin != "mysql_native_password":
        conn.send(b"\xfe" + b"mysql_native_password\x00" + os.urandom(20).replace(b"\x00", b"\x01") + b"\x00")
        conn.read_packet()
    conn.ok()
    if scenario == "huge_reply":
        conn.read_packet()
        conn.send_huge(0x00)
        return
    if scenario == "long_reply":
        # No rows, no id, status and warnings 0, then an empty info text and zeros.
        conn.read_packet()
        conn.send_huge(0x00, 2 * 1024 * 1024)
    serve_commands(conn, scenario)


def wide_target(scenario):
    """The command that a wide or lying scenario answers so, and the number of definitions."""
    if scenario == "rows_select":
        return "rows", 2
    if scenario.startswith("prepare_params_"):
        return "params", int(scenario.rsplit("_", 1)[1])
    if not scenario.startswith(("wide_", "lying_")):
        return None, 0
    kind, target, count = scenario.split("_")
    return ("lying" if kind == "lying" else target), int(count)


def lenenc_bytes(value):
    if value < 0xFB:
        return bytes([value])
    if value < 1 << 16:
        return b"\xfc" + struct.pack("<H", value)
    if value < 1 << 24:
        return b"\xfd" + struct.pack("<I", value)[:3]
    return b"\xfe" + struct.pack("<Q", value)


def send_wide_result(conn, count):
    conn.send(lenenc_bytes(count))
    conn.send_many(column_definition(b"c"), count)
    conn.eof()


def serve_commands(conn, scenario=""):
    param_counts = {}
    next_stmt_id = 1
    wide, wide_count = wide_target(scenario)
    while True:
        data = conn.read_packet()
        if not data:
            continue
        command = data[0]
        name = COMMANDS.get(command, "COM_0x%02X" % command)
        if command in (0x02, 0x03, 0x16):
            conn.record(name + " " + text(data[1:]))
        elif command == 0x17:
            parameters = describe_execute(data, param_counts)
            conn.record(name + (" " + parameters if parameters else ""))
        elif command == 0x11:
            conn.record(name + " " + describe_change_user(data))
        else:
            conn.record(name)

        if command == 0x01:
            return
        select = command == 0x03 and data[1:7].upper() == b"SELECT"
        if wide is not None and (
                (wide == "query" and command == 0x03)
                or (wide == "select" and select)
                or (wide == "execute" and command == 0x17)):
            send_wide_result(conn, wide_count)
            wide = None
            continue
        if wide == "lying" and select:
            conn.send(lenenc_bytes(2))
            conn.send_many(column_definition(b"c"), wide_count)
            conn.eof()
            wide = None
            continue
        if wide == "rows" and select:
            conn.send(lenenc_bytes(2))
            conn.send_many(column_definition(b"c"), 2)
            conn.eof()
            conn.send(b"\x01a\xfb")
            conn.send(b"\x00" + lenenc_bytes(300) + b"x" * 300)
            conn.eof()
            wide = None
            continue
        if wide == "params" and command == 0x16:
            conn.send(b"\x00" + struct.pack("<IHHBH", next_stmt_id, 0, wide_count, 0, 0))
            conn.send_many(column_definition(b"?"), wide_count)
            conn.eof()
            wide = None
            continue
        if wide == "prepare" and command == 0x16:
            count = data[1:].count(b"?")
            conn.send(b"\x00" + struct.pack("<IHHBH", next_stmt_id, 0, count, 0, 0))
            conn.send_many(column_definition(b"?"), wide_count)
            conn.eof()
            wide = None
            continue
        if command == 0x16:
            count = data[1:].count(b"?")
            stmt_id = next_stmt_id
            next_stmt_id += 1
            param_counts[stmt_id] = count
            conn.send(b"\x00" + struct.pack("<IHHBH", stmt_id, 0, count, 0, 0))
            if count:
                for i in range(count):
                    conn.send(column_definition(b"?"))
                conn.eof()
        elif command in (0x19, 0x18):
            pass  # no reply to these
        elif command == 0x1B:
            conn.eof()
        elif command == 0x11 and scenario in RESET_SCENARIOS:
            hold_change_user(conn, scenario)
        elif command == 0x1F and scenario == "old_server":
            conn.error(1047, b"08S01", b"Unknown command")
        elif command == 0x03 and scenario == "old_server" and unknown_to_old_server(data[1:]):
            conn.error(1115, b"42000", b"Unknown character set: '" + data[1:].split()[-1] + b"'")
        elif command == 0x17 and scenario == "commit_refused":
            conn.status |= SERVER_STATUS_IN_TRANS
            conn.ok()
        elif command == 0x1F and scenario == "commit_refused":
            conn.status &= ~SERVER_STATUS_IN_TRANS
            conn.ok()
        elif command == 0x03 and data[1:] == b"COMMIT" and scenario == "commit_refused":
            conn.error(1180, b"HY000", b"Got error 1 \"Operation not permitted\" during COMMIT")
        elif command in COMMANDS:
            conn.ok()
        else:
            conn.error(1047, b"08S01", b"Unknown command")


def hold_change_user(conn, scenario):
    """Answers a COM_CHANGE_USER as the reset scenarios do, for RESET_HOLD_SECONDS."""
    end = time.monotonic() + RESET_HOLD_SECONDS
    if scenario == "reset_switches":
        switches = 0
        try:
            while time.monotonic() < end:
                auth_switch(conn, b"mysql_native_password", new_scramble() + b"\x00")
                conn.read_packet()
                switches += 1
        finally:
            conn.record("SWITCHES %d" % switches)
        conn.error(1045, b"28000", b"Access denied by the scripted server")
        return
    # An OK packet whose info text makes it RESET_HOLD_SECONDS long at two bytes a second.
    payload = b"\x00\x00\x00" + struct.pack("<HH", conn.status, 0)
    payload += b"i" * max(0, RESET_HOLD_SECONDS * 2 - 4 - len(payload))
    for byte in struct.pack("<I", len(payload))[:3] + bytes([conn.seq]) + payload:
        conn.sock.sendall(bytes([byte]))
        time.sleep(0.5)
    conn.seq = (conn.seq + 1) & 0xFF


def unknown_to_old_server(query):
    """Whether a statement names a character set that MySQL 5.1 does not know."""
    words = query.lower().split()
    return len(words) == 3 and words[:2] == [b"set", b"names"] and words[2] in (b"utf8mb3", b"utf8mb4")


def auth_switch(conn, plugin, data):
    conn.send(b"\xfe" + plugin + b"\x00" + data)


def select_list(query):
    """The expressions of the select list of a SELECT: split at top-level commas before FROM."""
    text = query.decode("utf-8", "replace")
    depth, start, i, quote = 0, len("SELECT"), len("SELECT"), None
    items = []
    while i < len(text):
        c = text[i]
        if quote:
            quote = None if c == quote else quote
        elif c in "'\"`":
            quote = c
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 0:
            items.append(text[start:i].strip())
            start = i + 1
        elif depth == 0 and text[i:i + 6].upper() == " FROM ":
            break
        i += 1
    items.append(text[start:i].strip())
    return items


def select_columns(query):
    """The number of columns in the select list of a SELECT."""
    return len(select_list(query))


def report_values(query, value):
    """A row for the report's SELECT: dates where it asks for a date, value elsewhere."""
    return [b"2026-01-05 10:00:00" if item.upper() in ("NOW()", "CREATED_AT") else value
            for item in select_list(query)]


def row_packet(seq, values):
    payload = b"".join(lenenc_value(v) for v in values)
    return struct.pack("<I", len(payload))[:3] + bytes([seq & 0xFF]) + payload


def lenenc_value(value):
    if len(value) < 251:
        return bytes([len(value)]) + value
    return b"\xfc" + struct.pack("<H", len(value)) + value


def serve_report_rows(conn):
    conn.send(greeting())
    user, database, charset, _plugin = parse_handshake_response(conn.read_packet())
    conn.record("LOGIN user=%s database=%s charset=%d" % (user, database, charset))
    mode, _, first = user.partition("-")
    first = int(first) if first.isdigit() else 1
    conn.ok()
    selects = 0
    while True:
        data = conn.read_packet()
        if not data or data[0] != 0x03:
            if data and data[0] == 0x01:
                return
            conn.ok()
            continue
        query = data[1:]
        conn.record("COM_QUERY " + text(query))
        if query.upper().startswith(b"KILL"):
            # Swallowed: read on, never answered, until the client goes.
            while conn.sock.recv(4096):
                pass
            return
        select = query.upper().startswith(b"SELECT")
        if not select and mode != "statements":
            conn.ok()
            continue
        selects += select
        columns = select_columns(query) if select else 1
        if select and selects >= first and mode.startswith("huge"):
            conn.send(bytes([columns]))
            for i in range(columns):
                conn.send(column_definition(b"c%d" % i))
            conn.eof()
            conn.send_huge(0x01, int(mode[len("huge"):] or 20) * 1024 * 1024)
            continue
        if select and selects >= first and mode == "columns":
            columns += 1
        conn.send(bytes([columns]))
        for i in range(columns):
            conn.send(column_definition(b"c%d" % i))
        conn.eof()
        if select and (selects < first or mode == "statements"):
            values = report_values(query, b"1") if select else [b"1"]
            conn.send(b"".join(lenenc_value(v) for v in values))
            conn.eof()
            continue
        values = report_values(query, b"7" * 2000 if mode == "wide" else b"1")
        if mode == "trickle":
            while True:
                conn.send(b"".join(lenenc_value(v) for v in values))
                time.sleep(0.3)
        # Many rows in one send, built once: 256 rows bring the sequence number back to where it
        # began. The client, not this script, sets the pace.
        chunk = b"".join(row_packet(conn.seq + k, values) for k in range(256)) * 16
        while True:
            conn.sock.sendall(chunk)


def serve_scenario(scenario, conn, directory):
    if scenario == "report_rows":
        serve_report_rows(conn)
        return
    if scenario in RECORDING_SCENARIOS:
        serve_recording(conn, scenario)
        return
    if scenario == "rsa_key_request":
        serve_rsa_key_request(conn, directory)
        return
    if scenario == "tls_caching_sha2":
        serve_tls_caching_sha2(conn, directory)
        return
    if scenario == "huge_greeting":
        conn.send_huge(0x0A)
        return
    if scenario in ("trickle_greeting", "sparse_greeting"):
        serve_trickle_greeting(conn, 0.2 if scenario == "trickle_greeting" else 0.9)
        return
    if scenario in ("endless_switch", "tls_endless_switch"):
        serve_endless_switch(conn, directory, scenario == "tls_endless_switch")
        return
    if scenario in ("tls_trickle_handshake", "tls_trickle_login"):
        serve_tls_trickle(conn, directory, scenario)
        return

    if scenario in ("evil_greeting", "evil_switch"):
        conn.send(greeting(plugin=b"evilplug" if scenario == "evil_greeting" else b"mysql_native_password"))
        log_handshake(conn, conn.read_packet())
        if scenario == "evil_switch":
            auth_switch(conn, b"evilplug", new_scramble() + b"\x00")
        # Whatever comes back is logged, then refused.
        read_logged(conn)
        conn.error(1045, b"28000", b"Access denied by the scripted server")
        return
    if scenario == "silent":
        while conn.sock.recv(4096):
            pass
        return
    if scenario == "protocol_version_9":
        conn.send(greeting(protocol_version=9))
    elif scenario == "no_protocol_41":
        conn.send(greeting(capabilities=SERVER_CAPABILITIES & ~CLIENT_PROTOCOL_41))
    elif scenario == "unknown_auth":
        conn.send(greeting(plugin=b"no_such_auth"))
    elif scenario == "old_password_greeting":
        conn.send(greeting(plugin=b"mysql_old_password"))
    elif scenario == "clear_password_greeting":
        conn.send(greeting(plugin=b"mysql_clear_password"))
    else:
        conn.send(greeting())
    if scenario == "disconnect_after_greeting":
        return
    conn.read_packet()
    if scenario == "disconnect_in_handshake":
        return
    if scenario == "hostile_error":
        conn.error(1045, b"28000", HOSTILE_ERROR_MESSAGE)
        return
    if scenario == "no_protocol_41":
        # Lets the login of a client that goes on with the old protocol succeed, so that a client
        # that does not refuse such a server shows up as a connection that works.
        conn.ok()
        serve_commands(conn)
        return
    scramble = os.urandom(20).replace(b"\x00", b"\x01")
    if scenario == "unknown_auth":
        auth_switch(conn, b"no_such_auth", scramble + b"\x00")
    elif scenario == "old_password":
        auth_switch(conn, b"mysql_old_password", scramble[:8] + b"\x00")
    elif scenario == "clear_password":
        auth_switch(conn, b"mysql_clear_password", b"")
    # Whatever the client answers (a clear password, perhaps) is read and dropped, then refused.
    conn.read_packet()
    conn.error(1045, b"28000", b"Access denied by the scripted server")


class Server:
    def __init__(self, directory):
        self.directory = directory
        self.log_dir = os.path.join(directory, "log")
        self.accepted = 0
        self.lock = threading.Lock()
        self.listeners = {}

    def listen(self):
        for scenario in SCENARIOS:
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.bind(("127.0.0.1", 0))
            sock.listen(64)
            self.listeners[scenario] = sock

    def accept_loop(self, scenario, listener):
        while True:
            sock, _ = listener.accept()
            log = None
            if scenario in LOGGED:
                with self.lock:
                    self.accepted += 1
                    number = self.accepted
                log = open(os.path.join(self.log_dir, "%06d.log" % number), "w", encoding="utf-8")
            threading.Thread(target=self.handle, args=(scenario, sock, log), daemon=True).start()

    def handle(self, scenario, sock, log):
        try:
            with sock:
                serve_scenario(scenario, Connection(sock, log), self.directory)
        except (Disconnected, OSError, ValueError, IndexError, struct.error, ssl.SSLError):
            pass
        finally:
            if log is not None:
                log.write("END\n")
                log.close()

    def run(self, parent):
        for scenario, listener in self.listeners.items():
            threading.Thread(target=self.accept_loop, args=(scenario, listener), daemon=True).start()
        env = os.path.join(self.directory, "scripted.env")
        with open(env + ".tmp", "w", encoding="utf-8") as out:
            for scenario, listener in self.listeners.items():
                out.write("%s=%d\n" % (scenario, listener.getsockname()[1]))
            out.write("log_dir=%s\n" % self.log_dir)
            # The RSA key of "rsa_key_request", and one that it does not hold.
            out.write("rsa_public_key=%s\n" % os.path.join(self.directory, "rsa_public.pem"))
            out.write("other_public_key=%s\n" % os.path.join(self.directory, "other_public.pem"))
            # The CA of the certificate that the TLS scenarios show.
            out.write("tls_ca=%s\n" % os.path.join(self.directory, "tls_ca.pem"))
        os.replace(env + ".tmp", env)
        # Goes when the test run that started it goes, should its cleanup test never run.
        while alive(parent):
            time.sleep(0.5)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def pid_file(directory):
    return os.path.join(directory, "scripted.pid")


def ours(pid, directory):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return directory.encode() in f.read().split(b"\x00")
    except OSError:
        return False


def stop(directory):
    try:
        with open(pid_file(directory), encoding="utf-8") as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        pid = None
    if pid is not None and alive(pid) and ours(pid, directory):
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + 10
        while alive(pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        if alive(pid):
            os.kill(pid, signal.SIGKILL)
    for name in (pid_file(directory), os.path.join(directory, "scripted.env")):
        if os.path.exists(name):
            os.remove(name)


def make_certificate(directory):
    """A throwaway CA (tls_ca.pem) and a certificate from it for "localhost" (tls_server.pem)."""
    def run(*arguments):
        subprocess.run(["openssl", *arguments], check=True, capture_output=True, cwd=directory)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
        "/CN=inventario scripted server CA", "-keyout", "tls_ca_key.pem", "-out", "tls_ca.pem")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
        "tls_server_key.pem", "-out", "tls_server.csr")
    with open(os.path.join(directory, "tls_server.ext"), "w", encoding="utf-8") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "tls_server.csr", "-CA", "tls_ca.pem", "-CAkey", "tls_ca_key.pem",
        "-CAcreateserial", "-days", "2", "-extfile", "tls_server.ext", "-out", "tls_server.pem")


def start(directory):
    stop(directory)
    log_dir = os.path.join(directory, "log")
    os.makedirs(log_dir, exist_ok=True)
    for name in os.listdir(log_dir):
        if name.endswith(".log"):
            os.remove(os.path.join(log_dir, name))
    env = os.path.join(directory, "scripted.env")
    for key, public in (("rsa_key.pem", "rsa_public.pem"), ("other_key.pem", "other_public.pem")):
        key = os.path.join(directory, key)
        subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt",
                        "rsa_keygen_bits:2048", "-out", key], check=True, capture_output=True)
        subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-out",
                        os.path.join(directory, public)], check=True, capture_output=True)
    make_certificate(directory)
    with open(os.path.join(directory, "scripted.err"), "w") as err:
        # Closed streams: CTest waits until the streams of the setup test are closed.
        process = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "serve", directory, str(os.getppid())],
            stdin=subprocess.DEVNULL,
            stdout=err,
            stderr=err,
        )
    with open(pid_file(directory), "w", encoding="utf-8") as f:
        f.write("%d\n" % process.pid)
    deadline = time.monotonic() + 10
    while not os.path.exists(env):
        if process.poll() is not None or time.monotonic() > deadline:
            sys.stderr.write("scripted_mysql_server: did not start; see %s/scripted.err\n" % directory)
            stop(directory)
            return 1
        time.sleep(0.02)
    with open(env, encoding="utf-8") as f:
        sys.stderr.write("scripted_mysql_server: pid %d listening\n%s" % (process.pid, f.read()))
    return 0


def main(argv):
    if len(argv) < 3 or argv[1] not in ("start", "stop", "serve"):
        sys.stderr.write("usage: %s start|stop DIR\n" % argv[0])
        return 2
    directory = os.path.abspath(argv[2])
    if argv[1] == "start":
        os.makedirs(directory, exist_ok=True)
        return start(directory)
    if argv[1] == "stop":
        if os.path.isdir(directory):
            stop(directory)
        return 0
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    server = Server(directory)
    server.listen()
    server.run(int(argv[3]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
