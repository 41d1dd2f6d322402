// Gramatica owns how the page's sentences agree with their counts: a figure with the singular or
// plural of its noun, and the labels that carry a count. Pure: numbers and words in, text out.
const Gramatica = (function () {
  // The singular for exactly one, the plural for any other count (zero included, as Spanish says
  // "0 equipos").
  const segun = (n, uno, varios) => (n === 1 ? uno : varios);

  // "1 equipo", "1.234 equipos".
  const cuenta = (n, uno, varios) => Formatos.formato(n) + " " + segun(n, uno, varios);

  // The window of the last n days: "el último día", "los últimos 90 días".
  const ultimosDias = (n) => (n === 1 ? "el último día" : "los últimos " + cuenta(n, "día", "días"));

  // A label with its count after a colon: a label that already ends in a bracket ("Disco quitado
  // (los demás igual)") would otherwise get a second one.
  const conCifra = (rotulo, n) => rotulo + ": " + Formatos.formato(n);

  // The clause on how many of the losses still hold on their machine's latest run; "" when
  // there is no loss.
  function vigentes(bajas, siguen) {
    if (bajas === 0) return "";
    if (bajas === 1) return siguen === 1 ? ", aún vigente en la última ejecución del equipo" : ", ya no vigente en la última ejecución del equipo";
    return ", " + Formatos.formato(siguen) + " de ellas " + segun(siguen, "aún vigente", "aún vigentes") + " en la última ejecución del equipo";
  }

  return { segun: segun, cuenta: cuenta, ultimosDias: ultimosDias, conCifra: conCifra, vigentes: vigentes };
})();
