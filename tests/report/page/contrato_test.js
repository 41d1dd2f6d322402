// The data contract: every table, column and figure that the page's script reads is one the
// report's contract defines (the contract as the program writes it, from data_contract_dump), a
// name it does not define throws at once, and the script holds no copy of the contract's labels.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("child_process");
const { modulos, script } = require("./pagina");

const dump = process.env.INVENTARIO_DATA_CONTRACT_DUMP;
const contrato = dump ? JSON.parse(execFileSync(dump, { encoding: "utf8" })) : null;
const texto = script();
const { Datos } = modulos();

// Every name the script reads from the data, where it reads it.
function lecturas(fuente) {
  const leidas = [];
  for (const m of fuente.matchAll(/\bcolumnas\("([^"]+)", \[([^\]]*)\]\)/g)) {
    for (const c of m[2].matchAll(/"([^"]+)"/g)) leidas.push(["columna", m[1], c[1]]);
  }
  for (const m of fuente.matchAll(/\btabla\("([^"]+)"\)/g)) leidas.push(["tabla", m[1]]);
  for (const m of fuente.matchAll(/\bfigura\("([^"]+)"\)/g)) leidas.push(["cifra", m[1]]);
  return leidas;
}

test("every name the page reads is in the contract the program writes", { skip: !dump && "INVENTARIO_DATA_CONTRACT_DUMP not set" }, () => {
  const leidas = lecturas(texto);
  assert.ok(leidas.filter((l) => l[0] === "columna").length >= 40, "the script's reads are found: " + leidas.length);
  const faltan = leidas.filter(([que, a, b]) =>
    que === "columna" ? !(a in contrato.tablas && b in contrato.tablas[a])
      : que === "tabla" ? !(a in contrato.tablas) : !(a in contrato.resumen));
  assert.deepEqual(faltan, [], "names the page reads that the contract does not define");
});

test("a read the contract does not define is found by that check", () => {
  const leidas = lecturas('d.columnas("equipos", ["nombre", "numeroDeSerie"]); d.figura("portatiles"); d.tabla("licencias")');
  assert.deepEqual(leidas, [["columna", "equipos", "nombre"], ["columna", "equipos", "numeroDeSerie"], ["tabla", "licencias"], ["cifra", "portatiles"]]);
});

test("the page holds no copy of the contract's labels, kinds or headings", { skip: !dump && "INVENTARIO_DATA_CONTRACT_DUMP not set" }, () => {
  const copias = [];
  // The words that name a machine's own facts are also the headings of the page's other views
  // (the silent list, the history's figures); every other label is the contract's alone.
  const comunes = new Set(contrato.vistaEquipos.map((c) => c.titulo).concat(["Equipo"]));
  const literal = (t) => !comunes.has(t) && texto.includes(JSON.stringify(t));
  for (const t of contrato.tipos) {
    if (literal(t.rotulo)) copias.push(t.rotulo);
    if (t.clave.includes("-") && literal(t.clave)) copias.push(t.clave);
  }
  for (const c of contrato.csvEquipos.concat(contrato.csvCambios, contrato.vistaCambios)) if (literal(c.titulo)) copias.push(c.titulo);
  for (const label of Object.values(contrato.campos)) if (literal(label)) copias.push(label);
  for (const unidad of contrato.unidades) if (literal(unidad)) copias.push(unidad);
  assert.deepEqual(copias, []);
});

// A small data block in the contract's form.
function datos(cambiar) {
  const crudo = {
    contrato: {
      tablas: { equipos: { nombre: "texto", ultima: "fecha" }, usos: { equipo: "equipo" } },
      resumen: { equipos: "cifra", primera: "fecha" },
      tipos: [{ clave: "memoria-baja", rotulo: "Memoria: baja", baja: true }, { clave: "cpu", rotulo: "CPU", baja: false }],
      unidades: ["B", "KB"], vistaEquipos: [], vistaCambios: [], csvEquipos: [], csvCambios: [], campos: { cpu_name: "CPU" },
    },
    textos: ["", "PC-1"], ahora: 100, generado: "x", diasSinReportar: 90,
    equipos: { nombre: [1, 1], ultima: [5, 6] }, usos: { equipo: [] }, resumen: { equipos: 2, primera: null },
  };
  if (cambiar) cambiar(crudo);
  return Datos.decodificar(crudo);
}

test("decoding: tables, columns, figures and kinds by the contract's names", () => {
  const d = datos();
  const e = d.columnas("equipos", ["nombre", "ultima"]);
  assert.equal(e.filas, 2);
  assert.deepEqual([...e.ultima], [5, 6]);
  assert.equal(d.columnas("usos", ["equipo"]).filas, 0);
  assert.equal(d.figura("equipos"), 2);
  assert.equal(d.figura("primera"), null);
  assert.deepEqual([...d.esBaja], ["memoria-baja"]);
  assert.equal(d.rotuloTipo.get("cpu"), "CPU");
  assert.equal(d.tabla("equipos").tipo("ultima"), "fecha");
});

test("decoding: a name the contract does not define throws and names it", () => {
  const d = datos();
  const casos = [
    [() => d.columnas("equipos", ["nombre", "serie"]), /equipos\.serie/],
    [() => d.tabla("licencias"), /tabla licencias/],
    [() => d.figura("portatiles"), /cifra portatiles/],
    [() => d.columnas("equipos", ["constructor"]), /equipos\.constructor/],
    [() => d.tabla("toString"), /tabla toString/],
  ];
  for (const [leer, nombre] of casos) assert.throws(leer, nombre, String(leer));
  // A column that the data holds but the contract does not define is not read either.
  const sinContrato = datos((crudo) => delete crudo.contrato.tablas.equipos.ultima);
  assert.throws(() => sinContrato.columnas("equipos", ["ultima"]), /equipos\.ultima/);
  assert.throws(() => datos((crudo) => delete crudo.contrato), /contrato/);
});

test("packed columns read back as the report writes them (the shared cases)", () => {
  const tabla = require("../cases/packed_columns.json");
  assert.ok(tabla.cases.length >= 10);
  for (const c of tabla.cases) assert.deepEqual([...Datos.desempaquetar(c.packed)], c.values, c.packed);
  for (const malo of ["g", "A*", "Añ", "A\"", "gggggg"]) assert.throws(() => Datos.desempaquetar(malo), /columna empaquetada/, malo);
});

test("a column as an array, packed, or as few values and their indexes", () => {
  const casos = [
    [[1, null, 3], [1, null, 3]],
    ["CCCC", [1, 2, 3, 4]],
    [{ valores: [null, 17179869184], indices: "ACBA" }, [null, 17179869184, null, null]],
    [{ valores: ["memoria-baja", "cpu"], indices: "AC" }, ["memoria-baja", "cpu"]],
    [7, []],
  ];
  for (const [guardada, valores] of casos) assert.deepEqual([...Datos.columna(guardada)], valores, JSON.stringify(guardada));
});
