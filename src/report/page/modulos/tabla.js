// Tabla owns a paged table: its headings with their sort buttons, its rows in pages, the row
// count line and the page controls. It draws only the page on screen (every row for printing).
// Rows are indexes 0..total-1. columnas: [{ clave, titulo, valor(i) -> text, orden(i) ->
// number|string|null, pinta(td, i), numerica, clase, claseCelda(i) }]. A null sort key (a
// capacity that is not a figure) sorts after every figure, in either direction.
const Tabla = (function () {
  const { el } = Dom;
  const { formato, collator } = Formatos;

  function paginada(opciones) {
    const tabla = document.getElementById(opciones.tabla);
    const cuerpo = tabla.tBodies[0];
    const cabecera = tabla.tHead.rows[0];
    const paginas = document.getElementById(opciones.paginas);
    const conteo = opciones.conteo ? document.getElementById(opciones.conteo) : null;
    const columnas = opciones.columnas;
    const total = opciones.total;
    // Every row the table may hold (the silent list holds only the silent ones), in the order
    // chosen, and the ones that pass the filter, in that order: a filter keeps the order and
    // needs no sort.
    let todasFilas = opciones.inicial ? opciones.inicial.slice() : Array.from({ length: total }, (_, i) => i);
    // The rows the view holds before any filter, which the row count says it was filtered from.
    let base = todasFilas.length;
    let acepta = null;
    let filas = todasFilas;
    const hechas = new Map();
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
        const ascendente = orden.columna === i ? !orden.ascendente : true;
        if (opciones.alOrdenar) opciones.alOrdenar(columna.clave, ascendente);
        else ordenar(i, ascendente);
      });
      th.appendChild(boton);
      if (columna.numerica) th.classList.add("numero");
      if (columna.clase) th.classList.add(columna.clase);
      th.classList.add("c-" + columna.clave);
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

    function celda(columna, i) {
      const td = el("td");
      if (columna.pinta) columna.pinta(td, i);
      // A date breaks, if it must, between the day and the time, never inside the day.
      else if (columna.clase === "fecha") Dom.enteras(td, columna.valor(i));
      else td.textContent = columna.valor(i);
      if (td.textContent === "") td.classList.add("vacio");
      if (columna.numerica) td.classList.add("numero");
      if (columna.clase) td.classList.add(columna.clase);
      td.classList.add("c-" + columna.clave);
      if (columna.claseCelda) {
        const c = columna.claseCelda(i);
        if (c) td.classList.add(c);
      }
      return td;
    }

    function pintar() {
      const desde = todas ? 0 : pagina * porPagina;
      const hasta = todas ? filas.length : Math.min(filas.length, desde + porPagina);
      const fragmento = document.createDocumentFragment();
      for (let k = desde; k < hasta; k++) {
        const i = filas[k];
        const tr = el("tr");
        if (opciones.fila) opciones.fila(tr, i);
        for (const columna of columnas) tr.appendChild(celda(columna, i));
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
      if (orden.columna === columna && orden.ascendente === ascendente) return;
      orden = { columna: columna, ascendente: ascendente };
      botones.forEach((th, i) => {
        if (i === columna) th.setAttribute("aria-sort", ascendente ? "ascending" : "descending");
        else th.removeAttribute("aria-sort");
      });
      ordenarFilas();
      elegir();
      irA(0);
    }

    // Every row in the order chosen, keys computed once per sort, not at every comparison. Texts
    // are put first in the order of their code units, which the collation's order mostly follows
    // for machine names, so that the sort by the collation (a merge sort that runs fast over rows
    // already nearly in order) compares each row about once; the result is the same whatever the
    // order it starts from, since no two rows compare equal.
    function ordenarFilas() {
      if (orden.columna < 0) return;
      // An order made once is kept: going back to it (a link, the sort by name again) costs
      // nothing. The rows never change, so neither does their order.
      const marca = orden.columna + (orden.ascendente ? "+" : "-");
      if (hechas.has(marca)) {
        // A copy: the next sort sorts todasFilas in place.
        todasFilas = hechas.get(marca).slice();
        return;
      }
      const columna = columnas[orden.columna];
      const clave = columna.orden || columna.valor;
      const claves = new Array(total);
      for (const i of todasFilas) claves[i] = clave(i);
      const signo = orden.ascendente ? 1 : -1;
      const textos = todasFilas.length > 1000 && typeof claves[todasFilas[0]] === "string";
      if (textos) {
        const crudas = new Array(total);
        for (const i of todasFilas) crudas[i] = typeof claves[i] === "string" ? claves[i].toUpperCase() : "";
        todasFilas.sort((a, b) => signo * (crudas[a] < crudas[b] ? -1 : crudas[a] > crudas[b] ? 1 : 0) || a - b);
      }
      todasFilas.sort((a, b) => {
        const x = claves[a];
        const y = claves[b];
        if (x === null || y === null) {
          if (x !== y) return x === null ? 1 : -1;
          return collator.compare(columna.valor(a), columna.valor(b)) || a - b;
        }
        if (typeof x === "number") return signo * (x - y) || a - b;
        return signo * collator.compare(x, y) || a - b;
      });
      hechas.set(marca, todasFilas.slice());
    }

    // The rows that pass the filter, in the order of every row.
    function elegir() {
      if (acepta === null) {
        filas = todasFilas;
        return;
      }
      const elegidas = [];
      for (const i of todasFilas) if (acepta(i)) elegidas.push(i);
      filas = elegidas;
    }

    // Keeps the rows for which acepta(i) holds (null: every row), in the current order.
    // deCuantas: the rows of the view before the filters, when the view leaves some out by default.
    function filtrar(prueba, deCuantas) {
      acepta = prueba;
      base = deCuantas === undefined ? todasFilas.length : deCuantas;
      elegir();
      irA(0);
      return filas.length;
    }

    pintar();
    return {
      id: opciones.tabla,
      columnas: columnas,
      filtrar: filtrar,
      // Sorts by the column of that key (none if it has none).
      ordenar: (clave, ascendente) => ordenar(columnas.findIndex((c) => c.clave === clave), ascendente),
      filas: () => filas,
      imprimir: (si) => {
        todas = si;
        pintar();
      },
      pintar: pintar,
    };
  }

  return { paginada: paginada };
})();
