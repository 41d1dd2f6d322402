// The page's CSV: each field by the command line's rule, each cell by the format the contract
// names, and the file's shape (byte-order mark, ";", CR LF).
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { modulos } = require("./pagina");

const { Csv } = modulos();
const GB = 1024 ** 3;

test("the file: heading, one line per row in the order given, fields quoted and prefixed", () => {
  const nombres = ["PC-1", "=1+1", "a;b"];
  const columnas = [["Nombre", (i) => nombres[i]], ["N", (i) => String(i)]];
  assert.equal(Csv.archivo(columnas, [2, 0, 1]), "\uFEFFNombre;N\r\n\"a;b\";2\r\nPC-1;0\r\n'=1+1;1\r\n");
  assert.equal(Csv.archivo(columnas, []), "\uFEFFNombre;N\r\n", "no rows: the heading alone");
});

test("each format the contract names makes the command line's cell", () => {
  const textos = ["", "PC-1", "Dell, Inc."];
  const porFormato = Csv.formatos({ textos: textos, nombres: [1, 2], campos: new Map([["total_memory", "Memoria"]]), ahora: 1767225600 });
  const casos = [
    ["texto", 2, "Dell, Inc."],
    ["valor", 12, "12"],
    ["valor", "memoria-baja", "memoria-baja"],
    ["fecha", 1767225599, "2025-12-31 23:59:59"],
    ["gb", 8 * GB + GB / 2, "9"],
    ["gb", null, ""],
    ["dias", 1767225600 - 86400 * 3 - 1, "3"],
    ["dias", 1767225600, "0"],
    ["equipo", 1, "Dell, Inc."],
    ["campo", "total_memory", "Memoria"],
    ["campo", "otro", "otro"],
    ["sino", 1, "sí"],
    ["sino", 0, "no"],
  ];
  for (const [formato, valor, celda] of casos) assert.equal(porFormato[formato](valor), celda, formato + " " + valor);
  const cols = Csv.columnas([{ titulo: "A", clave: "a", formato: "texto" }, { titulo: "B", clave: "b", formato: "nuevo" }],
    (clave) => ({ a: [1, 2], b: [5, 6] })[clave], porFormato);
  assert.deepEqual(cols.map((c) => [c[0], c[1](1)]), [["A", "Dell, Inc."], ["B", ""]], "a format the page does not know gives empty cells");
});

// UTF-8 as the download writes it: a lone surrogate, which stands for an ill-formed byte in the
// table, becomes U+FFFD, as the command line repairs the byte.
const utf8 = (text) => Buffer.from(new TextEncoder().encode(text)).toString("hex");

test("each field as the command line writes it: the table of cases both writers are checked against", () => {
  const tabla = require("../csv_cases.json");
  assert.ok(tabla.cases.length >= 40, tabla.cases.length + " cases");
  const distintos = tabla.cases.filter((c) => utf8(Csv.campo(c.text)) !== utf8(c.field))
    .map((c) => JSON.stringify(c.text) + " gave " + JSON.stringify(Csv.campo(c.text)) + ", want " + JSON.stringify(c.field));
  assert.deepEqual(distintos, []);
});
