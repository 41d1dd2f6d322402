// Formatos owns how values are written for a person and read back from what they type: figures
// with their thousands separator, capacities in the data's units, the server's dates, the dates
// typed in the filters, the folded form that search compares, and the shortened CPU names. Pure.
const Formatos = (function () {
  const collator = new Intl.Collator("es", { sensitivity: "base", numeric: true });
  // es-ES would leave four-digit numbers ungrouped ("2087"); every figure of the page has its
  // thousands separator.
  const numero = new Intl.NumberFormat("es-ES", { useGrouping: "always" });
  const decimal = new Intl.NumberFormat("es-ES", { maximumFractionDigits: 1, useGrouping: "always" });
  const formato = (n) => numero.format(n);
  const DIA = 86400;
  const GB = 1024 * 1024 * 1024;

  // A byte count in the given units (powers of 1024), with one decimal.
  function tamanoEn(unidades) {
    return (bytes) => {
      let valor = Math.abs(bytes);
      let unidad = 0;
      while (valor >= 1024 && unidad < unidades.length - 1) {
        valor /= 1024;
        unidad += 1;
      }
      return (bytes < 0 ? "−" : "") + decimal.format(valor) + " " + unidades[unidad];
    };
  }

  // "YYYY-MM-DD HH:MM:SS" of seconds read as the server's own clock (UTC getters: no shift).
  function fecha(s) {
    if (s === null || s === undefined) return "";
    const d = new Date(s * 1000);
    if (!Number.isFinite(d.getTime())) return String(s);
    const p = (n, w) => String(n).padStart(w || 2, "0");
    return p(d.getUTCFullYear(), 4) + "-" + p(d.getUTCMonth() + 1) + "-" + p(d.getUTCDate()) + " " +
      p(d.getUTCHours()) + ":" + p(d.getUTCMinutes()) + ":" + p(d.getUTCSeconds());
  }
  const dia = (s) => fecha(s).slice(0, 10);

  // Seconds of 00:00 of a YYYY-MM-DD, or null if it is not a real date.
  function segundosDe(texto) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(texto);
    if (!m) return null;
    const ms = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
    if (!Number.isFinite(ms) || new Date(ms).toISOString().slice(0, 10) !== texto) return null;
    return ms / 1000;
  }

  // Lower case without accents, so that "nunez" finds "Núñez".
  function plano(t) {
    return t.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  }

  // Long CPU names shortened on screen; the whole name goes in the tooltip and the exports.
  function cortaCpu(t) {
    const corto = t.replace(/\((R|TM)\)/gi, "").replace(/ CPU\b/, "").replace(/ {2,}/g, " ");
    return corto.length > 30 ? corto.slice(0, 29) + "…" : corto;
  }

  // A text cut to n characters with an ellipsis.
  const corto = (t, n) => (t.length > n ? t.slice(0, n - 1) + "…" : t);

  // Whole GB, half up, as the command line writes them; "" for no figure.
  const gbEntero = (bytes) => (bytes === null ? "" : String(Math.sign(bytes) * Math.round(Math.abs(bytes) / GB)));

  // A GB figure as typed in a filter: digits with an optional decimal point.
  const esGb = (v) => /^\d+(\.\d+)?$/.test(v);

  return {
    collator: collator, formato: formato, tamanoEn: tamanoEn, fecha: fecha, dia: dia,
    segundosDe: segundosDe, plano: plano, cortaCpu: cortaCpu, corto: corto, gbEntero: gbEntero,
    esGb: esGb, DIA: DIA, GB: GB,
  };
})();
