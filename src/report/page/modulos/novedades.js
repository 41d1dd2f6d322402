// Novedades owns what "new since a date" means: the date of the view (the first of the current
// month unless the address names one), the machines first seen since then, the renames whose new
// name appeared since, the changes since, the machines that went silent since, and the sentences
// that count them. Each set is what the full table's own filter keeps, so that a link from a
// count shows the same rows. Pure: plain arrays in, indexes and texts out.
const Novedades = (function () {
  const { DIA, segundosDe, segundos, dia } = Formatos;
  const { cuenta, segun } = Gramatica;

  // The first second of the view: the day typed, else 00:00 of the first of ahora's month.
  function ventana(valor, ahora) {
    const elegido = valor === "" ? null : segundosDe(valor);
    if (elegido !== null) return { desde: elegido, dia: valor, porDefecto: false };
    const inicio = dia(ahora).slice(0, 8) + "01";
    return { desde: segundosDe(inicio), dia: inicio, porDefecto: true };
  }

  // The first second of the window of last runs whose machines went silent since desde: a
  // machine is silent once (diasSinReportar + 1) whole days have passed since its last run.
  const silencioDesde = (desde, diasSinReportar) => desde - (diasSinReportar + 1) * DIA;

  // datos: { primera, ultima (machines' dates), activo(i), renombrado(i) (an old name of a
  // probable rename), nuevo (each rename's new name), fechaDespues (each change's later run) }.
  function elegir(datos, desde, diasSinReportar) {
    const nuevos = [];
    const silenciosos = [];
    const limite = silencioDesde(desde, diasSinReportar);
    for (let i = 0; i < datos.primera.length; i++) {
      if (datos.primera[i] >= desde) nuevos.push(i);
      if (!datos.activo(i) && segundos(datos.ultima[i]) >= limite) silenciosos.push(i);
    }
    const renombres = [];
    for (let k = 0; k < datos.nuevo.length; k++) if (datos.primera[datos.nuevo[k]] >= desde) renombres.push(k);
    const cambios = [];
    for (let k = 0; k < datos.fechaDespues.length; k++) if (datos.fechaDespues[k] >= desde) cambios.push(k);
    const antiguos = silenciosos.filter((i) => datos.renombrado(i)).length;
    return { nuevos: nuevos, renombres: renombres, cambios: cambios, silenciosos: silenciosos, silenciososContados: silenciosos.length - antiguos, antiguos: antiguos };
  }

  // Each change kind's count among the changes chosen, in the contract's order of kinds.
  function porTipo(cambios, tipo, tipos) {
    const n = new Map();
    for (const k of cambios) n.set(tipo[k], (n.get(tipo[k]) || 0) + 1);
    return tipos.filter((t) => n.has(t.clave)).map((t) => ({ clave: t.clave, rotulo: t.rotulo, baja: t.baja, cuenta: n.get(t.clave) }));
  }

  // The sentence of each count.
  function frases(elegidos, diaDesde, diasSinReportar) {
    const desde = " desde el " + diaDesde;
    const n = elegidos.nuevos.length;
    const r = elegidos.renombres.length;
    const c = elegidos.cambios.length;
    const s = elegidos.silenciososContados;
    const a = elegidos.antiguos;
    return {
      nuevos: n === 0 ? "Ningún equipo reportó por primera vez" + desde + "."
        : cuenta(n, "equipo", "equipos") + segun(n, " reportó", " reportaron") + " por primera vez" + desde + ".",
      renombres: r === 0 ? "Ningún equipo cambió de nombre" + desde + "."
        : cuenta(r, "equipo", "equipos") + segun(r, " cambió", " cambiaron") + " probablemente de nombre" + desde + ".",
      cambios: c === 0 ? "Ningún cambio de memoria, disco, CPU, modelo o usuario de Windows" + desde + "."
        : cuenta(c, "cambio", "cambios") + " de memoria, disco, CPU, modelo o usuario de Windows" + desde + ":",
      silenciosos: (s === 0 ? "Ningún equipo dejó de reportar" + desde
        : cuenta(s, "equipo", "equipos") + segun(s, " dejó", " dejaron") + " de reportar" + desde) +
        " (más de " + cuenta(diasSinReportar, "día", "días") + " sin reportar)." +
        (a === 0 ? "" : " Además, " + cuenta(a, "nombre antiguo", "nombres antiguos") + " de " +
          segun(a, "un equipo renombrado (marcado, no se cuenta).", "equipos renombrados (marcados, no se cuentan).")),
    };
  }

  // The address of each full table filtered as the view chose its rows; propia: the view's own
  // key as the address holds it ("" for the default), kept so that going back finds the view.
  function enlaces(diaDesde, propia) {
    const con = (valores) => {
      const p = new URLSearchParams(valores);
      if (propia) p.set("novedades-desde", propia);
      return "#" + p.toString();
    };
    return {
      nuevos: con({ "primera-desde": diaDesde }),
      renombres: con({ "renombres-desde": diaDesde }),
      cambios: con({ "cambios-tipo": "todos", "cambios-desde": diaDesde }),
      tipo: (clave) => con({ "cambios-tipo": clave, "cambios-desde": diaDesde }),
      silenciosos: con({ "sin-reportar-desde": diaDesde }),
    };
  }

  return { ventana: ventana, silencioDesde: silencioDesde, elegir: elegir, porTipo: porTipo, frases: frases, enlaces: enlaces };
})();
