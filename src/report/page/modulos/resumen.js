// Resumen owns the summary at the top: the figures of the contract's summary, the PCs and the
// names, the active and silent PCs, the totals of memory and disk with the machines that have no
// figure, and the switch (address key "nombres-antiguos") that counts the old names of probable
// renames again in the figures, the machine table, the models and the charts.
const Resumen = (function () {
  const { texto } = Dom;
  const { formato, fecha } = Formatos;

  // The silent machines, oldest first, and how many of them did not become another name.
  function silenciosos(f) {
    const lista = [];
    for (let i = 0; i < f.N; i++) if (!f.activo(i)) lista.push(i);
    lista.sort((a, b) => f.E.ultima[a] - f.E.ultima[b] || a - b);
    return { lista: lista, sinRenombrar: lista.filter((i) => !f.siguienteDe.has(i)).length };
  }

  // The sum of the byte counts and how many rows have none.
  function total(bytes, filas) {
    let suma = 0;
    let sinCifra = 0;
    for (let i = 0; i < filas; i++) {
      if (bytes[i] === null) sinCifra += 1;
      else suma += bytes[i];
    }
    return { suma: suma, sinCifra: sinCifra };
  }

  // The key of the switch; its only value besides the default.
  function claves() {
    return { "nombres-antiguos": (v) => v === "si" };
  }

  function dibujar(d, f, silencio, valores) {
    const contado = Filtros.cuenta(valores, f.antiguo);
    const cuenta = (prueba) => Filtros.contar(contado === null ? prueba : (i) => contado(i) && prueba(i), f.N);
    const activos = cuenta(f.activo);
    const cifra = (clave, siNoHay) => (d.figura(clave) === null ? siNoHay : d.figura(clave));
    const nombres = cifra("equipos", f.N);
    const equipos = cifra("estimados", f.N);
    const antiguos = nombres - equipos;
    texto("generado", "Generado el " + d.generado + " (hora del servidor de base de datos).");
    texto("rotulo-activos", "Equipos activos (han reportado en " + Gramatica.ultimosDias(f.diasSinReportar) + ")");
    texto("total-activos", formato(activos));
    texto("total-equipos-estimados", formato(equipos));
    texto("total-equipos", formato(nombres));
    texto("nota-nombres", antiguos === 0
      ? "Cada nombre de equipo es un equipo: ningún nombre parece el anterior de otro."
      : "Hay " + formato(antiguos) + (antiguos === 1 ? " nombre más que equipos: es el nombre anterior de un equipo" : " nombres más que equipos: son nombres anteriores de equipos") +
        " que probablemente se renombraron (ver «Renombrados y duplicados»)" +
        (contado === null ? "; ahora se cuentan también, como equipos aparte." : "; cada equipo se cuenta una vez, con su nombre nuevo."));
    texto("total-ejecuciones", formato(cifra("ejecuciones", 0)));
    texto("total-personas", formato(cifra("personas", 0)));
    texto("primera-ejecucion", d.figura("primera") === null ? "—" : fecha(d.figura("primera")));
    texto("ultima-ejecucion", d.figura("ultima") === null ? "—" : fecha(d.figura("ultima")));
    texto("rotulo-sin-reportar", "Sin reportar en más de " + Gramatica.cuenta(f.diasSinReportar, "día", "días"));
    texto("total-sin-reportar", formato(contado === null ? silencio.lista.length : silencio.sinRenombrar));
    const sinCifra = (n) => (n === 0 ? "" : " (" + formato(n) + (n === 1 ? " equipo" : " equipos") + " sin cifra)");
    const memoria = total(f.E.memoriaBytes, f.N);
    const disco = total(f.E.discoBytes, f.N);
    texto("memoria-total", f.tamano(memoria.suma) + sinCifra(memoria.sinCifra));
    texto("disco-total", f.tamano(disco.suma) + sinCifra(disco.sinCifra));
  }

  // Draws the summary whenever the switch changes, and sets the switch from its box.
  function crear(d, f, silencio, estado) {
    const caja = document.getElementById("nombres-antiguos");
    caja.addEventListener("change", () => estado.poner({ "nombres-antiguos": caja.checked ? "si" : "" }));
    estado.alCambiar((valores, cambiadas) => {
      if (cambiadas !== null && !cambiadas.has("nombres-antiguos")) return;
      caja.checked = valores["nombres-antiguos"] === "si";
      dibujar(d, f, silencio, valores);
    });
  }

  // The note above the page on what the address held that was ignored.
  function dibujarNota(notas) {
    const nota = document.getElementById("nota-direccion");
    nota.textContent = Fragmento.nota(notas);
    nota.hidden = notas.length === 0;
  }

  return { silenciosos: silenciosos, claves: claves, crear: crear, dibujarNota: dibujarNota };
})();
