// Filtros owns what each filter of the machines and of the changes keeps: the GB bounds, the
// dates, the manufacturer (grouped or as stored), the model, the typed Windows user and person,
// and the changes' kind and dates. Pure: the state's values and the data's columns in, a
// predicate of a row out.
const Filtros = (function () {
  const { GB, DIA, segundosDe, plano } = Formatos;

  // Whether machine i counts as a PC in the figures, the machine table, the models and the
  // charts: an old name of a probable rename (antiguo(i)) counts only when the address asks for
  // the old names again ("nombres-antiguos=si"); null when every name counts.
  function cuenta(valores, antiguo) {
    if (valores["nombres-antiguos"] === "si" || !antiguo) return null;
    return (i) => !antiguo(i);
  }

  // E: the machine columns { memoriaBytes, discoBytes, ultima, primera, marca, fabricante,
  // modelo, usuario, persona } as arrays; textos the dictionary; planoDe its folded texts;
  // busqueda the search's own test or null; antiguo(i) whether i is an old name (Filtros.cuenta).
  // null when nothing is filtered.
  function equipos(valores, E, textos, planoDe, busqueda, antiguo) {
    const pruebas = [];
    const contado = cuenta(valores, antiguo);
    if (contado) pruebas.push(contado);
    const bytes = (clave, columna, menor) => {
      if (valores[clave] === "") return;
      const limite = Number(valores[clave]) * GB;
      pruebas.push(menor ? (i) => columna[i] !== null && columna[i] < limite : (i) => columna[i] !== null && columna[i] >= limite);
    };
    bytes("memoria-menor", E.memoriaBytes, true);
    bytes("memoria-desde", E.memoriaBytes, false);
    bytes("disco-menor", E.discoBytes, true);
    bytes("disco-desde", E.discoBytes, false);
    const momento = (clave, columna, antes) => {
      if (valores[clave] === "") return;
      const s = segundosDe(valores[clave]);
      pruebas.push(antes ? (i) => columna[i] < s : (i) => columna[i] >= s);
    };
    momento("ultima-antes", E.ultima, true);
    momento("ultima-desde", E.ultima, false);
    momento("primera-desde", E.primera, false);
    if (valores.fabricante !== "") {
      const v = valores.fabricante;
      pruebas.push((i) => textos[E.marca[i]] === v || textos[E.fabricante[i]] === v);
    }
    if (valores.modelo !== "") {
      const v = valores.modelo;
      pruebas.push((i) => textos[E.modelo[i]] === v);
    }
    for (const [clave, columna] of [["usuario", E.usuario], ["persona", E.persona]]) {
      if (valores[clave].trim() === "") continue;
      const buscado = plano(valores[clave].trim());
      const en = Busqueda.porTexto(textos, planoDe, (t) => t.includes(buscado));
      pruebas.push((i) => en(columna[i]));
    }
    if (busqueda) pruebas.push(busqueda);
    if (pruebas.length === 0) return null;
    if (pruebas.length === 1) return pruebas[0];
    return (i) => pruebas.every((p) => p(i));
  }

  // Whether change k falls in the dates chosen (its later run, whole days).
  function fechasCambios(valores, fechaDespues) {
    const desde = valores["cambios-desde"] === "" ? -Infinity : segundosDe(valores["cambios-desde"]);
    const hasta = valores["cambios-hasta"] === "" ? Infinity : segundosDe(valores["cambios-hasta"]) + DIA;
    return (k) => fechaDespues[k] >= desde && fechaDespues[k] < hasta;
  }

  // The kind chosen: "todos", "bajas" (the kinds in esBaja) or one kind.
  function cambios(valores, tipo, esBaja, enFechas) {
    const elegido = valores["cambios-tipo"];
    return (k) => (elegido === "todos" || (elegido === "bajas" ? esBaja.has(tipo[k]) : tipo[k] === elegido)) && enFechas(k);
  }

  // How many of the rows 0..n-1 pass the test (null: every row).
  function contar(prueba, n) {
    if (prueba === null) return n;
    let k = 0;
    for (let i = 0; i < n; i++) if (prueba(i)) k += 1;
    return k;
  }

  return { cuenta: cuenta, contar: contar, equipos: equipos, fechasCambios: fechasCambios, cambios: cambios };
})();
