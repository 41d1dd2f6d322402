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
    const porFormato = Csv.formatos({ textos: f.T, nombres: f.E.nombre, campos: d.campos, ahora: d.ahora });
    const equipos = Csv.columnas(d.csvEquipos, d.tabla("equipos").col, porFormato);
    const cambios = Csv.columnas(d.csvCambios, d.tabla("cambios").col, porFormato);
    const hoy = () => Formatos.dia(d.ahora);
    document.getElementById("exportar-equipos").addEventListener("click", () => {
      descargar("equipos-" + hoy() + ".csv", Csv.archivo(equipos, tablaEquipos.filas()));
    });
    document.getElementById("exportar-cambios").addEventListener("click", () => {
      descargar("cambios-" + hoy() + ".csv", Csv.archivo(cambios, tablaCambios.filas()));
    });
    window.addEventListener("beforeprint", () => tablas().forEach((t) => t.imprimir(true)));
    window.addEventListener("afterprint", () => tablas().forEach((t) => t.imprimir(false)));
  }

  return { crear: crear };
})();
