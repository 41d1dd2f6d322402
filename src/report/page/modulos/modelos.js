// Modelos owns the table of models: PCs and active PCs per model and grouped manufacturer, the
// most common first, each model a link to its machines; the old names of probable renames count
// only under the switch (Filtros.cuenta).
const Modelos = (function () {
  const { formato, collator } = Formatos;

  // The groups of (manufacturer group, model) with their machines and active machines.
  // Each group counts its PCs (equipos, activos) and its names (nombres, nombresActivos).
  function grupos(f) {
    const { T, E } = f;
    const porClave = new Map();
    for (let i = 0; i < f.N; i++) {
      const clave = E.marca[i] * T.length + E.modelo[i];
      let g = porClave.get(clave);
      if (!g) porClave.set(clave, (g = { marca: E.marca[i], modelo: E.modelo[i], equipos: 0, activos: 0, nombres: 0, nombresActivos: 0 }));
      const pc = f.antiguo(i) ? 0 : 1;
      g.nombres += 1;
      g.equipos += pc;
      if (f.activo(i)) {
        g.nombresActivos += 1;
        g.activos += pc;
      }
    }
    return [...porClave.values()].sort((a, b) => b.equipos - a.equipos || collator.compare(T[a.modelo], T[b.modelo]));
  }

  // A model as a link to the machine table filtered by it and its manufacturer's group (the
  // address's own keys, so the link is a view like any other; the switch of the old names kept,
  // so that the table counts what the link shows).
  function enlace(modelo, marca, antiguos) {
    const claves = marca === "" ? { modelo: modelo } : { fabricante: marca, modelo: modelo };
    if (antiguos) claves["nombres-antiguos"] = "si";
    const a = Dom.el("a", null, modelo);
    a.href = "#" + new URLSearchParams(claves).toString();
    a.dataset.muestra = "equipos";
    return a;
  }

  function dibujar(f, estado) {
    const { T } = f;
    const modelos = grupos(f);
    let todos = estado.valor("nombres-antiguos") === "si";
    const equipos = (k) => (todos ? modelos[k].nombres : modelos[k].equipos);
    const activos = (k) => (todos ? modelos[k].nombresActivos : modelos[k].activos);
    const tabla = Tabla.paginada({
      tabla: "tabla-modelos", paginas: "paginas-modelos", conteo: "conteo-filas-modelos", total: modelos.length,
      vacio: "Ningún modelo.",
      columnas: [
        {
          clave: "modelo", titulo: "Modelo", valor: (k) => T[modelos[k].modelo],
          pinta: (td, k) => {
            if (T[modelos[k].modelo] !== "") td.appendChild(enlace(T[modelos[k].modelo], T[modelos[k].marca], todos));
          },
        },
        { clave: "marca", titulo: "Fabricante", valor: (k) => T[modelos[k].marca] },
        { clave: "equipos", titulo: "Equipos", valor: (k) => formato(equipos(k)), orden: equipos, numerica: true },
        { clave: "activos", titulo: "Activos", valor: (k) => formato(activos(k)), orden: activos, numerica: true },
      ],
    });
    // A model whose names are all old names has no PC of its own.
    const filtrar = () => tabla.filtrar(todos ? null : (k) => modelos[k].equipos > 0);
    filtrar();
    estado.alCambiar((valores, cambiadas) => {
      if (cambiadas !== null && !cambiadas.has("nombres-antiguos")) return;
      todos = valores["nombres-antiguos"] === "si";
      filtrar();
    });
    return tabla;
  }

  return { grupos: grupos, enlace: enlace, dibujar: dibujar };
})();
