// Resumen owns the summary at the top: the figures of the contract's summary, the active and
// silent machines, and the totals of memory and disk with the machines that have no figure.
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

  function dibujar(d, f, silencio) {
    let activos = 0;
    for (let i = 0; i < f.N; i++) if (f.activo(i)) activos += 1;
    const dias = formato(f.diasSinReportar);
    const cifra = (clave, siNoHay) => (d.figura(clave) === null ? siNoHay : d.figura(clave));
    texto("generado", "Generado el " + d.generado + " (hora del servidor de base de datos).");
    texto("rotulo-activos", "Equipos activos (han reportado en los últimos " + dias + " días)");
    texto("total-activos", formato(activos));
    texto("total-equipos", formato(cifra("equipos", f.N)));
    texto("total-equipos-estimados", formato(cifra("estimados", f.N)));
    texto("total-ejecuciones", formato(cifra("ejecuciones", 0)));
    texto("total-personas", formato(cifra("personas", 0)));
    texto("primera-ejecucion", d.figura("primera") === null ? "—" : fecha(d.figura("primera")));
    texto("ultima-ejecucion", d.figura("ultima") === null ? "—" : fecha(d.figura("ultima")));
    texto("rotulo-sin-reportar", "Sin reportar en más de " + dias + " días");
    texto("total-sin-reportar", formato(silencio.sinRenombrar));
    const sinCifra = (n) => (n === 0 ? "" : " (" + formato(n) + (n === 1 ? " equipo" : " equipos") + " sin cifra)");
    const memoria = total(f.E.memoriaBytes, f.N);
    const disco = total(f.E.discoBytes, f.N);
    texto("memoria-total", f.tamano(memoria.suma) + sinCifra(memoria.sinCifra));
    texto("disco-total", f.tamano(disco.suma) + sinCifra(disco.sinCifra));
  }

  // The note above the page on what the address held that was ignored.
  function dibujarNota(notas) {
    const nota = document.getElementById("nota-direccion");
    nota.textContent = Fragmento.nota(notas);
    nota.hidden = notas.length === 0;
  }

  return { silenciosos: silenciosos, dibujar: dibujar, dibujarNota: dibujarNota };
})();
