// Exportar owns what leaves the page: each table's CSV download (the rows it shows, in its order,
// in the command line's format: the machine lists and the changes with the command line's
// columns as the contract lists them, every other table with its own columns) and printing
// (the sections that the view shows, each table with every row it shows, and the print button's
// words for it).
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

  // secciones: the print plan's sections ({ id, titulo, claves, soloVista }).
  function crear(d, f, estado, secciones) {
    // The columns of each CSV, read from the data at the first export.
    const porFormato = () => Csv.formatos({ textos: f.T, nombres: f.E.nombre, campos: d.campos, ahora: d.ahora });
    const columnas = (lista, tabla) => Csv.columnas(lista, d.tabla(tabla).col, porFormato());
    const hoy = () => Formatos.dia(d.ahora);
    const tablas = [];

    // Each table of the page: printed whole when its section is printed, and exported by its
    // button (if it has one) as its own columns, or cols() when given.
    function tabla(t, boton, archivo, cols) {
      tablas.push(t);
      if (!boton) return;
      document.getElementById(boton).addEventListener("click", () => {
        descargar(archivo + "-" + hoy() + ".csv", Csv.archivo(cols ? cols() : Csv.deTabla(t.columnas), t.filas()));
      });
    }
    const equipos = () => columnas(d.csvEquipos, "equipos");
    const cambios = () => columnas(d.csvCambios, "cambios");

    // The plan follows the view: the button says what printing gives before anyone prints.
    let plan = null;
    const boton = document.getElementById("imprimir");
    estado.alCambiar((valores) => {
      plan = Impresion.plan(secciones, valores, Object.fromEntries(Object.keys(valores).map((k) => [k, estado.porDefecto(k)])));
      boton.textContent = plan.rotulo;
      for (const s of secciones) document.getElementById(s.id).classList.toggle("fuera-de-impresion", !plan.secciones.includes(s.id));
    });
    boton.addEventListener("click", () => window.print());
    const impresas = () => tablas.filter((t) => plan && plan.secciones.includes(document.getElementById(t.id).closest("section").id));
    let dibujadas = [];
    window.addEventListener("beforeprint", () => {
      dibujadas = impresas();
      dibujadas.forEach((t) => t.imprimir(true));
    });
    window.addEventListener("afterprint", () => {
      dibujadas.forEach((t) => t.imprimir(false));
      dibujadas = [];
    });

    return { tabla: tabla, equipos: equipos, cambios: cambios };
  }

  return { crear: crear };
})();
