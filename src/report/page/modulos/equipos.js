// Equipos owns the machine table and its filters: how each column of the contract's machine view
// is drawn and sorted, the filter controls, the search's columns, and the keys of the address
// that they read (search, filters, sort). It draws from the state and sets it from its controls.
const Equipos = (function () {
  const { el, texto, enteras } = Dom;
  const { formato, fecha, cortaCpu, segundosDe, esGb, collator } = Formatos;
  const CONTROLES = ["buscar", "memoria-menor", "memoria-desde", "disco-menor", "disco-desde", "ultima-antes", "ultima-desde",
    "primera-desde", "fabricante", "modelo", "usuario", "persona"];

  // The texts of the groups of manufacturers, of the manufacturers as stored and of the models;
  // worked out once per fleet, for the address's keys and for the lists.
  const hechas = new WeakMap();
  function listas(f) {
    if (!hechas.has(f)) hechas.set(f, listasDe(f));
    return hechas.get(f);
  }
  function listasDe(f) {
    const juntos = (columna) => {
      const vistos = new Set();
      for (let i = 0; i < f.N; i++) vistos.add(columna[i]);
      return new Set([...vistos].map((t) => f.T[t]));
    };
    return { marcas: juntos(f.E.marca), fabricantes: juntos(f.E.fabricante), modelos: juntos(f.E.modelo) };
  }

  // How the page draws each column of the machine view; which columns, in what order and under
  // what title comes from the contract.
  function columnas(d, f) {
    const { T, E } = f;
    const sinCifra = (bytes, t) => (i) => (bytes[i] === null && t[i] !== 0 && T[t[i]] !== "" ? "no-cifra" : undefined);
    // A manufacturer, a model or a person breaks between its words or at a hyphen, never inside an
    // ordinary word; a login only after its domain.
    const deTexto = (columna, clave) => ({
      valor: (i) => T[columna[i]], textos: columna,
      pinta: clave === "usuario" ? (td, i) => Dom.login(td, T[columna[i]]) : (td, i) => enteras(td, T[columna[i]], "palabra"),
    });
    const dibujo = {
      nombre: { valor: (i) => T[E.nombre[i]], textos: E.nombre, pinta: f.nombreConAhora, clase: "nombre" },
      cpu: {
        valor: (i) => T[E.cpu[i]], textos: E.cpu, clase: "cpu",
        pinta: (td, i) => {
          const t = T[E.cpu[i]];
          const corto = cortaCpu(t);
          enteras(td, corto, "palabra");
          if (corto !== t) td.title = t;
        },
      },
      memoria: { valor: (i) => T[E.memoria[i]], textos: E.memoria, pinta: (td, i) => enteras(td, T[E.memoria[i]]), orden: (i) => E.memoriaBytes[i], claseCelda: sinCifra(E.memoriaBytes, E.memoria), numerica: true },
      disco: { valor: (i) => T[E.disco[i]], textos: E.disco, pinta: (td, i) => enteras(td, T[E.disco[i]]), orden: (i) => E.discoBytes[i], claseCelda: sinCifra(E.discoBytes, E.disco), numerica: true },
      ultima: { valor: (i) => fecha(E.ultima[i]), orden: (i) => E.ultima[i], clase: "fecha" },
      primera: { valor: (i) => fecha(E.primera[i]), orden: (i) => E.primera[i], clase: "fecha" },
      ejecuciones: { valor: (i) => formato(E.ejecuciones[i]), orden: (i) => E.ejecuciones[i], numerica: true },
    };
    const EQ = d.tabla("equipos");
    return d.vistaEquipos.map((c) => {
      // Any other column of texts is drawn as the text it holds.
      const forma = dibujo[c.clave] || (EQ.tipo(c.clave) === "texto" ? deTexto(EQ.col(c.clave), c.clave) : null);
      return forma ? Object.assign({ clave: c.clave, titulo: c.titulo }, forma) : null;
    }).filter((c) => c !== null);
  }

  // The keys of the address that this view reads, each with the test of a valid value.
  function claves(d, f) {
    const l = listas(f);
    const cols = columnas(d, f);
    const fechaValida = (v) => segundosDe(v) !== null;
    return {
      buscar: () => true,
      "memoria-menor": esGb, "memoria-desde": esGb, "disco-menor": esGb, "disco-desde": esGb,
      "ultima-antes": fechaValida, "ultima-desde": fechaValida, "primera-desde": fechaValida,
      fabricante: (v) => l.marcas.has(v) || l.fabricantes.has(v),
      modelo: (v) => l.modelos.has(v),
      usuario: () => true, persona: () => true,
      orden: (v) => cols.some((c) => c.clave === v.replace(/^-/, "")),
    };
  }

  function crear(d, f, estado) {
    const cols = columnas(d, f);
    const l = listas(f);
    const control = (clave) => document.getElementById(clave);
    const tabla = Tabla.paginada({
      tabla: "tabla-equipos", paginas: "paginas-equipos", conteo: "conteo-equipos", total: f.N,
      vacio: "Ningún equipo coincide con la búsqueda o los filtros.",
      sinDatos: "La tabla devices no tiene ninguna fila todavía.",
      columnas: cols,
      fila: f.marcaFila,
      alOrdenar: (clave, ascendente) => estado.poner({ orden: (ascendente ? "" : "-") + clave }),
    });

    // The search's columns: texts by their dictionary index; the others as the text drawn,
    // folded once, in slices after the first drawing so that the first search need not wait.
    const columnasTexto = cols.filter((c) => c.textos).map((c) => c.textos);
    const otras = cols.filter((c) => !c.textos);
    const otrosTextos = otras.map(() => new Array(f.N));
    let preparados = 0;
    function preparar(hasta) {
      for (; preparados < hasta; preparados++) {
        // Dates and figures as drawn: digits and punctuation, which folding would leave as
        // they are.
        for (let k = 0; k < otras.length; k++) otrosTextos[k][preparados] = otras[k].valor(preparados);
      }
    }
    function prepararPorPartes() {
      preparar(Math.min(f.N, preparados + 5000));
      if (preparados < f.N) setTimeout(prepararPorPartes, 0);
    }

    function opciones(select, valores) {
      for (const v of [...valores].sort(collator.compare)) {
        const opcion = el("option", null, v === "" ? "(vacío)" : v);
        opcion.value = v;
        select.appendChild(opcion);
      }
    }
    opciones(control("fabricante"), l.marcas);
    opciones(control("modelo"), l.modelos);

    let pendiente = 0;
    for (const clave of CONTROLES) {
      const c = control(clave);
      const alCambiar = () => estado.poner({ [clave]: c.value });
      if (c.tagName === "SELECT") c.addEventListener("change", alCambiar);
      else {
        // Typing fast into a big fleet filters once the typing pauses, not at every key.
        c.addEventListener("input", () => {
          if (pendiente) clearTimeout(pendiente);
          pendiente = setTimeout(() => {
            pendiente = 0;
            alCambiar();
          }, f.N > 20000 ? 200 : 0);
        });
      }
    }
    document.getElementById("limpiar-filtros").addEventListener("click", () => {
      estado.poner(Object.fromEntries(CONTROLES.map((clave) => [clave, ""])));
    });

    function filtrar(valores) {
      const busqueda = Busqueda.buscador(valores.buscar, d.unidades, f.T, f.planoDe, columnasTexto, () => {
        preparar(f.N);
        return otrosTextos;
      });
      // The old names of renames are no rows of the view unless it asks for them.
      const vista = Filtros.contar(Filtros.cuenta(valores, f.antiguo), f.N);
      const n = tabla.filtrar(Filtros.equipos(valores, f.E, f.T, f.planoDe, busqueda, f.antiguo), vista);
      texto("equipos-filtrados", formato(n));
      // Which search the table now shows, for whoever waits for it (the browser test).
      document.getElementById("conteo-equipos").dataset.busqueda = valores.buscar;
    }
    function ordenar(valores) {
      const v = valores.orden;
      tabla.ordenar(v === "" ? "nombre" : v.replace(/^-/, ""), !v.startsWith("-"));
    }

    estado.alCambiar((valores, cambiadas) => {
      if (cambiadas === null) {
        for (const clave of CONTROLES) Dom.mostrar(control(clave), valores[clave]);
        ordenar(valores);
        filtrar(valores);
        return;
      }
      if (cambiadas.has("orden")) ordenar(valores);
      const controles = CONTROLES.filter((clave) => cambiadas.has(clave));
      for (const clave of controles) Dom.mostrar(control(clave), valores[clave]);
      if (controles.length || cambiadas.has("nombres-antiguos")) filtrar(valores);
    });

    return { tabla: tabla, prepararPorPartes: prepararPorPartes };
  }

  return { claves: claves, crear: crear, columnas: columnas };
})();
