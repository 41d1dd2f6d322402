// Modelos owns the table of models: machines and active machines per model and grouped
// manufacturer, the most common first, each model a link to its machines.
const Modelos = (function () {
  const { formato, collator } = Formatos;

  // The groups of (manufacturer group, model) with their machines and active machines.
  function grupos(f) {
    const { T, E } = f;
    const porClave = new Map();
    for (let i = 0; i < f.N; i++) {
      const clave = E.marca[i] * T.length + E.modelo[i];
      let g = porClave.get(clave);
      if (!g) porClave.set(clave, (g = { marca: E.marca[i], modelo: E.modelo[i], equipos: 0, activos: 0 }));
      g.equipos += 1;
      if (f.activo(i)) g.activos += 1;
    }
    return [...porClave.values()].sort((a, b) => b.equipos - a.equipos || collator.compare(T[a.modelo], T[b.modelo]));
  }

  // A model as a link to the machine table filtered by it and its manufacturer's group (the
  // address's own keys, so the link is a view like any other).
  function enlace(modelo, marca) {
    const a = Dom.el("a", null, modelo);
    a.href = "#" + new URLSearchParams(marca === "" ? { modelo: modelo } : { fabricante: marca, modelo: modelo }).toString();
    a.dataset.muestra = "equipos";
    return a;
  }

  function dibujar(f) {
    const { T } = f;
    const modelos = grupos(f);
    return Tabla.paginada({
      tabla: "tabla-modelos", paginas: "paginas-modelos", conteo: "conteo-filas-modelos", total: modelos.length,
      vacio: "Ningún modelo.",
      columnas: [
        { clave: "modelo", titulo: "Modelo", valor: (k) => T[modelos[k].modelo], pinta: (td, k) => {
            if (T[modelos[k].modelo] !== "") td.appendChild(enlace(T[modelos[k].modelo], T[modelos[k].marca]));
          },
        },
        { clave: "marca", titulo: "Fabricante", valor: (k) => T[modelos[k].marca] },
        { clave: "equipos", titulo: "Equipos", valor: (k) => formato(modelos[k].equipos), orden: (k) => modelos[k].equipos, numerica: true },
        { clave: "activos", titulo: "Activos", valor: (k) => formato(modelos[k].activos), orden: (k) => modelos[k].activos, numerica: true },
      ],
    });
  }

  return { grupos: grupos, enlace: enlace, dibujar: dibujar };
})();
