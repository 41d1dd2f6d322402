// Cambios owns the table of changes: its columns as the contract's changes view lists them, the
// kinds from the contract (labels, which are losses), the sentence that counts them, its filters
// and the keys of the address they read (kind, from, to).
const Cambios = (function () {
  const { el, texto } = Dom;
  const { formato, fecha, segundosDe, collator } = Formatos;

  // The changes' columns as arrays.
  function columnasDe(d) {
    return d.columnas("cambios", ["equipo", "campo", "tipo", "antes", "despues", "antesBytes", "despuesBytes", "antesLista",
      "despuesLista", "fechaAntes", "fechaDespues", "vigente"]);
  }

  function claves(d) {
    const fechaValida = (v) => segundosDe(v) !== null;
    const tipos = new Set(d.tipos.map((t) => t.clave));
    return {
      "cambios-tipo": (v) => v === "bajas" || v === "todos" || tipos.has(v),
      "cambios-desde": fechaValida, "cambios-hasta": fechaValida,
    };
  }
  const POR_DEFECTO = { "cambios-tipo": "bajas" };

  function crear(d, f, estado) {
    const C = columnasDe(d);
    const { T } = f;
    const M = C.filas;
    const orden = Array.from({ length: M }, (_, k) => k);
    orden.sort((a, b) => C.fechaDespues[b] - C.fechaDespues[a] || collator.compare(f.nombre(C.equipo[a]), f.nombre(C.equipo[b])) || a - b);
    const nombreTipo = (k) => d.rotuloTipo.get(C.tipo[k]) || C.tipo[k] || C.campo[k];
    const variacion = (k) => {
      if (C.antesBytes[k] === null || C.despuesBytes[k] === null) return "";
      const diferencia = C.despuesBytes[k] - C.antesBytes[k];
      if (diferencia === 0) return "=";
      return (diferencia < 0 ? "▼ " : "▲ +") + f.tamano(diferencia);
    };
    const cuentaTipos = {};
    for (let k = 0; k < M; k++) cuentaTipos[C.tipo[k]] = (cuentaTipos[C.tipo[k]] || 0) + 1;

    const tipoCambios = document.getElementById("cambios-tipo");
    for (const [valor, nombre] of [["bajas", "Bajas (memoria, disco cambiado)"], ["todos", "Todos"]].concat(d.tipos.map((t) => [t.clave, t.rotulo]))) {
      const opcion = el("option", null, valor in cuentaTipos ? Gramatica.conCifra(nombre, cuentaTipos[valor]) : nombre);
      opcion.value = valor;
      tipoCambios.appendChild(opcion);
    }

    const lista = (t) => (t ? T[t] : "");
    const conBytes = (textos, bytes) => (k) => (bytes[k] === null ? T[textos[k]] : bytes[k]);
    const dibujo = {
      equipo: { valor: (k) => f.nombre(C.equipo[k]), pinta: (td, k) => f.nombreConAhora(td, C.equipo[k]), clase: "nombre" },
      tipo: { valor: nombreTipo },
      antes: { valor: (k) => T[C.antes[k]], orden: conBytes(C.antes, C.antesBytes) },
      despues: { valor: (k) => T[C.despues[k]], orden: conBytes(C.despues, C.despuesBytes) },
      variacion: { valor: variacion, orden: (k) => (C.antesBytes[k] === null || C.despuesBytes[k] === null ? null : C.despuesBytes[k] - C.antesBytes[k]), numerica: true },
      antesLista: { valor: (k) => lista(C.antesLista[k]) },
      despuesLista: { valor: (k) => lista(C.despuesLista[k]) },
      vigente: { valor: (k) => (C.vigente[k] ? "Sí" : "No") },
      fechaAntes: { valor: (k) => fecha(C.fechaAntes[k]), orden: (k) => C.fechaAntes[k], clase: "fecha" },
      fechaDespues: { valor: (k) => fecha(C.fechaDespues[k]), orden: (k) => C.fechaDespues[k], clase: "fecha" },
    };
    // The columns of the contract's changes view that the page draws (only those of the keys
    // given, if any), as the table of changes draws them.
    const vista = (solo) => d.vistaCambios.filter((c) => dibujo[c.clave] && (!solo || solo.includes(c.clave)))
      .map((c) => Object.assign({ clave: c.clave, titulo: c.titulo }, dibujo[c.clave]));
    const filaCambio = (tr, k) => {
      tr.dataset.tipo = String(C.tipo[k]);
      tr.dataset.vigente = C.vigente[k] ? "si" : "no";
      if (d.esBaja.has(C.tipo[k])) tr.className = "baja";
      f.marcaAhora(tr, C.equipo[k]);
    };
    const tabla = Tabla.paginada({
      tabla: "tabla-cambios", paginas: "paginas-cambios", conteo: "conteo-filas-cambios", total: M, inicial: orden,
      vacio: "Ningún cambio con estos filtros.", fila: filaCambio,
      columnas: vista(null),
    });

    // The sentence counts the changes of the dates chosen, of every kind (the kind filter only
    // picks the rows).
    function resumen(valores, enFechas) {
      let total = 0;
      let bajas = 0;
      let vigentes = 0;
      for (let k = 0; k < M; k++) {
        if (!enFechas(k)) continue;
        total += 1;
        if (d.esBaja.has(C.tipo[k])) {
          bajas += 1;
          if (C.vigente[k]) vigentes += 1;
        }
      }
      const desde = valores["cambios-desde"];
      const hasta = valores["cambios-hasta"];
      const periodo = desde && hasta ? "Del " + desde + " al " + hasta + ": "
        : desde ? "Desde el " + desde + ": " : hasta ? "Hasta el " + hasta + ": " : "En total: ";
      texto("conteo-cambios", periodo +
        formato(total) + (total === 1 ? " cambio" : " cambios") + " de memoria, disco, CPU, modelo o usuario de Windows entre una ejecución y la anterior del mismo equipo; " +
        formato(bajas) + (bajas === 1 ? " es una baja" : " son bajas") + " de memoria o un disco cambiado (en rojo)" + Gramatica.vigentes(bajas, vigentes) +
        ". Quitar un disco de más (una memoria USB) no cuenta como baja.");
    }

    const CLAVES = Object.keys(claves(d));
    for (const clave of CLAVES) {
      const c = document.getElementById(clave);
      c.addEventListener("change", () => estado.poner({ [clave]: c.value }));
    }
    estado.alCambiar((valores, cambiadas) => {
      if (cambiadas !== null && !CLAVES.some((clave) => cambiadas.has(clave))) return;
      for (const clave of CLAVES) Dom.mostrar(document.getElementById(clave), valores[clave]);
      const enFechas = Filtros.fechasCambios(valores, C.fechaDespues);
      resumen(valores, enFechas);
      tabla.filtrar(Filtros.cambios(valores, C.tipo, d.esBaja, enFechas));
    });

    return { tabla: tabla, columnas: C, nombreTipo: nombreTipo, filaCambio: filaCambio, vista: vista };
  }

  return { claves: claves, porDefecto: POR_DEFECTO, crear: crear, columnasDe: columnasDe };
})();
