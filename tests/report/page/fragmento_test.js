// The address fragment: read with notes for what it ignores, written back without defaults.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { modulos, plano } = require("./pagina");

const { Fragmento } = modulos();
const CLAVES = {
  buscar: () => true,
  "memoria-menor": (v) => /^\d+$/.test(v),
  orden: (v) => ["nombre", "memoria"].includes(v.replace(/^-/, "")),
  "cambios-tipo": (v) => ["bajas", "todos", "cpu"].includes(v),
};
const POR_DEFECTO = { "cambios-tipo": "bajas" };
const VACIO = { buscar: "", "memoria-menor": "", orden: "", "cambios-tipo": "bajas" };

test("reading a fragment", () => {
  const casos = [
    ["", {}, []],
    ["#", {}, []],
    ["#buscar=dell", { buscar: "dell" }, []],
    ["buscar=dell", { buscar: "dell" }, []],
    ["#buscar=Jos%C3%A9+Garc%C3%ADa", { buscar: "José García" }, []],
    ["#memoria-menor=8&orden=-memoria", { "memoria-menor": "8", orden: "-memoria" }, []],
    ["#cambios-tipo=todos", { "cambios-tipo": "todos" }, []],
    ["#memoria-menor=ocho", {}, ["valor no válido para memoria-menor: «ocho»"]],
    ["#nada=1", {}, ["clave desconocida «nada»"]],
    ["#%3Cscript%3E=1&buscar=x", { buscar: "x" }, ["clave desconocida «<script>»"]],
    ["#orden=" + "x".repeat(100), {}, ["valor no válido para orden: «" + "x".repeat(59) + "…»"]],
    ["#buscar=a&buscar=b", { buscar: "a" }, ["1 valor más de la clave «buscar» (vale el primero)"]],
    ["#orden=x&orden=nombre&orden=memoria", {}, ["2 valores más de la clave «orden» (vale el primero)", "valor no válido para orden: «x»"]],
    ["#constructor=1&__proto__=2", {}, ["clave desconocida «constructor»", "clave desconocida «__proto__»"]],
  ];
  for (const [fragmento, valores, notas] of casos) {
    const leido = Fragmento.leer(fragmento, CLAVES, POR_DEFECTO);
    assert.deepEqual(plano(leido), { valores: Object.assign({}, VACIO, valores), notas: notas }, fragmento);
  }
});

test("writing leaves out the defaults and empty values, in the keys' order", () => {
  const casos = [
    [{}, ""],
    [{ "cambios-tipo": "bajas" }, ""],
    [{ "cambios-tipo": "todos" }, "cambios-tipo=todos"],
    [{ orden: "-memoria", buscar: "José García" }, "buscar=Jos%C3%A9+Garc%C3%ADa&orden=-memoria"],
    [{ buscar: "a&b=c#d" }, "buscar=a%26b%3Dc%23d"],
  ];
  for (const [valores, fragmento] of casos) {
    const todos = Object.assign({}, VACIO, valores);
    assert.equal(Fragmento.escribir(todos, CLAVES, POR_DEFECTO), fragmento, JSON.stringify(valores));
    assert.deepEqual(plano(Fragmento.leer(fragmento, CLAVES, POR_DEFECTO).valores), todos, "round trip of " + fragmento);
  }
});

test("the note names what was ignored, and is empty when nothing was", () => {
  assert.equal(Fragmento.nota([]), "");
  assert.equal(Fragmento.nota(["a", "b"]), "Se ignoró parte de la dirección de la página: a; b.");
});

test("a long fragment: its first 100 parts read, 10 of them named, the rest counted", () => {
  const muchas = Array.from({ length: 5000 }, (_, k) => "k" + k + "=1").join("&");
  const leido = Fragmento.leer("#buscar=dell&" + muchas, CLAVES, POR_DEFECTO);
  assert.equal(leido.valores.buscar, "dell");
  assert.equal(leido.notas.length, 11);
  assert.equal(leido.notas[10], "y 4.990 partes más");
  const repetida = Fragmento.leer("#" + "orden=nombre&".repeat(3000), CLAVES, POR_DEFECTO);
  assert.deepEqual(plano(repetida), { valores: Object.assign({}, VACIO, { orden: "nombre" }), notas: ["99 valores más de la clave «orden» (vale el primero)", "y 2.901 partes más"] });
});

test("a value cut down by its key's own rule, with its note first", () => {
  const recortes = { buscar: (v) => (v.length > 3 ? { valor: v.slice(0, 3), nota: "recortada" } : { valor: v, nota: "" }) };
  const casos = [
    ["#buscar=abcdef&nada=1", "abc", ["recortada", "clave desconocida «nada»"]],
    ["#buscar=ab", "ab", []],
    ["#", "", []],
  ];
  for (const [fragmento, buscar, notas] of casos) {
    const leido = Fragmento.leer(fragmento, CLAVES, POR_DEFECTO, recortes);
    assert.equal(leido.valores.buscar, buscar, fragmento);
    assert.deepEqual(plano(leido.notas), notas, fragmento);
  }
});
