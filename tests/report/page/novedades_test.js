// What is new since a date: the window, each set (as the full tables' own filters keep it), the
// count sentences in the singular and the plural, the links; and the grammar of counted labels.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { modulos, plano } = require("./pagina");

const { Novedades, Gramatica, Formatos } = modulos();
const DIA = 86400;
const dia = (t) => Formatos.segundosDe(t);

test("the window: the day typed, else the first of the month of the data's clock", () => {
  const casos = [
    ["", dia("2026-12-17") + 3600, { desde: dia("2026-12-01"), dia: "2026-12-01", porDefecto: true }],
    ["", dia("2026-12-01"), { desde: dia("2026-12-01"), dia: "2026-12-01", porDefecto: true }],
    ["", dia("2027-01-01") - 1, { desde: dia("2026-12-01"), dia: "2026-12-01", porDefecto: true }],
    ["2026-10-01", dia("2026-12-17"), { desde: dia("2026-10-01"), dia: "2026-10-01", porDefecto: false }],
    ["2026-02-30", dia("2026-12-17"), { desde: dia("2026-12-01"), dia: "2026-12-01", porDefecto: true }],
  ];
  for (const [valor, ahora, quiere] of casos) assert.deepEqual(plano(Novedades.ventana(valor, ahora)), quiere, JSON.stringify(valor));
});

test("each set since a date: first seen, renamed, changed, gone silent", () => {
  const ahora = dia("2026-12-17") + 12 * 3600;
  const desde = dia("2026-12-01");
  const dias = 90;
  // Machine 0: first seen on the day (kept); 1: the second before (not); 2: silent, its 91st day
  // since its last run falls on the day (kept); 3: silent the second before the day (not);
  // 4: silent since, but an old name of a rename (kept, counted apart); 5: active.
  const ultima = [ahora, ahora, desde - 91 * DIA, desde - 91 * DIA - 1, desde - 80 * DIA, ahora - 90 * DIA];
  const datos = {
    primera: [desde, desde - 1, desde - 400 * DIA, desde - 400 * DIA, desde - 400 * DIA, desde + DIA],
    ultima: ultima,
    activo: (i) => Math.floor((ahora - ultima[i]) / DIA) <= dias,
    renombrado: (i) => i === 4,
    nuevo: [5, 1, 0],
    fechaDespues: [desde - 1, desde, ahora],
  };
  const elegidos = plano(Novedades.elegir(datos, desde, dias));
  assert.deepEqual(elegidos, { nuevos: [0, 5], renombres: [0, 2], cambios: [1, 2], silenciosos: [2, 4], silenciososContados: 1, antiguos: 1 });
  assert.equal(Novedades.silencioDesde(desde, dias), desde - 91 * DIA);
});

test("the count sentences agree with their counts", () => {
  const conjunto = (n) => Array.from({ length: n }, (_, i) => i);
  const frases = (n, a) => plano(Novedades.frases({ nuevos: conjunto(n), renombres: conjunto(n), cambios: conjunto(n), silenciosos: [], silenciososContados: n, antiguos: a }, "2026-12-01", 90));
  assert.deepEqual(frases(0, 0), {
    nuevos: "Ningún equipo reportó por primera vez desde el 2026-12-01.",
    renombres: "Ningún equipo cambió de nombre desde el 2026-12-01.",
    cambios: "Ningún cambio de memoria, disco, CPU, modelo o usuario de Windows desde el 2026-12-01.",
    silenciosos: "Ningún equipo dejó de reportar desde el 2026-12-01 (más de 90 días sin reportar).",
  });
  assert.deepEqual(frases(1, 1), {
    nuevos: "1 equipo reportó por primera vez desde el 2026-12-01.",
    renombres: "1 equipo cambió probablemente de nombre desde el 2026-12-01.",
    cambios: "1 cambio de memoria, disco, CPU, modelo o usuario de Windows desde el 2026-12-01:",
    silenciosos: "1 equipo dejó de reportar desde el 2026-12-01 (más de 90 días sin reportar). Además, 1 nombre antiguo de un equipo renombrado (marcado, no se cuenta).",
  });
  assert.deepEqual(frases(1200, 2), {
    nuevos: "1.200 equipos reportaron por primera vez desde el 2026-12-01.",
    renombres: "1.200 equipos cambiaron probablemente de nombre desde el 2026-12-01.",
    cambios: "1.200 cambios de memoria, disco, CPU, modelo o usuario de Windows desde el 2026-12-01:",
    silenciosos: "1.200 equipos dejaron de reportar desde el 2026-12-01 (más de 90 días sin reportar). Además, 2 nombres antiguos de equipos renombrados (marcados, no se cuentan).",
  });
  assert.match(plano(Novedades.frases({ nuevos: [], renombres: [], cambios: [], silenciosos: [], silenciososContados: 0, antiguos: 0 }, "2026-12-01", 1)).silenciosos, /más de 1 día sin/);
});

test("each count's link filters its full table the same way, and keeps a chosen day", () => {
  const propios = plano(Object.fromEntries(Object.entries(Novedades.enlaces("2026-12-01", "")).filter(([, v]) => typeof v === "string")));
  assert.deepEqual(propios, {
    nuevos: "#primera-desde=2026-12-01",
    renombres: "#renombres-desde=2026-12-01",
    cambios: "#cambios-tipo=todos&cambios-desde=2026-12-01",
    silenciosos: "#sin-reportar-desde=2026-12-01",
  });
  const elegido = Novedades.enlaces("2026-10-01", "2026-10-01");
  assert.equal(elegido.nuevos, "#primera-desde=2026-10-01&novedades-desde=2026-10-01");
  assert.equal(elegido.tipo("memoria-baja"), "#cambios-tipo=memoria-baja&cambios-desde=2026-10-01&novedades-desde=2026-10-01");
});

test("the kinds among the changes chosen, in the contract's order", () => {
  const tipos = [{ clave: "memoria-baja", rotulo: "Memoria baja", baja: true }, { clave: "disco-quitado", rotulo: "Disco quitado (los demás igual)", baja: false }, { clave: "cpu", rotulo: "CPU", baja: false }];
  assert.deepEqual(plano(Novedades.porTipo([0, 2, 3], ["disco-quitado", "memoria-baja", "disco-quitado", "memoria-baja"], tipos)), [
    { clave: "memoria-baja", rotulo: "Memoria baja", baja: true, cuenta: 1 },
    { clave: "disco-quitado", rotulo: "Disco quitado (los demás igual)", baja: false, cuenta: 2 },
  ]);
});

test("grammar: a count with its noun, a label with its count, the losses that still hold", () => {
  assert.equal(Gramatica.cuenta(0, "equipo", "equipos"), "0 equipos");
  assert.equal(Gramatica.cuenta(1, "equipo", "equipos"), "1 equipo");
  assert.equal(Gramatica.cuenta(2087, "equipo", "equipos"), "2.087 equipos");
  assert.equal(Gramatica.ultimosDias(1), "el último día");
  assert.equal(Gramatica.ultimosDias(90), "los últimos 90 días");
  // One bracket only, whatever the label ends with.
  assert.equal(Gramatica.conCifra("Disco quitado (los demás igual)", 39), "Disco quitado (los demás igual): 39");
  assert.equal(Gramatica.conCifra("Memoria baja", 1200), "Memoria baja: 1.200");
  const casos = [
    [0, 0, ""],
    [1, 1, ", aún vigente en la última ejecución del equipo"],
    [1, 0, ", ya no vigente en la última ejecución del equipo"],
    [2, 1, ", 1 de ellas aún vigente en la última ejecución del equipo"],
    [2, 0, ", 0 de ellas aún vigentes en la última ejecución del equipo"],
    [1500, 1200, ", 1.200 de ellas aún vigentes en la última ejecución del equipo"],
  ];
  for (const [bajas, siguen, quiere] of casos) assert.equal(Gramatica.vigentes(bajas, siguen), quiere, bajas + " bajas, " + siguen + " vigentes");
});
