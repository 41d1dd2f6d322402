// Renombres owns the lists of names that went silent or changed: the silent machines (oldest
// first, the renamed ones marked and not counted), the probable renames (of the same or another
// Windows user) and the possible duplicates and groups of identical PCs, each with the evidence
// the rule compared.
const Renombres = (function () {
  const { texto } = Dom;
  const { formato, fecha, dia } = Formatos;

  function dibujarSilenciosos(f, silencio) {
    const { T, E } = f;
    const renombrados = silencio.lista.length - silencio.sinRenombrar;
    const n = silencio.sinRenombrar;
    texto("conteo-sin-reportar",
      formato(n) + (n === 1 ? " equipo no ha" : " equipos no han") + " reportado en más de " + Gramatica.cuenta(f.diasSinReportar, "día", "días") +
      "; los más antiguos primero." +
      (renombrados ? " Además, " + formato(renombrados) + (renombrados === 1 ? " nombre que probablemente pasó" : " nombres que probablemente pasaron") +
        " a llamarse de otra forma (marcados, no se cuentan)." : ""));
    return Tabla.paginada({
      tabla: "tabla-sin-reportar", paginas: "paginas-sin-reportar", conteo: "conteo-filas-sin-reportar", total: f.N,
      inicial: silencio.lista,
      vacio: "Todos los equipos han reportado en " + Gramatica.ultimosDias(f.diasSinReportar) + ".",
      fila: f.marcaFila,
      columnas: [
        { clave: "nombre", titulo: "Equipo", valor: f.nombre, pinta: (td, i) => td.appendChild(f.boton(i)), clase: "nombre" },
        { clave: "ultima", titulo: "Última ejecución", valor: (i) => fecha(E.ultima[i]), orden: (i) => E.ultima[i], clase: "fecha" },
        { clave: "dias", titulo: "Días sin reportar", valor: (i) => formato(f.diasDe(i)), orden: f.diasDe, numerica: true },
        {
          clave: "ahora", titulo: "Probablemente ahora", valor: (i) => (f.siguienteDe.has(i) ? f.nombre(f.ahoraDe(i)) : ""),
          pinta: (td, i) => {
            if (f.siguienteDe.has(i)) td.appendChild(f.boton(f.ahoraDe(i)));
          },
        },
        { clave: "persona", titulo: "Persona", valor: (i) => T[E.persona[i]] },
        { clave: "usuario", titulo: "Usuario de Windows", valor: (i) => T[E.usuario[i]] },
        { clave: "fabricante", titulo: "Fabricante", valor: (i) => T[E.fabricante[i]] },
        { clave: "modelo", titulo: "Modelo", valor: (i) => T[E.modelo[i]] },
      ],
    });
  }

  // "1 posible duplicado", "2 grupos de equipos iguales"... of the groups of names (pairs and
  // larger groups).
  function frase(grupos) {
    const pares = grupos.filter((g) => g.length === 2).length;
    const mayores = grupos.length - pares;
    const partes = [formato(pares) + (pares === 1 ? " posible duplicado" : " posibles duplicados")];
    if (mayores) partes.push(formato(mayores) + (mayores === 1 ? " grupo de equipos iguales" : " grupos de equipos iguales"));
    return partes.join(" y ") + ".";
  }

  function dibujarRenombres(f) {
    const { T, E } = f;
    const R = f.renombres;
    const G = f.grupos;
    const { OTRO_USUARIO, GRUPO } = f.marcas;
    const coincide = (i) => [E.fabricante, E.modelo, E.cpu, E.modulos, E.discos, E.usuario].map((c) => T[c[i]]).join(" · ");
    const COINCIDEN = "Coinciden (fabricante · modelo · CPU · memoria · discos · usuario)";
    const tablas = [];
    let otros = 0;
    for (let k = 0; k < R.filas; k++) otros += R.otroUsuario[k] ? 1 : 0;
    texto("conteo-renombres", formato(R.filas) + (R.filas === 1 ? " probable renombrado" : " probables renombrados") +
      (otros ? " (" + formato(otros) + " " + OTRO_USUARIO + ")." : "."));
    tablas.push(Tabla.paginada({
      tabla: "tabla-renombres", paginas: "paginas-renombres", total: R.filas,
      vacio: "Ningún nombre parece otro equipo renombrado.",
      fila: (tr, k) => {
        if (R.otroUsuario[k]) tr.dataset.tipo = "otro-usuario";
      },
      columnas: [
        { clave: "anterior", titulo: "Nombre anterior", valor: (k) => f.nombre(R.anterior[k]), pinta: (td, k) => td.appendChild(f.boton(R.anterior[k])), clase: "nombre" },
        { clave: "nuevo", titulo: "Nombre nuevo", valor: (k) => f.nombre(R.nuevo[k]), pinta: (td, k) => td.appendChild(f.boton(R.nuevo[k])), clase: "nombre" },
        { clave: "tipo", titulo: "Renombrado", valor: (k) => (R.otroUsuario[k] ? OTRO_USUARIO : "mismo usuario") },
        { clave: "ultima", titulo: "Última ejecución del anterior", valor: (k) => fecha(E.ultima[R.anterior[k]]), orden: (k) => E.ultima[R.anterior[k]], clase: "fecha" },
        { clave: "primera", titulo: "Primera ejecución del nuevo", valor: (k) => fecha(E.primera[R.nuevo[k]]), orden: (k) => E.primera[R.nuevo[k]], clase: "fecha" },
        { clave: "dias", titulo: "Días entre ambas", valor: (k) => formato(R.dias[k]), orden: (k) => R.dias[k], numerica: true },
        {
          clave: "coincide", titulo: COINCIDEN,
          valor: (k) => (R.otroUsuario[k] ? coincide(R.nuevo[k]) + " (antes " + T[E.usuario[R.anterior[k]]] + ")" : coincide(R.nuevo[k])),
        },
      ],
    }));
    texto("conteo-duplicados", frase(G));
    const periodo = (i) => dia(E.primera[i]) + " – " + dia(E.ultima[i]);
    tablas.push(Tabla.paginada({
      tabla: "tabla-duplicados", paginas: "paginas-duplicados", total: G.length,
      vacio: "Ningún par de nombres parece el mismo equipo.",
      fila: (tr, k) => {
        tr.dataset.equipos = String(G[k].length);
        if (G[k].length > 2) tr.className = "grupo";
      },
      columnas: [
        { clave: "a", titulo: "Equipo", valor: (k) => f.nombre(G[k][0]), pinta: (td, k) => td.appendChild(f.boton(G[k][0])), clase: "nombre" },
        { clave: "periodoA", titulo: "Reporta", valor: (k) => periodo(G[k][0]) },
        {
          clave: "b", titulo: "Otros nombres", valor: (k) => G[k].slice(1).map(f.nombre).join(", "), clase: "nombre",
          pinta: (td, k) => G[k].slice(1).forEach((i, n) => {
            if (n > 0) td.append(", ");
            td.appendChild(f.boton(i));
          }),
        },
        { clave: "periodoB", titulo: "Reporta", valor: (k) => (G[k].length === 2 ? periodo(G[k][1]) : "") },
        { clave: "tamano", titulo: "Nombres", valor: (k) => formato(G[k].length), orden: (k) => G[k].length, numerica: true },
        { clave: "que", titulo: "Qué parece", valor: (k) => (G[k].length === 2 ? "posible duplicado" : GRUPO) },
        { clave: "coincide", titulo: COINCIDEN, valor: (k) => coincide(G[k][0]) },
      ],
    }));
    return tablas;
  }

    return { dibujarSilenciosos: dibujarSilenciosos, dibujarRenombres: dibujarRenombres, frase: frase };
})();
