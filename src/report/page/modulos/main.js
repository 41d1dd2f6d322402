// Main wires the page: it decodes the data, gathers the address keys of every view into the one
// state, makes the views that the first screen shows, reads the address, marks the page ready
// ("listo"), and only then makes the views further down (the new, silent machines, renames,
// models, charts), marking the page whole ("completa") when they are drawn.
const Main = (function () {
  function arrancar() {
    const d = Datos.decodificar(JSON.parse(document.getElementById("datos").textContent));
    const f = Flota.crear(d);
    const deEquipos = Equipos.claves(d, f);
    const deCambios = Cambios.claves(d);
    const claves = Object.assign({}, Resumen.claves(), deEquipos, Historial.claves(d, f), deCambios, VistaNovedades.claves());
    const recortes = { buscar: (v) => Busqueda.recorte(v, d.unidades) };
    const estado = Estado.crear(claves, Cambios.porDefecto, recortes, window);
    estado.alCambiar(() => Resumen.dibujarNota(estado.notas()));

    // What printing gives of each section, in the page's order: a section whose keys the view
    // sets is printed with the summary alone; with none set, every section but the views.
    const secciones = [
      { id: "resumen", titulo: "el resumen", claves: [] },
      { id: "historial", titulo: "el historial del equipo", claves: ["equipo"], soloVista: true },
      { id: "equipos", titulo: "los equipos filtrados", claves: Object.keys(deEquipos).filter((k) => k !== "orden") },
      { id: "cambios", titulo: "los cambios filtrados", claves: Object.keys(deCambios) },
      { id: "novedades", titulo: "las novedades", claves: ["novedades-desde"], soloVista: true },
      { id: "sin-reportar", titulo: "los equipos sin reportar filtrados", claves: ["sin-reportar-desde"] },
      { id: "renombres", titulo: "los renombrados filtrados", claves: ["renombres-desde"] },
      { id: "modelos", titulo: "los modelos", claves: [] },
      { id: "graficos", titulo: "los gráficos", claves: [] },
    ];
    const silencio = Resumen.silenciosos(f);
    Resumen.crear(d, f, silencio, estado);
    const equipos = Equipos.crear(d, f, estado);
    const cambios = Cambios.crear(d, f, estado);
    Historial.crear(d, f, estado, cambios);
    const exportar = Exportar.crear(d, f, estado, secciones);
    exportar.tabla(equipos.tabla, "exportar-equipos", "equipos", exportar.equipos);
    exportar.tabla(cambios.tabla, "exportar-cambios", "cambios", exportar.cambios);

    estado.desdeDireccion();
    if (estado.valor("equipo") !== "") document.getElementById("historial").scrollIntoView();
    window.addEventListener("hashchange", () => estado.desdeDireccion());
    // A link that sets a view (a model, a chart's bar, a count of the new) shows its table.
    document.addEventListener("click", (evento) => {
      const enlace = evento.target.closest ? evento.target.closest("a[data-muestra]") : null;
      if (enlace) setTimeout(() => document.getElementById(enlace.dataset.muestra).scrollIntoView(), 0);
    });
    document.body.classList.add("listo");

    // The views further down, each in a task of its own after the first drawing, so that the page
    // answers between them; then the search's drawn texts, in slices.
    const despues = [
      () => {
        const n = VistaNovedades.crear(d, f, estado, cambios, silencio).columnas;
        exportar.tabla(n.nuevos, "exportar-novedades-nuevos", "equipos-nuevos", exportar.equipos);
        exportar.tabla(n.renombres, "exportar-novedades-renombres", "renombrados-del-periodo");
        exportar.tabla(n.cambios, "exportar-novedades-cambios", "cambios-del-periodo", exportar.cambios);
        exportar.tabla(n.silenciosos, "exportar-novedades-sin-reportar", "dejaron-de-reportar");
      },
      () => {
        const tabla = Renombres.dibujarSilenciosos(f, silencio);
        exportar.tabla(tabla, "exportar-sin-reportar", "sin-reportar");
        VistaNovedades.filtrarSilenciosos(estado, f, tabla);
      },
      () => {
        const [renombres, duplicados] = Renombres.dibujarRenombres(f);
        exportar.tabla(renombres, "exportar-renombres", "renombrados");
        exportar.tabla(duplicados, "exportar-duplicados", "duplicados");
        VistaNovedades.filtrarRenombres(estado, f, renombres);
      },
      () => exportar.tabla(Modelos.dibujar(f, estado), "exportar-modelos", "modelos"),
      () => Graficos.dibujar(d, f, estado),
      () => {
        document.body.classList.add("completa");
        equipos.prepararPorPartes();
      },
    ];
    const siguiente = () => {
      despues.shift()();
      if (despues.length) setTimeout(siguiente, 0);
    };
    setTimeout(siguiente, 0);
  }
  return { arrancar: arrancar };
})();

// In a page, the page starts; in Node's tests (no document) the pure modules are handed over.
if (typeof document === "undefined") {
  globalThis.modulosDelInforme = { Datos, Formatos, Fragmento, Busqueda, Filtros, Personas, Csv, Escalas, Gramatica, Novedades, Impresion };
} else {
  Main.arrancar();
}
