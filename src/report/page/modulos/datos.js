// Datos owns the data block and its contract: every table, column, change kind, summary figure
// and unit the page uses is looked up here by the name the contract gives it, and a name the
// contract does not define throws, so that a page and a program that disagree fail at once and
// by name instead of drawing empty columns.
const Datos = (function () {
  const tiene = (objeto, clave) => objeto !== null && typeof objeto === "object" && Object.prototype.hasOwnProperty.call(objeto, clave);

  function decodificar(crudo) {
    const contrato = crudo.contrato;
    if (!tiene(crudo, "contrato") || !tiene(contrato, "tablas")) throw new Error("los datos no traen su contrato");
    const abiertas = new Map();

    // One table of the data: its row count and its columns, each an array of one value per row.
    function tabla(nombre) {
      if (!tiene(contrato.tablas, nombre)) throw new Error("el contrato de los datos no define la tabla " + nombre);
      if (abiertas.has(nombre)) return abiertas.get(nombre);
      const columnas = contrato.tablas[nombre];
      const valores = tiene(crudo, nombre) ? crudo[nombre] : {};
      const primera = Object.keys(columnas).find((clave) => Array.isArray(valores[clave]));
      const abierta = {
        filas: primera === undefined ? 0 : valores[primera].length,
        col(clave) {
          if (!tiene(columnas, clave)) throw new Error("el contrato de los datos no define la columna " + nombre + "." + clave);
          return Array.isArray(valores[clave]) ? valores[clave] : [];
        },
        tiene: (clave) => tiene(columnas, clave) && Array.isArray(valores[clave]),
        tipo(clave) {
          if (!tiene(columnas, clave)) throw new Error("el contrato de los datos no define la columna " + nombre + "." + clave);
          return columnas[clave];
        },
      };
      abiertas.set(nombre, abierta);
      return abierta;
    }

    // Some columns of a table by their keys, as { filas, clave: array, ... }: the way the views
    // read the data, so that every key they use is written where it is read.
    function columnas(nombre, claves) {
      const t = tabla(nombre);
      const elegidas = { filas: t.filas };
      for (const clave of claves) elegidas[clave] = t.col(clave);
      return elegidas;
    }

    // A figure of the summary; null when the data has none (a date of an empty table).
    function figura(clave) {
      if (!tiene(contrato.resumen, clave)) throw new Error("el contrato de los datos no define la cifra " + clave);
      return tiene(crudo.resumen, clave) ? crudo.resumen[clave] : null;
    }

    const tipos = contrato.tipos.map((t) => ({ clave: t.clave, rotulo: t.rotulo, baja: t.baja === true }));
    return {
      tabla: tabla,
      columnas: columnas,
      figura: figura,
      textos: crudo.textos,
      ahora: crudo.ahora,
      generado: crudo.generado,
      diasSinReportar: crudo.diasSinReportar,
      unidades: contrato.unidades,
      tipos: tipos,
      esBaja: new Set(tipos.filter((t) => t.baja).map((t) => t.clave)),
      rotuloTipo: new Map(tipos.map((t) => [t.clave, t.rotulo])),
      vistaEquipos: contrato.vistaEquipos,
      vistaCambios: contrato.vistaCambios,
      csvEquipos: contrato.csvEquipos,
      csvCambios: contrato.csvCambios,
      campos: new Map(Object.entries(contrato.campos)),
    };
  }

  return { decodificar: decodificar };
})();
