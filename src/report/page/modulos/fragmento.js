// Fragmento owns the address fragment's format: reading "#clave=valor&..." into a view's values
// with a note for what it ignored, and writing the values back. Which keys exist and what each
// accepts comes from the views (claves: { clave: acepta(valor) }); the defaults are left out of
// the address. The work is bounded whatever the fragment's length. Pure: strings in, plain values
// out.
const Fragmento = (function () {
  const citar = (v) => "«" + (v.length > 60 ? v.slice(0, 59) + "…" : v) + "»";

  // The note names at most MAX_NOTAS parts of the address that it ignored and counts the rest;
  // only the first MAX_PARTES parts are read at all, more than a view has keys.
  const MAX_NOTAS = 10;
  const MAX_PARTES = 100;

  // The values by key (each default or "") for a fragment with or without its "#", and the notes
  // on what was ignored: each key's first value only (a link may repeat a key any number of
  // times), each checked once; recortes: { clave: (valor) -> { valor, nota } } cuts a value down
  // (the search to its distinct terms) and names what it left out.
  function leer(fragmento, claves, porDefecto, recortes) {
    const valores = vacios(claves, porDefecto);
    const notas = [];
    let otrasNotas = 0;
    const anotar = (t) => {
      if (notas.length < MAX_NOTAS) notas.push(t);
      else otrasNotas += 1;
    };
    const repetidas = new Map();
    const partes = fragmento.replace(/^#/, "").split("&");
    let parametros;
    try {
      parametros = new URLSearchParams(partes.slice(0, MAX_PARTES).join("&"));
    } catch (error) {
      parametros = new URLSearchParams();
      anotar("la dirección no se pudo leer");
    }
    otrasNotas += Math.max(0, partes.length - MAX_PARTES);
    for (const [clave, valor] of parametros) {
      if (!Object.prototype.hasOwnProperty.call(claves, clave)) anotar("clave desconocida " + citar(clave));
      else if (repetidas.has(clave)) repetidas.set(clave, repetidas.get(clave) + 1);
      else {
        repetidas.set(clave, 0);
        if (!claves[clave](valor)) anotar("valor no válido para " + clave + ": " + citar(valor));
        else valores[clave] = valor;
      }
    }
    for (const clave in recortes || {}) {
      if (!Object.prototype.hasOwnProperty.call(valores, clave)) continue;
      const recortado = recortes[clave](valores[clave]);
      valores[clave] = recortado.valor;
      if (recortado.nota) notas.unshift(recortado.nota);
    }
    for (const [clave, veces] of repetidas) {
      if (veces > 0) notas.unshift(Formatos.formato(veces) + (veces === 1 ? " valor más" : " valores más") + " de la clave " + citar(clave) + " (vale el primero)");
    }
    if (otrasNotas > 0) notas.push("y " + Formatos.formato(otrasNotas) + (otrasNotas === 1 ? " parte más" : " partes más"));
    return { valores: valores, notas: notas };
  }

  // The sentence that says what was ignored, "" when nothing was.
  const nota = (notas) => (notas.length ? "Se ignoró parte de la dirección de la página: " + notas.join("; ") + "." : "");

  function vacios(claves, porDefecto) {
    const valores = {};
    for (const clave in claves) valores[clave] = porDefecto[clave] || "";
    return valores;
  }

  // The fragment, without "#", of the values that differ from their default, in the keys' order.
  function escribir(valores, claves, porDefecto) {
    const parametros = new URLSearchParams();
    for (const clave in claves) {
      if (valores[clave] !== "" && valores[clave] !== (porDefecto[clave] || "")) parametros.set(clave, valores[clave]);
    }
    return parametros.toString();
  }

  return { leer: leer, escribir: escribir, nota: nota, vacios: vacios, citar: citar };
})();
