// The charts' arithmetic: counts, the largest and the rest, capacity bands, weeks on an axis.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { modulos, plano } = require("./pagina");

const { Escalas } = modulos();
const GB = 1024 ** 3;
const SEMANA = 7 * 86400;

test("counts per text, largest first, then by name", () => {
  const textos = ["", "HP", "Dell", "Lenovo"];
  assert.deepEqual(plano(Escalas.contar([1, 2, 1, 3, 2, 1, 0], 7, textos)),
    [{ etiqueta: "HP", cuenta: 3 }, { etiqueta: "Dell", cuenta: 2 }, { etiqueta: "", cuenta: 1 }, { etiqueta: "Lenovo", cuenta: 1 }]);
  assert.deepEqual(plano(Escalas.contar([], 0, textos)), []);
});

test("the first n and the rest together", () => {
  const e = (etiqueta, cuenta) => ({ etiqueta, cuenta });
  const casos = [
    [[e("a", 5), e("b", 3), e("c", 2), e("d", 1)], 2, [e("a", 5), e("b", 3), { etiqueta: "Otros", cuenta: 3, clase: "otros" }]],
    [[e("a", 5), e("b", 3)], 2, [e("a", 5), e("b", 3)]],
    [[], 2, []],
  ];
  for (const [entradas, n, esperado] of casos) assert.deepEqual(plano(Escalas.primeros(entradas, n, "Otros")), esperado, JSON.stringify(entradas));
});

test("bands closed at their top; no figure and no value apart", () => {
  const bytes = [4 * GB, 4 * GB + 1, 8 * GB, 100 * GB, null, null];
  const vacios = [false, false, false, false, false, true];
  const entradas = Escalas.franjas(bytes, (i) => vacios[i], bytes.length, [4 * GB, 8 * GB, Infinity], ["≤4", "≤8", ">8"], "Sin valor");
  assert.deepEqual(plano(entradas).map((x) => [x.etiqueta, x.cuenta]), [["≤4", 1], ["≤8", 2], [">8", 1], ["No es una cifra", 1], ["Sin valor", 1]]);
  const sinVacios = Escalas.franjas([null], () => false, 1, [Infinity], ["todo"], "Sin valor");
  assert.deepEqual(plano(sinVacios).map((x) => x.etiqueta), ["todo", "No es una cifra"], "no empty band when none is empty");
});

test("weeks: one column per week with empty weeks while few, shared columns when many", () => {
  const lunes = [0, SEMANA, 4 * SEMANA];
  assert.deepEqual(plano(Escalas.semanas(lunes, [3, 1, 2])).map((c) => c.n), [3, 1, 0, 0, 2]);
  assert.deepEqual(plano(Escalas.semanas([], [])), []);
  const muchas = Array.from({ length: 200000 }, (_, k) => k * SEMANA);
  const columnas = Escalas.semanas(muchas, muchas.map(() => 1));
  assert.ok(columnas.length <= 700 && columnas.length > 0, columnas.length + " columns for 200,000 weeks");
  assert.equal(columnas.reduce((s, c) => s + c.n, 0), 200000, "every run in some column");
  assert.equal(columnas[0].desde, 0);
  assert.equal(columnas[columnas.length - 1].hasta, muchas[muchas.length - 1]);
  const desalineadas = Escalas.semanas([0, SEMANA + 3600], [1, 1]);
  assert.deepEqual(plano(desalineadas).map((c) => c.n), [1, 1], "weeks off the grid are not placed on it");
});

test("the largest is at least one, whatever the number of values", () => {
  assert.equal(Escalas.mayor([], (x) => x), 1);
  assert.equal(Escalas.mayor([0, -5], (x) => x), 1);
  assert.equal(Escalas.mayor(Array.from({ length: 300000 }, (_, k) => k), (x) => x), 299999);
});
