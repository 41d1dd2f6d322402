#!/usr/bin/env python3
"""scripts/check-layering on this tree and on small trees of its own, each with one fault planted:
an include that goes upward, a table that lets a room use one above it or a program, and a map in
ARCHITECTURE.md that differs from the table.

    check_layering_test.py --source SOURCE_TREE
"""

import argparse
import importlib.machinery
import importlib.util
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARGS = None


def script():
    return Path(ARGS.source) / "scripts" / "check-layering"


def load_script():
    loader = importlib.machinery.SourceFileLoader("check_layering", str(script()))
    found = importlib.util.spec_from_loader("check_layering", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


def run_on(root):
    return subprocess.run([sys.executable, str(script()), str(root)], capture_output=True,
                          text=True, timeout=60)


class Tree:
    """A tree of its own: this tree's ARCHITECTURE.md, edited or not, and a few source files."""

    def __init__(self, files, architecture=None):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        text = (Path(ARGS.source) / "ARCHITECTURE.md").read_text(encoding="utf-8")
        (self.root / "ARCHITECTURE.md").write_text(
            architecture(text) if architecture else text, encoding="utf-8")
        for name, content in files.items():
            path = self.root / "src" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(content, encoding="utf-8")

    def __enter__(self):
        return self.root

    def __exit__(self, *failure):
        self.folder.cleanup()


# Includes that keep to the layers, the baseline of every planted fault.
GOOD_FILES = {
    "base/text.h": "#pragma once\n",
    "app/console.h": '#include "base/text.h"\n#include "inventory/line_writer.h"\n',
    "submission/submit.h": '#include "submission/device_record.h"\n#include "connector/login.h"\n',
    "main/run.cpp": '#include "app/console.h"\n#include "submission/device_record.h"\n',
    "report/report.cpp": '#include "app/settings.h"\n#include "connector/login.h"\n',
}


def map_line(text, room):
    return next(line for line in text.splitlines() if line.startswith(f"| `src/{room}`"))


class ThisTree(unittest.TestCase):
    def test_this_tree_keeps_to_its_layers_and_its_map(self):
        result = run_on(ARGS.source)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_tree_of_good_includes_and_this_map_passes(self):
        with Tree(GOOD_FILES) as root:
            result = run_on(root)
        self.assertEqual(result.returncode, 0, result.stderr)


class PlantedFaults(unittest.TestCase):
    def test_each_include_out_of_its_layer_is_named(self):
        cases = [
            ("report/main.cpp", '#include "main/console.h"\n', "report may not include main/console.h"),
            ("submission/submit.h", '#include "main/device_record.h"\n',
             "submission may not include main/device_record.h"),
            ("app/settings.h", '#include "report/report_settings.h"\n',
             "app may not include report/report_settings.h"),
            ("app/console.cpp", '#include "inventory/wmi_query.h"\n',
             "app may not include inventory/wmi_query.h"),
            ("base/text.cpp", '#include "connector/url.h"\n', "base may not include connector/url.h"),
            ("main/run.h", '#include "run_support.h"\n', "includes run_support.h without its room's folder"),
            ("elsewhere/file.cpp", "\n", "room elsewhere has no entry in the layering table"),
        ]
        for name, content, fault in cases:
            with self.subTest(file=name, fault=fault), Tree({**GOOD_FILES, name: content}) as root:
                result = run_on(root)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(fault, result.stderr)
                self.assertIn("check-layering: 1 fault(s)", result.stderr)

    def test_each_map_that_differs_from_the_table_is_named(self):
        def without(room):
            return lambda text: text.replace(map_line(text, room) + "\n", "")

        def extra_use(room, use):
            return lambda text: text.replace(map_line(text, room), map_line(text, room)[:-2]
                                             + f", `{use}` |")

        def swapped(first, second):
            def edit(text):
                a, b = map_line(text, first), map_line(text, second)
                return text.replace(a, "\0").replace(b, a).replace("\0", b)
            return edit

        cases = [
            ("a room left out", without("app"), "room app of the layering table has no line in the map"),
            ("an upward use in the map", extra_use("submission", "main/device_record.h"),
             "submission may use, by the layering table: `base`, `connector`"),
            ("a use left out", lambda text: text.replace(
                map_line(text, "app"), map_line(text, "app").replace(", `inventory/line_writer.h`", "")),
             "app may use, by the layering table: `base`, `inventory/line_writer.h`"),
            ("a room of no table", lambda text: text.replace(
                map_line(text, "base"), map_line(text, "base") + "\n| `src/gui` | the windows | `base` |"),
             "room gui is not in the layering table"),
            ("a room twice", lambda text: text.replace(
                map_line(text, "base"), map_line(text, "base") + "\n" + map_line(text, "base")),
             "a second line for room base"),
            ("rooms out of order", swapped("inventory", "connector"),
             "the map's rooms are not in the table's order"),
        ]
        for name, edit, fault in cases:
            with self.subTest(name), Tree(GOOD_FILES, edit) as root:
                result = run_on(root)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(fault, result.stderr)

    def test_each_table_that_lets_a_room_use_one_above_it_is_named(self):
        module = load_script()
        table = {room: set(uses) for room, uses in module.ALLOWED.items()}
        self.assertEqual(list(module.table_faults(table, module.PROGRAMS)), [])
        cases = [
            ("submission", "main/device_record.h", "main is a program"),
            ("report", "main", "main is a program"),
            ("connector", "submission", "submission is not below it"),
            ("inventory", "app/console.h", "app is not below it"),
            ("base", "base/text.h", "base is not below it"),
            ("app", "gui", "of no room in the table"),
        ]
        for room, use, fault in cases:
            with self.subTest(room=room, use=use):
                planted = {name: set(uses) for name, uses in table.items()}
                planted[room].add(use)
                found = list(module.table_faults(planted, module.PROGRAMS))
                self.assertEqual(len(found), 1, found)
                self.assertIn(f"{room} ", found[0])
                self.assertIn(fault, found[0])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
