// Estado owns the view's state, the one place it lives: the values of every key of the address
// fragment. It flows one way: the fragment (or a control) sets the state, the state is written
// back to the fragment, and the views that listen redraw from it; no view changes another.
const Estado = (function () {
  // claves: { clave: acepta(valor) } of every view; recortes: what cuts a value read from the
  // address down (Fragmento.leer); ventana: the window whose address holds it.
  function crear(claves, porDefecto, recortes, ventana) {
    let valores = Fragmento.vacios(claves, porDefecto);
    let notas = [];
    const oyentes = [];

    function avisar(cambiadas) {
      for (const oyente of oyentes) oyente(valores, cambiadas);
    }
    function escribirDireccion() {
      const fragmento = Fragmento.escribir(valores, claves, porDefecto);
      if (fragmento === ventana.location.hash.replace(/^#/, "")) return;
      ventana.history.replaceState(null, "", fragmento ? "#" + fragmento : ventana.location.pathname + ventana.location.search);
    }

    return {
      valor: (clave) => valores[clave],
      valores: () => valores,
      notas: () => notas,
      porDefecto: (clave) => porDefecto[clave] || "",
      // The whole state from the address, as when the page opens or the address changes.
      desdeDireccion() {
        const leido = Fragmento.leer(ventana.location.hash, claves, porDefecto, recortes);
        valores = leido.valores;
        notas = leido.notas;
        avisar(null);
      },
      // Some keys set from the page's controls; the address follows.
      poner(cambios) {
        const cambiadas = new Set();
        for (const clave in cambios) {
          if (!Object.prototype.hasOwnProperty.call(claves, clave)) throw new Error("clave de estado desconocida: " + clave);
          if (valores[clave] !== cambios[clave]) cambiadas.add(clave);
          valores[clave] = cambios[clave];
        }
        escribirDireccion();
        if (cambiadas.size) avisar(cambiadas);
      },
      // oyente(valores, cambiadas): cambiadas is null when everything may have changed.
      alCambiar(oyente) {
        oyentes.push(oyente);
      },
    };
  }
  return { crear: crear };
})();
