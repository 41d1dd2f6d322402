// Exportar owns what leaves the page: the two CSV downloads (the rows each table shows, in its
// order, in the command line's format and columns as the contract lists them) and printing
// (every row of the current view).
const Exportar = (function () {
  function descargar(nombreArchivo, contenido) {
    const url = URL.createObjectURL(new Blob([contenido], { type: "text/csv;charset=utf-8" }));
    const enlace = Dom.el("a");
    enlace.href = url;
    enlace.download = nombreArchivo;
    document.body.appendChild(enlace);
    enlace.click();
    enlace.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function crear(d, f, tablaEquipos, tablaCambios, tablas) {
    // The columns of each CSV, read from the data at the first export.
    const porFormato = () => Csv.formatos({ textos: f.T, nombres: f.E.nombre, campos: d.campos, ahora: d.ahora });
    const columnas = (lista, tabla) => Csv.columnas(lista, d.tabla(tabla).col, porFormato());
    const hoy = () => Formatos.dia(d.ahora);
    document.getElementById("exportar-equipos").addEventListener("click", () => {
      descargar("equipos-" + hoy() + ".csv", Csv.archivo(columnas(d.csvEquipos, "equipos"), tablaEquipos.filas()));
    });
    document.getElementById("exportar-cambios").addEventListener("click", () => {
      descargar("cambios-" + hoy() + ".csv", Csv.archivo(columnas(d.csvCambios, "cambios"), tablaCambios.filas()));
    });
    window.addEventListener("beforeprint", () => tablas().forEach((t) => t.imprimir(true)));
    window.addEventListener("afterprint", () => tablas().forEach((t) => t.imprimir(false)));
  }

  return { crear: crear };
})();
