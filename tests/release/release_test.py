#!/usr/bin/env python3
"""What an administrator receives, checked from the outside.

  release_test.py resources ...  version information and manifest of the built executables, as
                                 Windows reads them (version_info.exe under Wine); the installed
                                 inventario.exe self-contained and small
  release_test.py sign ...       scripts/sign with a throwaway certificate and a local time-stamp
                                 server; leaves WORK/dist/windows signed for the tests after it
  release_test.py package ...    scripts/package from WORK/dist: the archive, unpacked
"""

import argparse
import http.server
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import xml.etree.ElementTree as ET
import zipfile

ARGS = None

WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
PASSWORD = "clave de \"prueba\" $HOME 'ñ' \\ fin"
EXECUTABLES = ("inventario.exe", "wmic.exe", "inventario-informe.exe")
SETTINGS_EXAMPLES = ("inventario.ini.example", "inventario-informe.ini.example")
ARCHIVE_FILES = {*EXECUTABLES, *SETTINGS_EXAMPLES, "LEEME.txt", "haproxy-galera.cfg",
                 "sql/schema.sql", "sql/views.sql", "sql/upgrade.sql"}


# Windows 10 and 11's KnownDLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\
# KnownDLLs): the loader takes these from the system folder whatever lies beside the executable.
KNOWN_DLLS = {"advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll",
              "difxapi.dll", "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll",
              "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll",
              "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
              "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll",
              "ws2_32.dll"}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, **kwargs)


def four_part(version):
    parts = version.split(".")
    return ".".join(parts + ["0"] * (4 - len(parts)))


def read_resources(exe):
    """version_info.exe's report on a copy of exe in a short folder (Wine limits path lengths)."""
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, os.path.basename(exe))
        shutil.copyfile(exe, copy)
        # Wine puts its own wmic in place of any file named wmic.exe unless told to prefer ours.
        env = dict(os.environ, WINEDLLOVERRIDES="wmic.exe=n")
        result = run(["wine", ARGS.version_info, "Z:" + copy.replace("/", "\\")],
                     stdin=subprocess.DEVNULL, timeout=120, env=env)
    output = result.stdout.decode("utf-8")
    head, _, manifest = output.partition("manifest:\n")
    fields = {}
    for line in head.splitlines():
        key, _, value = line.partition("=")
        fields[key] = fields[key] + "; " + value if key in fields else value
    return result.returncode, fields, manifest


def pe_imports(path):
    """The DLL names of a PE32+ file's import table, which the loader resolves before main(), and
    of its delay-load descriptors. GNU ld leaves the delay-import directory entry empty, so the
    descriptors are found by their shape: attributes 1 (RVAs), the name, module handle, address
    and name tables at mapped RVAs, no bound or unload table, no time stamp."""
    with open(path, "rb") as f:
        image = f.read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise AssertionError(path + " is not a PE file")
    sections_count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        raise AssertionError(path + " is not PE32+")
    import_rva = struct.unpack_from("<I", image, optional + 112 + 8)[0]
    sections = []  # virtual address, virtual size, file offset, size in the file
    for i in range(sections_count):
        size, address, raw, at = struct.unpack_from("<IIII", image,
                                                    optional + optional_size + 40 * i + 8)
        sections.append((address, size, at, raw))

    def offset(rva):
        for address, _, at, size in sections:
            if address <= rva < address + size:
                return at + rva - address
        return None

    def mapped(rva):
        return any(address <= rva < address + max(size, raw) for address, size, _, raw in sections)

    def dll_name(rva):
        at = offset(rva)
        if at is None:
            return None
        name = image[at:image.find(b"\0", at, at + 260)]
        return name.decode().lower() if re.fullmatch(rb"[A-Za-z0-9_.-]+\.dll", name, re.I) else None

    imports = []
    at = offset(import_rva)
    while struct.unpack_from("<5I", image, at) != (0,) * 5:
        imports.append(dll_name(struct.unpack_from("<I", image, at + 12)[0]))
        at += 20
    delayed = []
    for _, _, start, size in sections:
        for at in range(start, start + size - 31, 4):
            attributes, name, module, iat, names, bound, unload, stamp = \
                struct.unpack_from("<8I", image, at)
            if (attributes == 1 and (bound, unload, stamp) == (0, 0, 0)
                    and all(rva and mapped(rva) for rva in (module, iat, names))
                    and dll_name(name)):
                delayed.append(dll_name(name))
    return sorted(imports), sorted(delayed)


def all_elements(root, local_name):
    return [e for e in root.iter() if e.tag.rsplit("}", 1)[-1] == local_name]


def stage_install(prefix):
    """The build installed as scripts/build installs it into dist/windows."""
    shutil.rmtree(prefix, ignore_errors=True)
    result = run([ARGS.cmake, "--install", ARGS.build, "--strip", "--prefix", prefix])
    if result.returncode != 0:
        raise AssertionError("cmake --install failed: " + result.stderr.decode())


class Resources(unittest.TestCase):
    def test_version_information_of_each_executable(self):
        version = ARGS.version
        cases = [
            (ARGS.inventario, "Inventario de equipos", "inventario", ARGS.company),
            (ARGS.wmic, "Proveedor compatible con wmic de inventario", "wmic", ARGS.company),
            (ARGS.informe, "Informe del inventario de equipos", "inventario-informe",
             ARGS.company),
            # Built with quotes, a backslash and letters outside ASCII in both texts.
            (ARGS.probe, ARGS.probe_description, "resource_probe", ARGS.probe_company),
        ]
        for exe, description, name, company in cases:
            with self.subTest(exe=os.path.basename(exe)):
                status, fields, _ = read_resources(exe)
                self.assertEqual(status, 0, fields)
                print(os.path.basename(exe), "as read back under Wine:")
                for key in sorted(fields):
                    print("  " + key + " = " + fields[key])
                self.assertEqual(fields.get("fixed.signature"), str(0xFEEF04BD))
                self.assertEqual(fields.get("fixed.file_version"), four_part(version))
                self.assertEqual(fields.get("fixed.product_version"), four_part(version))
                self.assertEqual(fields.get("fixed.file_type"), "1")  # VFT_APP
                self.assertEqual(fields.get("translation"), "0C0A04B0")
                self.assertEqual(fields.get("string.FileVersion"), version)
                self.assertEqual(fields.get("string.ProductVersion"), version)
                self.assertEqual(fields.get("string.ProductName"), "inventario")
                self.assertEqual(fields.get("string.FileDescription"), description)
                self.assertEqual(fields.get("string.InternalName"), name)
                self.assertEqual(fields.get("string.OriginalFilename"), name + ".exe")
                self.assertEqual(fields.get("string.CompanyName"), company)

    def test_manifest_of_each_executable(self):
        for exe in (ARGS.inventario, ARGS.wmic, ARGS.informe):
            with self.subTest(exe=os.path.basename(exe)):
                status, fields, manifest = read_resources(exe)
                self.assertEqual(status, 0, fields)
                root = ET.fromstring(manifest)
                levels = all_elements(root, "requestedExecutionLevel")
                self.assertEqual([(e.get("level"), e.get("uiAccess")) for e in levels],
                                 [("asInvoker", "false")])
                self.assertEqual([e.get("Id") for e in all_elements(root, "supportedOS")],
                                 [WINDOWS_10_AND_11])
                # The program must run with the code pages the PC has.
                self.assertEqual(all_elements(root, "activeCodePage"), [])

    def test_installed_executables_are_self_contained_and_inventario_small(self):
        prefix = os.path.join(ARGS.work, "install")
        stage_install(prefix)
        size = os.path.getsize(os.path.join(prefix, "inventario.exe"))
        print("installed inventario.exe: %d bytes" % size)
        print("installed inventario-informe.exe: %d bytes"
              % os.path.getsize(os.path.join(prefix, "inventario-informe.exe")))
        self.assertLessEqual(size, 2 * 1024 * 1024)
        # Only DLLs of Windows itself, no compiler runtime, no Connector/C DLL; and none that the
        # loader could take from the executable's folder: what is imported before main() runs is a
        # KnownDLL, the rest is delay-loaded, after main() has limited the search to the system
        # folder (windows_delay_load.cmake; the tests/e2e test with planted stand-ins shows it).
        delay_loaded = {name.lower() + ".dll" for name in ARGS.delay_loaded.split(";")}
        for name in EXECUTABLES:
            with self.subTest(name):
                path = os.path.join(prefix, name)
                imports, delayed = pe_imports(path)
                print(name, "imports:", " ".join(imports), "; delay-loads:", " ".join(delayed))
                dump = run([ARGS.objdump, "-p", path], check=True)
                self.assertEqual(imports, sorted(m.lower() for m in re.findall(
                    r"DLL Name: (\S+)", dump.stdout.decode())), "objdump reads other imports")
                self.assertIn("kernel32.dll", imports)
                self.assertEqual([dll for dll in imports if dll not in KNOWN_DLLS], [],
                                 "imported, not a KnownDLL: add it to INVENTARIO_DELAY_LOADED_DLLS")
                self.assertNotEqual(delayed, [])
                self.assertEqual([dll for dll in delayed if dll not in delay_loaded], [])


class TimeStampServer:
    """An RFC 3161 time-stamp authority on a loopback port, answering with `openssl ts -reply`."""

    def __init__(self, config):
        server_config = config

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers["Content-Length"]))
                with tempfile.TemporaryDirectory() as folder:
                    query_file = os.path.join(folder, "query.tsq")
                    reply_file = os.path.join(folder, "reply.tsr")
                    with open(query_file, "wb") as f:
                        f.write(query)
                    subprocess.run(["openssl", "ts", "-reply", "-config", server_config,
                                    "-queryfile", query_file, "-out", reply_file],
                                   capture_output=True, check=True,
                                   cwd=os.path.dirname(server_config))
                    with open(reply_file, "rb") as f:
                        reply = f.read()
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


OPENSSL_CONFIG = """\
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tsa_cert]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = tsa.serial
signer_cert = tsa.pem
certs = ca.pem
signer_key = tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
ess_cert_id_alg = sha256
"""


def make_certificates(folder):
    """A throwaway CA, a code-signing certificate in a PFX with PASSWORD, and a time-stamp key."""
    os.makedirs(folder, exist_ok=True)
    config = os.path.join(folder, "openssl.cnf")
    with open(config, "w") as f:
        f.write(OPENSSL_CONFIG)
    with open(os.path.join(folder, "tsa.serial"), "w") as f:
        f.write("01\n")

    def openssl(*arguments, env=None):
        run(["openssl", *arguments], cwd=folder, check=True, env=env)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
            "ca.pem", "-days", "2", "-subj", "/CN=inventario test CA", "-config", config,
            "-extensions", "ca")
    for name, extensions in (("signer", "signer"), ("tsa", "tsa_cert")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                name + ".csr", "-subj", "/CN=inventario test " + name, "-config", config)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-days", "2", "-extfile", config, "-extensions", extensions,
                "-out", name + ".pem")
    openssl("pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem", "-certfile",
            "ca.pem", "-out", "signer.pfx", "-passout", "env:PFX_PASSWORD",
            env=dict(os.environ, PFX_PASSWORD=PASSWORD))
    openssl("pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem", "-certfile",
            "ca.pem", "-out", "no-password.pfx", "-passout", "pass:")
    return config


def verify(exe, ca):
    return run(["osslsigncode", "verify", "-in", exe, "-CAfile", ca, "-TSA-CAfile", ca])


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Sign(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = ARGS.work
        cls.dist = os.path.join(cls.work, "dist")
        cls.windows = os.path.join(cls.dist, "windows")
        shutil.rmtree(cls.work, ignore_errors=True)
        stage_install(cls.windows)
        cls.unsigned = {name: read(os.path.join(cls.windows, name)) for name in EXECUTABLES}
        certificates = os.path.join(cls.work, "certificates")
        cls.tsa_config = make_certificates(certificates)
        cls.pfx = os.path.join(certificates, "signer.pfx")
        cls.ca = os.path.join(certificates, "ca.pem")
        # osslsigncode behind a wrapper that writes down every command line it is given.
        real = shutil.which("osslsigncode")
        assert real, "osslsigncode is missing"
        wrappers = os.path.join(cls.work, "bin")
        os.makedirs(wrappers)
        cls.argv_log = os.path.join(cls.work, "osslsigncode-arguments")
        with open(os.path.join(wrappers, "osslsigncode"), "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\nexec "%s" "$@"\n'
                    % (cls.argv_log, real))
        os.chmod(os.path.join(wrappers, "osslsigncode"), 0o755)
        cls.env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
        cls.env["PATH"] = wrappers + os.pathsep + os.environ["PATH"]
        cls.env["INVENTARIO_DIST_DIR"] = cls.dist

    def sign(self, *arguments, password=PASSWORD):
        env = dict(self.env)
        env.pop("INVENTARIO_SIGN_PASSWORD", None)
        if password is not None:
            env["INVENTARIO_SIGN_PASSWORD"] = password
        return run([os.path.join(ARGS.source, "scripts", "sign"), *arguments], env=env,
                   stdin=subprocess.DEVNULL, timeout=120)

    def assert_untouched(self):
        for name, content in self.unsigned.items():
            self.assertEqual(read(os.path.join(self.windows, name)), content, name)
        self.assertEqual(sorted(os.listdir(self.windows)),
                         sorted([*EXECUTABLES, *SETTINGS_EXAMPLES]))

    def test_signing(self):
        # Ordered steps on the same two files: failures first, then signatures that verify.
        with self.subTest("a wrong password fails and changes nothing"):
            result = self.sign(self.pfx, password="not the password")
            self.assertNotEqual(result.returncode, 0)
            self.assert_untouched()
        with self.subTest("no password for a protected PFX fails and changes nothing"):
            result = self.sign(self.pfx, password=None)
            self.assertNotEqual(result.returncode, 0)
            self.assert_untouched()
        with self.subTest("a missing PFX fails and changes nothing"):
            result = self.sign(os.path.join(self.work, "missing.pfx"))
            self.assertNotEqual(result.returncode, 0)
            self.assert_untouched()
        with self.subTest("an unreachable time-stamp server fails and changes nothing"):
            closed = TimeStampServer(self.tsa_config)
            url = closed.url
            closed.close()
            result = self.sign(self.pfx, url)
            self.assertNotEqual(result.returncode, 0)
            self.assert_untouched()

        for password in (None, ""):
            with self.subTest("a PFX without password, INVENTARIO_SIGN_PASSWORD=%r" % password):
                no_password = os.path.join(self.work, "certificates", "no-password.pfx")
                result = self.sign(no_password, password=password)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                for name in self.unsigned:
                    check = verify(os.path.join(self.windows, name), self.ca)
                    self.assertEqual(check.returncode, 0, check.stdout.decode())

        with self.subTest("signed without a time stamp"):
            result = self.sign(self.pfx)
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            for name in self.unsigned:
                check = verify(os.path.join(self.windows, name), self.ca)
                report = check.stdout.decode()
                self.assertEqual(check.returncode, 0, report)
                self.assertIn("Timestamp is not available", report)
                self.assertNotIn("Timestamp Server Signature verification", report)

        with self.subTest("signed again, with a time stamp"):
            server = TimeStampServer(self.tsa_config)
            try:
                result = self.sign(self.pfx, server.url)
            finally:
                server.close()
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            for name in self.unsigned:
                check = verify(os.path.join(self.windows, name), self.ca)
                report = check.stdout.decode()
                self.assertEqual(check.returncode, 0, report)
                self.assertIn("Timestamp Server Signature verification: ok", report)
                # Replaced, not nested under the first signature.
                self.assertIn("Number of verified signatures: 1", report)
                print(name, "signature:", [line.strip() for line in report.splitlines()
                                           if "verification:" in line])
        self.assertEqual(sorted(os.listdir(self.windows)),
                         sorted([*EXECUTABLES, *SETTINGS_EXAMPLES]))

        with self.subTest("the password was on no command line"):
            arguments = read(self.argv_log).decode().splitlines()
            self.assertFalse(any(PASSWORD in a or "not the password" in a for a in arguments),
                             "a password on osslsigncode's command line")
            self.assertNotIn("-pass", arguments)
            self.assertIn("-readpass", arguments)


class Package(unittest.TestCase):
    """Packages the signed WORK/dist/windows that the sign test left."""

    def setUp(self):
        self.dist = os.path.join(ARGS.work, "dist")
        self.windows = os.path.join(self.dist, "windows")
        # scripts/package takes the version from BUILD/windows, as scripts/build lays it out.
        self.build = os.path.join(ARGS.work, "build-link")
        os.makedirs(self.build, exist_ok=True)
        link = os.path.join(self.build, "windows")
        if not os.path.islink(link):
            os.symlink(os.path.abspath(ARGS.build), link)
        self.archive = os.path.join(self.dist,
                                    "inventario-%s-windows-x64.zip" % ARGS.version)

    def package(self, dist):
        env = dict(os.environ, INVENTARIO_BUILD_DIR=self.build, INVENTARIO_DIST_DIR=dist)
        return run([os.path.join(ARGS.source, "scripts", "package")], env=env,
                   stdin=subprocess.DEVNULL, timeout=120)

    def test_archive(self):
        self.assertTrue(os.path.exists(os.path.join(self.windows, "inventario.exe")),
                        "the sign test leaves the signed files")
        if os.path.exists(self.archive):
            os.remove(self.archive)
        # Twice: the second run replaces the archive rather than adding to it.
        for _ in range(2):
            result = self.package(self.dist)
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            self.assertNotIn("not signed", result.stderr.decode())
        with zipfile.ZipFile(self.archive) as archive:
            names = archive.namelist()
        self.assertEqual(sorted(names), sorted(ARCHIVE_FILES))

        unpacked = os.path.join(ARGS.work, "unpacked")
        shutil.rmtree(unpacked, ignore_errors=True)
        run(["unzip", "-q", self.archive, "-d", unpacked], check=True)
        found = {os.path.relpath(os.path.join(folder, name), unpacked).replace(os.sep, "/")
                 for folder, _, files in os.walk(unpacked) for name in files}
        self.assertEqual(found, ARCHIVE_FILES)

        for name in EXECUTABLES:
            with self.subTest(name):
                exe = os.path.join(unpacked, name)
                self.assertEqual(read(exe), read(os.path.join(self.windows, name)))
                check = verify(exe, os.path.join(ARGS.work, "certificates", "ca.pem"))
                self.assertEqual(check.returncode, 0, check.stdout.decode())
                status, fields, _ = read_resources(exe)
                self.assertEqual(status, 0, fields)
                self.assertEqual(fields.get("string.FileVersion"), ARGS.version)
                self.assertEqual(fields.get("string.OriginalFilename"), name)

        sources = {
            "inventario.ini.example": os.path.join(ARGS.source, "inventario.ini.example"),
            "inventario-informe.ini.example": os.path.join(ARGS.source,
                                                           "inventario-informe.ini.example"),
            "sql/schema.sql": os.path.join(ARGS.source, "sql", "schema.sql"),
            "sql/views.sql": os.path.join(ARGS.source, "sql", "views.sql"),
            "sql/upgrade.sql": os.path.join(ARGS.source, "sql", "upgrade.sql"),
            "LEEME.txt": os.path.join(ARGS.source, "packaging", "LEEME.txt"),
            "haproxy-galera.cfg": os.path.join(ARGS.source, "packaging", "haproxy-galera.cfg"),
        }
        for name, source in sources.items():
            with self.subTest(name):
                text = read(os.path.join(unpacked, name))
                self.assertNotRegex(text, rb"(?<!\r)\n", "a line feed without carriage return")
                self.assertNotRegex(text, rb"\r(?!\n)", "a carriage return without line feed")
                self.assertTrue(text.endswith(b"\r\n"))
                expected = read(source).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
                if name == "LEEME.txt":
                    expected = b"\xef\xbb\xbf" + expected.replace(b"@VERSION@",
                                                                  ARGS.version.encode())
                self.assertEqual(text, expected)
        leeme = read(os.path.join(unpacked, "LEEME.txt")).decode("utf-8-sig")
        self.assertIn("inventario " + ARGS.version, leeme.splitlines()[0])

    def test_missing_executable_is_an_error_and_makes_no_archive(self):
        dist = os.path.join(ARGS.work, "incomplete")
        shutil.rmtree(dist, ignore_errors=True)
        os.makedirs(os.path.join(dist, "windows"))
        for name in ("inventario.exe", "inventario.ini.example"):
            shutil.copyfile(os.path.join(self.windows, name), os.path.join(dist, "windows", name))
        result = self.package(dist)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("wmic.exe is missing", result.stderr.decode())
        self.assertEqual(sorted(os.listdir(dist)), ["windows"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["resources", "sign", "package"])
    for option in ("version", "company", "version-info", "source", "build", "work", "inventario",
                   "wmic", "informe", "probe", "probe-description", "probe-company", "objdump",
                   "cmake", "delay-loaded"):
        parser.add_argument("--" + option, default="")
    ARGS = parser.parse_args()
    ARGS.work = os.path.abspath(ARGS.work)
    case = {"resources": Resources, "sign": Sign, "package": Package}[ARGS.part]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
