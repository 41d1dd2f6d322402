// Csv owns the page's CSV: the command line's field rule, the cell each column of the data gives
// by the format the contract names, and the file (byte-order mark, ";" between fields, CR LF).
// Pure: values in, text out.
const Csv = (function () {
  // One CSV field as the command line writes it (src/report/csv.cpp; both checked against
  // tests/report/csv_cases.json): NUL as U+FFFD; quoted when it holds ";", ",", a tab, a quote or
  // a line break, quotes doubled; and a "'" before a "=", "+", "-", "@", tab or carriage return
  // wherever an import that splits on ",", a tab or a line may begin a cell (the start, and after
  // each of those, spaces and quotes skipped), so that no cell runs as a formula. Self-contained:
  // a test takes it out of the built page.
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

  // The cell of a value in each format the contract names (see csvEquipos and csvCambios):
  // contexto { textos, nombres (each machine's name index), campos (Map of field labels), ahora }.
  function formatos(contexto) {
    const T = contexto.textos;
    return {
      texto: (v) => T[v],
      valor: (v) => String(v),
      fecha: (v) => Formatos.fecha(v),
      gb: Formatos.gbEntero,
      dias: (v) => String(Math.floor((contexto.ahora - Formatos.segundos(v)) / Formatos.DIA)),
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

  // [heading, cell of row i] of each column of a table as the page draws it: its title and the
  // text it shows (the whole text where the screen shortens it, as the CPU), except a figure
  // drawn with its thousands separator, which is written bare (a spreadsheet would read "1.234"
  // as a decimal). columnas: the table's { titulo, valor, orden, csv }; csv(i), when a column has
  // it, is its cell.
  function deTabla(columnas) {
    return columnas.map((c) => {
      if (c.csv) return [c.titulo, c.csv];
      if (!c.orden) return [c.titulo, c.valor];
      return [c.titulo, (i) => {
        const v = c.orden(i);
        const t = c.valor(i);
        return typeof v === "number" && Formatos.formato(v) === t ? String(v) : t;
      }];
    });
  }

  function archivo(cols, filas) {
    const lineas = [cols.map((c) => c[0]).join(";")];
    for (const i of filas) lineas.push(cols.map((c) => campoCsv(c[1](i))).join(";"));
    return "\uFEFF" + lineas.join("\r\n") + "\r\n";
  }

  return { campo: campoCsv, formatos: formatos, columnas: columnas, deTabla: deTabla, archivo: archivo };
})();
