// Fragmento owns the address fragment's format: reading "#clave=valor&..." into a view's values
// with a note for what it ignored, and writing the values back. Which keys exist and what each
// accepts comes from the views (claves: { clave: acepta(valor) }); the defaults are left out of
// the address. Pure: strings in, plain values out.
const Fragmento = (function () {
  const citar = (v) => "«" + (v.length > 60 ? v.slice(0, 59) + "…" : v) + "»";

  // The values by key (each default or "") for a fragment with or without its "#", and the notes
  // on what was ignored.
  function leer(fragmento, claves, porDefecto) {
    const valores = vacios(claves, porDefecto);
    const notas = [];
    let parametros;
    try {
      parametros = new URLSearchParams(fragmento.replace(/^#/, ""));
    } catch (error) {
      parametros = new URLSearchParams();
      notas.push("la dirección no se pudo leer");
    }
    for (const [clave, valor] of parametros) {
      if (!Object.prototype.hasOwnProperty.call(claves, clave)) notas.push("clave desconocida " + citar(clave));
      else if (!claves[clave](valor)) notas.push("valor no válido para " + clave + ": " + citar(valor));
      else valores[clave] = valor;
    }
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

  return { leer: leer, escribir: escribir, nota: nota, vacios: vacios };
})();
