// Formats: figures, capacities, dates, typed dates, folding, CPU names, whole GB.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { modulos } = require("./pagina");

const { Formatos } = modulos();
const UNIDADES = ["B", "KB", "MB", "GB", "TB", "PB"];
const GB = 1024 ** 3;

test("figures have their thousands separator, four digits too", () => {
  for (const [n, texto] of [[0, "0"], [999, "999"], [2087, "2.087"], [100000, "100.000"], [1234567, "1.234.567"]]) {
    assert.equal(Formatos.formato(n), texto, String(n));
  }
});

test("a byte count in the data's units, one decimal, powers of 1024", () => {
  const tamano = Formatos.tamanoEn(UNIDADES);
  for (const [bytes, texto] of [
    [0, "0 B"], [1023, "1.023 B"], [1024, "1 KB"], [1536, "1,5 KB"], [8 * GB, "8 GB"], [-4 * GB, "−4 GB"],
    [1024 * GB, "1 TB"], [1024 ** 6, "1.024 PB"], [953.9 * GB, "953,9 GB"],
  ]) {
    assert.equal(tamano(bytes), texto, String(bytes));
  }
  assert.equal(Formatos.tamanoEn(["o", "ko"])(4096), "4 ko", "the units are the data's");
});

test("dates as the server wrote them, without a time-zone shift", () => {
  for (const [s, texto] of [
    [0, "1970-01-01 00:00:00"], [1767225599, "2025-12-31 23:59:59"], [1767225600, "2026-01-01 00:00:00"],
    [null, ""], [undefined, ""], [1e20, "100000000000000000000"],
  ]) {
    assert.equal(Formatos.fecha(s), texto, String(s));
  }
  assert.equal(Formatos.dia(1767225599), "2025-12-31");
});

test("a typed date is a real day or nothing", () => {
  for (const [texto, s] of [
    ["2026-01-01", 1767225600], ["2024-02-29", 1709164800], ["2026-02-29", null], ["2026-02-30", null],
    ["2026-13-01", null], ["2026-1-01", null], ["", null], ["2026-01-01x", null], ["ayer", null],
  ]) {
    assert.equal(Formatos.segundosDe(texto), s, texto);
  }
});

test("folding drops accents and case, not letters", () => {
  for (const [texto, plano] of [["Núñez", "nunez"], ["JOSÉ GARCÍA", "jose garcia"], ["Ångström", "angstrom"], ["çà", "ca"], ["ß", "ß"]]) {
    assert.equal(Formatos.plano(texto), plano, texto);
  }
});

test("long CPU names are shortened on screen, short ones kept", () => {
  for (const [cpu, corto] of [
    ["Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz", "Intel Core i5-10500 @ 3.10GHz"],
    ["AMD Ryzen 5 PRO 4650G with Radeon Graphics", "AMD Ryzen 5 PRO 4650G with Ra…"],
    ["", ""],
  ]) {
    assert.equal(Formatos.cortaCpu(cpu), corto, cpu);
  }
});

test("whole GB half up, as the command line writes them", () => {
  for (const [bytes, gb] of [[null, ""], [0, "0"], [GB / 2 - 1, "0"], [GB / 2, "1"], [1.5 * GB, "2"], [-1.5 * GB, "-2"], [8 * GB, "8"]]) {
    assert.equal(Formatos.gbEntero(bytes), gb, String(bytes));
  }
});

test("a GB filter is digits with an optional decimal point", () => {
  for (const [v, bien] of [["8", true], ["0.5", true], ["16.", false], ["ocho", false], ["-1", false], ["1e3", false], ["", false], ["8,5", false]]) {
    assert.equal(Formatos.esGb(v), bien, v);
  }
});

test("a stored date that is no day of the calendar is shown as stored; a far year is marked", () => {
  for (const [s, texto, diaTexto] of [
    [-2e14, "0000-00-00 00:00:00", "0000-00-00"],
    [20260100120000 - 2e14, "2026-01-00 12:00:00", "2026-01-00"],
    [-30610656000, "0999-12-27 00:00:00 (fuera de los años 1000 a 9999)", "0999-12-27 (fuera de los años 1000 a 9999)"],
  ]) {
    assert.equal(Formatos.fecha(s), texto, String(s));
    assert.equal(Formatos.dia(s), diaTexto, String(s));
  }
  assert.equal(Formatos.segundos(1767225600), 1767225600, "a real date is its seconds");
  assert.equal(Formatos.segundos(20260100000000 - 2e14), Formatos.segundosDe("2026-01-01"), "a zero day counts as the first");
});
