"use strict";
// Draws the inventory from the JSON block "datos" (columns, texts by index into datos.textos,
// dates as seconds). Every value from the data or the address is outside input: it reaches the
// page only through textContent, SVG text nodes and DOM properties, never as markup.
(function () {
  const datos = JSON.parse(document.getElementById("datos").textContent);
  const T = datos.textos;
  const EQ = datos.equipos;
  const N = EQ.nombre.length;
  const CH = datos.cambios;
  const DIA = 86400;
  const GB = 1024 * 1024 * 1024;
  const ahora = datos.ahora;
  const diasSinReportar = datos.diasSinReportar;

  const collator = new Intl.Collator("es", { sensitivity: "base", numeric: true });
  // es-ES would leave four-digit numbers ungrouped ("2087"); every figure of the page has its
  // thousands separator.
  const numero = new Intl.NumberFormat("es-ES", { useGrouping: "always" });
  const decimal = new Intl.NumberFormat("es-ES", { maximumFractionDigits: 1, useGrouping: "always" });
  const formato = (n) => numero.format(n);

  // The units of a capacity as the program writes them, from the data (powers of 1024).
  const UNIDADES = datos.unidades;
  // A byte count in those units, with one decimal.
  function tamano(bytes) {
    let valor = Math.abs(bytes);
    let unidad = 0;
    while (valor >= 1024 && unidad < UNIDADES.length - 1) {
      valor /= 1024;
      unidad += 1;
    }
    return (bytes < 0 ? "−" : "") + decimal.format(valor) + " " + UNIDADES[unidad];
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

  function el(nombre, clase, texto) {
    const nodo = document.createElement(nombre);
    if (clase) nodo.className = clase;
    if (texto !== undefined) nodo.textContent = texto;
    return nodo;
  }
  function texto(id, valor) {
    document.getElementById(id).textContent = valor;
  }
  // Lower case without accents, spaces folded, so that "nunez" finds "Núñez".
  function plano(t) {
    return t.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  }
  const planos = new Array(T.length);
  const planoDe = (t) => (planos[t] === undefined ? (planos[t] = plano(T[t])) : planos[t]);

  const diasDe = (i) => Math.floor((ahora - segundos(EQ.ultima[i])) / DIA);
  const activo = (i) => diasDe(i) <= diasSinReportar;

  // Probable renames and duplicates, by machine.
  const R = datos.renombres || { anterior: [], nuevo: [], dias: [] };
  const D = datos.duplicados || { a: [], b: [] };
  const siguienteDe = new Map();
  const anteriorDe = new Map();
  for (let k = 0; k < R.anterior.length; k++) {
    siguienteDe.set(R.anterior[k], k);
    anteriorDe.set(R.nuevo[k], k);
  }
  const duplicadosDe = new Map();
  for (let k = 0; k < D.a.length; k++) {
    for (const [x, y] of [[D.a[k], D.b[k]], [D.b[k], D.a[k]]]) {
      if (!duplicadosDe.has(x)) duplicadosDe.set(x, []);
      duplicadosDe.get(x).push(y);
    }
  }

  // A value whose words must not break inside (a name, a capacity): each ordinary word (letters,
  // digits, "-", "_", "." or ",", not too long) in a span that does not wrap; the value may still
  // wrap at its spaces, and any other word (a hostile value) may break anywhere, so that the
  // table still fits its window.
  const ORDINARIA = /^[\p{L}\p{N}._,-]{1,24}$/u;
  function enteras(nodo, t) {
    for (const parte of t.split(/(\s+)/)) {
      if (parte === "") continue;
      if (ORDINARIA.test(parte)) nodo.appendChild(el("span", "entera", parte));
      else nodo.append(parte);
    }
    return nodo;
  }

  // A machine's name as a button that opens its history.
  function botonEquipo(i) {
    const boton = enteras(el("button", "equipo"), T[EQ.nombre[i]]);
    boton.type = "button";
    boton.dataset.equipo = String(i);
    return boton;
  }

  // ---- A table with sorting, a filter and pages ------------------------------------------------
  // Rows are indexes 0..total-1. columnas: [{ clave, titulo, valor(i) -> text, orden(i) ->
  // number|string|null, pinta(td, i), numerica }]. A null sort key (a capacity that is not a
  // figure) sorts after every figure, in either direction.
  const tablas = [];
  function TablaPaginada(opciones) {
    const tabla = document.getElementById(opciones.tabla);
    const cuerpo = tabla.tBodies[0];
    const cabecera = tabla.tHead.rows[0];
    const paginas = document.getElementById(opciones.paginas);
    const conteo = opciones.conteo ? document.getElementById(opciones.conteo) : null;
    const columnas = opciones.columnas;
    const total = opciones.total;
    // The rows the table holds before any filter (the silent list holds only the silent ones).
    const base = opciones.inicial ? opciones.inicial.length : total;
    let filas = opciones.inicial ? opciones.inicial.slice() : Array.from({ length: total }, (_, i) => i);
    let pagina = 0;
    let porPagina = 100;
    let orden = { columna: -1, ascendente: true };
    let todas = false; // every row drawn, for printing

    const botones = columnas.map((columna, i) => {
      const th = el("th");
      th.scope = "col";
      const boton = el("button", "ordenar", columna.titulo);
      boton.type = "button";
      boton.addEventListener("click", () => {
        ordenar(i, orden.columna === i ? !orden.ascendente : true);
        if (opciones.alOrdenar) opciones.alOrdenar();
      });
      th.appendChild(boton);
      if (columna.numerica) th.classList.add("numero");
      if (columna.clase) th.classList.add(columna.clase);
      cabecera.appendChild(th);
      return th;
    });

    const anterior = el("button", null, "‹ Anterior");
    anterior.type = "button";
    const siguiente = el("button", null, "Siguiente ›");
    siguiente.type = "button";
    const posicion = el("span", "posicion");
    const tamanoPagina = el("select");
    tamanoPagina.setAttribute("aria-label", "Filas por página");
    for (const n of [50, 100, 500, 1000]) {
      const opcion = el("option", null, n + " por página");
      opcion.value = String(n);
      if (n === porPagina) opcion.selected = true;
      tamanoPagina.appendChild(opcion);
    }
    anterior.addEventListener("click", () => irA(pagina - 1));
    siguiente.addEventListener("click", () => irA(pagina + 1));
    tamanoPagina.addEventListener("change", () => {
      porPagina = Number(tamanoPagina.value);
      irA(0);
    });
    paginas.append(anterior, posicion, siguiente, tamanoPagina);

    const totalPaginas = () => Math.max(1, Math.ceil(filas.length / porPagina));
    function irA(n) {
      pagina = Math.min(Math.max(0, n), totalPaginas() - 1);
      pintar();
    }

    function pintar() {
      const desde = todas ? 0 : pagina * porPagina;
      const hasta = todas ? filas.length : Math.min(filas.length, desde + porPagina);
      const fragmento = document.createDocumentFragment();
      for (let k = desde; k < hasta; k++) {
        const i = filas[k];
        const tr = el("tr");
        if (opciones.fila) opciones.fila(tr, i);
        for (const columna of columnas) {
          const td = el("td");
          if (columna.pinta) columna.pinta(td, i);
          else td.textContent = columna.valor(i);
          if (td.textContent === "") td.classList.add("vacio");
          if (columna.numerica) td.classList.add("numero");
          if (columna.clase) td.classList.add(columna.clase);
          td.classList.add("c-" + columna.clave);
          if (columna.claseCelda) {
            const c = columna.claseCelda(i);
            if (c) td.classList.add(c);
          }
          tr.appendChild(td);
        }
        fragmento.appendChild(tr);
      }
      if (hasta === desde) {
        const tr = el("tr", "sin-filas");
        const td = el("td", null, total === 0 && opciones.sinDatos ? opciones.sinDatos : opciones.vacio);
        td.colSpan = columnas.length;
        tr.appendChild(td);
        fragmento.appendChild(tr);
      }
      cuerpo.replaceChildren(fragmento);
      posicion.textContent = "Página " + formato(pagina + 1) + " de " + formato(totalPaginas());
      anterior.disabled = pagina === 0;
      siguiente.disabled = pagina >= totalPaginas() - 1;
      paginas.hidden = filas.length <= 50;
      if (conteo) {
        let t = filas.length === 0 ? "Ninguna fila"
          : "Filas " + formato(desde + 1) + "–" + formato(hasta) + " de " + formato(filas.length);
        if (filas.length !== base) t += " (filtradas de " + formato(base) + ")";
        conteo.textContent = t;
      }
    }

    function ordenar(columna, ascendente) {
      orden = { columna: columna, ascendente: ascendente };
      botones.forEach((th, i) => {
        if (i === columna) th.setAttribute("aria-sort", ascendente ? "ascending" : "descending");
        else th.removeAttribute("aria-sort");
      });
      ordenarFilas();
      irA(0);
    }

    // Keys computed once per sort, not at every comparison.
    function ordenarFilas() {
      if (orden.columna < 0) return;
      const columna = columnas[orden.columna];
      const clave = columna.orden || columna.valor;
      const claves = new Array(total);
      for (const i of filas) claves[i] = clave(i);
      const signo = orden.ascendente ? 1 : -1;
      filas.sort((a, b) => {
        const x = claves[a];
        const y = claves[b];
        if (x === null || y === null) {
          if (x !== y) return x === null ? 1 : -1;
          return collator.compare(columna.valor(a), columna.valor(b)) || a - b;
        }
        if (typeof x === "number") return signo * (x - y) || a - b;
        return signo * collator.compare(x, y) || a - b;
      });
    }

    // Keeps the rows for which acepta(i) holds, in the current order.
    function filtrar(acepta) {
      const elegidas = [];
      const base = opciones.inicial || null;
      if (base) {
        for (const i of base) if (acepta(i)) elegidas.push(i);
      } else {
        for (let i = 0; i < total; i++) if (acepta(i)) elegidas.push(i);
      }
      filas = elegidas;
      ordenarFilas();
      irA(0);
      return filas.length;
    }

    const api = {
      filtrar: filtrar,
      ordenar: ordenar,
      orden: () => orden,
      filas: () => filas,
      columnas: columnas,
      imprimir: (si) => {
        todas = si;
        pintar();
      },
    };
    tablas.push(api);
    pintar();
    return api;
  }

  // ---- Summary ------------------------------------------------------------------------------------
  const resumen = datos.resumen;
  let activos = 0;
  const memoria = { total: 0, sinCifra: 0 };
  const disco = { total: 0, sinCifra: 0 };
  const silenciosos = [];
  for (let i = 0; i < N; i++) {
    if (activo(i)) activos += 1;
    else silenciosos.push(i);
    if (EQ.memoriaBytes[i] === null) memoria.sinCifra += 1;
    else memoria.total += EQ.memoriaBytes[i];
    if (EQ.discoBytes[i] === null) disco.sinCifra += 1;
    else disco.total += EQ.discoBytes[i];
  }
  silenciosos.sort((a, b) => EQ.ultima[a] - EQ.ultima[b] || a - b);
  const silenciososSinRenombrar = silenciosos.filter((i) => !siguienteDe.has(i)).length;

  texto("generado", "Generado el " + datos.generado + " (hora del servidor de base de datos).");
  texto("rotulo-activos", "Equipos activos (han reportado en los últimos " + formato(diasSinReportar) + " días)");
  texto("total-activos", formato(activos));
  texto("total-equipos", formato(resumen.equipos === undefined ? N : resumen.equipos));
  texto("total-equipos-estimados", formato(resumen.estimados === undefined ? N : resumen.estimados));
  texto("total-ejecuciones", formato(resumen.ejecuciones));
  texto("total-personas", formato(resumen.personas));
  texto("primera-ejecucion", resumen.primera === null ? "—" : fecha(resumen.primera));
  texto("ultima-ejecucion", resumen.ultima === null ? "—" : fecha(resumen.ultima));
  texto("rotulo-sin-reportar", "Sin reportar en más de " + formato(diasSinReportar) + " días");
  texto("total-sin-reportar", formato(silenciososSinRenombrar));
  function sinCifra(n) {
    return n === 0 ? "" : " (" + formato(n) + (n === 1 ? " equipo" : " equipos") + " sin cifra)";
  }
  texto("memoria-total", tamano(memoria.total) + sinCifra(memoria.sinCifra));
  texto("disco-total", tamano(disco.total) + sinCifra(disco.sinCifra));

  // ---- Machines -----------------------------------------------------------------------------------
  const sinCifraClase = (bytes, t) => (i) => (bytes[i] === null && t[i] !== 0 && T[t[i]] !== "" ? "no-cifra" : undefined);
  // Long CPU names shortened on screen; the whole name in the tooltip and in the exports.
  function cortaCpu(t) {
    const corto = t.replace(/\((R|TM)\)/gi, "").replace(/ CPU\b/, "").replace(/ {2,}/g, " ");
    return corto.length > 30 ? corto.slice(0, 29) + "…" : corto;
  }
  // How the page draws each column of the machine table; which columns, in what order and under
  // what title comes from the data (columnasEquipos, the report's one table of columns).
  const texto1 = (columna) => ({ valor: (i) => T[columna[i]], textos: columna });
  const DIBUJO = {
    nombre: { valor: (i) => T[EQ.nombre[i]], textos: EQ.nombre, pinta: (td, i) => td.appendChild(botonEquipo(i)), clase: "nombre" },
    fabricante: texto1(EQ.fabricante),
    modelo: texto1(EQ.modelo),
    cpu: {
      valor: (i) => T[EQ.cpu[i]], textos: EQ.cpu, clase: "cpu",
      pinta: (td, i) => {
        const t = T[EQ.cpu[i]];
        const corto = cortaCpu(t);
        td.textContent = corto;
        if (corto !== t) td.title = t;
      },
    },
    memoria: { valor: (i) => T[EQ.memoria[i]], textos: EQ.memoria, pinta: (td, i) => enteras(td, T[EQ.memoria[i]]), orden: (i) => EQ.memoriaBytes[i], claseCelda: sinCifraClase(EQ.memoriaBytes, EQ.memoria), numerica: true },
    disco: { valor: (i) => T[EQ.disco[i]], textos: EQ.disco, pinta: (td, i) => enteras(td, T[EQ.disco[i]]), orden: (i) => EQ.discoBytes[i], claseCelda: sinCifraClase(EQ.discoBytes, EQ.disco), numerica: true },
    usuario: texto1(EQ.usuario),
    persona: texto1(EQ.persona),
    ultima: { valor: (i) => fecha(EQ.ultima[i]), orden: (i) => EQ.ultima[i], clase: "fecha" },
    primera: { valor: (i) => fecha(EQ.primera[i]), orden: (i) => EQ.primera[i], clase: "fecha" },
    ejecuciones: { valor: (i) => formato(EQ.ejecuciones[i]), orden: (i) => EQ.ejecuciones[i], numerica: true },
  };
  const COLUMNAS_EQUIPOS = (datos.columnasEquipos || []).map((c) => {
    // A column this page does not know yet is drawn as the text it holds, if it holds texts.
    const dibujo = DIBUJO[c.clave] || (Array.isArray(EQ[c.clave]) ? texto1(EQ[c.clave]) : null);
    return dibujo ? Object.assign({ clave: c.clave, titulo: c.titulo }, dibujo) : null;
  }).filter((c) => c !== null);
  const tablaEquipos = TablaPaginada({
    tabla: "tabla-equipos",
    paginas: "paginas-equipos",
    conteo: "conteo-equipos",
    total: N,
    vacio: "Ningún equipo coincide con la búsqueda o los filtros.",
    sinDatos: "La tabla devices no tiene ninguna fila todavía.",
    columnas: COLUMNAS_EQUIPOS,
    alOrdenar: () => {
      const o = tablaEquipos.orden();
      estado.orden = (o.ascendente ? "" : "-") + COLUMNAS_EQUIPOS[o.columna].clave;
      escribirDireccion();
    },
  });

  // Search: each word must be in some column; a capacity ("8 GB") must be a whole figure of one.
  const CAPACIDAD = new RegExp("(^|\\s)(\\d+(?:[.,]\\d+)?)\\s*(" +
    UNIDADES.map((u) => plano(u).replace(/[^a-z]/g, "")).filter((u) => u !== "").join("|") + ")(?=\\s|$)", "gi");
  // The columns shown: texts by their dictionary index, the others as the text drawn (made once,
  // at the first search that needs them).
  const columnasTexto = COLUMNAS_EQUIPOS.filter((c) => c.textos).map((c) => c.textos);
  const otrasColumnas = COLUMNAS_EQUIPOS.filter((c) => !c.textos);
  const otrosTextos = otrasColumnas.map(() => new Array(N));
  let preparados = 0;
  function preparar(hasta) {
    for (; preparados < hasta; preparados++) {
      for (let k = 0; k < otrasColumnas.length; k++) otrosTextos[k][preparados] = plano(otrasColumnas[k].valor(preparados));
    }
  }
  // Made in slices once the page is drawn, so that the first search in a big fleet need not
  // wait for all of it.
  function prepararPorPartes() {
    preparar(Math.min(N, preparados + 5000));
    if (preparados < N) setTimeout(prepararPorPartes, 0);
  }
  // The search's terms, each once and at most MAX_TERMINOS of them (capacities first), so that
  // the work of a search is bounded whatever its text (a link may hold a megabyte of words);
  // texto holds the terms kept, ignorados how many were left out.
  const MAX_TERMINOS = 20;
  function terminos(consulta) {
    const cifras = [];
    const resto = plano(consulta).replace(CAPACIDAD, (_, antes, cifra, unidad) => {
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
  // Whether a term is in a text, remembered per text of the dictionary.
  function memoria1(prueba) {
    const hecho = new Uint8Array(T.length);
    return (t) => {
      if (hecho[t] === 0) hecho[t] = prueba(planoDe(t)) ? 1 : 2;
      return hecho[t] === 1;
    };
  }
  function buscador(consulta) {
    const { palabras, capacidades } = terminos(consulta);
    if (palabras.length === 0 && capacidades.length === 0) return null;
    if (palabras.length) preparar(N);
    const pruebas = palabras.map((p) => ({ enTexto: memoria1((t) => t.includes(p)), otra: (i) => otrosTextos.some((c) => c[i].includes(p)) }))
      .concat(capacidades.map((re) => ({ enTexto: memoria1((t) => re.test(t)), otra: () => false })));
    return (i) => pruebas.every((p) => columnasTexto.some((c) => p.enTexto(c[i])) || p.otra(i));
  }

  // ---- The view's state and the address fragment ------------------------------------------------
  const TIPOS = ["memoria-baja", "memoria-alta", "disco-quitado", "disco-anadido", "disco-cambiado", "cpu", "modelo", "usuario"];
  const NOMBRES_TIPO = {
    "memoria-baja": "Memoria: baja", "memoria-alta": "Memoria: aumento", "disco-quitado": "Disco quitado (los demás igual)",
    "disco-anadido": "Disco añadido", "disco-cambiado": "Disco cambiado", cpu: "CPU", modelo: "Modelo", usuario: "Usuario de Windows",
  };
  const BAJAS = new Set(["memoria-baja", "disco-cambiado"]);
  const marcas = new Set();
  const fabricantesGuardados = new Set();
  const modelosGuardados = new Set();
  for (let i = 0; i < N; i++) {
    marcas.add(EQ.marca[i]);
    fabricantesGuardados.add(EQ.fabricante[i]);
    modelosGuardados.add(EQ.modelo[i]);
  }
  const textosDe = (indices) => new Set([...indices].map((t) => T[t]));
  const marcasTexto = textosDe(marcas);
  const fabricantesTexto = textosDe(fabricantesGuardados);
  const modelosTexto = textosDe(modelosGuardados);
  const gb = (v) => /^\d+(\.\d+)?$/.test(v);
  const fechaValida = (v) => segundosDe(v) !== null;
  const CLAVES = {
    buscar: () => true,
    "memoria-menor": gb, "memoria-desde": gb, "disco-menor": gb, "disco-desde": gb,
    "ultima-antes": fechaValida, "ultima-desde": fechaValida, "primera-desde": fechaValida,
    fabricante: (v) => marcasTexto.has(v) || fabricantesTexto.has(v),
    modelo: (v) => modelosTexto.has(v),
    usuario: () => true, persona: () => true,
    orden: (v) => COLUMNAS_EQUIPOS.some((c) => c.clave === v.replace(/^-/, "")),
    equipo: (v) => equipoLlamado(v) !== null,
    "cambios-tipo": (v) => v === "bajas" || v === "todos" || TIPOS.includes(v),
    "cambios-desde": fechaValida, "cambios-hasta": fechaValida,
  };
  const POR_DEFECTO = { "cambios-tipo": "bajas" };
  const estado = {};
  function vaciarEstado() {
    for (const clave in CLAVES) estado[clave] = POR_DEFECTO[clave] || "";
  }
  vaciarEstado();

  let nombresEquipo = null;
  function equipoLlamado(nombre) {
    if (!nombresEquipo) {
      nombresEquipo = new Map();
      for (let i = 0; i < N; i++) {
        const t = T[EQ.nombre[i]];
        if (!nombresEquipo.has(t)) nombresEquipo.set(t, i);
      }
    }
    if (nombresEquipo.has(nombre)) return nombresEquipo.get(nombre);
    const buscado = plano(nombre);
    for (let i = 0; i < N; i++) if (planoDe(EQ.nombre[i]) === buscado) return i;
    return null;
  }

  const citar = (v) => "«" + (v.length > 60 ? v.slice(0, 59) + "…" : v) + "»";
  // The note names at most this many parts of the address that it ignored, and counts the rest.
  const MAX_NOTAS = 10;
  const MAX_PARTES = 100;
  // The address as the view's state: each key's first value only (a link may repeat a key any
  // number of times), each checked once, the search cut to its distinct terms; what is left out
  // is named in a visible note.
  function leerDireccion() {
    vaciarEstado();
    const notas = [];
    let otrasNotas = 0;
    const anotar = (t) => {
      if (notas.length < MAX_NOTAS) notas.push(t);
      else otrasNotas += 1;
    };
    const repetidas = new Map();
    // Only the first MAX_PARTES parts are read at all: more than a view has keys.
    const partes = location.hash.replace(/^#/, "").split("&");
    let parametros;
    try {
      parametros = new URLSearchParams(partes.slice(0, MAX_PARTES).join("&"));
    } catch (error) {
      parametros = new URLSearchParams();
      anotar("la dirección no se pudo leer");
    }
    otrasNotas += Math.max(0, partes.length - MAX_PARTES);
    for (const [clave, valor] of parametros) {
      if (!Object.prototype.hasOwnProperty.call(CLAVES, clave)) anotar("clave desconocida " + citar(clave));
      else if (repetidas.has(clave)) repetidas.set(clave, repetidas.get(clave) + 1);
      else {
        repetidas.set(clave, 0);
        if (!CLAVES[clave](valor)) anotar("valor no válido para " + clave + ": " + citar(valor));
        else estado[clave] = valor;
      }
    }
    const busqueda = terminos(estado.buscar);
    if (busqueda.ignorados > 0) {
      notas.unshift(formato(busqueda.ignorados) + (busqueda.ignorados === 1 ? " término" : " términos") + " de buscar repetidos o de más de " +
        MAX_TERMINOS + " (se buscan " + citar(busqueda.texto) + ")");
      estado.buscar = busqueda.texto;
    }
    for (const [clave, veces] of repetidas) {
      if (veces > 0) notas.unshift(formato(veces) + (veces === 1 ? " valor más" : " valores más") + " de la clave " + citar(clave) + " (vale el primero)");
    }
    if (otrasNotas > 0) notas.push("y " + formato(otrasNotas) + (otrasNotas === 1 ? " parte más" : " partes más"));
    const nota = document.getElementById("nota-direccion");
    nota.textContent = notas.length ? "Se ignoró parte de la dirección de la página: " + notas.join("; ") + "." : "";
    nota.hidden = notas.length === 0;
  }

  function escribirDireccion() {
    const parametros = new URLSearchParams();
    for (const clave in CLAVES) {
      if (estado[clave] !== "" && estado[clave] !== (POR_DEFECTO[clave] || "")) parametros.set(clave, estado[clave]);
    }
    const fragmento = parametros.toString();
    if (fragmento === location.hash.replace(/^#/, "")) return;
    history.replaceState(null, "", fragmento ? "#" + fragmento : location.pathname + location.search);
  }

  // ---- Machine filters ----------------------------------------------------------------------------
  const CONTROLES = ["buscar", "memoria-menor", "memoria-desde", "disco-menor", "disco-desde", "ultima-antes", "ultima-desde",
    "primera-desde", "fabricante", "modelo", "usuario", "persona"];
  const control = (clave) => document.getElementById(clave);
  function opciones(select, valores) {
    for (const v of [...valores].sort(collator.compare)) {
      const opcion = el("option", null, v === "" ? "(vacío)" : v);
      opcion.value = v;
      select.appendChild(opcion);
    }
  }
  opciones(control("fabricante"), marcasTexto);
  opciones(control("modelo"), modelosTexto);

  function filtroEquipos() {
    const pruebas = [];
    const bytes = (clave, columna, menor) => {
      if (estado[clave] === "") return;
      const limite = Number(estado[clave]) * GB;
      pruebas.push(menor ? (i) => columna[i] !== null && columna[i] < limite : (i) => columna[i] !== null && columna[i] >= limite);
    };
    bytes("memoria-menor", EQ.memoriaBytes, true);
    bytes("memoria-desde", EQ.memoriaBytes, false);
    bytes("disco-menor", EQ.discoBytes, true);
    bytes("disco-desde", EQ.discoBytes, false);
    const momento = (clave, columna, antes) => {
      if (estado[clave] === "") return;
      const s = segundosDe(estado[clave]);
      pruebas.push(antes ? (i) => columna[i] < s : (i) => columna[i] >= s);
    };
    momento("ultima-antes", EQ.ultima, true);
    momento("ultima-desde", EQ.ultima, false);
    momento("primera-desde", EQ.primera, false);
    if (estado.fabricante !== "") {
      const v = estado.fabricante;
      pruebas.push((i) => T[EQ.marca[i]] === v || T[EQ.fabricante[i]] === v);
    }
    if (estado.modelo !== "") {
      const v = estado.modelo;
      pruebas.push((i) => T[EQ.modelo[i]] === v);
    }
    for (const [clave, columna] of [["usuario", EQ.usuario], ["persona", EQ.persona]]) {
      if (estado[clave].trim() === "") continue;
      const buscado = plano(estado[clave].trim());
      const en = memoria1((t) => t.includes(buscado));
      pruebas.push((i) => en(columna[i]));
    }
    const busqueda = buscador(estado.buscar);
    if (busqueda) pruebas.push(busqueda);
    return (i) => pruebas.every((p) => p(i));
  }

  function aplicarEquipos() {
    const n = tablaEquipos.filtrar(filtroEquipos());
    texto("equipos-filtrados", formato(n));
    // Which search the table now shows, for whoever waits for it (the browser test).
    document.getElementById("conteo-equipos").dataset.busqueda = estado.buscar;
  }

  function aplicarOrden() {
    const v = estado.orden;
    const clave = v === "" ? "nombre" : v.replace(/^-/, "");
    const columna = COLUMNAS_EQUIPOS.findIndex((c) => c.clave === clave);
    tablaEquipos.ordenar(columna, !v.startsWith("-"));
  }

  let pendiente = 0;
  for (const clave of CONTROLES) {
    const c = control(clave);
    const alCambiar = () => {
      estado[clave] = c.value;
      escribirDireccion();
      aplicarEquipos();
    };
    if (c.tagName === "SELECT") c.addEventListener("change", alCambiar);
    else {
      // Typing fast into a big fleet filters once the typing pauses, not at every key.
      c.addEventListener("input", () => {
        if (pendiente) clearTimeout(pendiente);
        pendiente = setTimeout(() => {
          pendiente = 0;
          alCambiar();
        }, N > 20000 ? 200 : 0);
      });
    }
  }
  document.getElementById("limpiar-filtros").addEventListener("click", () => {
    for (const clave of CONTROLES) {
      estado[clave] = "";
      control(clave).value = "";
    }
    escribirDireccion();
    aplicarEquipos();
  });

  // ---- Changes ------------------------------------------------------------------------------------
  const M = CH.equipo.length;
  const ordenCambios = Array.from({ length: M }, (_, k) => k);
  ordenCambios.sort((a, b) => CH.fechaDespues[b] - CH.fechaDespues[a] || collator.compare(T[EQ.nombre[CH.equipo[a]]], T[EQ.nombre[CH.equipo[b]]]) || a - b);
  const nombreTipo = (k) => NOMBRES_TIPO[CH.tipo[k]] || CH.tipo[k] || CH.campo[k];
  function variacion(k) {
    if (CH.antesBytes[k] === null || CH.despuesBytes[k] === null) return "";
    const diferencia = CH.despuesBytes[k] - CH.antesBytes[k];
    if (diferencia === 0) return "=";
    return (diferencia < 0 ? "▼ " : "▲ +") + tamano(diferencia);
  }
  const cuentaTipos = {};
  for (let k = 0; k < M; k++) cuentaTipos[CH.tipo[k]] = (cuentaTipos[CH.tipo[k]] || 0) + 1;
  // The sentence counts the changes of the dates chosen, of every kind (the kind filter only
  // picks the rows).
  function resumenCambios(enFechas) {
    let total = 0;
    let bajas = 0;
    let vigentes = 0;
    for (let k = 0; k < M; k++) {
      if (!enFechas(k)) continue;
      total += 1;
      if (BAJAS.has(CH.tipo[k])) {
        bajas += 1;
        if (CH.vigente[k]) vigentes += 1;
      }
    }
    const desde = estado["cambios-desde"];
    const hasta = estado["cambios-hasta"];
    const periodo = desde && hasta ? "Del " + desde + " al " + hasta + ": "
      : desde ? "Desde el " + desde + ": " : hasta ? "Hasta el " + hasta + ": " : "En total: ";
    texto("conteo-cambios", periodo +
      formato(total) + (total === 1 ? " cambio" : " cambios") + " de memoria, disco, CPU, modelo o usuario de Windows entre una ejecución y la anterior del mismo equipo; " +
      formato(bajas) + (bajas === 1 ? " es una baja" : " son bajas") + " de memoria o un disco cambiado (en rojo), " + formato(vigentes) +
      " de ellas aún vigentes en la última ejecución del equipo. Quitar un disco de más (una memoria USB) no cuenta como baja.");
  }
  const tipoCambios = control("cambios-tipo");
  for (const [valor, nombre] of [["bajas", "Bajas (memoria, disco cambiado)"], ["todos", "Todos"]].concat(TIPOS.map((t) => [t, NOMBRES_TIPO[t]]))) {
    const opcion = el("option", null, nombre + (valor in cuentaTipos ? " (" + formato(cuentaTipos[valor]) + ")" : ""));
    opcion.value = valor;
    tipoCambios.appendChild(opcion);
  }
  const lista = (t) => (t ? T[t] : "");
  const COLUMNAS_CAMBIOS = [
    { clave: "equipo", titulo: "Equipo", valor: (k) => T[EQ.nombre[CH.equipo[k]]], pinta: (td, k) => td.appendChild(botonEquipo(CH.equipo[k])), clase: "nombre" },
    { clave: "tipo", titulo: "Qué cambió", valor: nombreTipo },
    { clave: "antes", titulo: "Antes", valor: (k) => T[CH.antes[k]], orden: (k) => (CH.antesBytes[k] === null ? T[CH.antes[k]] : CH.antesBytes[k]) },
    { clave: "despues", titulo: "Después", valor: (k) => T[CH.despues[k]], orden: (k) => (CH.despuesBytes[k] === null ? T[CH.despues[k]] : CH.despuesBytes[k]) },
    { clave: "variacion", titulo: "Variación", valor: variacion, orden: (k) => (CH.antesBytes[k] === null || CH.despuesBytes[k] === null ? null : CH.despuesBytes[k] - CH.antesBytes[k]), numerica: true },
    { clave: "antesLista", titulo: "Módulos o discos antes", valor: (k) => lista(CH.antesLista[k]) },
    { clave: "despuesLista", titulo: "Módulos o discos después", valor: (k) => lista(CH.despuesLista[k]) },
    { clave: "vigente", titulo: "Vigente", valor: (k) => (CH.vigente[k] ? "Sí" : "No") },
    { clave: "fechaAntes", titulo: "Ejecución anterior", valor: (k) => fecha(CH.fechaAntes[k]), orden: (k) => CH.fechaAntes[k], clase: "fecha" },
    { clave: "fechaDespues", titulo: "Ejecución con el cambio", valor: (k) => fecha(CH.fechaDespues[k]), orden: (k) => CH.fechaDespues[k], clase: "fecha" },
  ];
  function filaCambio(tr, k) {
    tr.dataset.tipo = String(CH.tipo[k]);
    tr.dataset.vigente = CH.vigente[k] ? "si" : "no";
    if (BAJAS.has(CH.tipo[k])) tr.className = "baja";
  }
  const tablaCambios = TablaPaginada({
    tabla: "tabla-cambios",
    paginas: "paginas-cambios",
    conteo: "conteo-filas-cambios",
    total: M,
    inicial: ordenCambios,
    vacio: "Ningún cambio con estos filtros.",
    fila: filaCambio,
    columnas: COLUMNAS_CAMBIOS,
  });
  function fechasCambios() {
    const desde = estado["cambios-desde"] === "" ? -Infinity : segundosDe(estado["cambios-desde"]);
    const hasta = estado["cambios-hasta"] === "" ? Infinity : segundosDe(estado["cambios-hasta"]) + DIA;
    return (k) => CH.fechaDespues[k] >= desde && CH.fechaDespues[k] < hasta;
  }
  function filtroCambios(enFechas) {
    const tipo = estado["cambios-tipo"];
    return (k) => (tipo === "todos" || (tipo === "bajas" ? BAJAS.has(CH.tipo[k]) : CH.tipo[k] === tipo)) && enFechas(k);
  }
  const aplicarCambios = () => {
    const enFechas = fechasCambios();
    resumenCambios(enFechas);
    tablaCambios.filtrar(filtroCambios(enFechas));
  };
  for (const clave of ["cambios-tipo", "cambios-desde", "cambios-hasta"]) {
    control(clave).addEventListener("change", () => {
      estado[clave] = control(clave).value;
      escribirDireccion();
      aplicarCambios();
    });
  }

  // ---- Silent machines ----------------------------------------------------------------------------
  const renombrados = silenciosos.length - silenciososSinRenombrar;
  texto("conteo-sin-reportar",
    formato(silenciososSinRenombrar) + (silenciososSinRenombrar === 1 ? " equipo no ha" : " equipos no han") +
    " reportado en más de " + formato(diasSinReportar) + " días; los más antiguos primero." +
    (renombrados ? " Además, " + formato(renombrados) + (renombrados === 1 ? " nombre que probablemente pasó" : " nombres que probablemente pasaron") +
      " a llamarse de otra forma (marcados, no se cuentan)." : ""));
  TablaPaginada({
    tabla: "tabla-sin-reportar",
    paginas: "paginas-sin-reportar",
    conteo: "conteo-filas-sin-reportar",
    total: N,
    inicial: silenciosos,
    vacio: "Todos los equipos han reportado en los últimos " + formato(diasSinReportar) + " días.",
    fila: (tr, i) => {
      if (siguienteDe.has(i)) tr.className = "renombrado";
    },
    columnas: [
      { clave: "nombre", titulo: "Equipo", valor: (i) => T[EQ.nombre[i]], pinta: (td, i) => td.appendChild(botonEquipo(i)), clase: "nombre" },
      { clave: "ultima", titulo: "Última ejecución", valor: (i) => fecha(EQ.ultima[i]), orden: (i) => EQ.ultima[i], clase: "fecha" },
      { clave: "dias", titulo: "Días sin reportar", valor: (i) => formato(diasDe(i)), orden: diasDe, numerica: true },
      {
        clave: "ahora", titulo: "Probablemente ahora", valor: (i) => (siguienteDe.has(i) ? T[EQ.nombre[R.nuevo[siguienteDe.get(i)]]] : ""),
        pinta: (td, i) => {
          if (siguienteDe.has(i)) td.appendChild(botonEquipo(R.nuevo[siguienteDe.get(i)]));
        },
      },
      { clave: "persona", titulo: "Persona", valor: (i) => T[EQ.persona[i]] },
      { clave: "usuario", titulo: "Usuario de Windows", valor: (i) => T[EQ.usuario[i]] },
      { clave: "fabricante", titulo: "Fabricante", valor: (i) => T[EQ.fabricante[i]] },
      { clave: "modelo", titulo: "Modelo", valor: (i) => T[EQ.modelo[i]] },
    ],
  });

  // ---- Renames and duplicates ---------------------------------------------------------------------
  const nombre = (i) => T[EQ.nombre[i]];
  const coincide = (i) => [EQ.fabricante, EQ.modelo, EQ.cpu, EQ.modulos, EQ.discos, EQ.usuario]
    .map((c) => T[c[i]]).join(" · ");
  texto("conteo-renombres", formato(R.anterior.length) + (R.anterior.length === 1 ? " probable renombrado." : " probables renombrados."));
  TablaPaginada({
    tabla: "tabla-renombres",
    paginas: "paginas-renombres",
    total: R.anterior.length,
    vacio: "Ningún nombre parece otro equipo renombrado.",
    columnas: [
      { clave: "anterior", titulo: "Nombre anterior", valor: (k) => nombre(R.anterior[k]), pinta: (td, k) => td.appendChild(botonEquipo(R.anterior[k])), clase: "nombre" },
      { clave: "nuevo", titulo: "Nombre nuevo", valor: (k) => nombre(R.nuevo[k]), pinta: (td, k) => td.appendChild(botonEquipo(R.nuevo[k])), clase: "nombre" },
      { clave: "ultima", titulo: "Última ejecución del anterior", valor: (k) => fecha(EQ.ultima[R.anterior[k]]), orden: (k) => EQ.ultima[R.anterior[k]], clase: "fecha" },
      { clave: "primera", titulo: "Primera ejecución del nuevo", valor: (k) => fecha(EQ.primera[R.nuevo[k]]), orden: (k) => EQ.primera[R.nuevo[k]], clase: "fecha" },
      { clave: "dias", titulo: "Días entre ambas", valor: (k) => formato(R.dias[k]), orden: (k) => R.dias[k], numerica: true },
      { clave: "coincide", titulo: "Coinciden (fabricante · modelo · CPU · memoria · discos · usuario)", valor: (k) => coincide(R.nuevo[k]) },
    ],
  });
  texto("conteo-duplicados", formato(D.a.length) + (D.a.length === 1 ? " posible duplicado." : " posibles duplicados."));
  const periodo = (i) => dia(EQ.primera[i]) + " – " + dia(EQ.ultima[i]);
  TablaPaginada({
    tabla: "tabla-duplicados",
    paginas: "paginas-duplicados",
    total: D.a.length,
    vacio: "Ningún par de nombres parece el mismo equipo.",
    columnas: [
      { clave: "a", titulo: "Equipo", valor: (k) => nombre(D.a[k]), pinta: (td, k) => td.appendChild(botonEquipo(D.a[k])), clase: "nombre" },
      { clave: "periodoA", titulo: "Reporta", valor: (k) => periodo(D.a[k]) },
      { clave: "b", titulo: "Otro nombre", valor: (k) => nombre(D.b[k]), pinta: (td, k) => td.appendChild(botonEquipo(D.b[k])), clase: "nombre" },
      { clave: "periodoB", titulo: "Reporta", valor: (k) => periodo(D.b[k]) },
      { clave: "coincide", titulo: "Coinciden (fabricante · modelo · CPU · memoria · discos · usuario)", valor: (k) => coincide(D.a[k]) },
    ],
  });

  // ---- Models -------------------------------------------------------------------------------------
  const grupos = new Map();
  for (let i = 0; i < N; i++) {
    const clave = EQ.marca[i] * T.length + EQ.modelo[i];
    let g = grupos.get(clave);
    if (!g) grupos.set(clave, (g = { marca: EQ.marca[i], modelo: EQ.modelo[i], equipos: 0, activos: 0 }));
    g.equipos += 1;
    if (activo(i)) g.activos += 1;
  }
  const modelos = [...grupos.values()].sort((a, b) => b.equipos - a.equipos || collator.compare(T[a.modelo], T[b.modelo]));
  const vacio = (t) => (t === "" ? "" : t);
  TablaPaginada({
    tabla: "tabla-modelos",
    paginas: "paginas-modelos",
    conteo: "conteo-filas-modelos",
    total: modelos.length,
    vacio: "Ningún modelo.",
    columnas: [
      { clave: "modelo", titulo: "Modelo", valor: (k) => vacio(T[modelos[k].modelo]) },
      { clave: "marca", titulo: "Fabricante", valor: (k) => T[modelos[k].marca] },
      { clave: "equipos", titulo: "Equipos", valor: (k) => formato(modelos[k].equipos), orden: (k) => modelos[k].equipos, numerica: true },
      { clave: "activos", titulo: "Activos", valor: (k) => formato(modelos[k].activos), orden: (k) => modelos[k].activos, numerica: true },
    ],
  });

  // ---- A machine's history ------------------------------------------------------------------------
  let usosPorEquipo = null;
  let cambiosPorEquipo = null;
  function porEquipo(columna) {
    const mapa = new Map();
    for (let k = 0; k < columna.length; k++) {
      if (!mapa.has(columna[k])) mapa.set(columna[k], []);
      mapa.get(columna[k]).push(k);
    }
    return mapa;
  }
  function filaDe(celdas, numericas) {
    const tr = el("tr");
    for (const [n, c] of celdas.entries()) {
      const td = el("td");
      if (numericas && numericas.includes(n)) td.className = "numero";
      if (c instanceof Node) td.appendChild(c);
      else td.textContent = c;
      if (td.textContent === "") td.classList.add("vacio");
      tr.appendChild(td);
    }
    return tr;
  }
  function historial(i) {
    const seccion = document.getElementById("historial");
    if (i === null) {
      seccion.hidden = true;
      return;
    }
    if (!usosPorEquipo) {
      usosPorEquipo = porEquipo(datos.usos ? datos.usos.equipo : []);
      cambiosPorEquipo = porEquipo(CH.equipo);
    }
    seccion.hidden = false;
    texto("historial-titulo", "Historial de " + nombre(i));
    const cifras = el("dl", "cifras");
    cifras.id = "historial-cifras";
    for (const [rotulo, valor] of [["Primera ejecución", fecha(EQ.primera[i])], ["Última ejecución", fecha(EQ.ultima[i])],
      ["Ejecuciones", formato(EQ.ejecuciones[i])], ["Días sin reportar", formato(diasDe(i))],
      ["Fabricante", T[EQ.fabricante[i]]], ["Modelo", T[EQ.modelo[i]]], ["CPU", T[EQ.cpu[i]]],
      ["Memoria", T[EQ.memoria[i]] + (EQ.modulos[i] ? " (" + T[EQ.modulos[i]] + ")" : "")],
      ["Disco", T[EQ.disco[i]] + (EQ.discos[i] ? " (" + T[EQ.discos[i]] + ")" : "")]]) {
      const div = el("div");
      div.append(el("dt", null, rotulo), el("dd", null, valor));
      cifras.appendChild(div);
    }
    document.getElementById("historial-cifras").replaceWith(cifras);
    const nombres = el("div");
    nombres.id = "historial-nombres";
    const frase = (antes, otro, despues) => {
      const p = el("p", "nota");
      p.append(antes, botonEquipo(otro), despues);
      nombres.appendChild(p);
    };
    if (anteriorDe.has(i)) frase("Probablemente se llamaba antes ", R.anterior[anteriorDe.get(i)], " (" + formato(R.dias[anteriorDe.get(i)]) + " días entre uno y otro).");
    if (siguienteDe.has(i)) frase("Probablemente pasó a llamarse ", R.nuevo[siguienteDe.get(i)], " (" + formato(R.dias[siguienteDe.get(i)]) + " días entre uno y otro).");
    for (const otro of duplicadosDe.get(i) || []) frase("Posible duplicado de ", otro, ": reportan a la vez con el mismo hardware y usuario.");
    document.getElementById("historial-nombres").replaceWith(nombres);
    const U = datos.usos;
    const usos = (usosPorEquipo.get(i) || []).slice().sort((a, b) => U.primera[a] - U.primera[b] || a - b);
    document.querySelector("#tabla-historial-usos tbody").replaceChildren(...usos.map((k) =>
      filaDe([T[U.usuario[k]], T[U.persona[k]], fecha(U.primera[k]), fecha(U.ultima[k]), formato(U.ejecuciones[k])], [4])));
    const cambios = (cambiosPorEquipo.get(i) || []).slice().sort((a, b) => CH.fechaDespues[a] - CH.fechaDespues[b] || a - b);
    document.querySelector("#tabla-historial-cambios tbody").replaceChildren(...cambios.map((k) => {
      const tr = filaDe([nombreTipo(k), T[CH.antes[k]] + (CH.antesLista[k] ? " (" + T[CH.antesLista[k]] + ")" : ""),
        T[CH.despues[k]] + (CH.despuesLista[k] ? " (" + T[CH.despuesLista[k]] + ")" : ""), CH.vigente[k] ? "Sí" : "No",
        fecha(CH.fechaAntes[k]), fecha(CH.fechaDespues[k])]);
      filaCambio(tr, k);
      return tr;
    }));
  }
  function abrirEquipo(i) {
    estado.equipo = T[EQ.nombre[i]];
    escribirDireccion();
    historial(i);
    document.getElementById("historial").scrollIntoView();
  }
  document.addEventListener("click", (evento) => {
    const boton = evento.target.closest ? evento.target.closest("button.equipo") : null;
    if (boton) abrirEquipo(Number(boton.dataset.equipo));
    const seccion = evento.target.closest ? evento.target.closest("#menu button") : null;
    if (seccion) document.getElementById(seccion.dataset.seccion).scrollIntoView();
  });
  document.getElementById("cerrar-historial").addEventListener("click", () => {
    estado.equipo = "";
    escribirDireccion();
    historial(null);
  });

  // ---- Exports: the CSV of the command line, made in the page -------------------------------------
  // One CSV field as the command line writes it (src/report/csv.cpp; both checked against
  // tests/report/csv_cases.json): NUL as U+FFFD; quoted when it holds ";", ",", a tab, a quote or
  // a line break, quotes doubled; and a "'" before a "=", "+", "-", "@", tab or carriage return
  // wherever an import that splits on ",", a tab or a line may begin a cell (the start, and after
  // each of those, spaces and quotes skipped), so that no cell runs as a formula. Self-contained:
  // the test takes it out of the built page.
  function campoCsv(valor) {
    const v = String(valor);
    let campo = "";
    let inicio = true;
    for (const c of v) {
      if (inicio && "=+-@\t\r".includes(c)) campo += "'";
      campo += c === '"' ? '""' : c === "\0" ? "\uFFFD" : c;
      if (",\t\r\n".includes(c)) inicio = true;
      else if (c !== " " && c !== '"') inicio = false;
    }
    return /[;,\t"\r\n]/.test(v) ? '"' + campo + '"' : campo;
  }
  // Whole GB, half up, as the command line writes them.
  const gbEntero = (bytes) => (bytes === null ? "" : String(Math.sign(bytes) * Math.round(Math.abs(bytes) / GB)));
  // How the export makes a cell from a column of the data; which column and which of these each
  // heading takes comes with the data, from the command line's table of columns.
  const NOMBRES_CAMPO = new Map(Object.entries(datos.camposCambios));
  const FORMATOS_CSV = {
    texto: (v) => T[v],
    valor: (v) => String(v),
    fecha: (v) => fecha(v),
    gb: gbEntero,
    dias: (v) => String(Math.floor((ahora - segundos(v)) / DIA)),
    equipo: (v) => T[EQ.nombre[v]],
    campo: (v) => NOMBRES_CAMPO.get(v) || String(v),
    sino: (v) => (v ? "sí" : "no"),
  };
  // [heading, cell of row i] of each column of the command line's CSV.
  function columnasCsv(columnas, tabla) {
    return columnas.map((c) => {
      const formato = FORMATOS_CSV[c.formato];
      const valores = tabla[c.clave];
      return [c.titulo, formato && Array.isArray(valores) ? (i) => formato(valores[i]) : () => ""];
    });
  }
  const COLUMNAS_CSV = columnasCsv(datos.columnasCsvEquipos, EQ);
  function csv(columnas, filas) {
    const lineas = [columnas.map((c) => c[0]).join(";")];
    for (const i of filas) lineas.push(columnas.map((c) => campoCsv(c[1](i))).join(";"));
    return "\uFEFF" + lineas.join("\r\n") + "\r\n";
  }
  function descargar(nombreArchivo, contenido) {
    const url = URL.createObjectURL(new Blob([contenido], { type: "text/csv;charset=utf-8" }));
    const enlace = el("a");
    enlace.href = url;
    enlace.download = nombreArchivo;
    document.body.appendChild(enlace);
    enlace.click();
    enlace.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  const hoy = () => dia(ahora);
  document.getElementById("exportar-equipos").addEventListener("click", () => {
    descargar("equipos-" + hoy() + ".csv", csv(COLUMNAS_CSV, tablaEquipos.filas()));
  });
  const COLUMNAS_CSV_CAMBIOS = columnasCsv(datos.columnasCsvCambios, CH);
  document.getElementById("exportar-cambios").addEventListener("click", () => {
    descargar("cambios-" + hoy() + ".csv", csv(COLUMNAS_CSV_CAMBIOS, tablaCambios.filas()));
  });

  // ---- Printing: every row of the current view ----------------------------------------------------
  window.addEventListener("beforeprint", () => tablas.forEach((t) => t.imprimir(true)));
  window.addEventListener("afterprint", () => tablas.forEach((t) => t.imprimir(false)));

  // ---- Charts -------------------------------------------------------------------------------------
  const SVG = "http://www.w3.org/2000/svg";
  function svg(nombreNodo, atributos, contenido) {
    const nodo = document.createElementNS(SVG, nombreNodo);
    for (const clave in atributos) nodo.setAttribute(clave, String(atributos[clave]));
    if (contenido !== undefined) nodo.textContent = contenido;
    return nodo;
  }
  // The largest of the counts, by a loop: any number of them.
  function mayor(valores, leer) {
    let m = 1;
    for (const v of valores) {
      const x = leer(v);
      if (x > m) m = x;
    }
    return m;
  }

  const graficos = document.querySelector("#graficos .graficos");
  function figura(id, titulo, nota) {
    const figure = el("figure", "grafico");
    figure.id = id;
    figure.appendChild(el("figcaption", null, titulo));
    if (nota) figure.appendChild(el("p", "nota", nota));
    graficos.appendChild(figure);
    return figure;
  }

  // Horizontal bars, each with its label and its number written beside it.
  function barras(id, titulo, entradas, nota) {
    const figure = figura(id, titulo, nota);
    if (entradas.length === 0) {
      figure.appendChild(el("p", "nota", "Sin datos."));
      return;
    }
    const alto = 24;
    const ancho = 560;
    const etiqueta = 210;
    const cifra = 90;
    const maximo = mayor(entradas, (x) => x.cuenta);
    const dibujo = svg("svg", {
      viewBox: "0 0 " + ancho + " " + (entradas.length * alto + 4),
      width: ancho, height: entradas.length * alto + 4, role: "img",
    });
    dibujo.appendChild(svg("title", {}, titulo));
    entradas.forEach((x, i) => {
      const y = i * alto + 2;
      const largo = Math.max(x.cuenta > 0 ? 2 : 0, ((ancho - etiqueta - cifra) * x.cuenta) / maximo);
      const rotulo = x.etiqueta === "" ? "(vacío)" : x.etiqueta;
      const t = svg("text", { x: etiqueta - 8, y: y + 16, "text-anchor": "end", class: "etiqueta" },
        rotulo.length > 30 ? rotulo.slice(0, 29) + "…" : rotulo);
      t.appendChild(svg("title", {}, rotulo));
      dibujo.appendChild(t);
      dibujo.appendChild(svg("rect", { x: etiqueta, y: y + 3, width: largo, height: alto - 7, class: "barra" + (x.clase ? " " + x.clase : "") }));
      dibujo.appendChild(svg("text", { x: etiqueta + largo + 6, y: y + 16, class: "cifra" }, formato(x.cuenta)));
    });
    figure.appendChild(dibujo);
  }

  // Machines per text of a column, largest first.
  function contar(columna) {
    const cuentas = new Map();
    for (let i = 0; i < N; i++) cuentas.set(columna[i], (cuentas.get(columna[i]) || 0) + 1);
    return [...cuentas].map(([t, cuenta]) => ({ etiqueta: T[t], cuenta: cuenta }))
      .sort((a, b) => b.cuenta - a.cuenta || collator.compare(a.etiqueta, b.etiqueta));
  }

  // The largest ones, and the rest together.
  function primeros(entradas, n, resto) {
    if (entradas.length <= n) return entradas;
    let otros = 0;
    for (let k = n; k < entradas.length; k++) otros += entradas[k].cuenta;
    return entradas.slice(0, n).concat([{ etiqueta: resto, cuenta: otros, clase: "otros" }]);
  }

  // Bands closed at their top: 8 GB falls in "4 a 8 GB".
  function franjas(columnaBytes, columnaTexto, limites, nombres, vacioNombre) {
    const cuentas = limites.map(() => 0);
    let sinCifraN = 0;
    let sinValor = 0;
    for (let i = 0; i < N; i++) {
      const bytes = columnaBytes[i];
      if (bytes === null) {
        if (T[columnaTexto[i]] === "") sinValor += 1;
        else sinCifraN += 1;
        continue;
      }
      let k = 0;
      while (k < limites.length - 1 && bytes > limites[k]) k += 1;
      cuentas[k] += 1;
    }
    const entradas = nombres.map((etiqueta, k) => ({ etiqueta: etiqueta, cuenta: cuentas[k] }));
    entradas.push({ etiqueta: "No es una cifra", cuenta: sinCifraN, clase: "otros" });
    if (sinValor) entradas.push({ etiqueta: vacioNombre, cuenta: sinValor, clase: "otros" });
    return entradas;
  }

  const porMarca = contar(EQ.marca);
  barras("grafico-fabricantes", "Equipos por fabricante", primeros(porMarca, 12, "Otros fabricantes"),
    "Las grafías de un mismo fabricante se cuentan juntas.");
  const porModelo = contar(EQ.modelo);
  barras("grafico-modelos", "Los diez modelos más comunes", primeros(porModelo, 10, "Otros modelos"),
    formato(porModelo.length) + (porModelo.length === 1 ? " modelo distinto" : " modelos distintos") + " en total; todos en «Modelos y fabricantes».");
  barras("grafico-memoria", "Equipos por memoria total",
    franjas(EQ.memoriaBytes, EQ.memoria, [4 * GB, 8 * GB, 16 * GB, 32 * GB, 64 * GB, Infinity],
      ["Hasta 4 GB", "Más de 4 hasta 8 GB", "Más de 8 hasta 16 GB", "Más de 16 hasta 32 GB", "Más de 32 hasta 64 GB", "Más de 64 GB"], "Sin valor"),
    "Los valores que no son una cifra de capacidad se cuentan aparte, nunca como cero.");
  barras("grafico-disco", "Equipos por disco total",
    franjas(EQ.discoBytes, EQ.disco, [128 * GB, 256 * GB, 512 * GB, 1024 * GB, 2048 * GB, Infinity],
      ["Hasta 128 GB", "Más de 128 hasta 256 GB", "Más de 256 hasta 512 GB", "Más de 512 GB hasta 1 TB", "Más de 1 hasta 2 TB", "Más de 2 TB"], "Sin valor"),
    "Los valores que no son una cifra de capacidad se cuentan aparte, nunca como cero.");

  // Runs per week: columns, with the largest week and a table of every week beside it.
  (function ejecucionesPorSemana() {
    const figure = figura("grafico-semanas", "Ejecuciones por semana");
    const lunes = datos.semanas.lunes;
    const cuenta = datos.semanas.ejecuciones;
    const S = lunes.length;
    if (S === 0) {
      figure.appendChild(el("p", "nota", "Sin datos."));
      return;
    }
    // Weeks without runs drawn as empty columns, so that the axis is time, as long as the
    // columns stay wide enough to see; beyond that, runs of consecutive weeks share a column.
    const SEMANA = 7 * DIA;
    const ancho = 760;
    const alto = 180;
    const margen = 48;
    const abajo = 24;
    const inicio = lunes[0];
    const fin = lunes[S - 1];
    let columnas = [];
    const alineadas = (fin - inicio) / SEMANA < 1500 && lunes.every((s) => (s - inicio) % SEMANA === 0);
    if (alineadas) {
      columnas = new Array((fin - inicio) / SEMANA + 1).fill(null).map((_, k) => ({ desde: inicio + k * SEMANA, hasta: inicio + k * SEMANA, n: 0 }));
      for (let k = 0; k < S; k++) columnas[(lunes[k] - inicio) / SEMANA].n += cuenta[k];
    } else {
      const porColumna = Math.max(1, Math.ceil(S / 700));
      for (let k = 0; k < S; k += porColumna) {
        let n = 0;
        const ultimaK = Math.min(S, k + porColumna) - 1;
        for (let j = k; j <= ultimaK; j++) n += cuenta[j];
        columnas.push({ desde: lunes[k], hasta: lunes[ultimaK], n: n });
      }
    }
    const maximo = mayor(columnas, (c) => c.n);
    const paso = (ancho - margen) / columnas.length;
    const dibujo = svg("svg", { viewBox: "0 0 " + ancho + " " + (alto + abajo), width: ancho, height: alto + abajo, role: "img" });
    dibujo.appendChild(svg("title", {}, "Ejecuciones por semana"));
    dibujo.appendChild(svg("line", { x1: margen, y1: alto, x2: ancho, y2: alto, class: "eje" }));
    dibujo.appendChild(svg("text", { x: margen - 6, y: 12, "text-anchor": "end", class: "cifra" }, formato(maximo)));
    dibujo.appendChild(svg("text", { x: margen - 6, y: alto, "text-anchor": "end", class: "cifra" }, "0"));
    columnas.forEach((c, k) => {
      if (c.n === 0) return;
      const h = ((alto - 8) * c.n) / maximo;
      const rect = svg("rect", { x: margen + k * paso + paso * 0.1, y: alto - h, width: Math.max(1, paso * 0.8), height: h, class: "barra" });
      rect.appendChild(svg("title", {}, (c.desde === c.hasta ? "Semana del " + dia(c.desde) : "Semanas del " + dia(c.desde) + " al " + dia(c.hasta)) +
        ": " + formato(c.n) + " ejecuciones"));
      dibujo.appendChild(rect);
    });
    dibujo.append(svg("text", { x: margen, y: alto + 16, class: "etiqueta" }, dia(inicio)),
      svg("text", { x: ancho, y: alto + 16, "text-anchor": "end", class: "etiqueta" }, dia(fin)));
    figure.appendChild(dibujo);

    // The table of every week, made when it is opened: it may have hundreds of thousands of rows.
    const detalle = el("details");
    detalle.appendChild(el("summary", null, "Cifras de cada semana"));
    const tabla = el("table", "cifras-semanas");
    const cabeza = el("tr");
    cabeza.append(el("th", null, "Semana (lunes)"), el("th", "numero", "Ejecuciones"));
    tabla.appendChild(el("thead")).appendChild(cabeza);
    const cuerpo = el("tbody");
    tabla.appendChild(cuerpo);
    detalle.appendChild(tabla);
    detalle.addEventListener("toggle", () => {
      if (!detalle.open || cuerpo.rows.length) return;
      const fragmento = document.createDocumentFragment();
      for (let k = S - 1; k >= 0; k--) {
        const tr = el("tr");
        tr.append(el("td", null, dia(lunes[k])), el("td", "numero", formato(cuenta[k])));
        fragmento.appendChild(tr);
      }
      cuerpo.appendChild(fragmento);
      detalle.dataset.lleno = "si";
    });
    figure.appendChild(detalle);
  })();

  // ---- The view from the address ------------------------------------------------------------------
  function aplicarDireccion() {
    leerDireccion();
    for (const clave of CONTROLES.concat(["cambios-tipo", "cambios-desde", "cambios-hasta"])) {
      const c = control(clave);
      // A manufacturer as stored ("Hewlett-Packard") is a valid filter that the list of groups
      // does not hold: the list gets it, so that it shows the filter in force.
      if (c.tagName === "SELECT" && estado[clave] !== "" && ![...c.options].some((o) => o.value === estado[clave])) {
        const opcion = el("option", null, estado[clave]);
        opcion.value = estado[clave];
        c.appendChild(opcion);
      }
      c.value = estado[clave];
    }
    aplicarOrden();
    aplicarEquipos();
    aplicarCambios();
    historial(estado.equipo === "" ? null : equipoLlamado(estado.equipo));
  }
  aplicarDireccion();
  if (estado.equipo !== "") document.getElementById("historial").scrollIntoView();
  window.addEventListener("hashchange", aplicarDireccion);

  setTimeout(prepararPorPartes, 0);
  document.body.classList.add("listo");
})();
