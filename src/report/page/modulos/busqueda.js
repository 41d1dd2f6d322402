// Busqueda owns what a search means: its words and capacity figures ("8 GB" is a whole figure,
// not part of "128 GB"), and the test of a row against them over columns of dictionary indexes
// and columns of drawn text. Pure: texts and arrays in, a predicate out.
const Busqueda = (function () {
  // The regular expression of a figure followed by one of the units, in folded form.
  function capacidad(unidades) {
    return new RegExp("(^|\\s)(\\d+(?:[.,]\\d+)?)\\s*(" +
      unidades.map((u) => Formatos.plano(u).replace(/[^a-z]/g, "")).filter((u) => u !== "").join("|") + ")(?=\\s|$)", "gi");
  }

  // The search's terms, each once and at most MAX_TERMINOS of them (capacities first), so that
  // the work of a search is bounded whatever its text (a link may hold a megabyte of words): the
  // folded words, the capacity figures as tests of a folded text, the terms kept as one text
  // (texto) and how many were left out (ignorados).
  const MAX_TERMINOS = 20;
  function terminos(consulta, unidades) {
    const cifras = [];
    const resto = Formatos.plano(consulta).replace(capacidad(unidades), (_, antes, cifra, unidad) => {
      cifras.push(cifra + " " + unidad.toLowerCase());
      return antes + " ";
    });
    const palabras = resto.split(/\s+/).filter((p) => p !== "");
    const todos = [...new Set(cifras)].map((t) => [t, true]).concat([...new Set(palabras)].map((t) => [t, false]));
    const usados = todos.slice(0, MAX_TERMINOS);
    return {
      palabras: usados.filter((t) => !t[1]).map((t) => t[0]),
      capacidades: usados.filter((t) => t[1]).map((t) => {
        const [cifra, unidad] = t[0].split(" ");
        return new RegExp("(^|[^0-9.,])" + cifra.replace(/[.,]/g, "[.,]") + " " + unidad + "(?![a-z0-9])");
      }),
      texto: usados.map((t) => t[0]).join(" "),
      ignorados: cifras.length + palabras.length - usados.length,
    };
  }

  // A search from the address cut to its terms: the value kept and the note on what was left out
  // ("" when nothing was).
  function recorte(consulta, unidades) {
    const t = terminos(consulta, unidades);
    if (t.ignorados === 0) return { valor: consulta, nota: "" };
    return {
      valor: t.texto,
      nota: Formatos.formato(t.ignorados) + (t.ignorados === 1 ? " término" : " términos") + " de buscar repetidos o de más de " +
        MAX_TERMINOS + " (se buscan " + Fragmento.citar(t.texto) + ")",
    };
  }

  // Whether a test holds for a text of the dictionary, worked out once per text.
  function porTexto(textos, planoDe, prueba) {
    const hecho = new Uint8Array(textos.length);
    return (t) => {
      if (hecho[t] === 0) hecho[t] = prueba(planoDe(t)) ? 1 : 2;
      return hecho[t] === 1;
    };
  }

  // A folded text of the dictionary, folded once.
  function plegador(textos) {
    const planos = new Array(textos.length);
    return (t) => (planos[t] === undefined ? (planos[t] = Formatos.plano(textos[t])) : planos[t]);
  }

  // The test of row i for a query: each word in some column, each capacity a whole figure of one.
  // columnasTexto: arrays of dictionary indexes; otras(): arrays of folded drawn texts, asked for
  // only when a word needs them. null when the query holds nothing to look for.
  function buscador(consulta, unidades, textos, planoDe, columnasTexto, otras) {
    const { palabras, capacidades } = terminos(consulta, unidades);
    if (palabras.length === 0 && capacidades.length === 0) return null;
    const otrasColumnas = palabras.length ? otras() : [];
    const pruebas = palabras.map((p) => ({
      enTexto: porTexto(textos, planoDe, (t) => t.includes(p)),
      otra: (i) => otrasColumnas.some((c) => c[i].includes(p)),
    })).concat(capacidades.map((re) => ({ enTexto: porTexto(textos, planoDe, (t) => re.test(t)), otra: () => false })));
    return (i) => pruebas.every((p) => columnasTexto.some((c) => p.enTexto(c[i])) || p.otra(i));
  }

  return { terminos: terminos, recorte: recorte, buscador: buscador, porTexto: porTexto, plegador: plegador, MAX_TERMINOS: MAX_TERMINOS };
})();
