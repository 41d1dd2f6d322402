// A machine's history: one row per Windows user and person, the spellings of one person together.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { modulos, plano } = require("./pagina");

const { Personas } = modulos();

const T = ["", "CONSEJERIA\\mruiz2", "María José Ruiz", "María José Ruiz Morales", "maria jose ruiz", "CONSEJERIA\\aula", "Luis Gil", "Ana"];

// Each use: [usuario, persona, primera, ultima, ejecuciones, quien].
function usosDe(filas) {
  const usos = { usuario: [], persona: [], primera: [], ultima: [], ejecuciones: [], quien: [] };
  for (const f of filas) {
    usos.usuario.push(f[0]);
    usos.persona.push(f[1]);
    usos.primera.push(f[2]);
    usos.ultima.push(f[3]);
    usos.ejecuciones.push(f[4]);
    usos.quien.push(f[5]);
  }
  return usos;
}

test("the spellings of one person under one login make one row", () => {
  const casos = [
    {
      nombre: "three spellings, one person",
      usos: [[1, 2, 100, 200, 3, 1], [1, 3, 50, 300, 5, 1], [1, 4, 400, 500, 1, 1]],
      filas: [{ usuario: 1, escrituras: [3, 2, 4], primera: 50, ultima: 500, ejecuciones: 9 }],
      textos: ["María José Ruiz Morales (también escrito: «María José Ruiz», «maria jose ruiz»)"],
    },
    {
      nombre: "the same person under another login is another row",
      usos: [[1, 3, 50, 300, 5, 1], [5, 3, 10, 20, 1, 1]],
      filas: [{ usuario: 5, escrituras: [3], primera: 10, ultima: 20, ejecuciones: 1 },
        { usuario: 1, escrituras: [3], primera: 50, ultima: 300, ejecuciones: 5 }],
      textos: ["María José Ruiz Morales", "María José Ruiz Morales"],
    },
    {
      nombre: "two people under one login",
      usos: [[5, 6, 10, 20, 2, 2], [5, 7, 30, 40, 2, 3]],
      filas: [{ usuario: 5, escrituras: [6], primera: 10, ultima: 20, ejecuciones: 2 },
        { usuario: 5, escrituras: [7], primera: 30, ultima: 40, ejecuciones: 2 }],
      textos: ["Luis Gil", "Ana"],
    },
    {
      nombre: "no name typed, two logins",
      usos: [[1, 0, 10, 20, 1, 0], [5, 0, 30, 40, 1, 0]],
      filas: [{ usuario: 1, escrituras: [0], primera: 10, ultima: 20, ejecuciones: 1 },
        { usuario: 5, escrituras: [0], primera: 30, ultima: 40, ejecuciones: 1 }],
      textos: ["", ""],
    },
    { nombre: "no use", usos: [], filas: [], textos: [] },
  ];
  for (const c of casos) {
    const usos = usosDe(c.usos);
    const filas = Personas.filas(c.usos.map((_, k) => k), usos, T);
    assert.deepEqual(plano(filas), c.filas, c.nombre);
    assert.deepEqual(plano(filas.map((f) => Personas.texto(f, T))), c.textos, c.nombre);
  }
});
