// Historial owns a machine's history: its figures, the names it probably had or has, its Windows
// users and people (one row per person and login, with the spellings seen: Personas.filas), its
// changes, and the address key "equipo" that opens it. Its index of uses and changes by machine
// is made the first time a history opens, not before.
const Historial = (function () {
  const { el, texto, filaDe } = Dom;
  const { formato, fecha } = Formatos;

  function claves(d, f) {
    return { equipo: (v) => f.llamado(v) !== null };
  }

  function porEquipo(columna) {
    const mapa = new Map();
    for (let k = 0; k < columna.length; k++) {
      if (!mapa.has(columna[k])) mapa.set(columna[k], []);
      mapa.get(columna[k]).push(k);
    }
    return mapa;
  }

  function crear(d, f, estado, cambios) {
    const { T, E } = f;
    const usos = d.columnas("usos", ["equipo", "usuario", "persona", "primera", "ultima", "ejecuciones", "quien"]);
    const C = cambios.columnas;
    let usosPorEquipo = null;
    let cambiosPorEquipo = null;

    function dibujar(i) {
      const seccion = document.getElementById("historial");
      if (i === null) {
        seccion.hidden = true;
        return;
      }
      if (!usosPorEquipo) {
        usosPorEquipo = porEquipo(usos.equipo);
        cambiosPorEquipo = porEquipo(C.equipo);
      }
      seccion.hidden = false;
      texto("historial-titulo", "Historial de " + f.nombre(i));
      const cifras = el("dl", "cifras");
      cifras.id = "historial-cifras";
      const conLista = (t, l) => T[t] + (l ? " (" + T[l] + ")" : "");
      for (const [rotulo, valor] of [["Primera ejecución", fecha(E.primera[i])], ["Última ejecución", fecha(E.ultima[i])],
        ["Ejecuciones", formato(E.ejecuciones[i])], ["Días sin reportar", formato(f.diasDe(i))],
        ["Fabricante", T[E.fabricante[i]]], ["Modelo", T[E.modelo[i]]], ["CPU", T[E.cpu[i]]],
        ["Memoria", conLista(E.memoria[i], E.modulos[i])], ["Disco", conLista(E.disco[i], E.discos[i])]]) {
        const div = el("div");
        div.append(el("dt", null, rotulo), el("dd", null, valor));
        cifras.appendChild(div);
      }
      document.getElementById("historial-cifras").replaceWith(cifras);
      const nombres = el("div");
      nombres.id = "historial-nombres";
      const frase = (antes, otro, despues) => {
        const p = el("p", "nota");
        p.append(antes, f.boton(otro), despues);
        nombres.appendChild(p);
      };
      const R = f.renombres;
      const dias = (k) => " (" + Gramatica.cuenta(R.dias[k], "día", "días") + " entre uno y otro" + (R.otroUsuario[k] ? "; " + f.marcas.OTRO_USUARIO : "") + ").";
      if (f.anteriorDe.has(i)) frase("Probablemente se llamaba antes ", R.anterior[f.anteriorDe.get(i)], dias(f.anteriorDe.get(i)));
      if (f.siguienteDe.has(i)) frase("Probablemente pasó a llamarse ", R.nuevo[f.siguienteDe.get(i)], dias(f.siguienteDe.get(i)));
      const grupo = f.grupoDe.has(i) ? f.grupos[f.grupoDe.get(i)] : [];
      if (grupo.length === 2) frase("Posible duplicado de ", grupo[0] === i ? grupo[1] : grupo[0], ": reportan a la vez con el mismo hardware y usuario.");
      if (grupo.length > 2) {
        const p = el("p", "nota");
        p.append("Uno de " + formato(grupo.length) + " nombres que reportan a la vez con el mismo hardware y usuario, un " + f.marcas.GRUPO + ": ");
        grupo.filter((j) => j !== i).forEach((j, n) => p.append(n > 0 ? ", " : "", f.boton(j)));
        p.append(".");
        nombres.appendChild(p);
      }
      document.getElementById("historial-nombres").replaceWith(nombres);
      const filas = Personas.filas(usosPorEquipo.get(i) || [], usos, T);
      document.querySelector("#tabla-historial-usos tbody").replaceChildren(...filas.map((r) =>
        filaDe([T[r.usuario], Personas.texto(r, T), fecha(r.primera), fecha(r.ultima), formato(r.ejecuciones)], [4])));
      const suyosCambios = (cambiosPorEquipo.get(i) || []).slice().sort((a, b) => C.fechaDespues[a] - C.fechaDespues[b] || a - b);
      document.querySelector("#tabla-historial-cambios tbody").replaceChildren(...suyosCambios.map((k) => {
        const tr = filaDe([cambios.nombreTipo(k), conLista(C.antes[k], C.antesLista[k]), conLista(C.despues[k], C.despuesLista[k]),
          C.vigente[k] ? "Sí" : "No", fecha(C.fechaAntes[k]), fecha(C.fechaDespues[k])]);
        cambios.filaCambio(tr, k);
        return tr;
      }));
    }

    // A machine's name anywhere on the page opens its history; the menu scrolls to its section.
    document.addEventListener("click", (evento) => {
      const boton = evento.target.closest ? evento.target.closest("button.equipo") : null;
      if (boton) {
        estado.poner({ equipo: f.nombre(Number(boton.dataset.equipo)) });
        document.getElementById("historial").scrollIntoView();
      }
      const seccion = evento.target.closest ? evento.target.closest("#menu button") : null;
      if (seccion) document.getElementById(seccion.dataset.seccion).scrollIntoView();
    });
    document.getElementById("cerrar-historial").addEventListener("click", () => estado.poner({ equipo: "" }));

    estado.alCambiar((valores, cambiadas) => {
      if (cambiadas !== null && !cambiadas.has("equipo")) return;
      dibujar(valores.equipo === "" ? null : f.llamado(valores.equipo));
    });
  }

  return { claves: claves, crear: crear };
})();
