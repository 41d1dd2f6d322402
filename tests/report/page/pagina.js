// The page's script as assemble.py joins it into the page, run in a fresh context without a
// document: its main then hands over the pure modules instead of starting the page.
"use strict";

const { execFileSync } = require("child_process");
const path = require("path");
const vm = require("vm");

const ASSEMBLE = path.join(__dirname, "..", "..", "..", "src", "report", "page", "assemble.py");

function script() {
  return execFileSync(process.env.INVENTARIO_PYTHON3 || "python3", [ASSEMBLE, "--script", "-"], { encoding: "utf8" });
}

function modulos() {
  const contexto = vm.createContext({ URLSearchParams: URLSearchParams });
  vm.runInContext(script(), contexto, { filename: "report-page-script.js" });
  return contexto.modulosDelInforme;
}

// Plain copies of values made in the context, so that deepStrictEqual compares them with this
// context's arrays and objects.
const plano = (valor) => JSON.parse(JSON.stringify(valor));

module.exports = { script: script, modulos: modulos, plano: plano };
