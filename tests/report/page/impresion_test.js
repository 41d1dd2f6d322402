// Printing: the whole page when the view filters nothing, else the summary and the sections the
// view sets, and the print button's words; the other tables' CSV columns as they are drawn.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { modulos, plano } = require("./pagina");

const { Impresion, Csv } = modulos();

const SECCIONES = [
  { id: "resumen", titulo: "el resumen", claves: [] },
  { id: "historial", titulo: "el historial del equipo", claves: ["equipo"], soloVista: true },
  { id: "equipos", titulo: "los equipos filtrados", claves: ["buscar", "modelo"] },
  { id: "cambios", titulo: "los cambios filtrados", claves: ["cambios-tipo", "cambios-desde"] },
  { id: "novedades", titulo: "las novedades", claves: ["novedades-desde"], soloVista: true },
  { id: "modelos", titulo: "los modelos", claves: [] },
];
const POR_DEFECTO = { "cambios-tipo": "bajas" };
const VACIO = { equipo: "", buscar: "", modelo: "", "cambios-tipo": "bajas", "cambios-desde": "", "novedades-desde": "", orden: "-memoria" };

test("what printing gives for each view", () => {
  const casos = [
    [{}, { todo: true, secciones: ["resumen", "equipos", "cambios", "modelos"], rotulo: "Imprimir todo el inventario" }],
    // The default kind of changes and a sort filter nothing.
    [{ "cambios-tipo": "bajas", orden: "nombre" }, { todo: true, secciones: ["resumen", "equipos", "cambios", "modelos"], rotulo: "Imprimir todo el inventario" }],
    [{ modelo: "OptiPlex 7090" }, { todo: false, secciones: ["resumen", "equipos"], rotulo: "Imprimir la vista: el resumen y los equipos filtrados" }],
    [{ buscar: "pc" }, { todo: false, secciones: ["resumen", "equipos"], rotulo: "Imprimir la vista: el resumen y los equipos filtrados" }],
    [{ equipo: "PC-1" }, { todo: false, secciones: ["resumen", "historial"], rotulo: "Imprimir la vista: el resumen y el historial del equipo" }],
    [{ "cambios-tipo": "todos" }, { todo: false, secciones: ["resumen", "cambios"], rotulo: "Imprimir la vista: el resumen y los cambios filtrados" }],
    [{ equipo: "PC-1", buscar: "x", "novedades-desde": "2026-12-01" }, {
      todo: false, secciones: ["resumen", "historial", "equipos", "novedades"],
      rotulo: "Imprimir la vista: el resumen y el historial del equipo, los equipos filtrados y las novedades",
    }],
  ];
  for (const [cambios, quiere] of casos) {
    assert.deepEqual(plano(Impresion.plan(SECCIONES, Object.assign({}, VACIO, cambios), POR_DEFECTO)), quiere, JSON.stringify(cambios));
  }
});

test("a drawn table's CSV columns: its titles, whole texts, figures without separators", () => {
  const nombres = ["PC-1", "PC-2"];
  const cpu = ["Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz with a long name", "AMD"];
  const equipos = [1234, 7];
  const columnas = [
    { titulo: "Equipo", valor: (i) => nombres[i] },
    // Drawn shortened (pinta), valued whole.
    { titulo: "CPU", valor: (i) => cpu[i], pinta: () => {} },
    { titulo: "Equipos", valor: (i) => (i === 0 ? "1.234" : "7"), orden: (i) => equipos[i], numerica: true },
    // A sort key that is not the figure drawn: the text drawn.
    { titulo: "Última", valor: (i) => "2026-12-0" + (i + 1) + " 10:00:00", orden: (i) => 1e9 + i },
    { titulo: "Propia", valor: () => "x", csv: (i) => "propia " + i },
  ];
  assert.equal(Csv.archivo(Csv.deTabla(columnas), [1, 0]),
    "\uFEFFEquipo;CPU;Equipos;Última;Propia\r\nPC-2;AMD;7;2026-12-02 10:00:00;propia 1\r\n" +
    "PC-1;Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz with a long name;1234;2026-12-01 10:00:00;propia 0\r\n");
});
