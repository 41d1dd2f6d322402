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

  // A stored date that is no day of the calendar in the years 1000 to 9999 ("0000-00-00
  // 00:00:00", a zero month or day) comes as its digits YYYYMMDDhhmmss less FECHA_RARA, below
  // every real date (the report's page_date): it is shown as stored, never as some real date.
  const FECHA_RARA = 2e14;
  const esRara = (s) => s < -1e14;
  const digitosRara = (s) => String(s + FECHA_RARA).padStart(14, "0");
  // "YYYY-MM-DD HH:MM:SS" (or only the day) of seconds read as the server's own clock (UTC
  // getters: no shift); a day outside the years 1000 to 9999 (the week of a zero date) is marked.
  function fechaDe(s, conHora) {
    if (s === null || s === undefined) return "";
    if (esRara(s)) {
      const g = digitosRara(s);
      const diaGuardado = g.slice(0, 4) + "-" + g.slice(4, 6) + "-" + g.slice(6, 8);
      return conHora ? diaGuardado + " " + g.slice(8, 10) + ":" + g.slice(10, 12) + ":" + g.slice(12, 14) : diaGuardado;
    }
    const d = new Date(s * 1000);
    if (!Number.isFinite(d.getTime())) return String(s);
    const p = (n, w) => String(n).padStart(w || 2, "0");
    const ano = d.getUTCFullYear();
    const t = (ano < 0 ? "-" : "") + p(Math.abs(ano), 4) + "-" + p(d.getUTCMonth() + 1) + "-" + p(d.getUTCDate()) +
      (conHora ? " " + p(d.getUTCHours()) + ":" + p(d.getUTCMinutes()) + ":" + p(d.getUTCSeconds()) : "");
    return ano < 1000 || ano > 9999 ? t + " (fuera de los años 1000 a 9999)" : t;
  }
  const fecha = (s) => fechaDe(s, true);
  const dia = (s) => fechaDe(s, false);
  // The seconds of a date as the command line counts days with them: a stored date's zero
  // month or day as the first.
  function segundos(s) {
    if (!esRara(s)) return s;
    const g = digitosRara(s);
    const n = (desde, hasta) => Number(g.slice(desde, hasta));
    const inicioMes = new Date(Date.UTC(2000, Math.min(Math.max(n(4, 6), 1), 12) - 1, 1));
    inicioMes.setUTCFullYear(n(0, 4));
    return inicioMes.getTime() / 1000 + (Math.max(n(6, 8), 1) - 1) * DIA + n(8, 10) * 3600 + n(10, 12) * 60 + n(12, 14);
  }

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
    collator: collator, formato: formato, tamanoEn: tamanoEn, fecha: fecha, dia: dia, segundos: segundos,
    segundosDe: segundosDe, plano: plano, cortaCpu: cortaCpu, corto: corto, gbEntero: gbEntero,
    esGb: esGb, DIA: DIA, GB: GB,
  };
})();
