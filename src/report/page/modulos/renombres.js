// Renombres owns the lists of names that went silent or changed: the silent machines (oldest
// first, the renamed ones marked and not counted), the probable renames and the possible
// duplicates, each with the evidence the rule compared.
const Renombres = (function () {
  const { texto } = Dom;
  const { formato, fecha, dia } = Formatos;

  function dibujarSilenciosos(f, silencio) {
    const { T, E } = f;
    const renombrados = silencio.lista.length - silencio.sinRenombrar;
    const n = silencio.sinRenombrar;
    texto("conteo-sin-reportar",
      formato(n) + (n === 1 ? " equipo no ha" : " equipos no han") + " reportado en más de " + formato(f.diasSinReportar) +
      " días; los más antiguos primero." +
      (renombrados ? " Además, " + formato(renombrados) + (renombrados === 1 ? " nombre que probablemente pasó" : " nombres que probablemente pasaron") +
        " a llamarse de otra forma (marcados, no se cuentan)." : ""));
    const ahora = (i) => f.renombres.nuevo[f.siguienteDe.get(i)];
    return Tabla.paginada({
      tabla: "tabla-sin-reportar", paginas: "paginas-sin-reportar", conteo: "conteo-filas-sin-reportar", total: f.N,
      inicial: silencio.lista,
      vacio: "Todos los equipos han reportado en los últimos " + formato(f.diasSinReportar) + " días.",
      fila: (tr, i) => {
        if (f.siguienteDe.has(i)) tr.className = "renombrado";
      },
      columnas: [
        { clave: "nombre", titulo: "Equipo", valor: f.nombre, pinta: (td, i) => td.appendChild(f.boton(i)), clase: "nombre" },
        { clave: "ultima", titulo: "Última ejecución", valor: (i) => fecha(E.ultima[i]), orden: (i) => E.ultima[i], clase: "fecha" },
        { clave: "dias", titulo: "Días sin reportar", valor: (i) => formato(f.diasDe(i)), orden: f.diasDe, numerica: true },
        {
          clave: "ahora", titulo: "Probablemente ahora", valor: (i) => (f.siguienteDe.has(i) ? f.nombre(ahora(i)) : ""),
          pinta: (td, i) => {
            if (f.siguienteDe.has(i)) td.appendChild(f.boton(ahora(i)));
          },
        },
        { clave: "persona", titulo: "Persona", valor: (i) => T[E.persona[i]] },
        { clave: "usuario", titulo: "Usuario de Windows", valor: (i) => T[E.usuario[i]] },
        { clave: "fabricante", titulo: "Fabricante", valor: (i) => T[E.fabricante[i]] },
        { clave: "modelo", titulo: "Modelo", valor: (i) => T[E.modelo[i]] },
      ],
    });
  }

  function dibujarRenombres(f) {
    const { T, E } = f;
    const R = f.renombres;
    const D = f.duplicados;
    const coincide = (i) => [E.fabricante, E.modelo, E.cpu, E.modulos, E.discos, E.usuario].map((c) => T[c[i]]).join(" · ");
    const COINCIDEN = "Coinciden (fabricante · modelo · CPU · memoria · discos · usuario)";
    const tablas = [];
    texto("conteo-renombres", formato(R.filas) + (R.filas === 1 ? " probable renombrado." : " probables renombrados."));
    tablas.push(Tabla.paginada({
      tabla: "tabla-renombres", paginas: "paginas-renombres", total: R.filas,
      vacio: "Ningún nombre parece otro equipo renombrado.",
      columnas: [
        { clave: "anterior", titulo: "Nombre anterior", valor: (k) => f.nombre(R.anterior[k]), pinta: (td, k) => td.appendChild(f.boton(R.anterior[k])), clase: "nombre" },
        { clave: "nuevo", titulo: "Nombre nuevo", valor: (k) => f.nombre(R.nuevo[k]), pinta: (td, k) => td.appendChild(f.boton(R.nuevo[k])), clase: "nombre" },
        { clave: "ultima", titulo: "Última ejecución del anterior", valor: (k) => fecha(E.ultima[R.anterior[k]]), orden: (k) => E.ultima[R.anterior[k]], clase: "fecha" },
        { clave: "primera", titulo: "Primera ejecución del nuevo", valor: (k) => fecha(E.primera[R.nuevo[k]]), orden: (k) => E.primera[R.nuevo[k]], clase: "fecha" },
        { clave: "dias", titulo: "Días entre ambas", valor: (k) => formato(R.dias[k]), orden: (k) => R.dias[k], numerica: true },
        { clave: "coincide", titulo: COINCIDEN, valor: (k) => coincide(R.nuevo[k]) },
      ],
    }));
    texto("conteo-duplicados", formato(D.filas) + (D.filas === 1 ? " posible duplicado." : " posibles duplicados."));
    const periodo = (i) => dia(E.primera[i]) + " – " + dia(E.ultima[i]);
    tablas.push(Tabla.paginada({
      tabla: "tabla-duplicados", paginas: "paginas-duplicados", total: D.filas,
      vacio: "Ningún par de nombres parece el mismo equipo.",
      columnas: [
        { clave: "a", titulo: "Equipo", valor: (k) => f.nombre(D.a[k]), pinta: (td, k) => td.appendChild(f.boton(D.a[k])), clase: "nombre" },
        { clave: "periodoA", titulo: "Reporta", valor: (k) => periodo(D.a[k]) },
        { clave: "b", titulo: "Otro nombre", valor: (k) => f.nombre(D.b[k]), pinta: (td, k) => td.appendChild(f.boton(D.b[k])), clase: "nombre" },
        { clave: "periodoB", titulo: "Reporta", valor: (k) => periodo(D.b[k]) },
        { clave: "coincide", titulo: COINCIDEN, valor: (k) => coincide(D.a[k]) },
      ],
    }));
    return tablas;
  }

  return { dibujarSilenciosos: dibujarSilenciosos, dibujarRenombres: dibujarRenombres };
})();
