// Escalas owns the charts' arithmetic: counts per text, the largest ones and the rest, capacity
// bands, and the weeks' columns on a time axis. Pure: arrays in, entries { etiqueta, cuenta } or
// columns { desde, hasta, n } out.
const Escalas = (function () {
  // The largest of the counts, by a loop: any number of them; at least 1.
  function mayor(valores, leer) {
    let m = 1;
    for (const v of valores) {
      const x = leer(v);
      if (x > m) m = x;
    }
    return m;
  }

  // Rows per text of a column, largest first, then by the text.
  function contar(columna, filas, textos) {
    const cuentas = new Map();
    for (let i = 0; i < filas; i++) cuentas.set(columna[i], (cuentas.get(columna[i]) || 0) + 1);
    return [...cuentas].map(([t, cuenta]) => ({ etiqueta: textos[t], cuenta: cuenta }))
      .sort((a, b) => b.cuenta - a.cuenta || Formatos.collator.compare(a.etiqueta, b.etiqueta));
  }

  // The first n, and the rest together under one label.
  function primeros(entradas, n, resto) {
    if (entradas.length <= n) return entradas;
    let otros = 0;
    for (let k = n; k < entradas.length; k++) otros += entradas[k].cuenta;
    return entradas.slice(0, n).concat([{ etiqueta: resto, cuenta: otros, clase: "otros" }]);
  }

  // Bands closed at their top (8 GB falls in the band up to 8 GB); byte counts that are null are
  // counted apart: as "No es una cifra" when their text is not empty, else as vacioNombre.
  function franjas(bytes, esVacio, filas, limites, nombres, vacioNombre) {
    const cuentas = limites.map(() => 0);
    let sinCifra = 0;
    let sinValor = 0;
    for (let i = 0; i < filas; i++) {
      const b = bytes[i];
      if (b === null) {
        if (esVacio(i)) sinValor += 1;
        else sinCifra += 1;
        continue;
      }
      let k = 0;
      while (k < limites.length - 1 && b > limites[k]) k += 1;
      cuentas[k] += 1;
    }
    const entradas = nombres.map((etiqueta, k) => ({ etiqueta: etiqueta, cuenta: cuentas[k] }));
    entradas.push({ etiqueta: "No es una cifra", cuenta: sinCifra, clase: "otros" });
    if (sinValor) entradas.push({ etiqueta: vacioNombre, cuenta: sinValor, clase: "otros" });
    return entradas;
  }

  // The columns of the runs per week: one per week, empty weeks included, while that keeps them
  // wide enough to see (under 1,500 weeks, all on Mondays of one grid); beyond that, runs of
  // consecutive weeks with runs share a column, at most 700 columns.
  function semanas(lunes, cuenta) {
    const SEMANA = 7 * Formatos.DIA;
    const S = lunes.length;
    if (S === 0) return [];
    const inicio = lunes[0];
    const fin = lunes[S - 1];
    const alineadas = (fin - inicio) / SEMANA < 1500 && lunes.every((s) => (s - inicio) % SEMANA === 0);
    if (alineadas) {
      const columnas = new Array((fin - inicio) / SEMANA + 1).fill(null).map((_, k) => ({ desde: inicio + k * SEMANA, hasta: inicio + k * SEMANA, n: 0 }));
      for (let k = 0; k < S; k++) columnas[(lunes[k] - inicio) / SEMANA].n += cuenta[k];
      return columnas;
    }
    const columnas = [];
    const porColumna = Math.max(1, Math.ceil(S / 700));
    for (let k = 0; k < S; k += porColumna) {
      let n = 0;
      const ultima = Math.min(S, k + porColumna) - 1;
      for (let j = k; j <= ultima; j++) n += cuenta[j];
      columnas.push({ desde: lunes[k], hasta: lunes[ultima], n: n });
    }
    return columnas;
  }

  return { mayor: mayor, contar: contar, primeros: primeros, franjas: franjas, semanas: semanas };
})();
