// Filters: each of the machine table's and the changes' keeps what its label says.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { modulos } = require("./pagina");

const { Filtros, Busqueda, Formatos } = modulos();
const GB = 1024 ** 3;
const DIA = 86400;
const D0 = Formatos.segundosDe("2026-06-01");

// Four machines: a figure-less memory, a grouped and a stored manufacturer, typed names.
const textos = ["", "HP", "Hewlett-Packard", "Dell", "OptiPlex 7090", "EliteDesk", "CONTOSO\\pgil", "CONTOSO\\aruiz", "José Núñez", "Ana"];
const E = {
  memoriaBytes: [4 * GB, 8 * GB, 16 * GB, null],
  discoBytes: [128 * GB, 256 * GB, 1024 * GB, 512 * GB],
  ultima: [D0, D0 + 10 * DIA, D0 - 100 * DIA, D0 + DIA - 1],
  primera: [D0 - 400 * DIA, D0, D0 - 200 * DIA, D0 - 1],
  marca: [1, 1, 3, 1],
  fabricante: [1, 2, 3, 2],
  modelo: [5, 5, 4, 0],
  usuario: [6, 7, 6, 0],
  persona: [8, 9, 0, 9],
};
const VACIO = {
  buscar: "", "memoria-menor": "", "memoria-desde": "", "disco-menor": "", "disco-desde": "", "ultima-antes": "",
  "ultima-desde": "", "primera-desde": "", fabricante: "", modelo: "", usuario: "", persona: "",
};

test("each machine filter, alone and together", () => {
  const casos = [
    [{}, [0, 1, 2, 3]],
    [{ "memoria-menor": "8" }, [0]],
    [{ "memoria-menor": "8.5" }, [0, 1]],
    [{ "memoria-desde": "8" }, [1, 2]],
    [{ "disco-menor": "256" }, [0]],
    [{ "disco-desde": "256", "disco-menor": "1024" }, [1, 3]],
    [{ "ultima-antes": "2026-06-01" }, [2]],
    [{ "ultima-desde": "2026-06-01" }, [0, 1, 3]],
    [{ "ultima-desde": "2026-06-02" }, [1]],
    [{ "primera-desde": "2026-06-01" }, [1]],
    [{ fabricante: "HP" }, [0, 1, 3]],
    [{ fabricante: "Hewlett-Packard" }, [1, 3]],
    [{ modelo: "OptiPlex 7090" }, [2]],
    [{ modelo: "" }, [0, 1, 2, 3]],
    [{ usuario: "pgil" }, [0, 2]],
    [{ usuario: "  PGIL " }, [0, 2]],
    [{ persona: "nunez" }, [0]],
    [{ persona: "   " }, [0, 1, 2, 3]],
    [{ fabricante: "HP", "memoria-desde": "8", usuario: "aruiz" }, [1]],
  ];
  const planoDe = Busqueda.plegador(textos);
  for (const [valores, filas] of casos) {
    const acepta = Filtros.equipos(Object.assign({}, VACIO, valores), E, textos, planoDe, null);
    // null: no filter at all, every row.
    assert.deepEqual(acepta === null ? [0, 1, 2, 3] : [0, 1, 2, 3].filter(acepta), filas, JSON.stringify(valores));
  }
});

test("no filter is null, so that the table need not test each row", () => {
  assert.equal(Filtros.equipos(VACIO, E, textos, Busqueda.plegador(textos), null), null);
  assert.equal(Filtros.equipos(Object.assign({}, VACIO, { usuario: " ", persona: "" }), E, textos, Busqueda.plegador(textos), null), null);
});

test("the search's own test is one more filter", () => {
  const acepta = Filtros.equipos(Object.assign({}, VACIO, { fabricante: "HP" }), E, textos, Busqueda.plegador(textos), (i) => i !== 1);
  assert.deepEqual([0, 1, 2, 3].filter(acepta), [0, 3]);
});

test("the changes' kind and whole days", () => {
  const tipo = ["memoria-baja", "cpu", "disco-cambiado", "disco-quitado"];
  const fechaDespues = [D0, D0 + DIA - 1, D0 + DIA, D0 - 1];
  const esBaja = new Set(["memoria-baja", "disco-cambiado"]);
  const casos = [
    [{ "cambios-tipo": "bajas" }, [0, 2]],
    [{ "cambios-tipo": "todos" }, [0, 1, 2, 3]],
    [{ "cambios-tipo": "cpu" }, [1]],
    [{ "cambios-tipo": "todos", "cambios-desde": "2026-06-01" }, [0, 1, 2]],
    [{ "cambios-tipo": "todos", "cambios-hasta": "2026-06-01" }, [0, 1, 3]],
    [{ "cambios-tipo": "todos", "cambios-desde": "2026-06-01", "cambios-hasta": "2026-06-01" }, [0, 1]],
    [{ "cambios-tipo": "bajas", "cambios-desde": "2026-06-02" }, [2]],
  ];
  for (const [valores, filas] of casos) {
    const todos = Object.assign({ "cambios-desde": "", "cambios-hasta": "" }, valores);
    const acepta = Filtros.cambios(todos, tipo, esBaja, Filtros.fechasCambios(todos, fechaDespues));
    assert.deepEqual([0, 1, 2, 3].filter(acepta), filas, JSON.stringify(valores));
  }
});

test("an old name of a rename counts only when the address asks for the old names", () => {
  const antiguo = (i) => i === 1 || i === 3;
  const planoDe = Busqueda.plegador(textos);
  const casos = [
    [{}, [0, 2]],
    [{ "nombres-antiguos": "si" }, [0, 1, 2, 3]],
    [{ "nombres-antiguos": "no" }, [0, 2]],
    [{ fabricante: "HP" }, [0]],
    [{ fabricante: "HP", "nombres-antiguos": "si" }, [0, 1, 3]],
  ];
  for (const [valores, filas] of casos) {
    const todos = Object.assign({}, VACIO, { "nombres-antiguos": "" }, valores);
    const acepta = Filtros.equipos(todos, E, textos, planoDe, null, antiguo);
    assert.deepEqual(acepta === null ? [0, 1, 2, 3] : [0, 1, 2, 3].filter(acepta), filas, JSON.stringify(valores));
    assert.equal(Filtros.contar(Filtros.cuenta(todos, antiguo), 4), valores["nombres-antiguos"] === "si" ? 4 : 2, JSON.stringify(valores));
  }
  // A fleet without renames: every name counts.
  assert.equal(Filtros.cuenta(VACIO, null), null);
  assert.equal(Filtros.contar(null, 4), 4);
});
