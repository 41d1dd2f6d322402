"use strict";
// Draws the inventory from the JSON block "datos". Every value from the data is outside input:
// it reaches the page only through textContent and SVG text nodes, never as markup or attribute.
(function () {
  const datos = deColumnas(JSON.parse(document.getElementById("datos").textContent));

  // The data's columns and dictionary of texts as the rows that this page draws.
  function deColumnas(d) {
    const t = d.textos;
    const fecha = (s) => (s === null ? null : new Date(s * 1000).toISOString().slice(0, 19).replace("T", " "));
    const e = d.equipos;
    const equipos = e.nombre.map((_, i) => [
      t[e.nombre[i]], t[e.fabricante[i]], t[e.modelo[i]], t[e.cpu[i]], t[e.memoria[i]], e.memoriaBytes[i],
      t[e.disco[i]], e.discoBytes[i], t[e.usuario[i]], t[e.persona[i]], fecha(e.ultima[i]), e.ejecuciones[i],
      fecha(e.primera[i]), Math.trunc((d.ahora - e.ultima[i]) / 86400),
    ]);
    const c = d.cambios;
    const cambios = [];
    c.equipo.forEach((equipo, i) => {
      if (c.campo[i] === "computersystem_username") return;
      cambios.push([equipos[equipo][0], c.campo[i], t[c.antes[i]], t[c.despues[i]], c.antesBytes[i],
        c.despuesBytes[i], fecha(c.fechaAntes[i]), fecha(c.fechaDespues[i])]);
    });
    const semanas = d.semanas.lunes.map((s, i) => [fecha(s).slice(0, 10), d.semanas.ejecuciones[i]]);
    const r = d.resumen;
    return {
      generado: d.generado, diasSinReportar: d.diasSinReportar, equipos, cambios, semanas,
      resumen: { equipos: r.equipos, ejecuciones: r.ejecuciones, personas: r.personas, primera: fecha(r.primera), ultima: fecha(r.ultima) },
    };
  }

  // Columns of a machine in datos.equipos.
  const E = {
    nombre: 0, fabricante: 1, modelo: 2, cpu: 3, memoria: 4, memoriaBytes: 5, disco: 6,
    discoBytes: 7, usuario: 8, persona: 9, ultima: 10, ejecuciones: 11, primera: 12, dias: 13,
  };
  // Columns of a change in datos.cambios.
  const C = { nombre: 0, campo: 1, antes: 2, despues: 3, antesBytes: 4, despuesBytes: 5, fechaAntes: 6, fechaDespues: 7 };
  const CAMPOS = new Map([
    ["total_memory", "Memoria"], ["total_disk", "Disco"], ["cpu_name", "CPU"], ["computersystem_model", "Modelo"],
  ]);

  const collator = new Intl.Collator("es", { sensitivity: "base", numeric: true });
  const numero = new Intl.NumberFormat("es-ES");
  const decimal = new Intl.NumberFormat("es-ES", { maximumFractionDigits: 1 });

  const equipos = datos.equipos;
  // Newest change first, whatever order the data came in.
  const cambios = datos.cambios.slice().sort((a, b) =>
    (a[C.fechaDespues] < b[C.fechaDespues] ? 1 : a[C.fechaDespues] > b[C.fechaDespues] ? -1 : 0) || collator.compare(a[0], b[0]));
  const semanas = datos.semanas;
  const diasSinReportar = datos.diasSinReportar;

  const UNIDADES = ["B", "KB", "MB", "GB", "TB", "PB", "EB"];
  // A byte count in the units the program writes (powers of 1024), with one decimal.
  function tamano(bytes) {
    let valor = Math.abs(bytes);
    let unidad = 0;
    while (valor >= 1024 && unidad < UNIDADES.length - 1) {
      valor /= 1024;
      unidad += 1;
    }
    return (bytes < 0 ? "−" : "") + decimal.format(valor) + " " + UNIDADES[unidad];
  }

  function el(nombre, clase, texto) {
    const nodo = document.createElement(nombre);
    if (clase) nodo.className = clase;
    if (texto !== undefined) nodo.textContent = texto;
    return nodo;
  }

  // A cell with the value as text; an empty value shows a dash (from the style sheet).
  function celda(texto, clase) {
    const td = el("td", clase, texto);
    if (texto === "") td.classList.add("vacio");
    return td;
  }

  // Lower case without accents, so that "nunez" finds "Núñez".
  function plano(texto) {
    return texto.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  }

  // ---- A table with sorting, a filter and pages ------------------------------------------------
  // columnas: [{ titulo, valor(fila) -> text, clave(fila) -> number|string|null, clase(fila) }]
  // A null key (a capacity that is not a figure) sorts after every figure, in either direction.
  function TablaPaginada(opciones) {
    const tabla = document.getElementById(opciones.tabla);
    const cuerpo = tabla.tBodies[0];
    const cabecera = tabla.tHead.rows[0];
    const paginas = document.getElementById(opciones.paginas);
    const conteo = opciones.conteo ? document.getElementById(opciones.conteo) : null;
    const columnas = opciones.columnas;
    let filas = opciones.filas.map((_, i) => i); // filtered and sorted indices into opciones.filas
    let pagina = 0;
    let porPagina = 100;
    let orden = { columna: -1, ascendente: true };

    const botones = columnas.map((columna, i) => {
      const th = el("th");
      th.scope = "col";
      const boton = el("button", "ordenar", columna.titulo);
      boton.type = "button";
      boton.addEventListener("click", () => ordenar(i));
      th.appendChild(boton);
      if (columna.numerica) th.classList.add("numero");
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

    function totalPaginas() {
      return Math.max(1, Math.ceil(filas.length / porPagina));
    }

    function irA(n) {
      pagina = Math.min(Math.max(0, n), totalPaginas() - 1);
      pintar();
    }

    function pintar() {
      const desde = pagina * porPagina;
      const hasta = Math.min(filas.length, desde + porPagina);
      const fragmento = document.createDocumentFragment();
      for (let i = desde; i < hasta; i++) {
        const fila = opciones.filas[filas[i]];
        const tr = el("tr");
        if (opciones.claseFila) {
          const clase = opciones.claseFila(fila);
          if (clase) tr.className = clase;
        }
        for (const columna of columnas) {
          const td = celda(columna.valor(fila), columna.clase ? columna.clase(fila) : undefined);
          if (columna.numerica) td.classList.add("numero");
          tr.appendChild(td);
        }
        fragmento.appendChild(tr);
      }
      if (hasta === desde) {
        const tr = el("tr", "sin-filas");
        const td = el("td", null, opciones.filas.length === 0 && opciones.sinDatos ? opciones.sinDatos : opciones.vacio);
        td.colSpan = columnas.length;
        tr.appendChild(td);
        fragmento.appendChild(tr);
      }
      cuerpo.replaceChildren(fragmento);
      posicion.textContent = "Página " + numero.format(pagina + 1) + " de " + numero.format(totalPaginas());
      anterior.disabled = pagina === 0;
      siguiente.disabled = pagina >= totalPaginas() - 1;
      paginas.hidden = filas.length <= 50;
      if (conteo) {
        const total = opciones.filas.length;
        let texto = filas.length === 0 ? "Ninguna fila"
          : "Filas " + numero.format(desde + 1) + "–" + numero.format(hasta) + " de " + numero.format(filas.length);
        if (filas.length !== total) texto += " (filtradas de " + numero.format(total) + ")";
        conteo.textContent = texto;
      }
    }

    function comparar(columna, ascendente) {
      const clave = columnas[columna].clave || columnas[columna].valor;
      const datosFilas = opciones.filas;
      const signo = ascendente ? 1 : -1;
      return (a, b) => {
        const x = clave(datosFilas[a]);
        const y = clave(datosFilas[b]);
        if (x === null || y === null) {
          if (x !== y) return x === null ? 1 : -1; // not a figure: after the figures
          return collator.compare(columnas[columna].valor(datosFilas[a]), columnas[columna].valor(datosFilas[b]));
        }
        if (typeof x === "number") return signo * (x - y);
        return signo * collator.compare(x, y);
      };
    }

    function ordenar(columna) {
      orden = {
        columna: columna,
        ascendente: orden.columna === columna ? !orden.ascendente : true,
      };
      botones.forEach((th, i) => {
        if (i === columna) th.setAttribute("aria-sort", orden.ascendente ? "ascending" : "descending");
        else th.removeAttribute("aria-sort");
      });
      filas.sort(comparar(orden.columna, orden.ascendente));
      irA(0);
    }

    // Keeps the rows for which acepta(row) holds, in the current order.
    function filtrar(acepta) {
      const todas = [];
      for (let i = 0; i < opciones.filas.length; i++) {
        if (acepta(opciones.filas[i], i)) todas.push(i);
      }
      filas = todas;
      if (orden.columna >= 0) filas.sort(comparar(orden.columna, orden.ascendente));
      irA(0);
      return filas.length;
    }

    pintar();
    return { filtrar: filtrar, ordenar: ordenar };
  }

  // ---- Summary ------------------------------------------------------------------------------------
  function texto(id, valor) {
    document.getElementById(id).textContent = valor;
  }

  const resumen = datos.resumen;
  const silenciosos = equipos.filter((e) => e[E.dias] > diasSinReportar);
  silenciosos.sort((a, b) => b[E.dias] - a[E.dias] || (a[E.ultima] < b[E.ultima] ? -1 : a[E.ultima] > b[E.ultima] ? 1 : 0));

  function suma(indice) {
    let total = 0;
    let sinCifra = 0;
    for (const e of equipos) {
      if (e[indice] === null) sinCifra += 1;
      else total += e[indice];
    }
    return { total: total, sinCifra: sinCifra };
  }
  const memoria = suma(E.memoriaBytes);
  const disco = suma(E.discoBytes);

  texto("generado", "Generado el " + datos.generado + " (hora del servidor de base de datos).");
  texto("total-equipos", String(equipos.length));
  texto("total-ejecuciones", numero.format(resumen.ejecuciones));
  texto("total-personas", numero.format(resumen.personas));
  texto("primera-ejecucion", resumen.primera === null ? "—" : resumen.primera);
  texto("ultima-ejecucion", resumen.ultima === null ? "—" : resumen.ultima);
  texto("rotulo-sin-reportar", "Sin reportar en más de " + numero.format(diasSinReportar) + " días");
  texto("total-sin-reportar", numero.format(silenciosos.length));
  function sinCifra(n) {
    return n === 0 ? "" : " (" + numero.format(n) + (n === 1 ? " equipo" : " equipos") + " sin cifra)";
  }
  texto("memoria-total", tamano(memoria.total) + sinCifra(memoria.sinCifra));
  texto("disco-total", tamano(disco.total) + sinCifra(disco.sinCifra));

  // ---- Machines -----------------------------------------------------------------------------------
  const claseCapacidad = (indice) => (e) => (e[indice] === null && e[indice - 1] !== "" ? "no-cifra" : undefined);
  const tablaEquipos = TablaPaginada({
    tabla: "tabla-equipos",
    paginas: "paginas-equipos",
    conteo: "conteo-equipos",
    filas: equipos,
    vacio: "Ningún equipo coincide con la búsqueda.",
    sinDatos: "La tabla devices no tiene ninguna fila todavía.",
    columnas: [
      { titulo: "Equipo", valor: (e) => e[E.nombre] },
      { titulo: "Fabricante", valor: (e) => e[E.fabricante] },
      { titulo: "Modelo", valor: (e) => e[E.modelo] },
      { titulo: "CPU", valor: (e) => e[E.cpu] },
      { titulo: "Memoria", valor: (e) => e[E.memoria], clave: (e) => e[E.memoriaBytes], clase: claseCapacidad(E.memoriaBytes), numerica: true },
      { titulo: "Disco", valor: (e) => e[E.disco], clave: (e) => e[E.discoBytes], clase: claseCapacidad(E.discoBytes), numerica: true },
      { titulo: "Usuario de Windows", valor: (e) => e[E.usuario] },
      { titulo: "Nombre", valor: (e) => e[E.persona] },
      { titulo: "Última ejecución", valor: (e) => e[E.ultima], clave: (e) => e[E.ultima] },
      { titulo: "Ejecuciones", valor: (e) => numero.format(e[E.ejecuciones]), clave: (e) => e[E.ejecuciones], numerica: true },
    ],
  });

  // The search text of each machine: every column shown, without case or accents. Made in slices
  // once the page is drawn, so that the first search in a big fleet need not wait for all of it.
  const textosBusqueda = new Array(equipos.length);
  let preparados = 0;
  function preparar(hasta) {
    for (; preparados < hasta; preparados++) {
      const e = equipos[preparados];
      textosBusqueda[preparados] = plano([e[E.nombre], e[E.fabricante], e[E.modelo], e[E.cpu], e[E.memoria], e[E.disco],
        e[E.usuario], e[E.persona], e[E.ultima], String(e[E.ejecuciones])].join("\u0001"));
    }
  }
  function textoBusqueda(i) {
    if (i >= preparados) preparar(equipos.length);
    return textosBusqueda[i];
  }
  function prepararPorPartes() {
    preparar(Math.min(equipos.length, preparados + 5000));
    if (preparados < equipos.length) setTimeout(prepararPorPartes, 0);
  }
  setTimeout(prepararPorPartes, 0);
  const buscar = document.getElementById("buscar");
  let pendiente = 0;
  function aplicarBusqueda() {
    pendiente = 0;
    const palabras = plano(buscar.value).split(/\s+/).filter((p) => p !== "");
    tablaEquipos.filtrar((_, i) => palabras.every((p) => textoBusqueda(i).includes(p)));
    // Which search the table now shows, for whoever waits for it (the browser test).
    document.getElementById("conteo-equipos").dataset.busqueda = buscar.value;
  }
  document.getElementById("conteo-equipos").dataset.busqueda = "";
  // Typing fast into a big fleet filters once the typing pauses, not at every key.
  buscar.addEventListener("input", () => {
    if (pendiente) clearTimeout(pendiente);
    pendiente = setTimeout(aplicarBusqueda, equipos.length > 20000 ? 200 : 0);
  });

  // ---- Changes ------------------------------------------------------------------------------------
  function variacion(c) {
    if (c[C.antesBytes] === null || c[C.despuesBytes] === null) return "";
    const diferencia = c[C.despuesBytes] - c[C.antesBytes];
    if (diferencia === 0) return "=";
    return (diferencia < 0 ? "▼ " : "▲ +") + tamano(diferencia);
  }
  const esBaja = (c) => c[C.antesBytes] !== null && c[C.despuesBytes] !== null && c[C.despuesBytes] < c[C.antesBytes];
  const bajas = cambios.filter(esBaja).length;
  texto("conteo-cambios",
    numero.format(cambios.length) + (cambios.length === 1 ? " cambio" : " cambios") + " de memoria, disco, CPU o modelo entre una ejecución y la anterior del mismo equipo; " +
    numero.format(bajas) + (bajas === 1 ? " es una baja" : " son bajas") + " de memoria o disco (en rojo).");
  const tablaCambios = TablaPaginada({
    tabla: "tabla-cambios",
    paginas: "paginas-cambios",
    conteo: "conteo-filas-cambios",
    filas: cambios,
    vacio: "Ningún cambio.",
    claseFila: (c) => (esBaja(c) ? "baja" : undefined),
    columnas: [
      { titulo: "Equipo", valor: (c) => c[C.nombre] },
      { titulo: "Qué cambió", valor: (c) => CAMPOS.get(c[C.campo]) || c[C.campo] },
      { titulo: "Antes", valor: (c) => c[C.antes], clave: (c) => c[C.antesBytes] },
      { titulo: "Después", valor: (c) => c[C.despues], clave: (c) => c[C.despuesBytes] },
      { titulo: "Variación", valor: variacion, clave: (c) => (c[C.antesBytes] === null || c[C.despuesBytes] === null ? null : c[C.despuesBytes] - c[C.antesBytes]), numerica: true },
      { titulo: "Ejecución anterior", valor: (c) => c[C.fechaAntes] },
      { titulo: "Ejecución con el cambio", valor: (c) => c[C.fechaDespues] },
    ],
  });
  const soloBajas = document.getElementById("solo-bajas");
  soloBajas.addEventListener("change", () => tablaCambios.filtrar((c) => !soloBajas.checked || esBaja(c)));

  // ---- Silent machines ----------------------------------------------------------------------------
  texto("conteo-sin-reportar",
    numero.format(silenciosos.length) + (silenciosos.length === 1 ? " equipo no ha" : " equipos no han") +
    " reportado en más de " + numero.format(diasSinReportar) + " días; los más antiguos primero.");
  TablaPaginada({
    tabla: "tabla-sin-reportar",
    paginas: "paginas-sin-reportar",
    conteo: "conteo-filas-sin-reportar",
    filas: silenciosos,
    vacio: "Todos los equipos han reportado en los últimos " + numero.format(diasSinReportar) + " días.",
    columnas: [
      { titulo: "Equipo", valor: (e) => e[E.nombre] },
      { titulo: "Última ejecución", valor: (e) => e[E.ultima] },
      { titulo: "Días sin reportar", valor: (e) => numero.format(e[E.dias]), clave: (e) => e[E.dias], numerica: true },
      { titulo: "Nombre", valor: (e) => e[E.persona] },
      { titulo: "Usuario de Windows", valor: (e) => e[E.usuario] },
      { titulo: "Fabricante", valor: (e) => e[E.fabricante] },
      { titulo: "Modelo", valor: (e) => e[E.modelo] },
    ],
  });

  // ---- Charts -------------------------------------------------------------------------------------
  const SVG = "http://www.w3.org/2000/svg";
  function svg(nombre, atributos, contenido) {
    const nodo = document.createElementNS(SVG, nombre);
    for (const clave in atributos) nodo.setAttribute(clave, String(atributos[clave]));
    if (contenido !== undefined) nodo.textContent = contenido;
    return nodo;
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
    const maximo = Math.max(1, ...entradas.map((x) => x.cuenta));
    const dibujo = svg("svg", {
      viewBox: "0 0 " + ancho + " " + (entradas.length * alto + 4),
      width: ancho, height: entradas.length * alto + 4, role: "img",
    });
    dibujo.appendChild(svg("title", {}, titulo));
    entradas.forEach((x, i) => {
      const y = i * alto + 2;
      const largo = Math.max(x.cuenta > 0 ? 2 : 0, ((ancho - etiqueta - cifra) * x.cuenta) / maximo);
      const nombre = x.etiqueta === "" ? "(vacío)" : x.etiqueta;
      const texto = svg("text", { x: etiqueta - 8, y: y + 16, "text-anchor": "end", class: "etiqueta" },
        nombre.length > 30 ? nombre.slice(0, 29) + "…" : nombre);
      texto.appendChild(svg("title", {}, nombre));
      dibujo.appendChild(texto);
      dibujo.appendChild(svg("rect", { x: etiqueta, y: y + 3, width: largo, height: alto - 7, class: "barra" + (x.clase ? " " + x.clase : "") }));
      dibujo.appendChild(svg("text", { x: etiqueta + largo + 6, y: y + 16, class: "cifra" }, numero.format(x.cuenta)));
    });
    figure.appendChild(dibujo);
  }

  function contar(valores) {
    const cuentas = new Map();
    for (const v of valores) cuentas.set(v, (cuentas.get(v) || 0) + 1);
    return [...cuentas].map(([etiqueta, cuenta]) => ({ etiqueta: etiqueta, cuenta: cuenta }))
      .sort((a, b) => b.cuenta - a.cuenta || collator.compare(a.etiqueta, b.etiqueta));
  }

  // The ten largest, and the rest together.
  function primeros(entradas, n, resto) {
    if (entradas.length <= n) return entradas;
    const otros = entradas.slice(n).reduce((s, x) => s + x.cuenta, 0);
    return entradas.slice(0, n).concat([{ etiqueta: resto, cuenta: otros, clase: "otros" }]);
  }

  const GB = 1024 * 1024 * 1024;
  // Bands closed at their top: 8 GB falls in "4 a 8 GB".
  function franjas(indice, limites, nombres, vacio) {
    const cuentas = limites.map(() => 0);
    let sinCifra = 0;
    let sinValor = 0;
    for (const e of equipos) {
      const bytes = e[indice];
      if (bytes === null) {
        if (e[indice - 1] === "") sinValor += 1;
        else sinCifra += 1;
        continue;
      }
      let i = 0;
      while (i < limites.length - 1 && bytes > limites[i]) i += 1;
      cuentas[i] += 1;
    }
    const entradas = nombres.map((etiqueta, i) => ({ etiqueta: etiqueta, cuenta: cuentas[i] }));
    entradas.push({ etiqueta: "No es una cifra", cuenta: sinCifra, clase: "otros" });
    if (sinValor) entradas.push({ etiqueta: vacio, cuenta: sinValor, clase: "otros" });
    return entradas;
  }

  const fabricantes = contar(equipos.map((e) => e[E.fabricante]));
  barras("grafico-fabricantes", "Equipos por fabricante", primeros(fabricantes, 12, "Otros fabricantes"));
  const modelos = contar(equipos.map((e) => e[E.modelo]));
  barras("grafico-modelos", "Los diez modelos más comunes", primeros(modelos, 10, "Otros modelos"),
    numero.format(modelos.length) + (modelos.length === 1 ? " modelo distinto" : " modelos distintos") + " en total.");
  barras("grafico-memoria", "Equipos por memoria total",
    franjas(E.memoriaBytes, [4 * GB, 8 * GB, 16 * GB, 32 * GB, 64 * GB, Infinity],
      ["Hasta 4 GB", "Más de 4 hasta 8 GB", "Más de 8 hasta 16 GB", "Más de 16 hasta 32 GB", "Más de 32 hasta 64 GB", "Más de 64 GB"], "Sin valor"),
    "Los valores que no son una cifra de capacidad se cuentan aparte, nunca como cero.");
  barras("grafico-disco", "Equipos por disco total",
    franjas(E.discoBytes, [128 * GB, 256 * GB, 512 * GB, 1024 * GB, 2048 * GB, Infinity],
      ["Hasta 128 GB", "Más de 128 hasta 256 GB", "Más de 256 hasta 512 GB", "Más de 512 GB hasta 1 TB", "Más de 1 hasta 2 TB", "Más de 2 TB"], "Sin valor"),
    "Los valores que no son una cifra de capacidad se cuentan aparte, nunca como cero.");

  // Runs per week: columns, with the largest week and a table of every week beside it.
  (function ejecucionesPorSemana() {
    const figure = figura("grafico-semanas", "Ejecuciones por semana");
    if (semanas.length === 0) {
      figure.appendChild(el("p", "nota", "Sin datos."));
      return;
    }
    // Weeks without runs drawn as empty columns, so that the axis is time; unless the dates span
    // so long that the columns would be too thin to see.
    const DIA = 86400000;
    const inicio = Date.parse(semanas[0][0] + "T00:00:00Z");
    const fin = Date.parse(semanas[semanas.length - 1][0] + "T00:00:00Z");
    let columnas = semanas;
    if (Number.isFinite(inicio) && Number.isFinite(fin) && (fin - inicio) / (7 * DIA) < 1500) {
      const cuentas = new Map(semanas);
      const todas = [];
      for (let dia = inicio; dia <= fin; dia += 7 * DIA) {
        const semana = new Date(dia).toISOString().slice(0, 10);
        todas.push([semana, cuentas.get(semana) || 0]);
      }
      // Only if every week of the data is one of them (each a Monday, as they should be).
      if (todas.filter((s) => cuentas.has(s[0])).length === semanas.length) columnas = todas;
    }
    const ancho = 760;
    const alto = 180;
    const margen = 48;
    const abajo = 24;
    const maximo = Math.max(1, ...semanas.map((s) => s[1]));
    const paso = (ancho - margen) / columnas.length;
    const dibujo = svg("svg", { viewBox: "0 0 " + ancho + " " + (alto + abajo), width: ancho, height: alto + abajo, role: "img" });
    dibujo.appendChild(svg("title", {}, "Ejecuciones por semana"));
    dibujo.appendChild(svg("line", { x1: margen, y1: alto, x2: ancho, y2: alto, class: "eje" }));
    dibujo.appendChild(svg("text", { x: margen - 6, y: 12, "text-anchor": "end", class: "cifra" }, numero.format(maximo)));
    dibujo.appendChild(svg("text", { x: margen - 6, y: alto, "text-anchor": "end", class: "cifra" }, "0"));
    columnas.forEach((s, i) => {
      if (s[1] === 0) return;
      const h = ((alto - 8) * s[1]) / maximo;
      const rect = svg("rect", { x: margen + i * paso + paso * 0.1, y: alto - h, width: Math.max(1, paso * 0.8), height: h, class: "barra" });
      rect.appendChild(svg("title", {}, "Semana del " + s[0] + ": " + numero.format(s[1]) + " ejecuciones"));
      dibujo.appendChild(rect);
    });
    const primera = svg("text", { x: margen, y: alto + 16, class: "etiqueta" }, semanas[0][0]);
    const ultima = svg("text", { x: ancho, y: alto + 16, "text-anchor": "end", class: "etiqueta" }, semanas[semanas.length - 1][0]);
    dibujo.append(primera, ultima);
    figure.appendChild(dibujo);

    const detalle = el("details");
    detalle.appendChild(el("summary", null, "Cifras de cada semana"));
    const tabla = el("table", "cifras-semanas");
    const cabeza = el("tr");
    cabeza.append(el("th", null, "Semana (lunes)"), el("th", "numero", "Ejecuciones"));
    tabla.appendChild(el("thead")).appendChild(cabeza);
    const cuerpo = el("tbody");
    for (let i = semanas.length - 1; i >= 0; i--) {
      const tr = el("tr");
      tr.append(el("td", null, semanas[i][0]), el("td", "numero", numero.format(semanas[i][1])));
      cuerpo.appendChild(tr);
    }
    tabla.appendChild(cuerpo);
    detalle.appendChild(tabla);
    figure.appendChild(detalle);
  })();

  document.body.classList.add("listo");
})();
