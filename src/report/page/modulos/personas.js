// Personas owns how a machine's uses become the rows of its history: one row per Windows user
// and person, the spellings of one person under one login (the report's rule, the uses'
// "quien") together, with their first and last run and their runs added up. Pure: the uses'
// columns in, plain rows out.
const Personas = (function () {
  // suyos: the machine's uses (indexes into usos: { usuario, persona, primera, ultima,
  // ejecuciones, quien }); T the dictionary. Rows in the order of their first run; each row's
  // spellings (text indexes) the most runs first, the name shown being its first.
  function filas(suyos, usos, T) {
    const porClave = new Map();
    for (const k of suyos) {
      // A use without a person's name stays its own row, as does each login.
      const clave = usos.usuario[k] + ":" + (usos.quien[k] === 0 ? "t" + usos.persona[k] : "q" + usos.quien[k]);
      let fila = porClave.get(clave);
      if (!fila) {
        fila = { usuario: usos.usuario[k], escrituras: new Map(), primera: usos.primera[k], ultima: usos.ultima[k], ejecuciones: 0, desde: k };
        porClave.set(clave, fila);
      }
      fila.escrituras.set(usos.persona[k], (fila.escrituras.get(usos.persona[k]) || 0) + usos.ejecuciones[k]);
      fila.ejecuciones += usos.ejecuciones[k];
      if (usos.primera[k] < fila.primera || (usos.primera[k] === fila.primera && k < fila.desde)) {
        fila.primera = usos.primera[k];
        fila.desde = k;
      }
      fila.ultima = Math.max(fila.ultima, usos.ultima[k]);
    }
    return [...porClave.values()]
      .sort((a, b) => a.primera - b.primera || a.desde - b.desde)
      .map((fila) => ({
        usuario: fila.usuario,
        escrituras: [...fila.escrituras].sort((a, b) => b[1] - a[1] || T[b[0]].length - T[a[0]].length || a[0] - b[0]).map((e) => e[0]),
        primera: fila.primera,
        ultima: fila.ultima,
        ejecuciones: fila.ejecuciones,
      }));
  }

  // The person as the row shows it: the first spelling, the others after it.
  function texto(fila, T) {
    const [primera, ...otras] = fila.escrituras.map((t) => T[t]);
    return otras.length === 0 ? primera : primera + " (también escrito: " + otras.map((t) => "«" + t + "»").join(", ") + ")";
  }

  return { filas: filas, texto: texto };
})();
