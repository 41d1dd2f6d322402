// Csv owns the page's CSV: the command line's field rule, the cell each column of the data gives
// by the format the contract names, and the file (byte-order mark, ";" between fields, CR LF).
// Pure: values in, text out.
const Csv = (function () {
  function campoCsv(valor) {
    let v = String(valor).replace(/\0/g, "\uFFFD");
    if (/^[=+\-@\t\r]/.test(v)) v = "'" + v;
    if (/[;,\t"\r\n]/.test(v)) v = '"' + v.replace(/"/g, '""') + '"';
    return v;
  }

  // The cell of a value in each format the contract names (see csvEquipos and csvCambios):
  // contexto { textos, nombres (each machine's name index), campos (Map of field labels), ahora }.
  function formatos(contexto) {
    const T = contexto.textos;
    return {
      texto: (v) => T[v],
      valor: (v) => String(v),
      fecha: (v) => Formatos.fecha(v),
      gb: Formatos.gbEntero,
      dias: (v) => String(Math.floor((contexto.ahora - v) / Formatos.DIA)),
      equipo: (v) => T[contexto.nombres[v]],
      campo: (v) => contexto.campos.get(v) || String(v),
      sino: (v) => (v ? "sí" : "no"),
    };
  }

  // [heading, cell of row i] of each column the contract lists; col(clave) gives a column of the
  // data. A format this page does not know leaves its cells empty.
  function columnas(lista, col, porFormato) {
    return lista.map((c) => {
      const formato = porFormato[c.formato];
      const valores = col(c.clave);
      return [c.titulo, formato ? (i) => formato(valores[i]) : () => ""];
    });
  }

  function archivo(cols, filas) {
    const lineas = [cols.map((c) => c[0]).join(";")];
    for (const i of filas) lineas.push(cols.map((c) => campoCsv(c[1](i))).join(";"));
    return "\uFEFF" + lineas.join("\r\n") + "\r\n";
  }

  return { campo: campoCsv, formatos: formatos, columnas: columnas, archivo: archivo };
})();
