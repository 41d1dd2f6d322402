// VistaNovedades owns the section "Novedades": since the date of its key (the first of the month
// unless the address says), the machines first seen, the renames, the changes with their kinds
// and the machines that went silent, each counted with a link to the full table filtered the same
// way; and the keys of those filters on the silent and renames lists. What each set holds is
// Novedades' (pure); this module draws it.
const VistaNovedades = (function () {
  const { el, texto } = Dom;
  const { formato, fecha, segundosDe } = Formatos;

  function claves() {
    const fechaValida = (v) => segundosDe(v) !== null;
    return { "novedades-desde": fechaValida, "sin-reportar-desde": fechaValida, "renombres-desde": fechaValida };
  }

  // The plain columns that Novedades.elegir reads.
  function datosDe(f, cambios) {
    return {
      primera: f.E.primera, ultima: f.E.ultima, activo: f.activo, renombrado: (i) => f.siguienteDe.has(i),
      nuevo: f.renombres.nuevo, fechaDespues: cambios.columnas.fechaDespues,
    };
  }

  // The section that each count's link shows.
  const MUESTRA = { nuevos: "equipos", renombres: "renombres", cambios: "cambios", silenciosos: "sin-reportar" };

  function crear(d, f, estado, cambios, silencio) {
    const { T, E } = f;
    const R = f.renombres;
    const C = cambios.columnas;
    const datos = datosDe(f, cambios);
    const control = document.getElementById("novedades-desde");
    control.addEventListener("change", () => estado.poner({ "novedades-desde": control.value }));
    // Newest first: figures only, no collation, so that a big fleet pays little for it.
    const porPrimera = Array.from({ length: f.N }, (_, i) => i).sort((a, b) => E.primera[b] - E.primera[a] || a - b);
    const porCambio = Array.from({ length: C.filas }, (_, k) => k).sort((a, b) => C.fechaDespues[b] - C.fechaDespues[a] || a - b);
    const nombreCon = (i) => ({ valor: (k) => f.nombre(i(k)), pinta: (td, k) => td.appendChild(f.boton(i(k))), clase: "nombre" });
    const tablas = {
      nuevos: Tabla.paginada({
        tabla: "tabla-novedades-nuevos", paginas: "paginas-novedades-nuevos", total: f.N, inicial: porPrimera,
        vacio: "Ningún equipo nuevo en este periodo.", fila: f.marcaFila,
        columnas: [
          { clave: "nombre", titulo: "Equipo", valor: f.nombre, pinta: f.nombreConAhora, clase: "nombre" },
          { clave: "primera", titulo: "Primera ejecución", valor: (i) => fecha(E.primera[i]), orden: (i) => E.primera[i], clase: "fecha" },
          { clave: "fabricante", titulo: "Fabricante", valor: (i) => T[E.fabricante[i]] },
          { clave: "modelo", titulo: "Modelo", valor: (i) => T[E.modelo[i]] },
          { clave: "usuario", titulo: "Usuario de Windows", valor: (i) => T[E.usuario[i]], pinta: (td, i) => Dom.enteras(td, T[E.usuario[i]]) },
          { clave: "persona", titulo: "Persona", valor: (i) => T[E.persona[i]], pinta: (td, i) => Dom.enteras(td, T[E.persona[i]]) },
        ],
      }),
      renombres: Tabla.paginada({
        tabla: "tabla-novedades-renombres", paginas: "paginas-novedades-renombres", total: R.filas,
        vacio: "Ningún renombrado en este periodo.",
        columnas: [
          Object.assign({ clave: "anterior", titulo: "Nombre anterior" }, nombreCon((k) => R.anterior[k])),
          Object.assign({ clave: "nuevo", titulo: "Nombre nuevo" }, nombreCon((k) => R.nuevo[k])),
          { clave: "ultima", titulo: "Última ejecución del anterior", valor: (k) => fecha(E.ultima[R.anterior[k]]), orden: (k) => E.ultima[R.anterior[k]], clase: "fecha" },
          { clave: "primera", titulo: "Primera ejecución del nuevo", valor: (k) => fecha(E.primera[R.nuevo[k]]), orden: (k) => E.primera[R.nuevo[k]], clase: "fecha" },
          { clave: "dias", titulo: "Días entre ambas", valor: (k) => formato(R.dias[k]), orden: (k) => R.dias[k], numerica: true },
        ],
      }),
      cambios: Tabla.paginada({
        tabla: "tabla-novedades-cambios", paginas: "paginas-novedades-cambios", total: C.filas, inicial: porCambio,
        vacio: "Ningún cambio en este periodo.", fila: cambios.filaCambio,
        columnas: cambios.vista(["equipo", "tipo", "antes", "despues", "vigente", "fechaDespues"]),
      }),
      silenciosos: Tabla.paginada({
        tabla: "tabla-novedades-sin-reportar", paginas: "paginas-novedades-sin-reportar", total: f.N, inicial: silencio.lista,
        vacio: "Ningún equipo dejó de reportar en este periodo.",
        fila: f.marcaFila,
        columnas: [
          Object.assign({ clave: "nombre", titulo: "Equipo" }, nombreCon((i) => i)),
          { clave: "ultima", titulo: "Última ejecución", valor: (i) => fecha(E.ultima[i]), orden: (i) => E.ultima[i], clase: "fecha" },
          { clave: "dias", titulo: "Días sin reportar", valor: (i) => formato(f.diasDe(i)), orden: f.diasDe, numerica: true },
          {
            clave: "ahora", titulo: "Probablemente ahora", valor: (i) => (f.siguienteDe.has(i) ? f.nombre(f.ahoraDe(i)) : ""),
            pinta: (td, i) => {
              if (f.siguienteDe.has(i)) td.appendChild(f.boton(f.ahoraDe(i)));
            },
          },
          { clave: "persona", titulo: "Persona", valor: (i) => T[E.persona[i]], pinta: (td, i) => Dom.enteras(td, T[E.persona[i]]) },
        ],
      }),
    };
    let elegidos = null;

    function dibujar(valor) {
      const v = Novedades.ventana(valor, d.ahora);
      Dom.mostrar(control, v.dia);
      texto("novedades-periodo", (v.porDefecto ? "Desde el primero de este mes, el " : "Desde el ") + v.dia +
        " (hora del servidor de base de datos) hasta la última ejecución.");
      elegidos = Novedades.elegir(datos, v.desde, f.diasSinReportar);
      const frases = Novedades.frases(elegidos, v.dia, f.diasSinReportar);
      const enlaces = Novedades.enlaces(v.dia, v.porDefecto ? "" : v.dia);
      for (const clave of ["nuevos", "renombres", "cambios", "silenciosos"]) {
        texto("conteo-novedades-" + clave, frases[clave]);
        const a = document.getElementById("enlace-novedades-" + clave);
        a.href = enlaces[clave];
        a.dataset.muestra = MUESTRA[clave];
        const conjunto = new Set(elegidos[clave]);
        tablas[clave].filtrar((i) => conjunto.has(i));
      }
      const tipos = Novedades.porTipo(elegidos.cambios, C.tipo, d.tipos);
      document.getElementById("novedades-tipos").replaceChildren(...tipos.map((t) => {
        const li = el("li", t.baja ? "baja" : null);
        const a = el("a", null, Gramatica.conCifra(t.rotulo, t.cuenta));
        a.href = enlaces.tipo(t.clave);
        a.dataset.tipo = t.clave;
        a.dataset.muestra = "cambios";
        li.appendChild(a);
        return li;
      }));
    }

    estado.alCambiar((valores, cambiadas) => {
      if (cambiadas === null || cambiadas.has("novedades-desde")) dibujar(valores["novedades-desde"]);
    });
    dibujar(estado.valor("novedades-desde"));
    return { tablas: Object.values(tablas), columnas: tablas };
  }

  // The filter of a list by a key of the view: the rows kept, a line that says so with a button
  // that shows every row again.
  function filtroDeLista(estado, tabla, clave, nota, acepta, frase) {
    const linea = document.getElementById(nota);
    const quitar = el("button", null, "Ver todos");
    quitar.type = "button";
    quitar.addEventListener("click", () => estado.poner({ [clave]: "" }));
    const aplicar = (valor) => {
      const desde = valor === "" ? null : segundosDe(valor);
      const n = tabla.filtrar(desde === null ? null : (i) => acepta(i, desde));
      linea.hidden = desde === null;
      if (desde !== null) linea.replaceChildren(frase(n, valor) + " ", quitar);
    };
    estado.alCambiar((valores, cambiadas) => {
      if (cambiadas === null || cambiadas.has(clave)) aplicar(valores[clave]);
    });
    aplicar(estado.valor(clave));
  }

  // The silent list and the renames list filtered by their keys, once each is drawn.
  function filtrarSilenciosos(estado, f, tabla) {
    filtroDeLista(estado, tabla, "sin-reportar-desde", "filtro-sin-reportar",
      (i, desde) => Formatos.segundos(f.E.ultima[i]) >= Novedades.silencioDesde(desde, f.diasSinReportar),
      (n, dia) => "Solo los que dejaron de reportar desde el " + dia + ": " + Gramatica.cuenta(n, "nombre.", "nombres."));
  }
  function filtrarRenombres(estado, f, tabla) {
    filtroDeLista(estado, tabla, "renombres-desde", "filtro-renombres",
      (k, desde) => f.E.primera[f.renombres.nuevo[k]] >= desde,
      (n, dia) => "Solo los renombrados cuyo nombre nuevo reportó por primera vez desde el " + dia + ": " + Gramatica.cuenta(n, "renombrado.", "renombrados."));
  }

  return { claves: claves, crear: crear, filtrarSilenciosos: filtrarSilenciosos, filtrarRenombres: filtrarRenombres };
})();
