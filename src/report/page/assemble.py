#!/usr/bin/env python3
"""Puts the report page together from index.html, report.css and the script's modules in this folder.

    assemble.py --header OUT.h          the page split at its data, as a C++ header that
                                        inventario-informe includes as "report_page.h"
    assemble.py --page DATA.json OUT.html
                                        a whole page with DATA.json inserted as it stands
    assemble.py --script OUT.js         the page's script alone, as the page holds it ("-":
                                        standard output; the Node tests load it)

The script is the modules of modulos/, joined in the order of MODULES (each uses only those
before it) inside one function, so that none of their names is global.

The style and the script are inlined, and the Content-Security-Policy allows exactly those two
texts (by their SHA-256) and nothing from elsewhere, so that any value that slipped through
unescaped could still run nothing. index.html holds four markers: @STYLE@ as the whole content of
its <style>, @SCRIPT@ as the whole content of its one executable <script>, @CSP@ as the content
of its Content-Security-Policy <meta>, and @DATA@ as the whole content of
<script id="datos" type="application/json">.
"""

import argparse
import base64
import hashlib
import os
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent


class PageError(Exception):
    pass


# The script's modules, in the order they are joined: each may use the ones before it.
MODULES = (
    "datos.js", "formatos.js", "gramatica.js", "fragmento.js", "estado.js", "busqueda.js",
    "filtros.js", "personas.js", "novedades.js", "impresion.js", "csv.js", "escalas.js", "dom.js",
    "tabla.js", "flota.js", "resumen.js", "equipos.js", "cambios.js", "historial.js",
    "renombres.js", "modelos.js", "graficos.js", "vistanovedades.js", "exportar.js", "main.js",
)
MODULE_LINES = 250


def _read(name):
    return (HERE / name).read_text(encoding="utf-8")


def script():
    """The page's one script: the modules in their order inside one strict function."""
    present = sorted(p.name for p in (HERE / "modulos").glob("*.js"))
    if present != sorted(MODULES):
        raise PageError("modulos/ holds {} but MODULES lists {}".format(present, sorted(MODULES)))
    parts = ['"use strict";\n// The report page\'s script, made by assemble.py from modulos/.\n(function () {\n']
    for name in MODULES:
        text = _read("modulos/" + name)
        if text.count("\n") > MODULE_LINES:
            raise PageError("modulos/{} has more than {} lines".format(name, MODULE_LINES))
        parts.append("// ---- " + name + "\n" + text + ("" if text.endswith("\n") else "\n"))
    parts.append("})();\n")
    return "".join(parts)


def _sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def _replace_once(page, marker, value):
    if page.count(marker) != 1:
        raise PageError("index.html must hold {} exactly once".format(marker))
    return page.replace(marker, value)


def assemble():
    """The page as (before the data, after the data)."""
    page, style, code = _read("index.html"), _read("report.css"), script()
    # Each marker must be the whole content of its element: the hash covers the element's text.
    for whole in ("<style>@STYLE@</style>", "<script>@SCRIPT@</script>",
                  '<script id="datos" type="application/json">@DATA@</script>',
                  'content="@CSP@"'):
        if page.count(whole) != 1:
            raise PageError("index.html must hold {} exactly once".format(whole))
    if "</style" in style.lower() or "</script" in code.lower() or "<!--" in code:
        raise PageError("report.css or the script holds text that would end its element")
    for text in (style, code):
        for marker in ("@STYLE@", "@SCRIPT@", "@CSP@", "@DATA@"):
            if marker in text:
                raise PageError("report.css or the script holds the marker " + marker)
    csp = ("default-src 'none'; script-src {}; style-src {}; "
           "base-uri 'none'; form-action 'none'").format(_sha256(code), _sha256(style))
    page = _replace_once(page, "@CSP@", csp)
    page = _replace_once(page, "@STYLE@", style)
    page = _replace_once(page, "@SCRIPT@", code)
    before, after = page.split("@DATA@")
    return before, after


def _raw_literals(text):
    """C++ raw string literals that together spell text: one per stretch of lines, each short
    enough for any compiler, with a delimiter that does not occur in the text."""
    for n in range(1000):
        delimiter = "pg{}".format(n)
        if ")" + delimiter + '"' not in text:
            break
    else:
        raise PageError("no raw string delimiter fits the page")
    pieces, current, size = [], [], 0
    for line in text.splitlines(keepends=True):
        if current and size + len(line) > 8000:
            pieces.append("".join(current))
            current, size = [], 0
        current.append(line)
        size += len(line)
    if current or not pieces:
        pieces.append("".join(current))
    return "\n".join('R"{0}({1}){0}"'.format(delimiter, piece) for piece in pieces)


def write_header(path):
    before, after = assemble()
    text = ("// Made by src/report/page/assemble.py from index.html, report.css and modulos/.\n"
            "#pragma once\n\n#include <string_view>\n\nnamespace inventario::report_page {\n\n"
            "// The page before and after its JSON data.\n"
            "inline constexpr std::string_view k_before_data =\n" + _raw_literals(before) +
            ";\n\ninline constexpr std::string_view k_after_data =\n" + _raw_literals(after) +
            ";\n\n}  // namespace inventario::report_page\n")
    _write(path, text.encode("utf-8"))


def write_page(data_path, path):
    before, after = assemble()
    data = Path(data_path).read_bytes()
    _write(path, before.encode("utf-8") + data + after.encode("utf-8"))


def _write(path, content):
    # Whole or not at all: a build that stops halfway leaves no cut header behind.
    path = Path(path)
    temporary = path.with_name(path.name + ".tmp")
    temporary.write_bytes(content)
    os.replace(temporary, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--header", metavar="OUT.h")
    group.add_argument("--page", nargs=2, metavar=("DATA.json", "OUT.html"))
    group.add_argument("--script", metavar="OUT.js")
    arguments = parser.parse_args(argv)
    try:
        if arguments.header:
            write_header(arguments.header)
        elif arguments.script == "-":
            sys.stdout.buffer.write(script().encode("utf-8"))
        elif arguments.script:
            _write(arguments.script, script().encode("utf-8"))
        else:
            write_page(*arguments.page)
    except (PageError, OSError) as error:
        print("assemble.py: {}".format(error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
