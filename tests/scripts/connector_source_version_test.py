#!/usr/bin/env python3
"""The choice of the source version that the Windows Connector/C is built from, a case a row.
  connector_source_version_test.py SCRIPT"""
import subprocess
import sys
import unittest

SCRIPT = None

INSTALLED = "1:10.11.19-0+deb12u1"

# (what the case shows, installed version, versions the archive offers, expected version or None
# when the choice must fail, a word the reason or the failure must hold)
CASES = [
    ("the exact version when the archive holds it, not a newer one",
     INSTALLED, ["1:10.11.18-0+deb12u1", INSTALLED, "1:10.11.20-0+deb12u1"], INSTALLED,
     "installed libmariadb-dev"),
    ("the exact version alone",
     INSTALLED, [INSTALLED], INSTALLED, "installed libmariadb-dev"),
    ("gone: the newest of the same upstream release",
     INSTALLED, ["1:10.11.17-0+deb12u1", "1:10.11.18-0+deb12u1"], "1:10.11.18-0+deb12u1",
     "10.11"),
    ("gone: a newer point release of the same release is taken too",
     "1:10.11.18-0+deb12u1", ["1:10.11.17-0+deb12u1", INSTALLED], INSTALLED, "10.11"),
    ("gone: versions compared as Debian does, 10.11.9 is older than 10.11.18",
     INSTALLED, ["1:10.11.9-0+deb12u1", "1:10.11.18-0+deb12u1"], "1:10.11.18-0+deb12u1",
     "10.11"),
    ("gone: the Debian revision decides within one upstream version",
     INSTALLED, ["1:10.11.18-0+deb12u2", "1:10.11.18-0+deb12u10", "1:10.11.18-0+deb12u1"],
     "1:10.11.18-0+deb12u10", "10.11"),
    ("gone: another release is never taken, newer or older",
     INSTALLED, ["1:11.4.5-1", "1:10.6.21-0+deb11u1", "1:10.11.16-0+deb12u1"],
     "1:10.11.16-0+deb12u1", "10.11"),
    ("gone: 10.1 is not the release 10.11",
     INSTALLED, ["1:10.1.48-0+deb9u2"], None, "10.11"),
    ("gone: only other releases", INSTALLED, ["1:11.4.5-1", "1:10.6.21-0+deb11u1"], None,
     "10.11"),
    ("an archive that offers nothing", INSTALLED, [], None, "nothing"),
    ("no libmariadb-dev installed", "", ["1:10.11.18-0+deb12u1"], None, "install-deps"),
    ("versions without an epoch",
     "10.11.19-1", ["10.11.18-1", "10.11.17-1"], "10.11.18-1", "10.11"),
]


class ConnectorSourceVersion(unittest.TestCase):
    def test_cases(self):
        for what, installed, available, expected, word in CASES:
            with self.subTest(what, installed=installed, available=available):
                run = subprocess.run(["bash", SCRIPT, installed, *available],
                                     capture_output=True, text=True, check=False)
                if expected is None:
                    self.assertEqual(run.returncode, 1, run.stdout)
                    self.assertEqual(run.stdout, "")
                    # One clear line, naming what was wanted.
                    self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
                    self.assertIn(word, run.stderr)
                    continue
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr, "")
                lines = run.stdout.splitlines()
                self.assertEqual(len(lines), 1, run.stdout)
                version, why = lines[0].split("\t")
                self.assertEqual(version, expected)
                self.assertIn(word, why)
                if expected != installed:
                    # The fallback says what it replaces.
                    self.assertIn(installed, why)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
