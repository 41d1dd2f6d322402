// Main wires the page: it decodes the data, gathers the address keys of every view into the one
// state, makes the views that the first screen shows, reads the address, marks the page ready
// ("listo"), and only then makes the views further down (silent machines, renames, models,
// charts), marking the page whole ("completa") when they are drawn.
const Main = (function () {
  function arrancar() {
    const d = Datos.decodificar(JSON.parse(document.getElementById("datos").textContent));
    const f = Flota.crear(d);
    const claves = Object.assign({}, Resumen.claves(), Equipos.claves(d, f), Historial.claves(d, f), Cambios.claves(d));
    const recortes = { buscar: (v) => Busqueda.recorte(v, d.unidades) };
    const estado = Estado.crear(claves, Cambios.porDefecto, recortes, window);
    estado.alCambiar(() => Resumen.dibujarNota(estado.notas()));

    const silencio = Resumen.silenciosos(f);
    Resumen.crear(d, f, silencio, estado);
    const equipos = Equipos.crear(d, f, estado);
    const cambios = Cambios.crear(d, f, estado);
    Historial.crear(d, f, estado, cambios);
    const tablas = [equipos.tabla, cambios.tabla];
    Exportar.crear(d, f, equipos.tabla, cambios.tabla, () => tablas);

    estado.desdeDireccion();
    if (estado.valor("equipo") !== "") document.getElementById("historial").scrollIntoView();
    window.addEventListener("hashchange", () => estado.desdeDireccion());
    document.body.classList.add("listo");

    // The views further down, each in a task of its own after the first drawing, so that the page
    // answers between them; then the search's drawn texts, in slices.
    const despues = [
      () => tablas.push(Renombres.dibujarSilenciosos(f, silencio)),
      () => tablas.push(...Renombres.dibujarRenombres(f)),
      () => tablas.push(Modelos.dibujar(f, estado)),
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
  globalThis.modulosDelInforme = { Datos, Formatos, Fragmento, Busqueda, Filtros, Personas, Csv, Escalas };
} else {
  Main.arrancar();
}
