// Search: words and whole capacity figures, over columns of texts and of drawn values.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { modulos, plano } = require("./pagina");

const { Busqueda } = modulos();
const UNIDADES = ["B", "KB", "MB", "GB", "TB", "PB"];

test("a query's words and capacity figures", () => {
  const casos = [
    ["", [], []],
    ["   ", [], []],
    ["Dell", ["dell"], []],
    ["  Núñez   GARCÍA ", ["nunez", "garcia"], []],
    ["8 GB", [], ["8 gb"]],
    ["8GB dell", ["dell"], ["8 gb"]],
    ["1,5 tb", [], ["1[.,]5 tb"]],
    ["128 GBx", ["128", "gbx"], []],
    ["<img", ["<img"], []],
  ];
  for (const [consulta, palabras, capacidades] of casos) {
    const t = Busqueda.terminos(consulta, UNIDADES);
    assert.deepEqual(plano(t.palabras), palabras, consulta);
    assert.deepEqual(plano(t.capacidades.map((re) => re.source.replace(/^\(\^\|\[\^0-9\.,\]\)/, "").replace(/\(\?!\[a-z0-9\]\)$/, "")),
      ), capacidades, consulta);
  }
});

test("a row matches when every word is in some column and each figure is whole", () => {
  const textos = ["", "PC-CONTA-01", "Dell Inc.", "8 GB", "128 GB", "José Núñez", "PC-ALMACEN-03", "HP", "1,5 TB"];
  const nombre = [1, 6, 1];
  const fabricante = [2, 7, 7];
  const memoria = [3, 4, 8];
  const persona = [5, 0, 0];
  const ejecuciones = [["12"], ["3"], ["40"]].map((x) => x[0]);
  const planoDe = Busqueda.plegador(textos);
  const casos = [
    ["", null],
    ["dell", [0]],
    ["pc", [0, 1, 2]],
    ["nunez dell", [0]],
    ["nunez hp", []],
    ["8 GB", [0]],
    ["128 gb", [1]],
    ["1.5 TB", [2]],
    ["1,5 tb hp", [2]],
    ["12", [0, 1]], // a word is found inside a text: "128 GB"
    ["40", [2]],
    ["zzz", []],
  ];
  for (const [consulta, filas] of casos) {
    let pedidas = 0;
    const acepta = Busqueda.buscador(consulta, UNIDADES, textos, planoDe, [nombre, fabricante, memoria, persona], () => {
      pedidas += 1;
      return [ejecuciones];
    });
    if (filas === null) {
      assert.equal(acepta, null, "an empty query looks for nothing");
      continue;
    }
    assert.deepEqual([0, 1, 2].filter(acepta), filas, consulta);
    assert.ok(pedidas <= 1, "the drawn columns are asked for once at most");
  }
});
