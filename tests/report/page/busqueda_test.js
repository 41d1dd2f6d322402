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

test("a search's terms each once and at most 20, capacities first; the address's cut names the rest", () => {
  const casos = [
    ["dell dell DELL", ["dell"], 2, "dell", "2 términos de buscar repetidos o de más de 20 (se buscan «dell»)"],
    ["dell hp", ["dell", "hp"], 0, "dell hp", ""],
    ["8 GB dell 8gb", ["dell"], 1, "8 gb dell", "1 término de buscar repetidos o de más de 20 (se buscan «8 gb dell»)"],
    [Array.from({ length: 30 }, (_, k) => "p" + k).join(" "), Array.from({ length: 20 }, (_, k) => "p" + k), 10, null,
      "10 términos de buscar repetidos o de más de 20"],
    ["dell+".repeat(200000), ["dell+dell+"], 0, null, ""],
  ];
  for (const [consulta, palabras, ignorados, texto, nota] of casos) {
    const t = Busqueda.terminos(consulta, UNIDADES);
    if (consulta.length < 1000) assert.deepEqual(plano(t.palabras), palabras, consulta);
    assert.equal(t.ignorados, ignorados, consulta.slice(0, 40));
    assert.ok(t.palabras.length + t.capacidades.length <= 20);
    if (texto !== null) assert.equal(t.texto, texto, consulta);
    const r = Busqueda.recorte(consulta, UNIDADES);
    assert.ok(r.nota.startsWith(nota), consulta.slice(0, 40) + ": " + r.nota);
    if (nota === "") assert.equal(r.valor, consulta, "nothing cut, the value as it was");
  }
  const muchas = Array.from({ length: 100000 }, (_, k) => "w" + k + " " + (k % 64) + " GB").join(" ");
  const t = Busqueda.terminos(muchas, UNIDADES);
  assert.equal(t.capacidades.length, 20, "capacities first");
  assert.equal(t.palabras.length, 0);
});
