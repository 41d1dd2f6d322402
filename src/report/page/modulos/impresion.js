// Impresion owns what printing prints: the whole page when the view filters nothing, else the
// summary and the sections whose keys the view sets (the machine table filtered or searched, the
// open history, the changes filtered, the new since a date, a silent or renames list filtered),
// and the print button's words for it. Pure: the state's values in, the plan out.
const Impresion = (function () {
  // secciones: [{ id, titulo, claves }] in the page's order; a section without keys is printed
  // only with the whole page. valores and porDefecto: the state's values and defaults by key.
  function plan(secciones, valores, porDefecto) {
    const cambiada = (clave) => Object.prototype.hasOwnProperty.call(valores, clave) && valores[clave] !== "" &&
      valores[clave] !== (porDefecto[clave] || "");
    const vistas = secciones.filter((s) => s.claves.some(cambiada));
    if (vistas.length === 0) {
      return { todo: true, secciones: secciones.filter((s) => !s.soloVista).map((s) => s.id), rotulo: "Imprimir todo el inventario" };
    }
    const titulos = vistas.map((s) => s.titulo);
    const lista = titulos.length === 1 ? titulos[0] : titulos.slice(0, -1).join(", ") + " y " + titulos[titulos.length - 1];
    return { todo: false, secciones: ["resumen"].concat(vistas.map((s) => s.id)), rotulo: "Imprimir la vista: el resumen y " + lista };
  }

  return { plan: plan };
})();
